// OpenGL through libepoxy: desktop GL 3.3 core now, OpenGL ES 3.0 for a later phone build.
// Shaders are written once in the common subset of GLSL 3.30 and GLSL ES 3.00; shader.cpp
// puts the right #version line in front.
#pragma once

#include <epoxy/gl.h>
