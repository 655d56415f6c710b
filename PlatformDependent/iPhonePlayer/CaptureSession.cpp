/*
 * Simulates cameras with up to two threads per session: a generator that draws frames and a queue
 * thread that runs the delegate. Both generated and pushed frames enter through DeliverFrame, wait
 * in m_Waiting and are taken out one at a time by RunQueue. One condition variable per session
 * signals new frames, idleness, stopping and quitting, so each waiter tests its own predicate.
 * Process-wide settings and the list of live sessions sit in a Kit under its own mutex, which is
 * taken before a session's mutex when both are held. A session needs a delegate set and
 * StartRunning called before it accepts frames.
 */
#include "PlatformDependent/iPhonePlayer/CaptureSession.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>

namespace
{
// Process-wide state, read and written under its mutex. The session pointers are not owned: each
// session adds itself when constructed and removes itself when destroyed.
struct Kit
{
    std::mutex mutex;
    bool available = true;
    std::vector<CaptureDeviceDescription> devices{CaptureDeviceDescription{"Camera", 1, 0xF}};
    int listReads = 0;
    bool generates = true;
    std::vector<CaptureSession*> sessions;
};

Kit& GetKit()
{
    static Kit kit;
    return kit;
}

// Indexed by the preset's value, so the rows must stay in the order of CaptureSessionPreset.
constexpr int kPresetSizes[4][2] = {{192, 144}, {480, 360}, {640, 480}, {1280, 720}};
} // namespace

// Negative sizes and padding count as 0. For 192 x 144 with 64 bytes of padding, a row takes 192 *
// 4 + 64 = 832 bytes and the buffer 119808.
CapturePixelBuffer CapturePixelBuffer::Make(int width, int height, int paddingBytes)
{
    CapturePixelBuffer buffer;
    buffer.width = std::max(width, 0);
    buffer.height = std::max(height, 0);
    buffer.bytesPerRow = buffer.width * 4 + std::max(paddingBytes, 0);
    buffer.bytes.assign(size_t(buffer.bytesPerRow) * size_t(buffer.height), 0);
    return buffer;
}

CaptureSession::CaptureSession(int deviceIndex)
{
    Kit& kit = GetKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    if (deviceIndex >= 0 && size_t(deviceIndex) < kit.devices.size())
    {
        // A copy, so a later SetDevices does not change the camera of an existing session.
        m_Device = kit.devices[size_t(deviceIndex)];
        m_HasDevice = true;
    }
    kit.sessions.push_back(this);
}

// The order matters. Leaving the kit's list first keeps PushFrame, which holds the kit's lock
// while it loops, from reaching a session being destroyed. StopRunning then ends the generator and
// lets the current delegate call finish, and only after that is the queue thread told to quit and
// joined.
CaptureSession::~CaptureSession()
{
    {
        Kit& kit = GetKit();
        std::lock_guard<std::mutex> lock(kit.mutex);
        kit.sessions.erase(std::remove(kit.sessions.begin(), kit.sessions.end(), this), kit.sessions.end());
    }
    StopRunning();
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Quit = true;
    }
    m_Changed.notify_all();
    if (m_Queue.joinable())
        m_Queue.join();
}

bool CaptureSession::CanSetSessionPreset(CaptureSessionPreset preset) const
{
    // The range tests come before the shift, because kCaptureSessionPresetNone is -1 and cannot be
    // a shift count. A mask of 0x5 has bits 0 and 2 set, so it accepts the low and 640x480
    // presets.
    return m_HasDevice && preset >= kCaptureSessionPresetLow && preset <= kCaptureSessionPreset1280x720 &&
           (m_Device.acceptedPresets & (1U << unsigned(preset))) != 0;
}

// A preset the camera does not accept is ignored and the previous one stays.
void CaptureSession::SetSessionPreset(CaptureSessionPreset preset)
{
    if (CanSetSessionPreset(preset))
        m_Preset = preset;
}

void CaptureSession::SetAlwaysDiscardsLateVideoFrames(bool discard)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_DiscardLateFrames = discard;
}

