/*
 * Drives the device's render-surface code over a recording layer and compares the GL calls it
 * makes, as text, with expected strings. RecordedSurfaceTest sets capability flags and the default
 * framebuffer; its helpers create surfaces, keep the handles for TearDown and bind them as
 * targets. Tests that check calls clear the list first, so that what they find comes from the step
 * under test. The derived fixtures feed integer answers through the recording or add a
 * multisampled main surface.
 */
#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/RenderTextureGLES20.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/GLES20/DeviceFixtures.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Render surfaces over the recording layer: render to texture with formats
// 0, 1 and 4, the back buffer is framebuffer 7.
class RecordedSurfaceTest : public RecordedDeviceTest
{
protected:
    void SetUp() override
    {
        RecordedDeviceTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.supportsRenderTextureFormat[0] = true;
        caps.supportsRenderTextureFormat[1] = true;
        caps.supportsRenderTextureFormat[4] = true;
        m_PreviousDefaultFBO = gDefaultFBO;
        // A back buffer other than 0 lets a test tell a return to the default framebuffer from a
        // plain bind of 0. The global is saved first and put back in TearDown, since it outlives
        // the fixture.
        gDefaultFBO = 7;
        GetGlesRecording()->integers[GL_FRAMEBUFFER_BINDING] = 7;
    }

    void TearDown() override
    {
        // Surfaces go before the base TearDown, while the device still exists. A handle that a
        // test has already destroyed comes through here again with a null object.
        for (RenderSurfaceHandle& surface : m_Surfaces)
            m_Device->DestroyRenderSurface(surface);
        gDefaultFBO = m_PreviousDefaultFBO;
        RecordedDeviceTest::TearDown();
    }

    // Returns a reference into m_Surfaces. A test that destroys the surface itself must keep the
    // reference: destroying a copy would leave the stored handle pointing at the dead object, and
    // TearDown would destroy it again. Handles of failed creations are stored as well.
    RenderSurfaceHandle& Color(TextureID texture, int format = 0, UInt32 flags = 0, int size = 16)
    {
        m_Surfaces.push_back(m_Device->CreateRenderColorSurface(texture, size, size, format, flags));
        return m_Surfaces.back();
    }
    RenderSurfaceHandle& Depth(TextureID texture, int format = 2, int size = 16)
    {
        m_Surfaces.push_back(m_Device->CreateRenderDepthSurface(texture, size, size, format, 0));
        return m_Surfaces.back();
    }
    void Bind(RenderSurfaceHandle color, RenderSurfaceHandle depth, int face = 0)
    {
        m_Device->SetRenderTargets(1, &color, depth, face, 0);
    }
    static bool Called(const std::string& call)
    {
        return std::find(Calls().begin(), Calls().end(), call) != Calls().end();
    }

    std::vector<RenderSurfaceHandle> m_Surfaces = std::vector<RenderSurfaceHandle>();
    int m_PreviousDefaultFBO = -1;

public:
    // Reserving 16 places keeps the references from Color and Depth valid, because push_back does
    // not reallocate until a seventeenth surface is added.
    RecordedSurfaceTest() { m_Surfaces.reserve(16); }
};

TEST_F(RecordedSurfaceTest, TheSameSurfacesAndFaceTwiceSwitchOnce)
{
    RenderSurfaceHandle color = Color(10);
    RenderSurfaceHandle depth = Depth(0);
    Calls().clear();
    const int before = m_Device->GetFrameStats().renderTargetSwitches;
    Bind(color, depth);
    const size_t afterFirst = Calls().size();
    EXPECT_GT(afterFirst, 0U);
    EXPECT_TRUE(Called("glFramebufferTexture2D(0x8D40, 0x8CE0, 0x0DE1, 0x000A, 0)"));
    // The repeated bind must add no GL call and leave the switch counter one above its starting
    // value.
    Bind(color, depth);
    EXPECT_EQ(Calls().size(), afterFirst);
    EXPECT_EQ(m_Device->GetFrameStats().renderTargetSwitches, before + 1);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0).object, color.object);
    EXPECT_EQ(m_Device->GetActiveRenderDepthSurface().object, depth.object);
}

TEST_F(RecordedSurfaceTest, AChangeOfTargetSendsTheSameBlendStateAgain)
{
    const DeviceBlendState* state = Blend(kBlendOne, kBlendZero);
    // The state is applied once before the target changes, so the second call passes the same
    // pointer and value. Only the new target can then account for the colour mask being sent.
    m_Device->SetBlendState(state, 0.0F);
    RenderSurfaceHandle depthColor = Color(0, 1);
    RenderSurfaceHandle depth = Depth(0, 0);
    Bind(depthColor, depth);
    Calls().clear();
    // Colour writes are masked off on a depth colour format.
    m_Device->SetBlendState(state, 0.0F);
    EXPECT_EQ(Calls(), std::vector<std::string>{"glColorMask(0x0000, 0x0000, 0x0000, 0x0000)"});
}

