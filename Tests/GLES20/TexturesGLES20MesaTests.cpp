#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/GLES20/MesaDeviceFixture.h"
#include "Tests/Support/TextureFormatCases.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace TextureCases;

constexpr int kTarget = 128;

const char* const kVertexShader = "attribute vec2 a_pos;\n"
                                  "varying highp vec2 v_uv;\n"
                                  "void main() { v_uv = a_pos * 0.5 + 0.5; gl_Position = vec4(a_pos, 0.0, 1.0); }\n";
const char* const kFragment2D = "varying highp vec2 v_uv;\n"
                                "uniform sampler2D u_tex;\n"
                                "void main() { gl_FragColor = texture2D(u_tex, v_uv); }\n";
const char* const kFragmentCube = "uniform samplerCube u_cube;\n"
                                  "uniform highp vec3 u_dir;\n"
                                  "void main() { gl_FragColor = textureCube(u_cube, u_dir); }\n";

uint32_t Compile(uint32_t type, const char* source)
{
    const uint32_t shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    int ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_EQ(ok, 1);
    return shader;
}

uint32_t Link(const char* fragment)
{
    const uint32_t program = glCreateProgram();
    const uint32_t vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
    const uint32_t pixel = Compile(GL_FRAGMENT_SHADER, fragment);
    glAttachShader(program, vertex);
    glAttachShader(program, pixel);
    glBindAttribLocation(program, 0, "a_pos");
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(pixel);
    int ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    EXPECT_EQ(ok, 1);
    return program;
}

// The device on Mesa's ES 2 context, drawing textures with a small program of
// the test's own into a 128 x 128 RGBA target.
class MesaTextureTest : public MesaDeviceTest
{
protected:
    void SetUp() override
    {
        InitializeObjectModelForTests();
        MesaDeviceTest::SetUp();
        if (m_Device == nullptr)
            return;
        m_Program2D = Link(kFragment2D);
        m_ProgramCube = Link(kFragmentCube);
        // Texture names come from the device's counter, like every texture's.
        m_TargetTexture = uint32_t(m_Device->CreateTextureID());
        glBindTexture(GL_TEXTURE_2D, m_TargetTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTarget, kTarget, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &m_Framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_TargetTexture, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), uint32_t(GL_FRAMEBUFFER_COMPLETE));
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
            glBindFramebuffer(GL_FRAMEBUFFER, uint32_t(gDefaultFBO));
            glDeleteFramebuffers(1, &m_Framebuffer);
            glDeleteTextures(1, &m_TargetTexture);
            glDeleteBuffers(1, &m_Quad);
            glDeleteProgram(m_Program2D);
            glDeleteProgram(m_ProgramCube);
        }
        MesaDeviceTest::TearDown();
    }

    // Draws texture over a width x height viewport (with point sampling the
    // level whose size that is) and reads the pixels back, bottom row first.
    std::vector<uint8_t> Draw(TextureID texture, int width, int height, bool mipMapped)
    {
        m_Device->SetTextureParams(texture, kTexDim2D, 0, 1, 1, mipMapped, false);
        m_Device->SetTexture(0, texture, kTexDim2D);
        glUseProgram(m_Program2D);
        glUniform1i(glGetUniformLocation(m_Program2D, "u_tex"), 0);
        return DrawQuad(width, height);
    }

    std::vector<uint8_t> DrawQuad(int width, int height)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glViewport(0, 0, width, height);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_CULL_FACE);
        glColorMask(1, 1, 1, 1);
        glBindBuffer(GL_ARRAY_BUFFER, m_Quad);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        m_Device->InvalidateState();
        return pixels;
    }

    uint32_t m_Program2D = 0;
    uint32_t m_ProgramCube = 0;
    uint32_t m_TargetTexture = 0;
    uint32_t m_Framebuffer = 0;
    uint32_t m_Quad = 0;
};

TEST_F(MesaTextureTest, EveryFormatOfTheTableSamplesItsGoldenLevels)
{
    // Mesa's ES 2 context takes DXT as it is; a texture lookup returns the
    // shared golden levels.
    ExpectEveryFormatSamplesItsGoldenLevels(
        *m_Device, false, [this](TextureID texture, int side) { return Draw(texture, side, side, true); },
        [](TextureFormat, const std::vector<uint8_t>& level) { return level; });
}

TEST_F(MesaTextureTest, SkippedAndOversizedLevelsShiftToLevelZero)
{
    const std::vector<uint8_t> chain = ColorChain(64, 32);
    const TextureID skipped = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(skipped, kTexDim2D, chain.data(), int(chain.size()), 64, 32, kTexFormatRGBA32, 7, 1, 2, 0,
                              0);
    // GL levels 0 to 4 are data levels 2 to 6: 16 x 8 down to 1 x 1.
    EXPECT_EQ(Draw(skipped, 16, 8, true), Solid(kLevelColors[2], 16, 8));
    EXPECT_EQ(Draw(skipped, 2, 1, true), Solid(kLevelColors[5], 2, 1));
    EXPECT_EQ(Draw(skipped, 1, 1, true), Solid(kLevelColors[6], 1, 1));

    GetGraphicsCaps().maxTextureSize = 32;
    const std::vector<uint8_t> square = ColorChain(64, 64);
    const TextureID oversized = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(oversized, kTexDim2D, square.data(), int(square.size()), 64, 64, kTexFormatRGBA32, 7, 1,
                              0, 0, 0);
    EXPECT_EQ(Draw(oversized, 32, 32, true), Solid(kLevelColors[1], 32, 32));
    m_Device->DeleteTexture(skipped);
    m_Device->DeleteTexture(oversized);
}

