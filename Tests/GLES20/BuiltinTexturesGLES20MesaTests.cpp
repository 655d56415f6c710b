/*
 * Creates the engine's built-in textures on a real ES 2 context and reads them back by drawing
 * each at its own size, one pixel per texel. Colour textures are compared with constants or with
 * values the test computes itself. Alpha textures go through a program that copies alpha into
 * every channel, of which DrawAlpha keeps one. The Glimmer library is started before the textures
 * and cleaned up after them, and the device's texture environments are released in between.
 */
#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/Camera/LightAttenuation.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Rand.h"
#include "Tests/GLES20/MesaTextureFixture.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace
{
// GL_ALPHA textures cannot be framebuffer attachments: drawn with their
// alpha in every channel instead.
const char* const kFragmentAlpha = "varying highp vec2 v_uv;\n"
                                   "uniform sampler2D u_tex;\n"
                                   "void main() { gl_FragColor = vec4(texture2D(u_tex, v_uv).a); }\n";

class MesaBuiltinTexturesTest : public MesaTextureTest
{
protected:
    void SetUp() override
    {
        MesaTextureTest::SetUp();
        ASSERT_NE(m_Device, nullptr);
        m_ProgramAlpha = Link(kFragmentAlpha);
        // Saved before the two initialisers below, so that TearDown restores the seams as they
        // were before either ran.
        m_SavedSeams = GetGfxDeviceSeams();
        Glimmer::InitializeGlimmer();
        InitializeBuiltinTextures();
    }
    void TearDown() override
    {
        ResetBuiltinTexturesForTests();
        // The loop takes references to the pointers so that the device's own entries become null
        // and none is left dangling. It has to run before the saved seams return, because it
        // destroys through the current ones.
        for (Glimmer::TexEnv*& env : m_Device->GetBuiltinParamValues().texEnvs)
        {
            GetGfxDeviceSeams().destroyTexEnv(env);
            env = nullptr;
        }
        Glimmer::CleanupGlimmer();
        GetGfxDeviceSeams() = m_SavedSeams;
        glDeleteProgram(m_ProgramAlpha);
        MesaTextureTest::TearDown();
    }

    // The alpha of each pixel of texture (width × height, point sampled).
    std::vector<uint8_t> DrawAlpha(TextureID texture, int width, int height)
    {
        m_Device->SetTextureParams(texture, kTexDim2D, 0, 1, 1, false, false);
        m_Device->SetTexture(0, texture, kTexDim2D);
        // glUniform1i writes to the program in use, so the program is selected before its sampler
        // is set to unit 0.
        glUseProgram(m_ProgramAlpha);
        glUniform1i(glGetUniformLocation(m_ProgramAlpha, "u_tex"), 0);
        const std::vector<uint8_t> rgba = DrawQuad(width, height);
        std::vector<uint8_t> alpha;
        // Every fourth byte is the red channel, into which the shader has written the alpha.
        for (size_t i = 0; i < rgba.size(); i += 4)
            alpha.push_back(rgba[i]);
        return alpha;
    }

    // Flattens the pixels into the byte order of a read-back, so that the two can be compared
    // directly.
    static std::vector<uint8_t> Bytes(const std::vector<RGBA>& pixels)
    {
        std::vector<uint8_t> out;
        for (const RGBA& p : pixels)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    }

    uint32_t m_ProgramAlpha = 0;
    GfxDeviceSeams m_SavedSeams;
};

TEST_F(MesaBuiltinTexturesTest, ColourTexturesReadBackTheirTexels)
{
    // The probe: cube maps yes, 16-bit textures no.
    EXPECT_TRUE(GetGraphicsCaps().hasCubeMaps);
    EXPECT_FALSE(GetGraphicsCaps().supportsTextureFormat[kTexFormatAlphaLum16]);

    // The random rotation from its definition, never from the texture.
    Rand generator(0);
    std::vector<RGBA> rotation;
    // Clamps to 0..1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
    const auto byte = [](float c) { return uint8_t(std::min(std::max(c, 0.0F), 1.0F) * 255.0F + 0.5F); };
    for (int i = 0; i < 256; ++i)
    {
        // The low 23 bits divided by 2 to the power 23 give a fraction below 1, so the angle
        // covers one turn without reaching its end.
        const float a = float(generator.Get() & 0x7FFFFFU) / 8388608.0F * 2.0F * std::numbers::pi_v<float>;
        // The four entries of a 2 × 2 rotation matrix, moved from -1..1 to 0..1. A cosine near
        // -0.87 and a sine near -0.51 give 17, 192, 63, 17.
        rotation.push_back({byte(std::cos(a) * 0.5F + 0.5F), byte(0.5F - std::sin(a) * 0.5F),
                            byte(std::sin(a) * 0.5F + 0.5F), byte(std::cos(a) * 0.5F + 0.5F)});
    }
    // Both rows are alike: each texel holds its own x in all four channels.
    std::vector<RGBA> ramp;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 256; ++x)
            ramp.push_back({uint8_t(x), uint8_t(x), uint8_t(x), uint8_t(x)});

    struct Case
    {
        const char* name;
        TextureID texture;
        int width, height;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"white", GetWhiteTexture()->GetTextureID(), 4, 4, Solid({255, 255, 255, 255}, 4, 4)},
        {"black", GetBlackTextureID(), 4, 4, Solid({0, 0, 0, 0}, 4, 4)},
        {"default 2D", GetDefaultTextureID(2), 16, 16, Solid({128, 128, 128, 128}, 16, 16)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Draw(c.texture, c.width, c.height, false), c.expected);
    }
    // Index 5 shares the texture of index 2, while 1 and 3 have no default and return 0.
    EXPECT_EQ(GetDefaultTextureID(5), GetDefaultTextureID(2));
    EXPECT_EQ(GetDefaultTextureID(1), 0);
    EXPECT_EQ(GetDefaultTextureID(3), 0);

    // The rest through the built-in texture environments they are bound to.
    const auto bound = [&](int index) { return m_Device->GetBuiltinParamValues().texEnvs[index]->GetTextureID(); };
    EXPECT_EQ(Draw(bound(7), 4, 4, false), Solid({127, 127, 255, 127}, 4, 4));
    EXPECT_EQ(Draw(bound(3), 4, 4, false), Solid({127, 127, 127, 127}, 4, 4));
    EXPECT_EQ(Draw(bound(13), 16, 16, false), Bytes(rotation));
    // Fixes the first texel as plain numbers, since an error in the generator would change the
    // texture and the computed values alike.
    EXPECT_EQ(rotation[0], (RGBA{17, 192, 63, 17}));
    EXPECT_EQ(Draw(bound(5), 256, 2, false), Bytes(ramp));
    // Red in every level of its chain.
    for (int side : {4, 2, 1})
        EXPECT_EQ(Draw(bound(2), side, side, true), Solid({255, 0, 0, 0}, side, side)) << side;

    // The default cube map: six 1 × 1 faces of 128, clamped.
    const TextureID cube = GetDefaultTextureID(4);
    ASSERT_NE(cube, 0);
    GLint wrap = 0;
    // The query below reads whichever cube map is bound to the active unit, so the texture is
    // bound first.
    m_Device->SetTexture(0, cube, kTexDimCUBE);
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(DrawCubeFace(cube, face), Solid({128, 128, 128, 128}, 1, 1)) << face;
}

