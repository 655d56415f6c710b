// Texture upload on Mesa's ES 1.1 context: every format of the shared upload
// table drawn through the fixed-function pipeline, level by level, into an
// RGBA render surface of the device's own.

#include "MesaGLESDeviceFixture.h"

#include "Runtime/Graphics/TextureSettings.h"
#include "Tests/Support/TextureFormatCases.h"

#include <GLES/gl.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace TextureCases;

class MesaGLESTextureTest : public MesaGLESDeviceTest
{
protected:
    void SetUp() override
    {
        MesaGLESDeviceTest::SetUp();
        if (m_Device == nullptr)
            return;
        GetGraphicsCaps().supportsRenderTextureFormat[0] = true;
        m_Color = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 128, 128, 0, 0);
        m_Depth = m_Device->CreateRenderDepthSurface(0, 128, 128, 0, 0);
        ASSERT_TRUE(m_Color.IsValid());
        m_Device->SetRenderTargets(1, &m_Color, m_Depth, 0, 0);
        UseUntransformedOpaqueDrawing();
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            m_Device->SetRenderTargets(0, nullptr, RenderSurfaceHandle(), 0, 0);
            m_Device->DestroyRenderSurface(m_Color);
            m_Device->DestroyRenderSurface(m_Depth);
        }
        MesaGLESDeviceTest::TearDown();
    }

    // Draws texture over a width × height viewport (with point sampling the
    // level whose size that is), modulated by white, and reads it back.
    std::vector<uint8_t> Draw(TextureID texture, int width, int height, bool mipMapped)
    {
        m_Device->SetTextureParams(texture, kTexDim2D, 0, 1, 1, mipMapped, false);
        m_Device->SetTexture(0, texture, kTexDim2D);
        m_Device->SetViewport(0, 0, width, height);
        m_Device->ImmediateBegin(kPrimitiveQuads);
        m_Device->ImmediateColor(1, 1, 1, 1);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& corner : corners)
        {
            m_Device->ImmediateTexCoordAll(corner[0] * 0.5F + 0.5F, corner[1] * 0.5F + 0.5F, 0.0F);
            m_Device->ImmediateVertex(corner[0], corner[1], 0.0F);
        }
        m_Device->ImmediateEnd();
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
        GetGlesApi().ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    RenderSurfaceHandle m_Color;
    RenderSurfaceHandle m_Depth;
};

// This device's golden level where the shared one (what a texture lookup
// returns) differs: an alpha texture (8-bit alpha, and the fixed colour's
// alpha for alpha-luminance) modulates the white primary colour's RGB, and
// DXT, which Mesa's ES 1.1 context cannot take (the probe's trial fails) and
// the engine has no decoder for, is filled with the fixed colour.
std::vector<uint8_t> FixedFunctionGolden(TextureFormat format, const std::vector<uint8_t>& level)
{
    std::vector<uint8_t> golden = level;
    for (size_t i = 0; i < golden.size(); i += 4)
    {
        if (format == kTexFormatAlpha8 || format == kTexFormatAlphaLum16)
            std::memset(&golden[i], 255, 3);
        if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
            std::memcpy(&golden[i], kUndecodableTextureColor, 4);
    }
    return golden;
}

TEST_F(MesaGLESTextureTest, EveryFormatOfTheTableSamplesItsGoldenLevels)
{
    ExpectEveryFormatSamplesItsGoldenLevels(
        *m_Device, true, [this](TextureID texture, int side) { return Draw(texture, side, side, true); },
        &FixedFunctionGolden);
}
} // namespace
