/*
 * Turns the text of a scenario script into checked commands and supplies the small parsers and
 * comparisons that the commands share. parse_script cuts the text into lines and the lines into
 * words, looks up each first word in the command table and lets that row check the rest. The first
 * mistake ends the parse with its line number, so a caller gets either the whole script or one
 * error. The functions here keep no state between calls. The help text is built from the same
 * tables, so it lists the rows the parser looks up.
 */
#include "app/script/script.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>

#include "app/script/commands.h"

namespace cb {

// Skips error reporting because the parser has already checked the word: without a leading number
// the result stays 0, and characters after the number are ignored.
double script_number(std::string_view word) {
    double v = 0;
    std::from_chars(word.data(), word.data() + word.size(), v);
    return v;
}

std::optional<FieldPath> parse_field_path(std::string_view text) {
    // Splits at the first dot, so later dots stay in the field: "traficstop.stp.waiting" gives the
    // name "traficstop" and the field "stp.waiting".
    auto dot = text.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 >= text.size()) return std::nullopt;
    FieldPath p;
    std::string_view name = text.substr(0, dot);
    p.field = std::string(text.substr(dot + 1));
    if (auto br = name.find('['); br != std::string_view::npos) {
        if (name.back() != ']' || br == 0) return std::nullopt;
        // For "gameplay[1]" the bracket is at 8 and the size is 11, so this takes 11 - 8 - 2 = 1
        // character from position 9.
        std::string_view num = name.substr(br + 1, name.size() - br - 2);
        int k = 0;
        auto [q, ec] = std::from_chars(num.data(), num.data() + num.size(), k);
        // The end pointer must reach the last digit, which turns away "[1x]"; "[]" fails with an
        // error code and "[-1]" by its sign.
        if (ec != std::errc{} || q != num.data() + num.size() || k < 0) return std::nullopt;
        p.index = k;
        name = name.substr(0, br);
    }
    p.name = std::string(name);
    for (char c : p.name + p.field)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'))
            return std::nullopt;
    return p;
}

std::optional<CompareOp> parse_op(std::string_view t) {
    if (t == "==") return CompareOp::eq;
    if (t == "!=") return CompareOp::ne;
    if (t == "<") return CompareOp::lt;
    if (t == "<=") return CompareOp::le;
    if (t == ">") return CompareOp::gt;
    if (t == ">=") return CompareOp::ge;
    return std::nullopt;
}

const char* to_string(CompareOp op) {
    switch (op) {
        case CompareOp::eq:
            return "==";
        case CompareOp::ne:
            return "!=";
        case CompareOp::lt:
            return "<";
        case CompareOp::le:
            return "<=";
        case CompareOp::gt:
            return ">";
        case CompareOp::ge:
            return ">=";
    }
    return "?";
}

// The tolerance grows with the larger value but never drops below 1e-4. For 1000 and 1000.05 it is
// about 0.1, so they count as equal, `<` is false and `<=` is true. Strict operators leave the
// tolerance band out and the others take it in, which keeps them consistent with `==`.
bool compare(double a, CompareOp op, double b) {
    // Values come from float fields; equality allows for their rounding.
    const double eps = 1e-4 * std::max(1.0, std::max(std::abs(a), std::abs(b)));
    switch (op) {
        case CompareOp::eq:
            return std::abs(a - b) <= eps;
        case CompareOp::ne:
            return std::abs(a - b) > eps;
        case CompareOp::lt:
            return a < b - eps;
        case CompareOp::le:
            return a <= b + eps;
        case CompareOp::gt:
            return a > b + eps;
        case CompareOp::ge:
            return a >= b - eps;
    }
    return false;
}

// Needs at least one word in the command; parse_script never hands out a command without one.
bool advances_time(const ScriptCommand& c) {
    const std::string& w = c.words.front();
    return w == "wait" || w == "frames" || w == "drag" || w == "hold" || w == "level" ||
           w == "drive" || w == "enter" || w == "hit";
}

std::variant<std::vector<ScriptCommand>, ScriptError> parse_script(std::string_view text) {
    std::vector<ScriptCommand> out;
    int line_no = 0;
    std::size_t pos = 0;
    // With `<=` a text that is empty or ends in a newline still gets one last, empty line; the
    // breaks on `end == text.size()` finish the loop.
    while (pos <= text.size()) {
        auto end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ScriptCommand cmd;
        cmd.line = line_no;
        cmd.text = std::string(line);
        std::string word;
        // have_word is kept apart from the word's length so that "" in quotes counts as an empty
        // word instead of vanishing.
        bool in_quote = false, have_word = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            char ch = line[i];
            if (in_quote) {
                if (ch == '"') {
                    in_quote = false;
                } else if (ch == '\\' && i + 1 < line.size()) {
                    // Inside quotes a backslash takes the next character as it stands, so \" is a
                    // quote and \n is just the letter n.
                    word += line[++i];
                } else {
                    word += ch;
                }
                continue;
            }
            // Ends the line even in the middle of a word; what was gathered before the # is still
            // pushed after the loop.
            if (ch == '#') break;
            if (ch == '"') {
                in_quote = true;
                have_word = true;
            } else if (ch == ' ' || ch == '\t') {
                if (have_word) cmd.words.push_back(word);
                word.clear();
                have_word = false;
            } else {
                word += ch;
                have_word = true;
            }
        }
        if (in_quote) return ScriptError{line_no, "unterminated \"quoted text\""};
        if (have_word) cmd.words.push_back(word);
        if (cmd.words.empty()) {
            if (end == text.size()) break;
            continue;
        }
        const CommandRow* row = find_command(cmd.words.front());
        if (!row)
            return ScriptError{line_no, "unknown command \"" + cmd.words.front() +
                                            "\" (see citybus --help-script)"};
        ScriptWords args(cmd.words.begin() + 1, cmd.words.end());
        // An empty message from the row's check means the arguments are accepted.
        if (std::string msg = row->check(args); !msg.empty()) return ScriptError{line_no, msg};
        out.push_back(std::move(cmd));
        if (end == text.size()) break;
    }
    return out;
}

std::string script_help_text() {
    std::string s =
        "Scenario scripts: one command a line; # starts a comment. Commands before the first\n"
        "wait or frames apply before the app's first frame. BEHAVIOUR.FIELD is that field of\n"
        "the one live behaviour of that type; BEHAVIOUR[K].FIELD the K-th (from 0) where there\n"
        "are several. B.FIELD.SUB is the field SUB of the component that B.FIELD names\n"
        "(traficstop.stp.waiting: the waiting flag of that vehicle's follower). OP is one of\n"
        "== != < <= > >=. Numbers are checked before anything runs: seconds from 0 to\n"
        "1000000, stored values whole numbers of 32 bits, levels from 1 to 10, and no number\n"
        "infinite, nan or below 1e-30 in size but 0; anything else is a script error.\n\n"
        "Commands:\n";
    for (const auto& c : script_commands()) s += "  " + std::string(c.help) + "\n";
    s += "\nChecks (a failed check ends the run with exit status 1):\n";
    for (const auto& c : script_checks()) s += "  " + std::string(c.help) + "\n";
    s += R"(
Exit status: 0 every check held; 1 a check failed; 2 a script, command-line or content error.
)";
    return s;
}

}  // namespace cb