void CaptureSession::SetMinFrameDuration(std::int64_t value, std::int32_t timescale)
{
    m_MinFrameValue = value;
    m_MinFrameTimescale = timescale;
}

void CaptureSession::SetSampleBufferDelegate(FrameDelegate frameDelegate, const char* queueName)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Delegate = std::move(frameDelegate);
    m_QueueName = queueName != nullptr ? queueName : "";
    // The thread is created once. Later calls swap the delegate for the frames that follow, but
    // the thread keeps its first name.
    if (!m_Queue.joinable())
        m_Queue = std::thread([this] { RunQueue(); });
}

// Whether frames are generated is settled here, so SetGeneratesFrames affects only later starts. A
// second call while running returns early; assigning to m_Generator while it still holds a live
// thread would terminate the process.
void CaptureSession::StartRunning()
{
    bool generate = false;
    {
        // The kit's lock is taken before a session's, never inside it.
        std::lock_guard<std::mutex> kitLock(GetKit().mutex);
        generate = GetKit().generates && m_HasDevice;
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Running)
            return;
        m_Running = true;
        // Still true from an earlier StopRunning; left so, the new generator would end after one
        // frame.
        m_StopGenerator = false;
    }
    if (generate)
        m_Generator = std::thread([this] { RunGenerator(); });
}

void CaptureSession::StopRunning()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Running = false;
        m_StopGenerator = true;
        m_Waiting.clear();
    }
    // Wakes the generator out of its timed wait, so the join that follows does not have to sit out
    // a whole frame interval.
    m_Changed.notify_all();
    StopGenerator();
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait(lock, [this] { return !m_Busy; });
}

bool CaptureSession::IsRunning() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Running;
}

bool CaptureSession::DeliverFrame(CapturePixelBuffer frame)
{
    if (frame.width <= 0 || frame.height <= 0 || !m_HasDevice)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Running || !m_Queue.joinable())
            return false;
        // With discarding on, a frame is taken only when the queue is fully idle. With it off,
        // frames pile up without a limit while the delegate is slow.
        if (m_DiscardLateFrames && (m_Busy || !m_Waiting.empty()))
            return false;
        m_Waiting.push_back(std::move(frame));
    }
    m_Changed.notify_all();
    return true;
}

void CaptureSession::WaitUntilIdle()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait(lock, [this] { return !m_Busy && m_Waiting.empty(); });
}

void CaptureSession::RunQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The platform refuses thread names longer than 15 characters, so the name is cut instead
        // of being lost.
        pthread_setname_np(pthread_self(), m_QueueName.substr(0, 15).c_str());
    }
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_Changed.wait(lock, [this] { return m_Quit || !m_Waiting.empty(); });
        // Reached with nothing waiting only when quitting, so any frames still queued would be
        // delivered before the thread ends.
        if (m_Waiting.empty())
            return;
        CapturePixelBuffer frame = std::move(m_Waiting.front());
        m_Waiting.pop_front();
        // Set before the lock is released, so StopRunning and WaitUntilIdle cannot mistake the gap
        // between taking a frame and delivering it for idleness.
        m_Busy = true;
        // The copy stays valid if SetSampleBufferDelegate replaces the delegate during the call,
        // which runs unlocked so that other threads can still use the session.
        FrameDelegate frameDelegate = m_Delegate;
        lock.unlock();
        if (frameDelegate)
            frameDelegate(frame);
        lock.lock();
        m_Busy = false;
        m_Changed.notify_all();
    }
}

void CaptureSession::GetPresetSize(int& width, int& height) const
{
    // Without a preset the value is -1, which would index in front of the table.
    const int preset = m_Preset == kCaptureSessionPresetNone ? kCaptureSessionPreset640x480 : m_Preset;
    width = kPresetSizes[preset][0];
    height = kPresetSizes[preset][1];
}

