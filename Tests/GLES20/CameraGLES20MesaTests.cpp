// Cameras clearing the OpenGL ES 2.0 surface on Mesa: the render manager's
// camera loop over a solid-colour camera, read back from the surface.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/Screenshot.h"
#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "Tests/Support/DecodedPNG.h"
#include "Tests/Filters/Support/RendererTestSupport.h"
#include "Tests/GLES20/MesaDeviceFixture.h"
#include "Tests/GLES20/RenderManagerScope.h"
#include "Tests/Support/TemporaryFolder.h"

#include <cstdlib>
#include <memory>

namespace
{
// Keeps one solid-colour camera within a RenderManagerScope. The scope is made before the camera
// and released after it, so the camera has its render manager for its whole life.
class CameraMesaTest : public MesaDeviceTest
{
protected:
    void SetUp() override
    {
        MesaDeviceTest::SetUp();
        InitializeRendererTests();
        m_Scope = std::make_unique<RenderManagerScope>();
        m_Manager = &m_Scope->Get();
        m_Camera = MakeCamera();
    }

    void TearDown() override
    {
        // Looked up by instance ID and not through m_Camera, so an object that is already gone is
        // skipped and no stale pointer is used.
        if (Object* object = Object::LookupInstanceID(m_CameraObject))
            DestroyObjectImmediate(object, true);
        m_Scope.reset();
        MesaDeviceTest::TearDown();
    }

    Camera* MakeCamera()
    {
        Orvex::GameObject* gameObject = MakeGameObject("Camera", false);
        m_CameraObject = gameObject->GetInstanceID();
        Camera* camera = static_cast<Camera*>(AddComponentUnchecked(*gameObject, kClassIDCamera, nullptr, nullptr));
        // Flags and colour are set before Activate, so the camera is fully configured when it
        // becomes active.
        camera->SetClearFlags(Camera::kSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0.25F, 0.5F, 0.75F, 1.0F));
        gameObject->Activate();
        return camera;
    }

    // The surface black, then one frame of the cameras.
    std::vector<uint8_t> RenderFrame()
    {
        // A scissor rectangle would limit the clear, so it is switched off first; otherwise pixels
        // of an earlier frame could remain.
        m_Device->DisableScissor();
        m_Device->SetViewport(0, 0, 64, 64);
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
        m_Manager->RenderOffscreenCameras();
        m_Manager->RenderCameras();
        return Read();
    }

    static bool Near(const std::vector<uint8_t>& pixel, const uint8_t expected[4])
    {
        // One step of tolerance per channel: 0.5 × 255 is 127.5, which may be stored as 127 or
        // 128.
        for (int channel = 0; channel < 4; ++channel)
            if (std::abs(int(pixel[size_t(channel)]) - int(expected[channel])) > 1)
                return false;
        return true;
    }

    // Pixels of rows 0 to 47 that are not expected (background inside
    // [x0, x1), black outside).
    int CountWrong(const std::vector<uint8_t>& pixels, int x0, int x1)
    {
        // The camera's 0.25, 0.5 and 0.75 times 255, rounded: 63.75, 127.5 and 191.25 become 64,
        // 128 and 191.
        static const uint8_t kBackground[4] = {64, 128, 191, 255};
        static const uint8_t kBlack[4] = {0, 0, 0, 255};
        int wrong = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                if (!Near(Pixel(pixels, x, y), x >= x0 && x < x1 ? kBackground : kBlack))
                    ++wrong;
        return wrong;
    }

    std::unique_ptr<RenderManagerScope> m_Scope;
    RenderManager* m_Manager = nullptr;
    Camera* m_Camera = nullptr;
    InstanceID m_CameraObject = 0;
};

TEST_F(CameraMesaTest, ASolidColourCameraFillsItsWindowWithTheBackground)
{
    EXPECT_EQ(CountWrong(RenderFrame(), 0, 64), 0);
}

TEST_F(CameraMesaTest, AViewportOfTheRightHalfClearsOnlyThatHalf)
{
    // Half of 64 columns: x from 32 to 63 takes the background, and the left half keeps the black
    // from RenderFrame.
    m_Camera->SetNormalizedViewportRect(Rectf(0.5F, 0.0F, 0.5F, 1.0F));
    EXPECT_EQ(CountWrong(RenderFrame(), 32, 64), 0);
}
// A screenshot of factor 1 holds the surface's pixels of the window as they
// are, bottom row first like the read-back: nothing is flipped.
TEST_F(CameraMesaTest, AScreenshotHoldsTheFramesPixels)
{
    // The returned pixels are dropped; the call is made for the frame it leaves on the surface.
    RenderFrame();
    // The scissored clear leaves a red mark in columns 3 to 12 and rows 5 to 10. Being off centre,
    // it would land in rows 37 to 42 if the picture were flipped.
    m_Device->SetScissorRect(3, 5, 10, 6);
    m_Device->Clear(kGfxClearColor, ColorRGBAf(1.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    m_Device->DisableScissor();
    // The reference is read after the red mark is drawn and before the capture, so both see the
    // same picture.
    const std::vector<uint8_t> frame = Read();

    const std::string root = MakeTemporaryFolder("mesa-shot");
    ASSERT_FALSE(root.empty());
    SetPlatformRoot(root);
    ASSERT_TRUE(QueueScreenshot("frame.png", 1));
    // The request is queued, captured here and finished on another thread; the file may be read
    // only after the wait.
    CaptureScreenshotIfRequested();
    WaitForScreenshotThread();
    DecodedPNG shot;
    const bool read = shot.Read(GetDocumentsDirectory() + "/frame.png");
    // The root is reset before the fatal check of read, which would leave the test with the
    // temporary folder still set.
    SetPlatformRoot("");
    ASSERT_TRUE(read);
    // PNG colour type 2 is RGB without alpha, so three channels are compared below.
    EXPECT_EQ(shot.colourType, 2);
    ASSERT_EQ(shot.image.GetWidth(), 64);
    ASSERT_EQ(shot.image.GetHeight(), 48);
    int wrong = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const std::vector<uint8_t> pixel = Pixel(frame, x, y);
            if (shot.At(x, y) != std::vector<int>{pixel[0], pixel[1], pixel[2]})
                ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(shot.At(3, 5), (std::vector<int>{255, 0, 0}));
    // Column 2 is still background beside the red column 3, which fixes the mark's left edge to
    // the pixel.
    EXPECT_EQ(shot.At(2, 5), (std::vector<int>{64, 128, 191}));
}
} // namespace
