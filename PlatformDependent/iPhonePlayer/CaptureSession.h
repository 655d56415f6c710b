#pragma once

// The camera kit of the host: the in-process stand-in for the phone's capture
// framework (device list, capture session, video-data output, pixel buffers
// and the serial queue that delivers frames). It knows nothing of the engine:
// frames are bytes handed to a delegate function on a thread named after the
// queue. Whether capture exists, which cameras are listed and which presets
// each accepts are set by the host (or a test); frames are either generated
// at the requested rate (a moving pattern) or pushed one at a time.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The session presets the kit knows, with the frame size each delivers.
enum CaptureSessionPreset
{
    kCaptureSessionPresetNone = -1,
    kCaptureSessionPresetLow = 0,
    kCaptureSessionPresetMedium = 1,
    kCaptureSessionPreset640x480 = 2,
    kCaptureSessionPreset1280x720 = 3,
};

// One listed camera. position 2 is the front (the user-facing) camera.
struct CaptureDeviceDescription
{
    std::string localizedName;
    int position = 1;
    // Bit p set: the camera accepts preset p.
    unsigned acceptedPresets = 0xF;
};

// A frame's pixels: 32-bit BGRA rows, bytesPerRow apart (padded beyond
// width x 4, as camera buffers are).
struct CapturePixelBuffer
{
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    std::vector<std::uint8_t> bytes;

    // Rows padded by paddingBytes; every byte 0.
    static CapturePixelBuffer Make(int width, int height, int paddingBytes);
    const std::uint8_t* GetBaseAddress() const { return bytes.data(); }
    std::uint8_t* GetBaseAddress() { return bytes.data(); }
};

// A capture session with one camera input and one video-data output.
// Configuration and running are called from one thread (the main thread);
// the delegate runs on the output's serial queue thread, one frame at a time.
class CaptureSession
{
public:
    typedef std::function<void(const CapturePixelBuffer&)> FrameDelegate;

    // The camera at deviceIndex of the list (an index out of range gives a
    // session with no input: it delivers nothing).
    explicit CaptureSession(int deviceIndex);
    // Stops running and ends the queue thread.
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    bool CanSetSessionPreset(CaptureSessionPreset preset) const;
    void SetSessionPreset(CaptureSessionPreset preset);
    // kCaptureSessionPresetNone until a preset was set.
    CaptureSessionPreset GetSessionPreset() const { return m_Preset; }

    // Output settings.
    void SetAlwaysDiscardsLateVideoFrames(bool discard);
    bool GetAlwaysDiscardsLateVideoFrames() const { return m_DiscardLateFrames; }
    // value / timescale seconds between frames at least.
    void SetMinFrameDuration(std::int64_t value, std::int32_t timescale);
    bool HasMinFrameDuration() const { return m_MinFrameTimescale != 0; }
    std::int64_t GetMinFrameDurationValue() const { return m_MinFrameValue; }
    std::int32_t GetMinFrameDurationTimescale() const { return m_MinFrameTimescale; }
    void SetPixelFormatType(std::uint32_t fourCC) { m_PixelFormat = fourCC; }
    std::uint32_t GetPixelFormatType() const { return m_PixelFormat; }
    // Starts the serial queue thread, named queueName (at most 15 characters
    // reach the thread name), that runs the delegate for each frame.
    void SetSampleBufferDelegate(FrameDelegate frameDelegate, const char* queueName);

    // Frames flow while running (generated ones too, when generation is on).
    void StartRunning();
    // No frame is accepted any more, a waiting one is dropped, and the call
    // returns once the queue finished the frame it was delivering. Never call
    // it from the delegate.
    void StopRunning();
    bool IsRunning() const;

    // Hands a frame to the queue: false (dropped) when not running, when the
    // size is not positive, or when late frames are discarded and the queue
    // is busy with another.
    bool DeliverFrame(CapturePixelBuffer frame);
    // Returns once no frame waits or is being delivered.
    void WaitUntilIdle();

    // The kit, process-wide.
    static void SetCaptureAvailable(bool available);
    static bool IsCaptureAvailable();
    static void SetDevices(std::vector<CaptureDeviceDescription> devices);
    // The camera list; each call is counted.
    static std::vector<CaptureDeviceDescription> GetDevices();
    static int GetDeviceListReadCount();
    // true (the default): running sessions generate frames on their own.
    static void SetGeneratesFrames(bool generate);
    // Hands one frame to every running session; answers how many took it.
    static int PushFrame(const CapturePixelBuffer& frame);
    // Waits until every session's queue is idle.
    static void WaitUntilAllIdle();
    // Back to one back camera named "Camera", capture available, generating.
    static void ResetForTests();

private:
    void RunQueue();
    void RunGenerator();
    void StopGenerator();
    // Frame size of the current preset (640 x 480 without one).
    void GetPresetSize(int& width, int& height) const;

    CaptureDeviceDescription m_Device;
    bool m_HasDevice = false;
    CaptureSessionPreset m_Preset = kCaptureSessionPresetNone;
    bool m_DiscardLateFrames = false;
    std::int64_t m_MinFrameValue = 0;
    std::int32_t m_MinFrameTimescale = 0;
    std::uint32_t m_PixelFormat = 0;
    std::string m_QueueName;

    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    FrameDelegate m_Delegate;
    std::deque<CapturePixelBuffer> m_Waiting;
    bool m_Busy = false;
    bool m_Running = false;
    bool m_Quit = false;
    bool m_StopGenerator = false;
    std::thread m_Queue;
    std::thread m_Generator;
};