// Size and rate are read once before the loop, so later changes take hold at the next start. A
// duration of 1 / 15 gives an interval of about 0.067 seconds.
void CaptureSession::RunGenerator()
{
    int width = 0;
    int height = 0;
    GetPresetSize(width, height);
    // The requested rate, else 30 frames a second.
    const double interval = m_MinFrameTimescale > 0 && m_MinFrameValue > 0
                                ? double(m_MinFrameValue) / double(m_MinFrameTimescale)
                                : 1.0 / 30.0;
    std::chrono::steady_clock::time_point next = std::chrono::steady_clock::now();
    for (int frameIndex = 0;; ++frameIndex)
    {
        // Diagonal bars that move one pixel a frame, opaque.
        CapturePixelBuffer frame = CapturePixelBuffer::Make(width, height, 64);
        for (int y = 0; y < height; ++y)
        {
            std::uint8_t* row = frame.GetBaseAddress() + size_t(y) * size_t(frame.bytesPerRow);
            for (int x = 0; x < width; ++x)
            {
                // Sums 0 to 15 make a white bar and 16 to 31 a gap, repeating every 32. In row 0
                // the first bar ends before x = 16 in frame 0 and before x = 15 in frame 1. The
                // gaps hold x, y and the frame number in blue, green and red, each wrapping at
                // 256.
                const bool bar = ((x + y + frameIndex) / 16) % 2 == 0;
                row[x * 4 + 0] = bar ? 255 : std::uint8_t(x);
                row[x * 4 + 1] = bar ? 255 : std::uint8_t(y);
                row[x * 4 + 2] = bar ? 255 : std::uint8_t(frameIndex);
                row[x * 4 + 3] = 255;
            }
        }
        DeliverFrame(std::move(frame));
        // Advances from the previous due time rather than from now, so drawing time does not add
        // up to a slower rate.
        next +=
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(interval));
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (m_Changed.wait_until(lock, next, [this] { return m_StopGenerator; }))
            return;
    }
}

void CaptureSession::StopGenerator()
{
    // A thread cannot join itself, so a call from the generator thread passes through.
    if (m_Generator.joinable() && m_Generator.get_id() != std::this_thread::get_id())
        m_Generator.join();
}

void CaptureSession::SetCaptureAvailable(bool available)
{
    std::lock_guard<std::mutex> lock(GetKit().mutex);
    GetKit().available = available;
}

bool CaptureSession::IsCaptureAvailable()
{
    std::lock_guard<std::mutex> lock(GetKit().mutex);
    return GetKit().available;
}

void CaptureSession::SetDevices(std::vector<CaptureDeviceDescription> devices)
{
    std::lock_guard<std::mutex> lock(GetKit().mutex);
    GetKit().devices = std::move(devices);
}

std::vector<CaptureDeviceDescription> CaptureSession::GetDevices()
{
    std::lock_guard<std::mutex> lock(GetKit().mutex);
    ++GetKit().listReads;
    return GetKit().devices;
}

int CaptureSession::GetDeviceListReadCount()
{
    std::lock_guard<std::mutex> lock(GetKit().mutex);
    return GetKit().listReads;
}

void CaptureSession::SetGeneratesFrames(bool generate)
{
    std::lock_guard<std::mutex> lock(GetKit().mutex);
    GetKit().generates = generate;
}

int CaptureSession::PushFrame(const CapturePixelBuffer& frame)
{
    Kit& kit = GetKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    int taken = 0;
    // Each session gets its own copy of the frame, and the kit's lock keeps sessions from being
    // destroyed during the loop.
    for (CaptureSession* session : kit.sessions)
        taken += session->DeliverFrame(frame) ? 1 : 0;
    return taken;
}

void CaptureSession::WaitUntilAllIdle()
{
    Kit& kit = GetKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    for (CaptureSession* session : kit.sessions)
        session->WaitUntilIdle();
}

// Existing sessions keep their cameras and generators, and the list-read count carries on, so a
// test should compare counts before and after.
void CaptureSession::ResetForTests()
{
    std::lock_guard<std::mutex> lock(GetKit().mutex);
    GetKit().available = true;
    GetKit().devices = {CaptureDeviceDescription{"Camera", 1, 0xF}};
    GetKit().generates = true;
}
