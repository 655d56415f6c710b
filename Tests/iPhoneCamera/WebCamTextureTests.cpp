/*
 * Checks the camera path from device choice to texture upload, with CaptureSession standing in for
 * the camera and a recording graphics device for the GPU. Play builds a controller and its
 * session, pushed frames are handled on a queue thread, and UpdateVideoTextures turns the newest
 * one into an upload. Tests therefore push, wait until the queue is idle, and update before
 * looking at the recorded uploads. The session settings are static and shared by the whole
 * process, so the fixture resets them around each test.
 */
#include "PlatformDependent/iPhonePlayer/CaptureSession.h"
#include "PlatformDependent/iPhonePlayer/MyAVController.h"
#include "PlatformDependent/iPhonePlayer/WebCamTexture.h"
#include "Runtime/Graphics/Image.h"
#include "Tests/Graphics/TextureTestSupport.h"
#include "Tests/Support/WaitUntil.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
class WebCamTextureTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // The reset comes before generation is switched off, so the switch is what stays in force
        // for the test. A test that wants generated frames turns them on again itself.
        CaptureSession::ResetForTests();
        CaptureSession::SetGeneratesFrames(false);
    }
    void TearDown() override
    {
        CaptureSession::ResetForTests();
        TextureTest::TearDown();
    }

    static ObjectHandle<WebCamTexture> MakeCamera()
    {
        return ObjectHandle<WebCamTexture>(WebCamTexture::Create(kMemTexture, kCreateObjectDefault));
    }
};

// A BGRA frame whose every pixel differs (seed varies whole frames); the
// padding bytes after each row are 0xEE and must never be copied.
CapturePixelBuffer MakeFrame(int width, int height, int padding, int seed)
{
    CapturePixelBuffer frame = CapturePixelBuffer::Make(width, height, padding);
    std::fill(frame.bytes.begin(), frame.bytes.end(), 0xEE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            std::uint8_t* pixel = frame.GetBaseAddress() + size_t(y) * size_t(frame.bytesPerRow) + size_t(x) * 4;
            pixel[0] = std::uint8_t(x);
            pixel[1] = std::uint8_t(y);
            // The third byte carries the high bits of x and y, which the first two bytes lose.
            // With seed 1, pixel (300, 260) is 44, 4, 6: 300 - 256, 260 - 256 and 1 + 1 + 4.
            // Pixels stay distinct while x is below 1024, since x >> 8 must stay below 4 to keep
            // clear of the row part.
            pixel[2] = std::uint8_t(seed + (x >> 8) + (y >> 8) * 4);
            pixel[3] = 255;
        }
    return frame;
}

// Expects one running session to take the frame, then blocks until the queue has handled it.
// Without the wait, a following update could run before the frame is in the buffer. It does not
// fit a paused camera, where PushFrame returns 0.
void PushAndWait(const CapturePixelBuffer& frame)
{
    EXPECT_EQ(CaptureSession::PushFrame(frame), 1);
    CaptureSession::WaitUntilAllIdle();
}

// Row y of an upload of stride pixels per row equals row y of the frame.
void ExpectRowsMatch(const TextureUploadRecord& upload, int stride, const CapturePixelBuffer& frame)
{
    // Guards the memcmp below against reading past the upload. Note the units: stride counts
    // pixels, while bytesPerRow counts bytes and includes the padding.
    ASSERT_GE(upload.bytes.size(), size_t(stride) * size_t(frame.height) * 4);
    for (int y = 0; y < frame.height; ++y)
    {
        ASSERT_EQ(std::memcmp(upload.bytes.data() + size_t(y) * size_t(stride) * 4,
                              frame.GetBaseAddress() + size_t(y) * size_t(frame.bytesPerRow), size_t(frame.width) * 4),
                  0)
            << "row " << y;
    }
}

// True when the bytes repeat FF 00 00 00. An empty vector gives false, so an upload without data
// cannot pass as a cleared one.
bool AllBytesAreClearValue(const std::vector<UInt8>& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (bytes[i] != (i % 4 == 0 ? 0xFF : 0x00))
            return false;
    }
    return !bytes.empty();
}

