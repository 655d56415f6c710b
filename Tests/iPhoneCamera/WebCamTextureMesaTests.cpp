/*
 * Runs WebCamTexture against an OpenGL ES 2.0 device and compares the texels that arrive with the
 * pixels that were pushed. A frame goes from CaptureSession::PushFrame to the capture queue, then
 * UpdateVideoTextures uploads it on the test's thread, and ReadTexture fetches it back through a
 * framebuffer. The order matters: push, wait for the queue to go idle, update, then read. The
 * first frame after Play yields a cleared texture, so the pixel comparison needs a second frame.
 */
#include "PlatformDependent/iPhonePlayer/CaptureSession.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "PlatformDependent/iPhonePlayer/WebCamTexture.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/GLES20/MesaDeviceFixture.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <vector>

namespace
{
// The OpenGL ES 2.0 device on Mesa's surfaceless context, with the object
// model and a capture kit whose frames the test pushes.
class WebCamTextureMesaTest : public MesaDeviceTest
{
protected:
    void SetUp() override
    {
        InitializeObjectModelForTests();
        CaptureSession::ResetForTests();
        // With generation off, the pushed frames are the sole input, so the exact pixel values
        // below are predictable.
        CaptureSession::SetGeneratesFrames(false);
        MesaDeviceTest::SetUp();
    }

    void TearDown() override
    {
        glBindFramebuffer(GL_FRAMEBUFFER, uint32_t(gDefaultFBO));
        MesaDeviceTest::TearDown();
        CaptureSession::ResetForTests();
    }

    // The texture's width x height corner as RGBA, first row first.
    static std::vector<uint8_t> ReadTexture(TextureID texture, int width, int height)
    {
        // ES 2.0 has no call that reads a texture directly, so the texture is attached to a
        // temporary framebuffer and read from there.
        uint32_t framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, uint32_t(texture), 0);
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
        // EXPECT is used because ASSERT returns without a value and would not compile in a
        // function that returns a vector.
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), uint32_t(GL_FRAMEBUFFER_COMPLETE));
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindFramebuffer(GL_FRAMEBUFFER, uint32_t(gDefaultFBO));
        glDeleteFramebuffers(1, &framebuffer);
        return pixels;
    }
};

CapturePixelBuffer MakeFrame(int width, int height, int padding, int seed)
{
    CapturePixelBuffer frame = CapturePixelBuffer::Make(width, height, padding);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Rows are bytesPerRow apart, not width * 4, because padding follows the pixels of a
            // row.
            uint8_t* pixel = frame.GetBaseAddress() + size_t(y) * size_t(frame.bytesPerRow) + size_t(x) * 4;
            pixel[0] = uint8_t(x * 3 + seed);
            pixel[1] = uint8_t(y * 5);
            pixel[2] = uint8_t(x ^ y);
            pixel[3] = uint8_t(200 + (x + y) % 50);
        }
    return frame;
}
} // namespace

TEST_F(WebCamTextureMesaTest, PushedFramesReadBackFromTheTexture)
{
    ObjectHandle<WebCamTexture> camera(WebCamTexture::Create(kMemTexture, kCreateObjectDefault));
    camera->Play();
    const CapturePixelBuffer first = MakeFrame(40, 30, 12, 0);
    ASSERT_EQ(CaptureSession::PushFrame(first), 1);
    CaptureSession::WaitUntilAllIdle();
    BaseVideoTexture::UpdateVideoTextures();
    ASSERT_NE(camera->GetImageBuffer(), nullptr);
    // The first upload shows the clearing value: BGRA bytes FF 00 00 00.
    std::vector<uint8_t> pixels = ReadTexture(camera->GetTextureID(), 64, 32);
    // The 64 x 32 area is larger than the 40 x 30 frame, so the texels outside the image are
    // checked for the clearing value too.
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ((std::vector<uint8_t>(pixels.begin() + long(i), pixels.begin() + long(i) + 4)),
                  (std::vector<uint8_t>{0, 0, 255, 0}))
            << "pixel " << i / 4;

    // Seed 7 shifts the first byte of a pixel by 7 against the first frame, so stale pixels from
    // that frame would fail the comparison.
    const CapturePixelBuffer second = MakeFrame(40, 30, 12, 7);
    ASSERT_EQ(CaptureSession::PushFrame(second), 1);
    CaptureSession::WaitUntilAllIdle();
    BaseVideoTexture::UpdateVideoTextures();
    // 41 x 31 is the 40 x 30 frame plus one spare column and one spare row.
    pixels = ReadTexture(camera->GetTextureID(), 41, 31);
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 41; ++x)
        {
            // The spare column and row repeat the edge.
            const int sx = x < 40 ? x : 39;
            const int sy = y < 30 ? y : 29;
            const uint8_t* bgra = second.GetBaseAddress() + size_t(sy) * size_t(second.bytesPerRow) + size_t(sx) * 4;
            const uint8_t* rgba = pixels.data() + (size_t(y) * 41 + size_t(x)) * 4;
            // The frame is BGRA and the readback RGBA, so bytes 0 and 2 trade places. Pixel (1, 0)
            // of the second frame is 10, 0, 1, 201 in memory and must read back as 1, 0, 10, 201.
            ASSERT_EQ(rgba[0], bgra[2]) << x << " " << y;
            ASSERT_EQ(rgba[1], bgra[1]) << x << " " << y;
            ASSERT_EQ(rgba[2], bgra[0]) << x << " " << y;
            ASSERT_EQ(rgba[3], bgra[3]) << x << " " << y;
        }
}
