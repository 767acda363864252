/*
 * Web addresses are checked before they are recorded and handed to the opener, and refused ones
 * end in the error log. The lookups for cameras, input and assets give null, zero or false when
 * nothing matches.
 */
#include "engine/services.h"

#include "engine/runtime.h"
#include "engine/scene.h"
#include "platform/camera.h"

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
    // The cast matters where char is signed: byte 0xC3 would be negative there and count as a
    // control character instead of a value above 0x7e.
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

Camera* EngineRenderSettings::main_camera() const {
    // The first match wins, in the order of the live scenes and then of each scene's cameras.
    for (Scene* s : rt_.live_scenes())
        for (Camera* c : s->cameras())
            if (c && c->enabled() && c->game_object().active_in_hierarchy() &&
                c->game_object().compare_tag("MainCamera"))
                return c;
    return nullptr;
}

float InputState::axis(std::string_view name) const {
    auto it = axes.find(name);
    return it == axes.end() ? 0.0f : it->second;
}
bool InputState::key(std::string_view name) const {
    auto it = keys.find(name);
    return it != keys.end() && it->second;
}
bool InputState::key_down(std::string_view name) const {
    auto it = keys_pressed_this_frame.find(name);
    return it != keys_pressed_this_frame.end() && it->second;
}

Asset* AssetLibrary::find(const std::string& name) const {
    auto it = assets_.find(name);
    return it == assets_.end() ? nullptr : it->second.get();
}

Asset& AssetLibrary::add(std::unique_ptr<Asset> asset) {
    std::string name = asset->name();
    // Adding a name again destroys the earlier asset, so pointers to it from find() become
    // invalid.
    auto& slot = assets_[name];
    slot = std::move(asset);
    return *slot;
}

}  // namespace cb