// Linux lists the threads of the process under /proc/self/task, with the name in comm. A thread
// that ends between the listing and the open makes getline fail and is passed over.
bool ThreadNamedExists(const std::string& name)
{
    for (const std::filesystem::directory_entry& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            return true;
    }
    return false;
}
} // namespace

// The accepted value is a bit mask of presets. Width 2000 picks 1280x720 with mask 0xF but drops
// to 640x480 with 0x7, where the top bit is missing. With mask 0 no preset is set, yet the session
// still exists.
TEST_F(WebCamTextureTest, PresetIsChosenByWidthAmongAcceptedPresets)
{
    struct Case
    {
        int width;
        unsigned accepted;
        CaptureSessionPreset expected;
    };
    for (const Case& test :
         {Case{0, 0xF, kCaptureSessionPresetLow}, Case{500, 0xF, kCaptureSessionPresetMedium},
          Case{560, 0xF, kCaptureSessionPresetMedium}, Case{2000, 0xF, kCaptureSessionPreset1280x720},
          Case{2000, 0x7, kCaptureSessionPreset640x480}, Case{640, 0x0, kCaptureSessionPresetNone}})
    {
        SCOPED_TRACE(std::to_string(test.width) + " accepted " + std::to_string(test.accepted));
        CaptureSession::SetDevices({CaptureDeviceDescription{"Back", 1, test.accepted}});
        MyAVController controller;
        controller.InitCapture(0, test.width, 100, 30);
        CaptureSession* session = controller.GetCaptureSession();
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(session->GetSessionPreset(), test.expected);
        EXPECT_EQ(session->GetPixelFormatType(), 0x42475241U);
        EXPECT_TRUE(session->GetAlwaysDiscardsLateVideoFrames());
        // InitCapture configures the session without starting it.
        EXPECT_FALSE(session->IsRunning());
    }
}

// The rate becomes the timescale of a 1/timescale second duration: 29.97 is cut to 29, giving
// 1/29. A rate of 0.5 would be cut to 0 and give a duration with a zero divisor, so no duration is
// set for rates below one.
TEST_F(WebCamTextureTest, FrameRateIsTruncatedAndBelowOneSetsNoDuration)
{
    struct Case
    {
        float fps;
        bool hasDuration;
        int timescale;
    };
    for (const Case& test : {Case{29.97F, true, 29}, Case{1.0F, true, 1}, Case{0.0F, false, 0}, Case{0.5F, false, 0}})
    {
        SCOPED_TRACE(test.fps);
        ObjectHandle<WebCamTexture> camera = MakeCamera();
        camera->SetRequestedFPS(test.fps);
        camera->Play();
        ASSERT_NE(camera->GetController(), nullptr);
        const CaptureSession& session = *camera->GetController()->GetCaptureSession();
        EXPECT_EQ(session.HasMinFrameDuration(), test.hasDuration);
        if (test.hasDuration)
        {
            EXPECT_EQ(session.GetMinFrameDurationValue(), 1);
            EXPECT_EQ(session.GetMinFrameDurationTimescale(), test.timescale);
        }
    }
}

// A clashing name gets a number appended, and the result is compared again. The third "N" becomes
// "N 1", which the second device already holds, and then "N 1 2". The fourth device starts as "N
// 1", clashes once, and ends as "N 1 1".
TEST_F(WebCamTextureTest, DeviceListMakesNamesUniqueAndMarksFrontCameras)
{
    CaptureSession::SetDevices({CaptureDeviceDescription{"N", 1, 0xF}, CaptureDeviceDescription{"N", 2, 0xF},
                                CaptureDeviceDescription{"N", 1, 0xF}, CaptureDeviceDescription{"N 1", 2, 0xF}});
    WebCamDeviceList devices;
    WebCamTexture::GetDevices(devices);
    ASSERT_EQ(devices.size(), 4U);
    EXPECT_EQ(devices[0].name, "N");
    EXPECT_EQ(devices[1].name, "N 1");
    EXPECT_EQ(devices[2].name, "N 1 2");
    EXPECT_EQ(devices[3].name, "N 1 1");
    EXPECT_EQ(devices[0].flags, 0);
    EXPECT_EQ(devices[1].flags, 1);
    // Lookup goes by the name made unique, not by the name the device reported, which three
    // devices share here.
    EXPECT_EQ(WebCamTexture::GetDeviceIndex("N 1 2"), 2);
}

