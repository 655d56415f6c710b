/*
 * Drives the device's render surface calls against a recorded GL, so the tests judge the text of
 * the calls and the recorded integer state, not pixels. The fixture gives the default framebuffer
 * the same number in gDefaultFBO and in the recording, then puts the global back afterwards. Tests
 * create surfaces through the device, bind or destroy them and look at what was issued. Clearing
 * Calls() between the steps keeps creation calls out of the counts.
 */
#include "RecordedGLESDeviceFixture.h"

#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "Runtime/GfxDevice/opengles11/RenderTextureGLES.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

namespace
{
class RecordedSurfaceTest : public RecordedGLESDeviceTest
{
protected:
    void SetUp() override
    {
        RecordedGLESDeviceTest::SetUp();
        m_SavedDefault = gDefaultFBO;
        // A number other than 0 shows that the device returns to gDefaultFBO and not to a
        // hard-coded framebuffer 0.
        gDefaultFBO = 77;
        GetGraphicsCaps().supportsRenderTextureFormat[0] = true;
        GetGlesRecording()->integers[0x8CA6] = 77;
    }
    void TearDown() override
    {
        gDefaultFBO = m_SavedDefault;
        RecordedGLESDeviceTest::TearDown();
    }
    int m_SavedDefault = -1;
};

TEST_F(RecordedSurfaceTest, BindingTheSameSurfacesTwiceChangesTheTargetOnce)
{
    RenderSurfaceHandle color = m_Device->CreateRenderColorSurface(5, 16, 16, 0, 0);
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(0, 16, 16, 1, 0);
    ASSERT_TRUE(color.IsValid());
    ASSERT_TRUE(depth.IsValid());
    Calls().clear();
    m_Device->SetRenderTargets(1, &color, depth, 0, 0);
    EXPECT_EQ(Count("glFramebufferTexture2D(0x8D40, 0x8CE0, 0x0DE1, 0x0005, 0)"), 1);
    // The same handles again: the switch counter below must still be 1.
    m_Device->SetRenderTargets(1, &color, depth, 0, 0);
    EXPECT_EQ(m_Device->GetFrameStats().renderTargetSwitches, 1);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0).object, color.object);
    // No colour target and an invalid depth handle select the default framebuffer, and 77 appears
    // as 0x004D in the recorded call.
    m_Device->SetRenderTargets(0, nullptr, RenderSurfaceHandle(), -1, 0);
    EXPECT_EQ(Calls().back(), "glBindFramebuffer(0x8D40, 0x004D)");
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
}

TEST_F(RecordedSurfaceTest, DepthRenderbufferIs24BitOnlyWithTheExtension)
{
    // Each pass creates a new surface after setting the flag. The expected prefix ends at the
    // storage format, so the size arguments do not matter.
    for (bool depth24 : {false, true})
    {
        GetGraphicsCaps().gles1.has24BitDepth = depth24;
        Calls().clear();
        RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(0, 16, 16, 2, 0);
        EXPECT_EQ(
            CountPrefix(depth24 ? "glRenderbufferStorage(0x8D41, 0x81A6" : "glRenderbufferStorage(0x8D41, 0x81A5"), 1);
        m_Device->DestroyRenderSurface(depth);
    }
}

TEST_F(RecordedSurfaceTest, DestroyingTheBoundColourSurfaceFallsBackToTheBackBuffer)
{
    RenderSurfaceHandle color = m_Device->CreateRenderColorSurface(5, 16, 16, 0, 0);
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(0, 16, 16, 1, 0);
    m_Device->SetRenderTargets(1, &color, depth, 0, 0);
    LogCapture log;
    // Destroying takes the handle itself and invalidates it. As the surface is bound, the device
    // first warns and goes back to framebuffer 77; the depth surface stays alive and needs its own
    // destruction below.
    m_Device->DestroyRenderSurface(color);
    EXPECT_TRUE(log.Contains("RenderTexture warning: Destroying active render texture. Switching to main context."));
    EXPECT_FALSE(color.IsValid());
    EXPECT_EQ(GetGlesRecording()->integers[0x8CA6], 77);
    EXPECT_FALSE(m_Device->GetActiveRenderColorSurface(0).IsValid());
    m_Device->DestroyRenderSurface(depth);
}

TEST_F(RecordedSurfaceTest, DefaultFormatOfA565BackBuffer)
{
    GlesRecording& recording = *GetGlesRecording();
    recording.integers[0x0D52] = 5;
    recording.integers[0x0D53] = 6;
    recording.integers[0x0D54] = 5;
    recording.integers[0x0D55] = 0;
    for (bool supported : {true, false})
    {
        // With channel sizes of 5, 6, 5 and 0 bits the answer is format 4 if it is supported,
        // otherwise format 0.
        GetGraphicsCaps().supportsRenderTextureFormat[4] = supported;
        EXPECT_EQ(m_Device->GetDefaultRTFormat(), supported ? 4 : 0);
    }
}
} // namespace