TEST_F(RecordedSurfaceTest, DestroyingASurfaceForgetsTheCachedState)
{
    RenderSurfaceHandle& color = Color(10);
    Calls().clear();
    m_Device->DestroyRenderSurface(color);
    EXPECT_EQ(color.object, nullptr);
    EXPECT_TRUE(Called("glDeleteTextures(1, ptr)"));
    // InvalidateState applies the front face anew.
    EXPECT_TRUE(Called("glFrontFace(0x0900)"));
}

TEST_F(RecordedSurfaceTest, LeavingAMipMappedSurfaceRegeneratesItsMipMaps)
{
    RenderSurfaceHandle color = Color(10, 0, kRenderSurfaceMipMaps);
    RenderSurfaceHandle depth = Depth(0);
    Bind(color, depth);
    Calls().clear();
    // Empty handles with face -1 select the back buffer. Mip maps are built from finished
    // contents, so the generate call has to be the last one of the switch.
    Bind(RenderSurfaceHandle(), RenderSurfaceHandle(), -1);
    EXPECT_TRUE(Called("glGenerateMipmap(0x0DE1)"));
    EXPECT_EQ(Calls().back(), "glGenerateMipmap(0x0DE1)");
}

TEST_F(RecordedSurfaceTest, DestroyingTheBoundColourSurfaceWarnsAndBindsTheBackBuffer)
{
    RenderSurfaceHandle& color = Color(10);
    // Depth is a copy, unlike the colour reference, because only the colour surface is destroyed
    // in the test; TearDown releases the stored depth handle.
    RenderSurfaceHandle depth = Depth(0);
    Bind(color, depth);
    Calls().clear();
    LogCapture log;
    m_Device->DestroyRenderSurface(color);
    EXPECT_EQ(log.Count("RenderTexture warning: Destroying active render texture. Switching to main context."), 1);
    EXPECT_TRUE(Called("glBindFramebuffer(0x8D40, 0x0007)"));
    EXPECT_EQ(GetGlesRecording()->integers[GL_FRAMEBUFFER_BINDING], 7);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0).object, nullptr);
}

TEST_F(RecordedSurfaceTest, ADepthFormatColourSurfaceIsAnRGBA4Renderbuffer)
{
    Calls().clear();
    RenderSurfaceHandle color = Color(0, 1);
    ASSERT_TRUE(color.IsValid());
    EXPECT_TRUE(Called("glRenderbufferStorage(0x8D41, 0x8056, 16, 16)"));
    EXPECT_FALSE(Color(11, 5).IsValid()) << "format 5 is not marked supported";
    EXPECT_FALSE(Color(11, 11).IsValid());
    EXPECT_FALSE(Color(11, -1).IsValid());
}

// One row for the back-buffer test. The bits stand in the order red, green, blue, alpha, matching
// the names array in the test.
struct DefaultFormatCase
{
    int bits[4];
    bool format4Supported;
    int expected;
};

class DefaultFormatTest : public RecordedSurfaceTest, public ::testing::WithParamInterface<DefaultFormatCase>
{
};

TEST_P(DefaultFormatTest, BackBufferBitsGiveTheDefaultFormat)
{
    std::map<uint32_t, int>& integers = GetGlesRecording()->integers;
    // With no renderbuffer bound, the bit counts decide the format.
    // ABoundRenderbufferGivesItsInternalFormat covers the other path.
    integers[GL_RENDERBUFFER_BINDING] = 0;
    const uint32_t names[] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS};
    for (int i = 0; i < 4; ++i)
        integers[names[i]] = GetParam().bits[i];
    GetGraphicsCaps().supportsRenderTextureFormat[4] = GetParam().format4Supported;
    EXPECT_EQ(m_Device->GetDefaultRTFormat(), GetParam().expected);
}

// Bits 5, 6, 5, 0 give format 4 if it is supported and fall back to 0 if not. Bits 8, 8, 8, 8 give
// 0 even though format 4 is available.
INSTANTIATE_TEST_SUITE_P(Bits, DefaultFormatTest,
                         ::testing::Values(DefaultFormatCase{{5, 6, 5, 0}, true, 4},
                                           DefaultFormatCase{{5, 6, 5, 0}, false, 0},
                                           DefaultFormatCase{{8, 8, 8, 8}, true, 0}));

