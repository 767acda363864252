// Every number of a script is checked by the parser against what it becomes: out of range,
// not finite or too small to hold is a script error with its line (exit 2), never a crash or
// a wrapped value at run time.
#include <gtest/gtest.h>

#include <sstream>

#include "app/script/script.h"

namespace cb::test {
namespace {

// Feeds one-line commands to parse_script and looks at which side of its result variant comes
// back, a ScriptError or the parsed commands; no script is run. The two tables meet at the limits:
// 2147483647 coins parse and 2147483648 do not, level pk takes 10 but not 11, and level pr takes 1
// but not 0.
TEST(ScriptNumbers, OutOfRangeNumbersAreScriptErrorsWithTheirLine) {
    // 1e-320 is above zero as a double but would become 0 as a float, and 1e39 is past the largest
    // float, about 3.4e38.
    const char* refused[] = {
        "wait 1e-320",
        "wait -1",
        "wait 1e39",
        "wait nan",
        "wait inf",
        "frames -1",
        "frames 99999999999",
        "hold gameplay.horndown 1e-320",
        "tap 1e39 0",
        "drag 0 0 1 1 -1",
        "speed 1e39",
        "speed 1e-320",
        "level pk 2147483648",
        "level pr 0",
        "level pk 11",
        "device ram 99999999999",
        "device ram -1",
        "store set coins 2147483648",
        "store set coins 1e300",
        "store set coins nan",
        "store set coins inf",
        "store set coins -2147483649",
        "store set coins 12.5",
        "ads latency 1e-320",
        "ads latency -2",
        "pinch 1e39",
        "scroll inf",
        "drive 2 0 1",
        "drive 0 0 1e-320",
        "wheel drag 1e39 0",
        "expect store coins == 1e-320",
        "expect store coins == 1e300",
        "expect gameplay.fail_count == 1e-320",
        "expect volume == inf",
        "expect calls a.b == -1",
        "expect calls a.b == 99999999999",
        "expect bus speed > 1e39",
        "expect bus near 0 0 1e-320",
        "expect farclip < nan",
        "expect sleep == 1.5",
    };
    for (const char* line : refused) {
        auto parsed = parse_script(std::string("wait 1\n") + line + "\n");
        auto* e = std::get_if<ScriptError>(&parsed);
        ASSERT_TRUE(e) << line << ": accepted";
        EXPECT_EQ(e->line, 2) << line;
    }
}

TEST(ScriptNumbers, NumbersInRangeParseToTheirValues) {
    struct Case {
        const char* line;
        // Index into the command's words, with the command's own name as word 0: the amount in
        // "store set coins 5" is word 3.
        std::size_t word;
        double value;
    } accepted[] = {
        {"wait 0", 1, 0},
        {"wait 1000000", 1, 1e6},
        {"wait 0.25", 1, 0.25},
        {"frames 1000000000", 1, 1e9},
        {"store set coins 2147483647", 3, 2147483647.0},
        {"store set coins -2147483648", 3, -2147483648.0},
        {"level pk 10", 2, 10},
        {"level pr 1", 2, 1},
        {"device ram 2147483647", 2, 2147483647.0},
        {"speed -1000", 1, -1000},
        {"drive -1 1 0.5", 1, -1},
        {"expect store coins == 123456789012345", 4, 123456789012345.0},
        {"expect gameplay.fail_count >= -0.5", 3, -0.5},
    };
    for (const auto& c : accepted) {
        auto parsed = parse_script(c.line);
        auto* commands = std::get_if<std::vector<ScriptCommand>>(&parsed);
        ASSERT_TRUE(commands) << c.line << ": " << std::get<ScriptError>(parsed).message;
        // Compared exactly: these fractions are sums of powers of two and the whole numbers lie
        // below 2^53, so a double holds each without rounding.
        EXPECT_EQ(script_number(commands->front().words[c.word]), c.value) << c.line;
    }
}

}  // namespace
}  // namespace cb::test
