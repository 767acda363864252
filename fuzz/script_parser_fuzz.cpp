// libFuzzer target for scenario scripts: every input is parsed as a script. Parsing must give
// the commands or a script error with its line; any exception, a crash or a sanitizer report
// is a bug, since QA feeds the parser whatever its scripts hold.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "app/script/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = cb::parse_script(text);
    if (auto* commands = std::get_if<std::vector<cb::ScriptCommand>>(&parsed)) {
        for (const auto& c : *commands) {
            for (const auto& w : c.words) (void)cb::parse_field_path(w);
        }
    }
    (void)cb::parse_field_path(text);
    return 0;
}
