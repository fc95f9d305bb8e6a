#pragma once

// Small OpenGL programs for GPU tests that draw or sample on their own, beside the code under test. Every function
// needs the device's lock.

#include <epoxy/gl.h>

#include <gtest/gtest.h>

namespace TestSupport
{

inline GLuint CompileShader(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        ADD_FAILURE() << log << "\n" << source;
    }
    return shader;
}

inline GLuint LinkProgram(std::initializer_list<GLuint> shaders)
{
    GLuint program = glCreateProgram();
    for (GLuint shader : shaders)
        glAttachShader(program, shader);
    glLinkProgram(program);
    for (GLuint shader : shaders)
        glDeleteShader(shader);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    EXPECT_EQ(ok, GL_TRUE);
    return program;
}

inline GLuint CompileProgram(const char* vertexSource, const char* fragmentSource)
{
    return LinkProgram(
        {CompileShader(GL_VERTEX_SHADER, vertexSource), CompileShader(GL_FRAGMENT_SHADER, fragmentSource)});
}

inline GLuint CompileComputeProgram(const char* source)
{
    return LinkProgram({CompileShader(GL_COMPUTE_SHADER, source)});
}

// A triangle over the whole target from gl_VertexID, at depth z (a uniform at location 0), with the target's
// position in [0, 1] as texture coordinate, row 0 at the top.
inline constexpr const char* FullScreenVertexShader = "#version 450\n"
                                                      "layout(location = 0) uniform float z;\n"
                                                      "out vec2 uv;\n"
                                                      "void main() {\n"
                                                      "  vec2 corner = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);\n"
                                                      "  uv = vec2(corner.x, 1.0 - corner.y);\n"
                                                      "  gl_Position = vec4(corner * 2.0 - 1.0, z, 1.0);\n"
                                                      "}\n";

// Draws the full-screen triangle with program into framebuffer over width x height, depth test and writes as given.
inline void DrawFullScreen(GLuint program, GLuint framebuffer, int width, int height, float z = 0.0f,
                           bool depthWrites = false)
{
    GLuint vertexArray = 0;
    glCreateVertexArrays(1, &vertexArray);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    if (depthWrites)
    {
        // Depth writes need the depth test on: always passing, it writes whatever arrives.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        glDepthMask(GL_TRUE);
    }
    glUseProgram(program);
    glUniform1f(0, z);
    glBindVertexArray(vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDeleteVertexArrays(1, &vertexArray);
}

} // namespace TestSupport