TEST_F(MesaBuiltinTexturesTest, AlphaLookupsReadBackThroughTheirAlpha)
{
    const std::vector<uint8_t> circle = DrawAlpha(GetCircleFalloffTexture()->GetTextureID(), 64, 64);
    // Row 32, column 32 is the centre at full alpha; the corner at index 0 has none.
    EXPECT_EQ(circle[32 * 64 + 32], 255);
    EXPECT_EQ(circle[0], 0);
    // The whole read-back must equal the texture's CPU copy, whose first 64 × 64 bytes are one
    // alpha byte per texel.
    EXPECT_EQ(std::vector<uint8_t>(circle.begin(), circle.end()),
              std::vector<uint8_t>(GetCircleFalloffTexture()->GetRawImageData(),
                                   GetCircleFalloffTexture()->GetRawImageData() + 64 * 64));

    Texture2D* attenuation = GetAttenuationTexture();
    ASSERT_EQ(attenuation->GetTextureFormat(), kTexFormatAlpha8);
    const std::vector<uint8_t> curve = DrawAlpha(attenuation->GetTextureID(), 1024, 1);
    struct Texel
    {
        int x;
        uint8_t value;
    };
    // Fixed samples pin the curve itself; the loop after them only shows that the texture agrees
    // with LightAttenuateNormalized.
    for (Texel t : {Texel{0, 255}, Texel{512, 19}, Texel{655, 15}, Texel{1023, 0}})
        EXPECT_EQ(curve[size_t(t.x)], t.value) << t.x;
    // The distance is x / 1024, so the last texel stands for slightly less than 1. The fatal check
    // stops at the first wrong texel.
    for (int x = 0; x < 1024; ++x)
        ASSERT_EQ(curve[size_t(x)], uint8_t(LightAttenuateNormalized(float(x) / 1024.0F) * 255.0F + 0.5F)) << x;
}
} // namespace
