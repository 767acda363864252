// The command and check tables are the one source of what scripts can say: the parser, the
// runner and --help-script all read them, and the README documents every row.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/script/commands.h"
#include "app/script/script.h"
#include "citybus_paths.h"

namespace cb::test {
namespace {

// Compares the rows of the command and check tables with the help text, the README and the lookup
// functions, then parses sample lines to see that a refused one is answered with the usage it
// broke. A README that cannot be opened reads as an empty string, which the first test stops on
// before any search.
std::string readme() {
    std::ifstream in(CITYBUS_TEST_DIR "/../README.md");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ScriptTable, EveryCommandAndCheckIsInTheHelpAndTheReadme) {
    const std::string help = script_help_text();
    const std::string doc = readme();
    ASSERT_FALSE(doc.empty());
    for (const auto& c : script_commands()) {
        // The line break, indent and closing space pin the whole name at the start of a row, so a
        // longer name or a mention in a description does not count.
        EXPECT_NE(help.find("\n  " + std::string(c.name) + " "), std::string::npos) << c.name;
        EXPECT_NE(doc.find("`" + std::string(c.name)), std::string::npos)
            << c.name << " is not in the README";
        // Compares addresses, so the lookup has to return the table's own row; two rows of one
        // name could not both pass.
        EXPECT_EQ(find_command(c.name), &c);
    }
    for (const auto& k : script_checks()) {
        std::string kinds = k.kinds;
        if (kinds.empty()) {
            EXPECT_NE(help.find("  expect NAME.FIELD"), std::string::npos);
        }
        // Splits the kinds at each bar: "a|bc" gives "a" from 0, then "bc" from 2, and ends as at
        // becomes 5, past the size of 4. A row with no kinds skips the loop, which would otherwise
        // look up an empty name.
        for (std::size_t at = 0; !kinds.empty() && at <= kinds.size();) {
            std::size_t bar = kinds.find('|', at);
            if (bar == std::string::npos) bar = kinds.size();
            std::string kind = kinds.substr(at, bar - at);
            EXPECT_EQ(find_check(kind), &k) << kind;
            EXPECT_NE(std::string(k.help).find(kind), std::string::npos) << kind;
            EXPECT_NE(help.find(k.help), std::string::npos) << kind;
            EXPECT_NE(doc.find(kind), std::string::npos) << kind << " is not in the README";
            at = bar + 1;
        }
    }
    EXPECT_EQ(find_command("jump"), nullptr);
    EXPECT_EQ(find_check("colour"), nullptr);
    EXPECT_NE(find_check("gameplay.fail_count"), nullptr);
}

TEST(ScriptTable, EachLineIsCheckedByItsRow) {
    struct Case {
        const char* line;
        const char* error;  // "" when the line is good
    } cases[] = {
        {"jump 3", "unknown command \"jump\""},
        {"expect colour == red", "expected: expect scene OP NAME"},
        {"expect scene mainmanu", "expected: expect scene == NAME"},
        {"expect active gameplay", "expected: expect active BEHAVIOUR.FIELD"},
        {"expect gameplay.fail_count == x", "expected: expect NAME.FIELD OP VALUE"},
        {"expect bus fly", "expected: expect bus speed OP KMH"},
        {"gear P", "expected: gear D|N|R"},
        {"log now", "expected: log"},
        {"expect gameplay.fail_count == 0", ""},
        {"expect inactive gameplay.pause_panel", ""},
        {"ui-report out.json", ""},
    };
    for (const auto& c : cases) {
        auto parsed = parse_script(c.line);
        auto* e = std::get_if<ScriptError>(&parsed);
        // A good line ends here, as e is null for it and the checks below read through e.
        if (!*c.error) {
            EXPECT_FALSE(e) << c.line << ": " << e->message;
            continue;
        }
        ASSERT_TRUE(e) << c.line;
        EXPECT_NE(e->message.find(c.error), std::string::npos) << c.line << ": " << e->message;
    }
}

}  // namespace
}  // namespace cb::test