TEST_F(RecordedSurfaceTest, ABoundRenderbufferGivesItsInternalFormat)
{
    GetGlesRecording()->integers[GL_RENDERBUFFER_BINDING] = 3;
    GetGlesRecording()->integers[GL_RENDERBUFFER_INTERNAL_FORMAT] = GL_RGB565;
    EXPECT_EQ(GetFramebufferColorFormat(), 4);
    // The answer is 5 although the fixture does not mark format 5 as supported: this query reports
    // what is bound, not what can be created.
    GetGlesRecording()->integers[GL_RENDERBUFFER_INTERNAL_FORMAT] = GL_RGBA4;
    EXPECT_EQ(GetFramebufferColorFormat(), 5);
}

// A multisampled main surface of 64 x 64 that resolves into any other
// framebuffer.
class MultisampledGrabTest : public RecordedSurfaceTest
{
protected:
    void SetUp() override
    {
        RecordedSurfaceTest::SetUp();
        // GetMainSurface returns a reference to shared state, so a copy is taken before the fields
        // are overwritten.
        m_SavedSurface = GetMainSurface();
        GlesSurface& surface = GetMainSurface();
        surface.msaaSamples = 4;
        surface.framebuffer = 100;
        surface.msaaFramebuffer = 101;
        surface.width = 64.0F;
        surface.height = 64.0F;
        // The extension string must be in place before the probe, which sets its flags from it.
        // TearDown resets those flags so that later tests do not see multisample support.
        GetGlesRecording()->strings[GL_EXTENSIONS] = "GL_APPLE_framebuffer_multisample";
        ProbeSurfaceExtensions();
        ResetTextureIDCounterForTests();
    }
    void TearDown() override
    {
        ResetSurfaceExtensionFlags();
        GetMainSurface() = m_SavedSurface;
        RecordedSurfaceTest::TearDown();
    }

    GlesSurface m_SavedSurface;
};

TEST_F(MultisampledGrabTest, AWholeScreenGrabResolvesStraightIntoTheSurfaces)
{
    // The surfaces match the 64 x 64 main surface and the grab starts at 0, 0, so texture 10
    // itself can be the resolve target. No copy and no temporary texture are needed.
    RenderSurfaceHandle color = Color(10, 0, 0, 64);
    RenderSurfaceHandle depth = Depth(0, 2, 64);
    Calls().clear();
    m_Device->GrabIntoRenderTexture(color, depth, 0, 0, 64, 64);
    EXPECT_TRUE(Called("glFramebufferTexture2D(0x8CA9, 0x8CE0, 0x0DE1, 0x000A, 0)"));
    EXPECT_FALSE(Called("glCopyTexSubImage2D(0x0DE1, 0, 0, 0, 0, 0, 64, 64)"));
    EXPECT_FALSE(Called("glGenTextures(1, ptr)"));
}

TEST_F(MultisampledGrabTest, ASmallerGrabGoesThroughTemporarySurfacesOfScreenSize)
{
    // A 16 x 16 grab at 4, 8 is smaller than the screen. The whole 64 x 64 surface is resolved
    // into temporary texture 1 first, and the rectangle is then copied from there to the start of
    // the destination.
    RenderSurfaceHandle color = Color(10, 0, 0, 16);
    RenderSurfaceHandle depth = Depth(0, 2, 16);
    Calls().clear();
    m_Device->GrabIntoRenderTexture(color, depth, 4, 8, 16, 16);
    // The temporary textures take IDs 1 and 2 from the device's counter.
    EXPECT_TRUE(Called("glTexImage2D(0x0DE1, 0, 6408, 64, 64, 0, 0x1908, 0x1401, null)"));
    EXPECT_TRUE(Called("glFramebufferTexture2D(0x8CA9, 0x8CE0, 0x0DE1, 0x0001, 0)"));
    EXPECT_TRUE(Called("glCopyTexSubImage2D(0x0DE1, 0, 0, 0, 4, 8, 16, 16)"));
    const auto copy = std::find(Calls().begin(), Calls().end(), "glCopyTexSubImage2D(0x0DE1, 0, 0, 0, 4, 8, 16, 16)");
    // Searching from the copy onwards proves the order: the temporaries may be deleted only after
    // their pixels have been copied. If the copy is missing, the search starts at the end and
    // fails too.
    EXPECT_NE(std::find(copy, Calls().end(), "glDeleteTextures(1, ptr)"), Calls().end());
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0).object, nullptr);
    // Texture names come from the device's counter rather than from GL, so even the temporaries
    // cause no glGenTextures call.
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "glGenTextures(1, ptr)"), 0);
}
} // namespace
