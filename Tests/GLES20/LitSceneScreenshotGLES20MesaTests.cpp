// A supersampled screenshot of the lit test scene on the OpenGL ES 2.0
// device on Mesa: four jittered passes through the real cameras, compared
// with its golden image; everything the passes change comes back.

#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/Screenshot.h"
#include "Tests/Camera/Support/LitTestScene.h"
#include "Tests/GLES20/MesaDeviceFixture.h"
#include "Tests/Support/DecodedPNG.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace
{
class LitSceneScreenshotMesaTest : public MesaDeviceTest
{
protected:
    void SetUp() override
    {
        MesaDeviceTest::SetUp();
        ASSERT_NE(m_Device, nullptr);
        m_Scene = std::make_unique<LitTestScene>();
        m_Root = MakeTemporaryFolder("lit-shot");
        ASSERT_FALSE(m_Root.empty());
        SetPlatformRoot(m_Root);
    }
    void TearDown() override
    {
        // The folder goes away below, so the screenshot thread has to be finished first, even when
        // a failed assertion ended the test early.
        WaitForScreenshotThread();
        SetPlatformRoot("");
        // The overload that takes an error code doesn't throw, so a folder that can't be removed
        // doesn't stop the rest of the teardown.
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
        m_Scene.reset();
        MesaDeviceTest::TearDown();
    }

    std::unique_ptr<LitTestScene> m_Scene;
    std::string m_Root;
};

struct TextureBias
{
    // Held as a PPtr and turned back into a pointer after the shot, where null fails the test
    // before the bias is read.
    PPtr<Texture> texture;
    float mipBias;
};

TEST_F(LitSceneScreenshotMesaTest, AFactorTwoShotMatchesItsGoldenAndGivesEverythingBack)
{
    m_Device->DisableScissor();
    m_Device->SetViewport(0, 0, 64, 64);
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    // One ordinary frame comes first, so the values saved below are those a normal frame leaves
    // behind.
    m_Scene->RenderFrame();

    Camera& camera = m_Scene->GetCamera();
    const Rectf viewport = camera.GetNormalizedViewportRect();
    const Matrix4x4f projection = camera.GetProjectionMatrix();
    std::vector<Texture*> live;
    Texture::CollectLiveTextures(live);
    std::vector<TextureBias> biases;
    for (Texture* texture : live)
        biases.push_back(TextureBias{PPtr<Texture>(texture), texture->GetMipBias()});
    int anisoMinimum = 0;
    int anisoMaximum = 0;
    TextureSettings::GetAnisoLimits(anisoMinimum, anisoMaximum);

    // The request is queued, served by the capture call and finished by the thread; the file may
    // be read only after the wait. Factor 2 doubles each side, hence the size check of 2 * kSize.
    ASSERT_TRUE(QueueScreenshot("lit.png", 2));
    CaptureScreenshotIfRequested();
    WaitForScreenshotThread();

    DecodedPNG shot;
    ASSERT_TRUE(shot.Read(GetDocumentsDirectory() + "/lit.png"));
    ASSERT_EQ(shot.image.GetWidth(), 2 * LitTestScene::kSize);
    ASSERT_EQ(shot.image.GetHeight(), 2 * LitTestScene::kSize);
    EXPECT_TRUE(GoldenImage::MatchesGolden("GLES20", "LitScene-Screenshot-Factor2", shot.image));

    EXPECT_EQ(camera.GetNormalizedViewportRect(), viewport);
    // Equal elements alone wouldn't tell a projection the camera derives from one that was set to
    // the same numbers and left there.
    EXPECT_TRUE(camera.IsImplicitProjectionMatrix());
    // The comparison is exact, because a restored projection has no reason to differ by even a
    // rounding step.
    for (int element = 0; element < 16; ++element)
        EXPECT_EQ(camera.GetProjectionMatrix().m_Data[element], projection.m_Data[element]) << element;
    for (const TextureBias& saved : biases)
    {
        Texture* texture = saved.texture;
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetMipBias(), saved.mipBias) << texture->GetName();
    }
    int minimum = 0;
    int maximum = 0;
    TextureSettings::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, anisoMinimum);
    EXPECT_EQ(maximum, anisoMaximum);
}
} // namespace
