/*
 * Screens web addresses before they open and mirrors each error to the trace as it is logged; a
 * refused address lands in the error log, not in the list of opened ones.
 */
#include "engine/engine_device.h"

namespace cb {

bool is_openable_url(std::string_view url) {
    auto starts = [&](std::string_view p) { return url.substr(0, p.size()) == p; };
    std::string_view rest;
    if (starts("https://"))
        rest = url.substr(8);
    else if (starts("http://"))
        rest = url.substr(7);
    else
        return false;
    if (rest.empty() || rest.front() == '/') return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            return false;
    return true;
}

void EngineDevice::open_url(std::string_view url) {
    note("app.open_url");
    if (!is_openable_url(url)) {
        log_error("refused to open a web address that is not http or https: " + std::string(url));
        return;
    }
    urls_.emplace_back(url);
    if (opener) opener(urls_.back());
}

void EngineDevice::log_error(std::string_view message) {
    log_.emplace_back(message);
    if (on_error) on_error(message);
}

}  // namespace cb
