// The script's commands and checks, one table each: for every command how its line is checked
// when the script is parsed, how it runs, and its entry in --help-script. A new command is one
// new row.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/core/task.h"
#include "app/script/script.h"

namespace cb {

class ScriptRunner;

using ScriptWords = std::vector<std::string>;

struct CommandRow {
    const char* name;
    // Checks the words after the name: an error message, or "" when the line is good.
    std::string (*check)(const ScriptWords& args);
    Task (*run)(ScriptRunner& runner, const ScriptCommand& c);
    const char* help;
};

// `expect KIND ...`. The row with kinds "" is the field check (`expect NAME.FIELD OP VALUE`).
struct CheckRow {
    const char* kinds;  // "active|inactive": the kinds this row checks
    // Checks the words after `expect`: an error message, or "".
    std::string (*check)(const ScriptWords& args);
    void (*run)(ScriptRunner& runner, const ScriptCommand& c);
    const char* help;
};

const std::vector<CommandRow>& script_commands();
const std::vector<CheckRow>& script_checks();
const CommandRow* find_command(std::string_view name);
// The row for `expect KIND`: the field check when KIND is a field path; null for none.
const CheckRow* find_check(std::string_view kind);

}  // namespace cb
