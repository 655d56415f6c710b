/*
 * Connects a capture session to a frame buffer that another thread reads. InitCapture configures
 * the session, Start lets it run, and CaptureOutput then records each frame's size, copies the
 * pixels if a buffer is set, and raises the updated flag. Pause keeps the session for another
 * Start, while Stop drops it, so InitCapture is needed again.
 */
#include "PlatformDependent/iPhonePlayer/MyAVController.h"

#include "PlatformDependent/iPhonePlayer/CaptureSession.h"
#include "Runtime/Graphics/Image.h"

#include <cstdlib>

const int MyAVController::kPresetWidths[kPresetCount] = {192, 480, 640, 1280};

MyAVController::MyAVController() = default;

MyAVController::~MyAVController()
{
    Stop();
}

void MyAVController::InitCapture(int deviceIndex, int width, int, int fps)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_ImageBuffer = nullptr;
        m_Width = 0;
        m_Height = 0;
    }
    m_CaptureSession = std::make_unique<CaptureSession>(deviceIndex);
    CaptureSession& session = *m_CaptureSession;
    session.SetAlwaysDiscardsLateVideoFrames(true);
    // 1/0 seconds is no duration: below 1 frame a second the kit keeps its own.
    if (fps >= 1)
        session.SetMinFrameDuration(1, fps);
    session.SetPixelFormatType(kPixelFormatBGRA);
    session.SetSampleBufferDelegate([this](const CapturePixelBuffer& frame) { CaptureOutput(frame); }, "cameraQueue");

    // Only the width decides; a tie keeps the earlier preset.
    int best = -1;
    for (int preset = 0; preset < kPresetCount; ++preset)
    {
        // A preset the session refuses never becomes best, so later ones still compete with the
        // last accepted one. Width 560 is 80 away from both 480 and 640 and keeps 480; width 1000
        // takes 1280 (280 away), or 640 if 1280 is refused.
        const bool nearer = best < 0 || std::abs(width - kPresetWidths[preset]) < std::abs(width - kPresetWidths[best]);
        if (nearer && session.CanSetSessionPreset(CaptureSessionPreset(preset)))
            best = preset;
    }
    if (best >= 0)
        session.SetSessionPreset(CaptureSessionPreset(best));
}

void MyAVController::Start()
{
    if (m_CaptureSession != nullptr)
        m_CaptureSession->StartRunning();
}

void MyAVController::Pause()
{
    if (m_CaptureSession != nullptr)
        m_CaptureSession->StopRunning();
}

void MyAVController::Stop()
{
    if (m_CaptureSession == nullptr)
        return;
    // Returns once "cameraQueue" finished the frame it was copying.
    m_CaptureSession->StopRunning();
    {
        // Locked only after StopRunning returned: the frame it waits for needs this lock in
        // CaptureOutput, so holding it during the wait would deadlock.
        std::lock_guard<std::mutex> lock(m_Lock);
        m_ImageBuffer = nullptr;
    }
    m_CaptureSession.reset();
}

// Takes no lock itself, because the caller already holds m_Lock, which is not recursive.
void MyAVController::SetImageBuffer(void* buffer, int width, int height, int rowBytes)
{
    m_ImageBuffer = buffer;
    m_BufferWidth = width;
    m_BufferHeight = height;
    m_BufferRowBytes = rowBytes;
}

void MyAVController::CaptureOutput(const CapturePixelBuffer& frame)
{
    if (frame.width <= 0 || frame.height <= 0)
        return;
    std::lock_guard<std::mutex> lock(m_Lock);
    // Size and flag are published even without a buffer, so the reader can size one from the first
    // frame.
    m_Width = frame.width;
    m_Height = frame.height;
    if (m_ImageBuffer != nullptr)
    {
        // Camera row 0 is buffer row 0; the part that does not fit the
        // buffer is left out.
        const ImageReference source(frame.width, frame.height, frame.bytesPerRow, kTexFormatBGRA32,
                                    const_cast<std::uint8_t*>(frame.GetBaseAddress()));
        ImageReference destination(m_BufferWidth, m_BufferHeight, m_BufferRowBytes, kTexFormatBGRA32, m_ImageBuffer);
        destination.BlitImage(source, BlitCopy);
    }
    m_IsUpdated.store(true, std::memory_order_release);
}
