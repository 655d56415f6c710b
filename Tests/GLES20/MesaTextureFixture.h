/*
 * Draws textures with raw GL calls into a framebuffer next to the device and returns the pixels as
 * bytes. Setup links one program for 2D textures and one for cube maps, then creates the target
 * and a quad. The two texture helpers bind through the device, select their program and share one
 * path that fixes the state, draws and reads back. Raw calls change GL state without the device
 * noticing, so setup and that shared path both end by invalidating the device's state.
 */
#pragma once

// The OpenGL ES 2.0 device on Mesa's surfaceless context with an RGBA
// target of the test's own, for the tests that read textures back through
// GL by drawing them.

#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/GraphicsCapsGLES.h"
#include "Tests/GLES20/MesaDeviceFixture.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

typedef std::array<uint8_t, 4> RGBA;

namespace mesa_texture_fixture
{
// The target: wide enough for a 1024-texel row, tall enough for 128 rows.
constexpr int kTargetWidth = 1024;
constexpr int kTargetHeight = 128;

// Positions run from -1 to 1 and become coordinates from 0 to 1: -1 * 0.5 + 0.5 is 0 and 1 * 0.5 +
// 0.5 is 1. The texture thus fills the viewport exactly.
const char* const kVertexShader = "attribute vec2 a_pos;\n"
                                  "varying highp vec2 v_uv;\n"
                                  "void main() { v_uv = a_pos * 0.5 + 0.5; gl_Position = vec4(a_pos, 0.0, 1.0); }\n";
// Fragment shaders in GLSL ES have no default float precision, so the varying has to name one.
const char* const kFragment2D = "varying highp vec2 v_uv;\n"
                                "uniform sampler2D u_tex;\n"
                                "void main() { gl_FragColor = texture2D(u_tex, v_uv); }\n";
const char* const kFragmentCube = "uniform samplerCube u_cube;\n"
                                  "uniform highp vec3 u_dir;\n"
                                  "void main() { gl_FragColor = textureCube(u_cube, u_dir); }\n";

// A failed compile is recorded without stopping, and the shader's name is returned all the same;
// the link check then fails as well.
inline uint32_t Compile(uint32_t type, const char* source)
{
    const uint32_t shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    int ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_EQ(ok, 1);
    return shader;
}

inline uint32_t Link(const char* fragment)
{
    const uint32_t program = glCreateProgram();
    const uint32_t vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
    const uint32_t pixel = Compile(GL_FRAGMENT_SHADER, fragment);
    glAttachShader(program, vertex);
    glAttachShader(program, pixel);
    // A bound location takes effect only at the next link, so this has to come before
    // glLinkProgram. DrawQuad relies on it and uses attribute 0 without asking for its location.
    glBindAttribLocation(program, 0, "a_pos");
    glLinkProgram(program);
    // GL keeps a deleted shader alive while it is attached, so deleting the program in TearDown
    // frees the shaders too.
    glDeleteShader(vertex);
    glDeleteShader(pixel);
    int ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    EXPECT_EQ(ok, 1);
    return program;
}

// The device on Mesa's ES 2 context, drawing textures with a small program of
// the test's own into a 1024 x 128 RGBA target.
class MesaTextureTest : public MesaDeviceTest
{
protected:
    void SetUp() override
    {
        InitializeObjectModelForTests();
        MesaDeviceTest::SetUp();
        // The names below then stay 0, and TearDown makes the same check before it touches GL.
        if (m_Device == nullptr)
            return;
        m_Program2D = Link(kFragment2D);
        m_ProgramCube = Link(kFragmentCube);
        // Texture names come from the device's counter, like every texture's.
        m_TargetTexture = uint32_t(m_Device->CreateTextureID());
        glBindTexture(GL_TEXTURE_2D, m_TargetTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTargetWidth, kTargetHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &m_Framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_TargetTexture, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), uint32_t(GL_FRAMEBUFFER_COMPLETE));
        // Strip order: lower left, lower right, upper left, upper right, which gives two triangles
        // sharing a diagonal.
        const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glGenBuffers(1, &m_Quad);
        glBindBuffer(GL_ARRAY_BUFFER, m_Quad);
        glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
        m_Device->InvalidateState();
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // Deleting a bound framebuffer would make GL fall back to 0, which needn't be the
            // device's default, so that one is bound first.
            glBindFramebuffer(GL_FRAMEBUFFER, uint32_t(gDefaultFBO));
            glDeleteFramebuffers(1, &m_Framebuffer);
            glDeleteTextures(1, &m_TargetTexture);
            glDeleteBuffers(1, &m_Quad);
            glDeleteProgram(m_Program2D);
            glDeleteProgram(m_ProgramCube);
        }
        MesaDeviceTest::TearDown();
    }

    // Samples cube along the axis of face (+x, -x, +y, -y, +z, -z) into one
    // pixel and reads it back.
    std::vector<uint8_t> DrawCubeFace(TextureID cube, int face)
    {
        // The face indexes this table directly and must be 0 to 5. The direction is a uniform, the
        // same for every pixel, so a 1 x 1 draw is enough.
        static const float kDirections[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        m_Device->SetTexture(0, cube, kTexDimCUBE);
        glUseProgram(m_ProgramCube);
        glUniform1i(glGetUniformLocation(m_ProgramCube, "u_cube"), 0);
        glUniform3fv(glGetUniformLocation(m_ProgramCube, "u_dir"), 1, kDirections[face]);
        return DrawQuad(1, 1);
    }

    // Draws texture over a width x height viewport (with point sampling the
    // level whose size that is) and reads the pixels back, bottom row first.
    std::vector<uint8_t> Draw(TextureID texture, int width, int height, bool mipMapped)
    {
        m_Device->SetTextureParams(texture, kTexDim2D, 0, 1, 1, mipMapped, false);
        m_Device->SetTexture(0, texture, kTexDim2D);
        // Uniforms go to the current program, so it is selected first; sampler value 0 matches the
        // unit given to SetTexture.
        glUseProgram(m_Program2D);
        glUniform1i(glGetUniformLocation(m_Program2D, "u_tex"), 0);
        return DrawQuad(width, height);
    }

    // The size must fit the target, at most 1024 x 128, since pixels read from outside a
    // framebuffer are undefined.
    std::vector<uint8_t> DrawQuad(int width, int height)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glViewport(0, 0, width, height);
        // The device may have left any of these on, and each could mix, reject or clip pixels of
        // the quad. With them off the quad covers the whole viewport, so no clear is needed.
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_CULL_FACE);
        glColorMask(1, 1, 1, 1);
        glBindBuffer(GL_ARRAY_BUFFER, m_Quad);
        glEnableVertexAttribArray(0);
        // With a buffer bound, the null pointer means offset 0; stride 0 means tightly packed
        // pairs of floats.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // Four bytes a pixel keep each row a multiple of GL's default pack alignment of 4, so rows
        // have no padding: 3 x 2 pixels take 24 bytes.
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        m_Device->InvalidateState();
        return pixels;
    }

    // Uses the same layout as the pixels DrawQuad returns, so the two can be compared directly; a
    // 2 x 1 image is the color twice, 8 bytes.
    static std::vector<uint8_t> Solid(const RGBA& color, int width, int height)
    {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < width * height; ++i)
            pixels.insert(pixels.end(), color.begin(), color.end());
        return pixels;
    }

    uint32_t m_Program2D = 0;
    uint32_t m_ProgramCube = 0;
    uint32_t m_TargetTexture = 0;
    uint32_t m_Framebuffer = 0;
    uint32_t m_Quad = 0;
};
} // namespace mesa_texture_fixture

using mesa_texture_fixture::Link;
using mesa_texture_fixture::MesaTextureTest;
