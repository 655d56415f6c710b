/*
 * Exercises the pool that lends temporary render textures: reuse, matching, expiry, camera-derived
 * sizes and cleanup. The fixture creates and destroys the manager through the engine's seams on
 * top of the recording device, and its static helpers take a texture, give it back and advance a
 * frame. Reuse is judged by pointer identity and by the number in the texture's name, destruction
 * by looking up an instance ID saved beforehand. A camera is simulated by two globals read through
 * a hook.
 */
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Tests/Graphics/RenderTextureTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Globals, because the hook is a plain function pointer and cannot reach the fixture.
bool gHasCamera = false;
Rectf gCameraRect;

// The result alone says whether a camera exists; the rectangle is written either way.
bool CameraRect(Rectf& rect)
{
    rect = gCameraRect;
    return gHasCamera;
}

class RenderBufferManagerTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        RunEngineStep(GetEngineSeams().createRenderBufferManager);
        ASSERT_NE(GetRenderBufferManagerPtr(), nullptr);
        GetRenderTextureSeams().getCurrentCameraPixelRect = &CameraRect;
        // The flag outlives a test, so one that turned the camera on must not affect the next.
        gHasCamera = false;
    }

    void TearDown() override
    {
        // The textures go first, while the manager that tracks them and the device that holds
        // their surfaces are both still in place. The base class takes the device away last.
        RunEngineStep(GetEngineSeams().releaseTemporaryRenderTextures);
        RunEngineStep(GetEngineSeams().deleteRenderBufferManager);
        GetRenderTextureSeams().getCurrentCameraPixelRect = nullptr;
        RenderTextureTest::TearDown();
    }

    // The defaults describe one ordinary request, so two bare calls ask for the same thing and a
    // test names only what it varies.
    static RenderTexture* Get(int width = 256, int height = 256, int depth = 2, int format = 0, bool cube = false,
                              int mode = 1)
    {
        return GetRenderBufferManager().GetTempBuffer(width, height, depth, format, cube, false, mode);
    }
    static void Release(RenderTexture* texture) { GetRenderBufferManager().ReleaseTempBuffer(texture); }
    static void NextFrame() { GetPlayerLoopSeams().renderBufferGarbageCollect(); }
};

TEST_F(RenderBufferManagerTest, AReleasedBufferComesBackWithDefaultSettings)
{
    RenderTexture* texture = Get();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetName(), std::string("TempBuffer 1"));
    EXPECT_EQ(texture->GetHideFlags(), 4);
    texture->GetSettings().m_FilterMode = 2;
    texture->GetSettings().m_WrapMode = 0;
    texture->GetSettings().m_Aniso = 5;
    Release(texture);
    NextFrame();
    RenderTexture* again = Get();
    EXPECT_EQ(again, texture);
    EXPECT_EQ(again->GetSettings().m_WrapMode, 1);
    EXPECT_EQ(again->GetSettings().m_FilterMode, 1);
    EXPECT_EQ(again->GetSettings().m_Aniso, 1);
    // Still 1, since the second request was served from the free textures and no new one was made.
    EXPECT_EQ(GetRenderBufferManager().GetTempBufferCounter(), 1);
}

struct DifferenceCase
{
    const char* name;
    int width, height, depth;
    bool cube;
    int mode;
};

class RenderBufferDifferenceTest : public RenderBufferManagerTest, public ::testing::WithParamInterface<DifferenceCase>
{
};

TEST_P(RenderBufferDifferenceTest, ADifferentDescriptionMakesTheNextTexture)
{
    // In gamma space an sRGB request is not reused at all, so the SRGB row would pass without
    // showing that the mode is compared.
    SetActiveColorSpace(kLinearColorSpace);
    RenderTexture* first = Get(256, 256, 2, 0, false, 1);
    Release(first);
    const DifferenceCase& c = GetParam();
    RenderTexture* second = Get(c.width, c.height, c.depth, 0, c.cube, c.mode);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetName(), std::string("TempBuffer 2"));
}

