// The SDL window and its OpenGL context: 3.3 core through libepoxy (ES 3.0 where core is
// not offered). With `offscreen` SDL's offscreen video driver is used, which draws through
// EGL with no display at all (Mesa's software renderer on a server).
#pragma once

#include <memory>
#include <string>

struct SDL_Window;

namespace cb {

struct WindowOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool offscreen = false;
};

class DesktopWindow {
  public:
    // The window, or null with `error` saying why (no display, no OpenGL 3.3).
    static std::unique_ptr<DesktopWindow> open(const WindowOptions& options, std::string& error);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // The size to draw at, in pixels (larger than the window's on a high-density screen).
    int width() const;
    int height() const;
    // Window coordinates (origin top-left) to drawing pixels with the origin bottom-left.
    void to_pixels(float x, float y, float& px, float& py) const;
    void swap();
    void toggle_fullscreen();
    std::string renderer_name() const;
    // SDL's video driver ("x11", "wayland", "offscreen").
    std::string driver() const;
    SDL_Window* sdl() const { return window_; }

  private:
    DesktopWindow() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace cb
