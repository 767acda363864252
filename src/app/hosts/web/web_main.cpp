// citybus in the browser: the page (web/page.js) has checked WebGL 2 and WebAssembly,
// loaded the content and the save, and fetched a QA script if the address names one.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <string>

#include "app/core/app.h"
#include "app/hosts/web/web_host.h"
#include "app/hosts/web/web_page.h"
#include "engine/runtime.h"

namespace {

cb::WebHost* host = nullptr;

void animation_frame() {
    host->animation_frame();
}

}  // namespace

// Called by the page.
extern "C" {

EMSCRIPTEN_KEEPALIVE void citybus_background(int background) {
    if (host) host->set_background(background != 0);
}

// For the page's tests: the game time, the active scene, the page's link check.
EMSCRIPTEN_KEEPALIVE double citybus_game_time() {
    cb::App* app = host ? host->loop().app() : nullptr;
    return app ? app->runtime().time().time() : -1;
}

// The page's own check of an address the game opens: 1 when it opened a tab.
EMSCRIPTEN_KEEPALIVE int citybus_open_url(const char* url) {
    return cb::web::open_in_new_tab(url) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* citybus_scene() {
    static std::string name;
    cb::App* app = host ? host->loop().app() : nullptr;
    name = app ? app->runtime().active_name() : "";
    return name.c_str();
}
}

int main() {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.antialias = EM_FALSE;
    // With a stencil buffer browsers give a 24-bit depth buffer, as the desktop has; without
    // one some give 16 bits, and the road markings sink into the road and the road into the
    // ground a few metres away.
    attrs.depth = EM_TRUE;
    attrs.stencil = EM_TRUE;
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context("#canvas", &attrs);
    if (context <= 0 ||
        emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
        cb::web::show_message(
            "CityBus needs WebGL 2, which this browser does not offer or has turned off.");
        cb::web::set_title("citybus: fail no WebGL 2");
        return 1;
    }
    // The host lives as long as the page.
    host = new cb::WebHost(cb::web::page_start());
    if (!host->prepare()) return 1;
    emscripten_set_main_loop(animation_frame, 0, EM_FALSE);
    return 0;
}
