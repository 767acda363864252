/*
 * Turns a vertex and a fragment source into a linked GL program and owns its handle. Each stage is
 * compiled behind a version line chosen for the current context, then both are linked; the first
 * step that fails frees what was made so far and passes the driver's log to the caller. A handle
 * of 0 means no program, which is what a moved-from object holds. Compiling, and destroying an
 * object that holds a program, need a current GL context.
 */
#include "render/shader.h"

#include <utility>
#include <vector>

namespace cb::render {

namespace {

std::string version_line() {
    // GLSL ES gives fragment shaders no default float precision, so it is stated here. Line
    // numbers in the driver's log count these lines too: one on desktop, three on ES.
    return epoxy_is_desktop_gl()
               ? "#version 330 core\n"
               : "#version 300 es\nprecision highp float;\nprecision mediump sampler2D;\n";
}

GLuint compile_stage(GLenum stage, std::string_view text, std::string& error) {
    std::string source = version_line();
    source += text;
    GLuint s = glCreateShader(stage);
    const char* p = source.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // The length includes the closing zero. At least one zeroed byte is kept, so an absent log
        // reads as an empty string.
        std::vector<char> log(static_cast<std::size_t>(len > 1 ? len : 1));
        glGetShaderInfoLog(s, len, nullptr, log.data());
        error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                " shader: " + log.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

Shader::~Shader() {
    if (program_) glDeleteProgram(program_);
}

// Leaves 0 behind, so the other object's destructor does not delete the program now owned here.
Shader::Shader(Shader&& other) noexcept : program_(std::exchange(other.program_, 0)) {}

Shader& Shader::operator=(Shader&& other) noexcept {
    if (this != &other) {
        if (program_) glDeleteProgram(program_);
        program_ = std::exchange(other.program_, 0);
    }
    return *this;
}

std::optional<Shader> Shader::compile(std::string_view vertex, std::string_view fragment,
                                      std::string& error) {
    GLuint vs = compile_stage(GL_VERTEX_SHADER, vertex, error);
    if (!vs) return std::nullopt;
    GLuint fs = compile_stage(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return std::nullopt;
    }
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    // The linked program no longer needs its stages. While attached they are only marked for
    // deletion and go away with the program, on failure as well.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(static_cast<std::size_t>(len > 1 ? len : 1));
        glGetProgramInfoLog(prog, len, nullptr, log.data());
        error = std::string("link: ") + log.data();
        glDeleteProgram(prog);
        return std::nullopt;
    }
    Shader s;
    s.program_ = prog;
    return s;
}

}  // namespace cb::render
