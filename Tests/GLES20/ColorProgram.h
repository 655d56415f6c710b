#pragma once

#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

#include <GLES2/gl2.h>

#include <utility>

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
        m_Program = glCreateProgram();
        for (auto [type, source] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}})
        {
            const GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            glAttachShader(m_Program, shader);
            glDeleteShader(shader);
        }
        glBindAttribLocation(m_Program, 0, "position");
        glBindAttribLocation(m_Program, 1, "color");
        glLinkProgram(m_Program);
        GLint linked = 0;
        glGetProgramiv(m_Program, GL_LINK_STATUS, &linked);
        m_Linked = linked == GL_TRUE;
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
