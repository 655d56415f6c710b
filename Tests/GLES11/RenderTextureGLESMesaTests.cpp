// Render textures on Mesa's ES 1.1 context: the cases the ES 2 device runs
// too, and what this device refuses (cube maps, depth textures).

#include "MesaGLESDeviceFixture.h"

#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "Tests/Support/RenderTextureCases.h"

#include <vector>

namespace
{
using namespace RenderTextureCases;

class MesaGLESRenderTextureTest : public MesaGLESDeviceTest
{
protected:
    // Leaves the back buffer solid kBackColor, so that a test can tell a draw into a texture from
    // one that leaked into the back buffer.
    void SetUp() override
    {
        MesaGLESDeviceTest::SetUp();
        // Without a device the set-up ends here, since the clear below goes through m_Device.
        if (m_Device == nullptr)
            return;
        InitializeObjectModelForTests();
        // The back buffer in a known state: red everywhere.
        m_Device->Clear(kGfxClearColor, kBackColor, 1.0F, 0);
    }

    void TearDown() override
    {
        // Deactivates whatever render texture a test left active before the base tear-down runs.
        RenderTexture::SetActive(nullptr);
        MesaGLESDeviceTest::TearDown();
    }
};

class MesaGLESRenderTextureFormatTest : public MesaGLESRenderTextureTest,
                                        public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P(MesaGLESRenderTextureFormatTest, ClearedTextureReadsBackQuantisedAndTheBackBufferStays)
{
    // A format the capabilities do not report ends the case as a failure, not as a silent skip.
    ASSERT_TRUE(GetGraphicsCaps().supportsRenderTextureFormat[GetParam().colorFormat]);
    // The lambda lends the shared case this fixture's Read, which a free function could not reach
    // by itself.
    ExpectClearedTextureReadsBackQuantised(*m_Device, GetParam(), gDefaultFBO, [this] { return Read(); });
}

INSTANTIATE_TEST_SUITE_P(Formats, MesaGLESRenderTextureFormatTest, ::testing::ValuesIn(kFormatCases));

TEST_F(MesaGLESRenderTextureTest, GrabPixelsCopiesARectangleOfTheBackBuffer)
{
    ExpectGrabCopiesARectangleOfTheBackBuffer(*m_Device);
}

TEST_F(MesaGLESRenderTextureTest, ARectangleLandsAtTheImagePitchAndIsClippedAtItsEdge)
{
    ExpectRectangleLandsAtTheImagePitchAndIsClipped(*m_Device);
}

TEST_F(MesaGLESRenderTextureTest, CubeMapsAndDepthTexturesAreRefused)
{
    EXPECT_FALSE(GetGraphicsCaps().hasDepthTextures);
    EXPECT_FALSE(GetGraphicsCaps().supportsRenderTextureFormat[1]);
    // The capture starts before Create, so that the refusal is seen twice: in the false result and
    // in the logged message.
    LogCapture log;
    ObjectHandle<RenderTexture> cube = Make(32, 32, 0, 2, true);
    EXPECT_FALSE(cube->Create());
    EXPECT_TRUE(log.Contains("RenderTexture.Create failed: cubemap not supported."));
}
} // namespace
