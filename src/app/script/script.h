// Scenario scripts: one command a line, `#` starts a comment. Scripts address the game by
// behaviours and their fields (`mainmanu.pk_levelno`, `gameplay[1].fail_count`), never by
// scene object names. parse_script checks every line before anything runs, so a mistake
// on line 40 is reported before 39 lines of play.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cb {

struct ScriptCommand {
    int line = 0;
    std::string text;                // the line as written, for messages
    std::vector<std::string> words;  // split on blanks; "quoted text" is one word
};

// A command that cannot be carried out or a check that does not hold; the message says why.
struct ScriptFailure {
    std::string message;
};

struct ScriptError {
    int line = 0;
    std::string message;
};

std::variant<std::vector<ScriptCommand>, ScriptError> parse_script(std::string_view text);

// The value of a number the parser has accepted (it checked the range for its command);
// never throws.
double script_number(std::string_view word);

// A reference to `NAME.FIELD` or `NAME[K].FIELD`.
struct FieldPath {
    std::string name;
    std::optional<int> index;
    std::string field;
};
std::optional<FieldPath> parse_field_path(std::string_view text);

enum class CompareOp { eq, ne, lt, le, gt, ge };
std::optional<CompareOp> parse_op(std::string_view text);
const char* to_string(CompareOp op);
bool compare(double a, CompareOp op, double b);

// Whether the command starts the app's frames (commands before the first one apply before
// the app's first frame).
bool advances_time(const ScriptCommand& c);

// The command reference printed by --help-script.
std::string script_help_text();

}  // namespace cb
