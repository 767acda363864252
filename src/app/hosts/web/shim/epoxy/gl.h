// The renderer's GL header in the browser: WebGL 2 is OpenGL ES 3.0, with no loader between.
#pragma once

#include <GLES3/gl3.h>

inline bool epoxy_is_desktop_gl() {
    return false;
}
