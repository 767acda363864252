// A compiled and linked GLSL program. The sources carry no #version line: compile() adds
// the one the current context speaks (330 core or 300 es), so the same text serves both.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "render/gl.h"

namespace cb::render {

class Shader {
  public:
    Shader() = default;
    ~Shader();
    Shader(Shader&& other) noexcept;
    Shader& operator=(Shader&& other) noexcept;
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // The program, or nullopt with `error` saying which stage failed and why.
    static std::optional<Shader> compile(std::string_view vertex, std::string_view fragment,
                                         std::string& error);

    void use() const { glUseProgram(program_); }
    GLint uniform(const char* name) const { return glGetUniformLocation(program_, name); }
    GLuint id() const { return program_; }

  private:
    GLuint program_ = 0;
};

}  // namespace cb::render
