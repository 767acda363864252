// citybus: the desktop game, or with --headless the same game without a window.
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/core/command_line.h"
#include "app/hosts/headless/autopilot_host.h"
#include "app/hosts/headless/headless.h"
#include "app/script/script.h"
#ifdef CITYBUS_HAVE_DESKTOP
#include "app/hosts/desktop/desktop_front_end.h"
#endif

namespace {

// Picks the front end from the options and returns the exit status: 2 for bad arguments, an
// unreadable script or a script error, otherwise what the chosen front end returns. The order of
// the tests matters, since each one relies on those above having returned.
int run(const std::vector<std::string>& args) {
    using namespace cb;
    auto parsed = parse_command_line(args);
    if (auto* error = std::get_if<std::string>(&parsed)) {
        std::cerr << "citybus: " << *error << '\n';
        return 2;
    }
    const Options& options = std::get<Options>(parsed);
    if (options.help) {
        std::cout << usage_text();
        return 0;
    }
    if (options.help_script) {
        std::cout << script_help_text();
        return 0;
    }
#ifdef CITYBUS_HAVE_DESKTOP
    // A screenshot also needs the desktop code but takes a script, so it goes on to the branches
    // below.
    if (!options.headless && !options.screenshot) return run_desktop(options, std::cout, std::cerr);
#else
    if (!options.headless) {
        std::cerr << "citybus: this build has no desktop front-end (CITYBUS_DESKTOP=OFF); run with "
                     "--headless\n";
        return 2;
    }
#endif
    // Stands before the script is read, so with the autopilot a script option has no effect.
    if (options.autopilot && options.headless) return run_autopilot(options, std::cout, std::cerr);
    if (!options.script) {
#ifdef CITYBUS_HAVE_DESKTOP
        if (options.screenshot) return run_screenshot(options, nullptr, std::cout, std::cerr);
#endif
        Headless headless(options, std::cout, std::cerr);
        return headless.run_until_quit(60);
    }

    std::stringstream text;
    // A lone "-" reads the script from standard input, and errors then name "-" as the file.
    if (*options.script == "-") {
        text << std::cin.rdbuf();
    } else {
        std::ifstream in(*options.script);
        if (!in) {
            std::cerr << "citybus: cannot read script " << *options.script << '\n';
            return 2;
        }
        text << in.rdbuf();
    }
    auto script = parse_script(text.str());
    if (auto* e = std::get_if<ScriptError>(&script)) {
        // Written as file:line: message, for example level.cbs:12: and then the text.
        std::cerr << (*options.script == "-" ? std::string("-") : *options.script) << ":" << e->line
                  << ": " << e->message << '\n';
        return 2;
    }
    const auto& commands = std::get<std::vector<ScriptCommand>>(script);
#ifdef CITYBUS_HAVE_DESKTOP
    if (options.screenshot) return run_screenshot(options, &commands, std::cout, std::cerr);
#endif
    Headless headless(options, std::cout, std::cerr);
    return headless.run(commands);
}

}  // namespace

// Content and script errors are reported where they are found; what still escapes is a fault
// of ours, and it gets a message and its own exit status rather than an abort.
int main(int argc, char** argv) {
    // Catching here also makes sure the stack is unwound and destructors run, which an uncaught
    // exception does not promise.
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "citybus: internal error: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "citybus: internal error\n";
    }
    // Reached only after a catch, and distinct from the 2 that run() gives for the user's
    // mistakes.
    return 3;
}