// Playing and initialized are separate states: after a failed lookup the texture reports playing
// but has no capture behind it. An empty device name is accepted as long as a device exists.
TEST_F(WebCamTextureTest, DeviceLookupFailuresLogAndPlayStillSetsPlaying)
{
    struct Case
    {
        bool available;
        std::vector<CaptureDeviceDescription> devices;
        std::string name;
        std::string message;
        bool initialized;
    };
    const std::vector<CaptureDeviceDescription> two = {{"Back", 1, 0xF}, {"Front", 2, 0xF}};
    const Case cases[] = {
        {true, two, "", "", true},
        {true, two, "Front", "", true},
        {true, two, "Side", "Cannot find webcam device Side.", false},
        {true,
         {},
         "",
         "No available webcams are found. Either there is no webcam connected, or they are all in use by "
         "other applications (like Skype).",
         false},
        {false, two, "", "Video Capture is not available on this device. Make sure you are running iOS 4.0 or newer",
         false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name + " / " + test.message);
        CaptureSession::SetCaptureAvailable(test.available);
        CaptureSession::SetDevices(test.devices);
        ObjectHandle<WebCamTexture> camera = MakeCamera();
        camera->SetDevice(test.name);
        // The capture starts after SetDevice, so what it counts comes from Play and the checks
        // that follow.
        LogCapture log;
        camera->Play();
        EXPECT_TRUE(camera->IsPlaying());
        EXPECT_EQ(camera->IsCaptureInitialized(), test.initialized);
        if (test.message.empty())
        {
            EXPECT_TRUE(log.Empty());
        }
        else
        {
            EXPECT_EQ(log.Count(test.message), 1);
        }
        if (test.initialized)
        {
            EXPECT_TRUE(camera->GetController()->GetCaptureSession()->IsRunning());
        }
        // Update without a controller does nothing.
        BaseVideoTexture::UpdateVideoTextures();
        // Holds for the successful cases too, because no frame has been pushed and the buffer is
        // built from a frame.
        EXPECT_EQ(camera->GetImageBuffer(), nullptr);
    }
}

// Pause stops the session but keeps the controller, so the session pointer stays valid and Play
// resumes it. The unchanged device list count shows that no new lookup took place.
TEST_F(WebCamTextureTest, PauseThenPlayReusesTheSession)
{
    ObjectHandle<WebCamTexture> camera = MakeCamera();
    camera->Play();
    CaptureSession* session = camera->GetController()->GetCaptureSession();
    // The queue names its thread before it takes its first frame: once a
    // frame went through, the name is there.
    PushAndWait(MakeFrame(4, 4, 0, 1));
    EXPECT_TRUE(ThreadNamedExists("cameraQueue"));
    const int reads = CaptureSession::GetDeviceListReadCount();
    camera->Pause();
    EXPECT_FALSE(camera->IsPlaying());
    EXPECT_FALSE(session->IsRunning());
    // PushFrame is called directly because PushAndWait would fail on the 0 that a stopped session
    // gives.
    EXPECT_EQ(CaptureSession::PushFrame(MakeFrame(4, 4, 0, 1)), 0);
    camera->Play();
    EXPECT_EQ(camera->GetController()->GetCaptureSession(), session);
    EXPECT_TRUE(session->IsRunning());
    EXPECT_EQ(CaptureSession::GetDeviceListReadCount(), reads);
}