// Each row changes one property of the first request. The name becomes part of the test's name, so
// it may contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, RenderBufferDifferenceTest,
    ::testing::Values(DifferenceCase{"SRGB", 256, 256, 2, false, 2}, DifferenceCase{"Cube", 256, 256, 2, true, 1},
                      DifferenceCase{"Depth", 256, 256, 0, false, 1}, DifferenceCase{"Size", 256, 128, 2, false, 1}),
    [](const ::testing::TestParamInfo<DifferenceCase>& info) { return std::string(info.param.name); });

TEST_F(RenderBufferManagerTest, TheEarlierReleasedOfTwoComesFirst)
{
    RenderTexture* a = Get();
    RenderTexture* b = Get();
    // Released in the opposite order to their creation, so reuse by age of creation would fail
    // here.
    Release(b);
    Release(a);
    EXPECT_EQ(Get(), b);
    EXPECT_EQ(Get(), a);
}

TEST_F(RenderBufferManagerTest, AFreeBufferExpiresAfterSixteenFrames)
{
    NextFrame();
    NextFrame();
    const int released = GetRenderBufferManager().GetFrameCounter();
    RenderTexture* texture = Get();
    // The pointer dangles once the texture expires, so its survival is checked through the ID.
    const InstanceID id = texture->GetInstanceID();
    Release(texture);
    // Released at frame F, the texture is still there at F + 15, and the collection that reaches F
    // + 16 destroys it.
    while (GetRenderBufferManager().GetFrameCounter() < released + 15)
        NextFrame();
    EXPECT_NE(Object::IDToPointer(id), nullptr);
    NextFrame();
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 0);
}

TEST_F(RenderBufferManagerTest, SizesFromTheCurrentCamera)
{
    // A width of -1 stands for the camera's, so the request fails without one even though the
    // height is given.
    EXPECT_EQ(Get(-1, 64), nullptr) << "no camera";
    gHasCamera = true;
    // The sizes round to the nearest pixel: 479.6 becomes 480 and 320.2 becomes 320.
    gCameraRect = Rectf(0.0F, 0.0F, 479.6F, 320.2F);
    RenderTexture* texture = Get(-1, -1);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetWidth(), 480);
    EXPECT_EQ(texture->GetHeight(), 320);
    // Cube requests must be square. 64 x 32 is refused, and so is the camera's 480 x 320.
    EXPECT_EQ(Get(64, 32, 2, 0, true), nullptr);
    EXPECT_EQ(Get(-1, -1, 2, 0, true), nullptr);
}

TEST_F(RenderBufferManagerTest, GammaSpaceSRGBRequestsNeverReuse)
{
    // The fixture leaves gamma space active, where the texture comes out without sRGB read-write
    // although mode 2 asked for it; an identical second request then does not match it.
    RenderTexture* first = Get(64, 64, 2, 0, false, 2);
    EXPECT_FALSE(first->GetSRGBReadWrite());
    Release(first);
    RenderTexture* second = Get(64, 64, 2, 0, false, 2);
    EXPECT_NE(second, first);
}

TEST_F(RenderBufferManagerTest, ASecondReleaseIsAnError)
{
    RenderTexture* texture = Get();
    Release(texture);
    // Capturing starts after the valid release, so the single error counted belongs to the second
    // one.
    LogCapture log;
    Release(texture);
    ASSERT_EQ(log.Count("Attempting to release RenderTexture that were not gotten as a temp buffer"), 1);
    EXPECT_EQ(log.Entries().front().instanceID, texture->GetInstanceID());
    // The texture is not listed as free twice, which would let two later requests share it.
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 1);
}

TEST_F(RenderBufferManagerTest, CleanupDestroysEveryTemporaryTexture)
{
    RenderTexture* taken = Get();
    RenderTexture* free = Get(128, 128);
    // Used as a target once, so the surface count at the end also covers a texture that has been
    // active.
    ASSERT_TRUE(RenderTexture::SetActive(free));
    RenderTexture::SetActive(nullptr);
    Release(free);
    const InstanceID ids[] = {taken->GetInstanceID(), free->GetInstanceID()};
    RunEngineStep(GetEngineSeams().releaseTemporaryRenderTextures);
    for (InstanceID id : ids)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0);
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 0);
    // Cleanup does not restart the numbering.
    EXPECT_EQ(GetRenderBufferManager().GetTempBufferCounter(), 2);
    EXPECT_EQ(m_Device.liveSurfaces, 0);
}
} // namespace
