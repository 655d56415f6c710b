#pragma once

#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

#include <GLES2/gl2.h>

#include <initializer_list>
#include <utility>

// A program of the two sources, the attributes bound to locations 0, 1, ...
// in the order given; 0 when it does not link.
inline GLuint LinkTestProgram(const char* vertex, const char* fragment, std::initializer_list<const char*> attributes)
{
    const GLuint program = glCreateProgram();
    for (auto [type, source] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}})
    {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    GLuint location = 0;
    for (const char* attribute : attributes)
        glBindAttribLocation(program, location++, attribute);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE)
        return program;
    glDeleteProgram(program);
    return 0;
}

// Passes the position through and paints the vertex colour, with the
// attribute names bound to the device's locations.
class ColorProgram
{
public:
    ColorProgram()
    {
        const char* vertex = "attribute vec4 position; attribute vec4 color; varying lowp vec4 v;"
                             "void main() { gl_Position = position; v = color; }";
        const char* fragment = "varying lowp vec4 v; void main() { gl_FragColor = v; }";
        m_Program = LinkTestProgram(vertex, fragment, {"position", "color"});
        m_Linked = m_Program != 0;
    }
    ~ColorProgram()
    {
        GLES2UseProgram(0);
        glDeleteProgram(m_Program);
    }
    void Use() const { GLES2UseProgram(m_Program); }
    bool IsLinked() const { return m_Linked; }

private:
    GLuint m_Program = 0;
    bool m_Linked = false;
};