TEST_F(WebCamTextureTest, FirstUploadShowsClearValueThenFramesArriveRowForRow)
{
    ObjectHandle<WebCamTexture> camera = MakeCamera();
    camera->SetRequestedWidth(640);
    camera->Play();
    const CapturePixelBuffer first = MakeFrame(640, 480, 48, 1);
    PushAndWait(first);
    BaseVideoTexture::UpdateVideoTextures();
    // One spare column and row are added to 640 x 480, and 641 then needs a texture 1024 wide. The
    // scale maps to the image without the spares: 640 / 1024 = 0.625 and 480 / 512 = 0.9375.
    EXPECT_EQ(camera->GetStride(), 641);
    EXPECT_EQ(camera->GetRows(), 481);
    EXPECT_EQ(camera->GetTextureWidth(), 1024);
    EXPECT_FLOAT_EQ(camera->GetUVScale().x, 0.625F);
    EXPECT_FLOAT_EQ(camera->GetUVScale().y, 0.9375F);
    ASSERT_EQ(m_Device.uploads.size(), 1U);
    EXPECT_EQ(m_Device.uploads[0].format, int(kTexFormatBGRA32));
    ASSERT_EQ(m_Device.subUploads.size(), 1U);
    EXPECT_EQ(m_Device.subUploads[0].format, int(kTexFormatBGRA32));
    // The frame that causes the buffer to be built supplies its size but not its pixels, so the
    // first upload is the cleared buffer.
    EXPECT_TRUE(AllBytesAreClearValue(m_Device.subUploads[0].bytes));
    // The update consumes the flag, which is why the next update uploads nothing until another
    // frame arrives.
    EXPECT_FALSE(camera->GetController()->IsUpdated());

    // Nothing new: no upload.
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_EQ(m_Device.subUploads.size(), 1U);

    const CapturePixelBuffer second = MakeFrame(640, 480, 48, 2);
    PushAndWait(second);
    BaseVideoTexture::UpdateVideoTextures();
    ASSERT_EQ(m_Device.subUploads.size(), 2U);
    ExpectRowsMatch(m_Device.subUploads[1], 641, second);
    // The spare column and row repeat the edge.
    const std::vector<UInt8>& bytes = m_Device.subUploads[1].bytes;
    EXPECT_EQ(std::memcmp(&bytes[640 * 4], &bytes[639 * 4], 4), 0);
    // Row 480 must equal row 479 over all 641 pixels, so the corner pixel is covered as well.
    EXPECT_EQ(std::memcmp(&bytes[size_t(480) * 641 * 4], &bytes[size_t(479) * 641 * 4], 641 * 4), 0);

    Image picture(640, 480, kTexFormatBGRA32);
    ASSERT_TRUE(camera->ExtractImage(picture));
    EXPECT_EQ(std::memcmp(picture.GetRowPtr(7), second.GetBaseAddress() + 7 * second.bytesPerRow, 640 * 4), 0);
}

TEST_F(WebCamTextureTest, StopFreesTheBufferAndPlayRebuildsItFromTheNextFrame)
{
    ObjectHandle<WebCamTexture> camera = MakeCamera();
    camera->Play();
    PushAndWait(MakeFrame(8, 4, 4, 1));
    BaseVideoTexture::UpdateVideoTextures();
    ASSERT_NE(camera->GetImageBuffer(), nullptr);

    // Unlike Pause, Stop drops both the controller and the buffer. The next Play has to read the
    // device list again, hence reads + 1 below.
    camera->Stop();
    EXPECT_FALSE(camera->IsPlaying());
    EXPECT_FALSE(camera->IsCaptureInitialized());
    EXPECT_EQ(camera->GetController(), nullptr);
    EXPECT_EQ(camera->GetImageBuffer(), nullptr);

    const int reads = CaptureSession::GetDeviceListReadCount();
    camera->Play();
    EXPECT_EQ(CaptureSession::GetDeviceListReadCount(), reads + 1);
    // A 5 x 3 frame after an 8 x 4 one shows that the old size is gone: stride is 5 + 1 and rows
    // are 3 + 1.
    PushAndWait(MakeFrame(5, 3, 0, 2));
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_EQ(camera->GetDataWidth(), 5);
    EXPECT_EQ(camera->GetStride(), 6);
    EXPECT_EQ(camera->GetRows(), 4);
}