TEST_F(MesaTextureTest, NonPowerOfTwoTextureReadsBackScaledAndPadded)
{
    ObjectHandle<Texture2D> texture = ProduceForTest<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32, 0, 1));
    ImageReference pixels;
    ASSERT_TRUE(texture->GetImageReference(pixels, 0, 0));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
        {
            uint8_t* p = pixels.GetRowPtr(y) + x * 4;
            p[0] = uint8_t(x * 2);
            p[1] = uint8_t(y * 4);
            p[2] = uint8_t(x ^ y);
            p[3] = 255;
        }
    texture->GetSettings().m_FilterMode = 0;
    texture->UploadTexture(false);

    Image scaled(128, 64, kTexFormatRGBA32);
    ASSERT_TRUE(texture->ExtractImage(scaled));
    const std::vector<uint8_t> main = Draw(texture->GetTextureID(), 128, 64, false);
    EXPECT_EQ(0, std::memcmp(main.data(), scaled.GetImageData(), main.size()));

    const std::vector<uint8_t> padded = Draw(texture->GetUnscaledTextureID(), 128, 64, false);
    int mismatches = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            mismatches += std::memcmp(padded.data() + (y * 128 + x) * 4,
                                      pixels.GetRowPtr(std::min(y, 59)) + std::min(x, 99) * 4, 4) != 0;
    EXPECT_EQ(mismatches, 0);
}

TEST_F(MesaTextureTest, CubeFacesLandInFaceOrder)
{
    std::vector<uint8_t> faces;
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 4 * 4; ++i)
            faces.insert(faces.end(), kLevelColors[face].begin(), kLevelColors[face].end());
    const TextureID cube = m_Device->CreateTextureID();
    m_Device->UploadTextureCube(cube, faces.data(), int(faces.size()), 64, 4, kTexFormatRGBA32, 1);
    m_Device->SetTextureParams(cube, kTexDimCUBE, 0, 1, 1, false, false);
    const float directions[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int face = 0; face < 6; ++face)
    {
        m_Device->SetTexture(0, cube, kTexDimCUBE);
        glUseProgram(m_ProgramCube);
        glUniform1i(glGetUniformLocation(m_ProgramCube, "u_cube"), 0);
        glUniform3fv(glGetUniformLocation(m_ProgramCube, "u_dir"), 1, directions[face]);
        EXPECT_EQ(DrawQuad(1, 1), Solid(kLevelColors[face], 1, 1)) << face;
    }
    m_Device->DeleteTexture(cube);
}

TEST_F(MesaTextureTest, SubRectangleIsConvertedInPlace)
{
    std::vector<uint8_t> black(8 * 8 * 4, 0);
    const TextureID texture = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(texture, kTexDim2D, black.data(), int(black.size()), 8, 8, kTexFormatRGBA32, 1, 1, 0, 0,
                              0);
    // 2 x 3 pixels of ARGB (10, 20, 30, 40).
    std::vector<uint8_t> argb;
    for (int i = 0; i < 6; ++i)
        argb.insert(argb.end(), {40, 10, 20, 30});
    m_Device->UploadTextureSubData2D(texture, argb.data(), int(argb.size()), 0, 2, 3, 2, 3, kTexFormatARGB32);
    const std::vector<uint8_t> pixels = Draw(texture, 8, 8, false);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const bool inside = x >= 2 && x < 4 && y >= 3 && y < 6;
            const RGBA expected = inside ? RGBA{10, 20, 30, 40} : RGBA{0, 0, 0, 0};
            EXPECT_EQ(0, std::memcmp(pixels.data() + (y * 8 + x) * 4, expected.data(), 4)) << x << " " << y;
        }
    m_Device->DeleteTexture(texture);
}

TEST_F(MesaTextureTest, RefusedDimensionsAndVolumes)
{
    LogCapture log;
    uint8_t pixels[16] = {};
    m_Device->UploadTexture2D(m_Device->CreateTextureID(), kTexDimCUBE, pixels, 16, 2, 2, kTexFormatRGBA32, 1, 1, 0, 0,
                              0);
    EXPECT_EQ(log.Count("Incorrect texture dimension! (dimension = 4)"), 1);
    m_Device->UploadTexture3D(m_Device->CreateTextureID(), pixels, 16, 2, 2, 1, kTexFormatRGBA32, 1, 1);
    EXPECT_EQ(log.Count("3D textures are not supported by OpenGLES!"), 1);
    EXPECT_EQ(log.Entries().size(), 2u);
}
} // namespace
