#pragma once

#include <atomic>
#include <memory>
#include <mutex>

class CaptureSession;
struct CapturePixelBuffer;

// The capture controller of a camera texture: sets up a capture session with
// one camera and a BGRA video-data output delivering on the serial queue
// "cameraQueue", and copies each delivered frame into the texture's frame
// buffer. The copy (on the queue) and the texture's upload (on the main
// thread) hold the same lock, so they never overlap; m_IsUpdated is published
// with release after the pixels and read with acquire.
class MyAVController
{
public:
    // The session presets with their stored widths, in choosing order.
    static constexpr int kPresetCount = 4;
    static const int kPresetWidths[kPresetCount];
    // 'BGRA'.
    static constexpr unsigned kPixelFormatBGRA = 0x42475241;

    MyAVController();
    // Stops and releases a remaining session.
    ~MyAVController();
    MyAVController(const MyAVController&) = delete;
    MyAVController& operator=(const MyAVController&) = delete;

    // initCapture:width:height:fps: the camera at deviceIndex, late frames
    // discarded, at most fps frames a second (no limit below 1), the preset
    // whose width is nearest (earlier on ties, only presets the session
    // accepts). The session is not started.
    void InitCapture(int deviceIndex, int width, int height, int fps);
    // startRunning; pause stops running and keeps the session.
    void Start();
    void Pause();
    // Stops running, waits until the queue finished its frame, forgets the
    // frame buffer under the lock, and releases the session. The caller may
    // free the buffer afterwards.
    void Stop();

    // Delegate of the video-data output, on "cameraQueue": copies the frame
    // into the buffer (clipped to it) and marks it updated. Frames of width
    // or height 0 are ignored.
    void CaptureOutput(const CapturePixelBuffer& frame);

    CaptureSession* GetCaptureSession() const { return m_CaptureSession.get(); }

    // The hand-off, for the main thread. The lock guards the buffer fields
    // and the size of the last frame.
    std::mutex& GetLock() { return m_Lock; }
    bool IsUpdated() const { return m_IsUpdated.load(std::memory_order_acquire); }
    void ClearUpdated() { m_IsUpdated.store(false, std::memory_order_release); }
    // Under the lock: the frame buffer (width x height pixels used,
    // rowBytes apart) or null.
    void SetImageBuffer(void* buffer, int width, int height, int rowBytes);
    void* GetImageBuffer() const { return m_ImageBuffer; }
    // Under the lock: the size of the last delivered frame.
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

private:
    std::unique_ptr<CaptureSession> m_CaptureSession;
    std::mutex m_Lock;
    void* m_ImageBuffer = nullptr;
    int m_BufferWidth = 0;
    int m_BufferHeight = 0;
    int m_BufferRowBytes = 0;
    int m_Width = 0;
    int m_Height = 0;
    std::atomic<bool> m_IsUpdated{false};
};