TEST_F(WebCamTextureTest, FrameOfAnotherSizeIsClippedThenTheBufferIsRebuilt)
{
    ObjectHandle<WebCamTexture> camera = MakeCamera();
    camera->Play();
    PushAndWait(MakeFrame(8, 4, 0, 1));
    BaseVideoTexture::UpdateVideoTextures();

    // Larger: only the 8 x 4 corner reaches the buffer.
    const CapturePixelBuffer larger = MakeFrame(12, 6, 8, 2);
    PushAndWait(larger);
    // Extracted before the next update, while the buffer still has its old 8 x 4 size. The queue
    // thread must clip the 12 x 6 frame to that size or it would write past the end.
    Image picture(8, 4, kTexFormatBGRA32);
    ASSERT_TRUE(camera->ExtractImage(picture));
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(std::memcmp(picture.GetRowPtr(y), larger.GetBaseAddress() + y * larger.bytesPerRow, 8 * 4), 0);

    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_EQ(camera->GetDataWidth(), 12);
    EXPECT_EQ(camera->GetDataHeight(), 6);
    EXPECT_EQ(camera->GetStride(), 13);
    EXPECT_TRUE(AllBytesAreClearValue(m_Device.subUploads.back().bytes));
    // The rebuilt buffer starts out cleared, so the same frame is pushed a second time to get its
    // pixels into an upload.
    PushAndWait(larger);
    BaseVideoTexture::UpdateVideoTextures();
    ExpectRowsMatch(m_Device.subUploads.back(), 13, larger);

    // Empty frames change nothing.
    camera->GetController()->CaptureOutput(CapturePixelBuffer::Make(0, 3, 0));
    // CaptureOutput is called directly here, bypassing the session. The update above has cleared
    // the flag, so false means the zero-width frame did not set it.
    EXPECT_FALSE(camera->GetController()->IsUpdated());
    EXPECT_EQ(CaptureSession::PushFrame(CapturePixelBuffer::Make(3, 0, 0)), 0);
}

TEST_F(WebCamTextureTest, RunningSessionGeneratesFramesOfItsPreset)
{
    CaptureSession::SetGeneratesFrames(true);
    ObjectHandle<WebCamTexture> camera = MakeCamera();
    camera->SetRequestedFPS(120.0F);
    camera->Play();
    // Frames now come at the session's own pace, so there is no push to wait for. The update
    // belongs inside the polled condition because it is the step that builds the buffer.
    EXPECT_TRUE(WaitUntil(
        [&camera]
        {
            BaseVideoTexture::UpdateVideoTextures();
            return camera->GetImageBuffer() != nullptr;
        }));
    EXPECT_EQ(camera->GetDataWidth(), 192);
    EXPECT_EQ(camera->GetDataHeight(), 144);
}

// Races a thread that pushes without pause against update, extraction, Stop, Play and destruction.
// There are no value checks: the test passes if it runs to its end.
TEST_F(WebCamTextureTest, StopAndDestructionWhileFramesArriveAreClean)
{
    std::atomic<bool> done{false};
    std::thread pusher(
        [&done]
        {
            // Neither size contains the other: 96 x 40 is wider but shorter than 64 x 48.
            // Switching between them makes both clipping and rebuilding happen while frames keep
            // coming.
            const CapturePixelBuffer small = MakeFrame(64, 48, 16, 1);
            const CapturePixelBuffer large = MakeFrame(96, 40, 0, 2);
            for (int i = 0; !done.load(); ++i)
                CaptureSession::PushFrame(i % 7 == 0 ? large : small);
        });
    for (int round = 0; round < 20; ++round)
    {
        ObjectHandle<WebCamTexture> camera = MakeCamera();
        camera->Play();
        for (int frame = 0; frame < 5; ++frame)
        {
            BaseVideoTexture::UpdateVideoTextures();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        Image picture(64, 48, kTexFormatBGRA32);
        // The result is ignored, since the buffer may not exist yet or may have the other size.
        camera->ExtractImage(picture);
        // Even rounds restart capture before the camera is destroyed, odd rounds destroy it
        // straight from the first Play.
        if (round % 2 == 0)
        {
            camera->Stop();
            camera->Play();
            BaseVideoTexture::UpdateVideoTextures();
        }
        // Destroyed while frames still arrive.
    }
    // The flag must be set before the join, or the pusher would loop forever. The join must come
    // before the function returns, because the thread uses done by reference.
    done = true;
    pusher.join();
}
