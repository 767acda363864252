/*
 * Links the C++ side to the page through small JavaScript bodies (EM_JS) that work on
 * window.citybus, the document and the canvas. A public function turns its arguments into C
 * strings or pointers into the wasm heap and calls one of these bodies, or an Emscripten call. A
 * save's flush goes on after flush_save() has returned. Its progress is kept on window.citybus in
 * flushing, flushAgain and storage, which set_title_after_flush() polls to know when the last
 * flush is over.
 */
#include "app/hosts/web/web_page.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>

namespace cb::web {

namespace {

// The page's JavaScript, as written (clang-format would break its operators).
// clang-format off
// Strings from the page come back as malloc'd UTF-8 (null when absent).
EM_JS(char*, page_string, (const char* name), {
    var v = window.citybus ? window.citybus[UTF8ToString(name)] : null;
    if (v === null || v === undefined) return 0;
    var s = String(v);
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});

EM_JS(int, page_flag, (const char* name),
      { return window.citybus && window.citybus[UTF8ToString(name)] ? 1 : 0; });

// Copies the page's string and frees the malloc'd buffer, so callers own nothing. An absent value
// gives nullopt, while an empty one gives an empty string.
std::optional<std::string> take(const char* name) {
    char* p = page_string(name);
    if (!p) return std::nullopt;
    std::string s(p);
    std::free(p);
    return s;
}

EM_JS(void, js_started, (), { window.citybus.onStarted(); });
EM_JS(void, js_message, (const char* text), { window.citybus.showMessage(UTF8ToString(text)); });
EM_JS(void, js_title, (const char* text), { document.title = UTF8ToString(text); });

// The text is decoded before the wait, because the C string may be gone by the time a timer fires.
EM_JS(void, js_title_after_flush, (const char* text), {
    var t = UTF8ToString(text);
    var c = window.citybus;
    var set = function() {
        // flushing stays true through a follow-up flush too, so the title waits for both.
        if (c.flushing)
            setTimeout(set, 20);
        else
            document.title = t;
    };
    set();
});

EM_JS(void, js_flush, (), {
    var c = window.citybus;
    if (c.storage === "refused") return;
    if (c.flushing) {
        // The sync under way may already have read the files, so a second pass is needed. Several
        // requests during one flush share that single pass.
        c.flushAgain = true;
        return;
    }
    c.flushing = true;
    var done = function(err) {
        // Runs after each sync. A later success puts storage back to "ok" and clears the notice.
        if (err) {
            var full = err.name === "QuotaExceededError" || err.code === 22;
            c.storage = full ? "full" : "failing";
            c.notice("Progress cannot be saved: " +
                     (full ? "the browser storage is full." : "the browser refused to store it."));
            console.error("citybus: the save could not be stored:", err);
        } else if (c.storage !== "ok") {
            c.storage = "ok";
            c.notice("");
        }
        if (c.flushAgain) {
            c.flushAgain = false;
            FS.syncfs(false, done);
        } else {
            c.flushing = false;
        }
    };
    FS.syncfs(false, done);
});

// Without a colon indexOf gives -1, the slice is empty and the address is refused.
EM_JS(int, js_open, (const char* url), {
    var u = UTF8ToString(url);
    var scheme = u.slice(0, u.indexOf(":") + 1).toLowerCase();
    if (scheme !== "http:" && scheme !== "https:") return 0;
    window.open(u, "_blank", "noopener,noreferrer");
    return 1;
});

EM_JS(void, js_vibrate, (int ms), {
    if (navigator.vibrate) navigator.vibrate(ms);
});

// HEAPF64 counts in 8-byte elements, hence the shift: address 4096 is element 512.
EM_JS(void, js_canvas_size, (double* w, double* h), {
    var r = Module.canvas.getBoundingClientRect();
    HEAPF64[w >> 3] = r.width;
    HEAPF64[h >> 3] = r.height;
});
// clang-format on

}  // namespace

PageStart page_start() {
    PageStart s;
    s.script_name = take("scriptName");
    s.script = take("script");
    s.script_error = take("scriptError").value_or("");
    s.fresh = page_flag("fresh");
    s.trace = page_flag("trace");
    s.watch = page_flag("watch");
    s.storage_refused = take("storage").value_or("ok") == "refused";
    return s;
}

void page_started() {
    js_started();
}

void show_message(const std::string& text) {
    js_message(text.c_str());
}

void set_title(const std::string& title) {
    js_title(title.c_str());
}

void set_title_after_flush(const std::string& title) {
    js_title_after_flush(title.c_str());
}

void flush_save() {
    js_flush();
}

bool open_in_new_tab(const std::string& url) {
    return js_open(url.c_str()) != 0;
}

void vibrate(int milliseconds) {
    js_vibrate(milliseconds);
}

void canvas_css_size(double& width, double& height) {
    js_canvas_size(&width, &height);
}

double device_pixel_ratio() {
    return emscripten_get_device_pixel_ratio();
}

void set_canvas_size(int width, int height) {
    int w = 0, h = 0;
    emscripten_get_canvas_element_size("#canvas", &w, &h);
    // Setting a canvas's size clears it even when the size is the same, so an equal size is left
    // alone.
    if (w != width || h != height) emscripten_set_canvas_element_size("#canvas", width, height);
}

}  // namespace cb::web
