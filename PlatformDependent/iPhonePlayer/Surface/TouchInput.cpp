/*
 * Gathers touch events into a fixed table of slots and turns them into per-frame touches, emulated
 * mouse input and motion readings. ProcessTouches stamps slots with the frame being collected,
 * gFrame; BeginTouchFrame carries on the touches that had no event, advances gFrame and drives the
 * mouse, so readers of active touches look for the stamp gFrame - 1. Accelerometer samples are
 * grouped by the same counter. The gyroscope part is separate: after its set-up, each update
 * copies the motion manager's readings into gMotion.
 */
#include "PlatformDependent/iPhonePlayer/Surface/TouchInput.h"

#include "PlatformDependent/iPhonePlayer/DeviceState.h"
#include "PlatformDependent/iPhonePlayer/MotionManager.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <array>
#include <memory>

const char* const kStaleTouchSourceFile = "PlatformDependent/iPhonePlayer/iPhoneInputImpl";

namespace
{
// A slot is free while platformTouch is null. A finished touch keeps its slot until touch events
// are processed in a later frame, so its last phase can still be read.
struct TouchSlot
{
    Touch touch;
    const PlatformTouch* platformTouch = nullptr;
    uint32_t lastFrame = 0;
    float timestamp = 0.0F;
    // The end or cancellation of a touch that began in the same frame, held back for the next one;
    // 0 when nothing waits.
    int pendingPhase = 0;
};

// Button n is key 323 + n; the emulation uses n from 0 to 2.
constexpr int kMouseButtonKey = 323;
constexpr float kGyroscopeInterval = 1.0F / 30.0F;

std::array<TouchSlot, kMaxTouchCount> gSlots;
// Starts at 1 so that a reset slot, whose lastFrame is 0, does not look updated in the current
// frame.
uint32_t gFrame = 1;
unsigned gPreviousInProgress = 0;
Vector2f gPreviousMean;
bool gPreviousButton[2] = {false, false};

std::vector<AccelerationEvent> gAccelerometerQueue;
Vector3f gAcceleration;
double gLastSampleTime = 0.0;
uint32_t gLastSampleFrame = 0;

std::unique_ptr<MotionManager> gMotionManager;
bool gGyroscopeSetUp = false;
MotionValues gMotion;

bool IsFinished(int phase)
{
    return phase == kTouchEnded || phase == kTouchCanceled;
}

// Points run down from the top, the engine's pixels up from the bottom. With scale 2 and height
// 960, (10, 20) becomes (20, 920).
Vector2f ToPixels(const Vector2f& point)
{
    const SurfaceHost& host = GetSurfaceHost();
    const float scale = host.getContentScale != nullptr ? host.getContentScale() : 1.0F;
    const float height = host.getScreenHeight != nullptr ? float(host.getScreenHeight()) : 0.0F;
    return Vector2f(point.x * scale, height - point.y * scale);
}

bool Contains(const PlatformTouchSet& set, const PlatformTouch* touch)
{
    return std::find(set.begin(), set.end(), touch) != set.end();
}

// Finds the slot a touch already holds, or claims the first free one; null when the table is full,
// and the caller then drops the event.
TouchSlot* FindSlot(const PlatformTouch* touch)
{
    for (TouchSlot& slot : gSlots)
    {
        // A touch that ended in this frame, or whose end is held back, is complete: the same
        // pointer coming again is a new touch and needs its own slot.
        if (slot.platformTouch != touch || IsFinished(slot.pendingPhase))
            continue;
        if (slot.lastFrame == gFrame && IsFinished(slot.touch.phase))
            continue;
        return &slot;
    }
    for (TouchSlot& slot : gSlots)
    {
        if (slot.platformTouch == nullptr)
        {
            slot.platformTouch = touch;
            return &slot;
        }
    }
    return nullptr;
}

void QueueMouseEvent(int type, int button)
{
    const SurfaceHost& host = GetSurfaceHost();
    InputManager* input = GetInputManagerIfExists();
    if (host.queueGUIEvent == nullptr || input == nullptr)
        return;
    InputEvent event;
    event.type = type;
    event.button = button;
    const float height = host.getScreenHeight != nullptr ? float(host.getScreenHeight()) : 0.0F;
    // The input manager's y counts up from the bottom, the GUI's down from the top, so it is
    // flipped back.
    event.mousePosition = Vector2f(input->GetMousePosition().x, height - input->GetMousePosition().y);
    event.pressure = 1.0F;
    int clicks = 1;
    const unsigned inProgress = CountTouchesInProgress();
    for (unsigned index = 0; index < inProgress; ++index)
    {
        Touch touch;
        if (GetTouch(index, touch))
            clicks = std::max(clicks, touch.tapCount);
    }
    event.clickCount = clicks;
    host.queueGUIEvent(event);
}

void QueueEmulatedMouseEvents()
{
    InputManager* input = GetInputManagerIfExists();
    if (input == nullptr)
        return;
    const Vector3f& delta = input->GetMouseDelta();
    if (delta.x * delta.x + delta.y * delta.y + delta.z * delta.z > 1e-6F)
    {
        int type = InputEvent::kMouseMove;
        int button = 0;
        if (input->GetKey(kMouseButtonKey))
            type = InputEvent::kMouseDrag;
        if (input->GetKey(kMouseButtonKey + 1))
        {
            type = InputEvent::kMouseDrag;
            button = 1;
        }
        QueueMouseEvent(type, button);
    }
    for (int button = 0; button < 2; ++button)
    {
        const bool held = input->GetKey(kMouseButtonKey + button);
        if (held == gPreviousButton[button])
            continue;
        gPreviousButton[button] = held;
        QueueMouseEvent(held ? InputEvent::kMouseDown : InputEvent::kMouseUp, button);
    }
}

// Fingers hold buttons by count: two touches hold 0 and 1, and when one lifts, button 1 is
// released and 0 stays down. The mouse sits at the mean of the active touches. Must run after
// gFrame has advanced, since GetActiveTouchCount reads the frame before it.
void EmulateMouseWithTouches()
{
    InputManager* input = GetInputManagerIfExists();
    if (input == nullptr)
        return;
    const unsigned inProgress = CountTouchesInProgress();
    for (unsigned button = 0; button < 3; ++button)
    {
        // A release is sent only for a button the previous call held, which leaves the key alone
        // at other times.
        if (inProgress > button)
            input->SetKeyState(kMouseButtonKey + int(button), true);
        else if (gPreviousInProgress > button)
            input->SetKeyState(kMouseButtonKey + int(button), false);
    }
    gPreviousInProgress = inProgress;

    const unsigned active = GetActiveTouchCount();
    if (active != 0)
    {
        Vector2f sum;
        for (unsigned index = 0; index < active; ++index)
        {
            Touch touch;
            GetTouch(index, touch);
            sum.x += touch.position.x;
            sum.y += touch.position.y;
        }
        const Vector2f mean(sum.x / float(active), sum.y / float(active));
        input->SetMousePosition(mean);
        input->SetMouseDelta(Vector3f(mean.x - gPreviousMean.x, mean.y - gPreviousMean.y, 0.0F));
        gPreviousMean = mean;
    }
    QueueEmulatedMouseEvents();
}

// The touch events the engine sees: the table updated, stale touches cancelled.
void ProcessEngineTouches(const PlatformTouchSet& touches, const PlatformTouchSet& allTouches)
{
    const uint32_t frame = gFrame;
    for (TouchSlot& slot : gSlots)
        if (slot.lastFrame < frame && (slot.platformTouch == nullptr || IsFinished(slot.touch.phase)))
            slot.platformTouch = nullptr;

    for (const PlatformTouch* platformTouch : touches)
    {
        TouchSlot* slot = FindSlot(platformTouch);
        if (slot == nullptr)
            continue;
        Touch& touch = slot->touch;
        const int phase = platformTouch->phase;
        if (phase == kTouchBegan)
        {
            slot->timestamp = float(platformTouch->timestamp);
            touch.deltaPosition = Vector2f();
            touch.deltaTime = 0.0F;
            touch.tapCount = 0;
            touch.phase = kTouchBegan;
            slot->pendingPhase = 0;
        }
        else if (slot->lastFrame != frame)
        {
            // First event of this frame: the deltas start again, and later events of the frame add
            // to them.
            touch.deltaPosition = Vector2f();
            touch.deltaTime = 0.0F;
            touch.tapCount = 0;
            touch.phase = phase;
            slot->pendingPhase = 0;
        }
        else if (IsFinished(phase))
        {
            // A tap that begins and ends within one frame would otherwise never be seen as begun.
            // With both events in frame 5, it reads as begun after that frame's BeginTouchFrame
            // and as ended after the next.
            if (touch.phase == kTouchBegan)
                slot->pendingPhase = phase;
            else
                touch.phase = phase;
        }
        else if (phase == kTouchMoved && touch.phase == kTouchStationary)
        {
            // A begun phase is left alone, so a touch that moves in its first frame still reports
            // its beginning.
            touch.phase = kTouchMoved;
        }

        touch.position = ToPixels(platformTouch->location);
        const Vector2f previous = ToPixels(platformTouch->previousLocation);
        touch.deltaPosition.x += touch.position.x - previous.x;
        touch.deltaPosition.y += touch.position.y - previous.y;
        touch.tapCount = platformTouch->tapCount;
        // Measured from the slot's previous event; a timestamp that runs backwards adds 0.
        touch.deltaTime += std::max(float(platformTouch->timestamp) - slot->timestamp, 0.0F);
        slot->lastFrame = frame;
        slot->timestamp = std::max(float(platformTouch->timestamp), 0.0F);
        touch.deltaTime = std::max(touch.deltaTime, 0.0F);
    }

    for (TouchSlot& slot : gSlots)
    {
        if (slot.platformTouch == nullptr || IsFinished(slot.touch.phase) || IsFinished(slot.pendingPhase))
            continue;
        if (Contains(allTouches, slot.platformTouch))
            continue;
        // The touch left the set without an end event; cancelling it lets a later frame free the
        // slot instead of leaving it held.
        slot.touch.phase = kTouchCanceled;
        LogMessageString("Stale touch detected!", 0, kStaleTouchSourceFile, kStaleTouchSourceLine, kLogEngineError, 0,
                         0);
    }
}
} // namespace

void ProcessTouches(const PlatformTouchSet& touches, const PlatformTouchSet& allTouches)
{
    const SurfaceHost& host = GetSurfaceHost();
    if (host.takeTouch == nullptr)
    {
        ProcessEngineTouches(touches, allTouches);
        return;
    }
    // Touches of a view the shell shows over the engine never reach the
    // table. The set's storage is kept between events.
    static PlatformTouchSet engineTouches;
    engineTouches.clear();
    for (const PlatformTouch* touch : touches)
        if (!host.takeTouch(*touch))
            engineTouches.push_back(touch);
    // allTouches goes on unfiltered: only touches that hold a slot are looked up in it.
    ProcessEngineTouches(engineTouches, allTouches);
}

void BeginTouchFrame()
{
    const uint32_t frame = gFrame;
    for (TouchSlot& slot : gSlots)
    {
        if (slot.lastFrame >= frame || slot.platformTouch == nullptr || IsFinished(slot.touch.phase))
            continue;
        if (!IsFinished(slot.pendingPhase))
            continue;
        // Held-back ends go first and are stamped, which keeps the next loop off them; in the
        // other order that loop would stamp them stationary and the end would stay waiting.
        slot.touch.phase = slot.pendingPhase;
        slot.pendingPhase = 0;
        slot.lastFrame = frame;
        slot.touch.deltaPosition = Vector2f();
    }
    for (TouchSlot& slot : gSlots)
    {
        if (slot.lastFrame >= frame || slot.platformTouch == nullptr || IsFinished(slot.touch.phase))
            continue;
        slot.touch.phase = kTouchStationary;
        slot.lastFrame = frame;
        slot.touch.deltaPosition = Vector2f();
    }
    gFrame = frame + 1;
    EmulateMouseWithTouches();
}

unsigned GetActiveTouchCount()
{
    unsigned count = 0;
    for (const TouchSlot& slot : gSlots)
        if (slot.platformTouch != nullptr && slot.lastFrame == gFrame - 1)
            ++count;
    return count;
}

// The index counts visible slots in table order, not finger ids, so it can shift when another
// touch goes. Past the last one, touch is left as it was.
bool GetTouch(unsigned index, Touch& touch)
{
    unsigned seen = 0;
    for (const TouchSlot& slot : gSlots)
    {
        if (slot.platformTouch == nullptr || slot.lastFrame != gFrame - 1)
            continue;
        if (seen == index)
        {
            touch = slot.touch;
            return true;
        }
        ++seen;
    }
    return false;
}

unsigned CountTouchesInProgress()
{
    unsigned count = 0;
    for (const TouchSlot& slot : gSlots)
        if (slot.platformTouch != nullptr && !IsFinished(slot.touch.phase))
            ++count;
    return count;
}

uint32_t GetInputFrameCounter()
{
    return gFrame;
}

// Finger ids are set here: each is its slot's index, so it stays with a touch for as long as the
// slot does.
void ResetTouchTable()
{
    for (int index = 0; index < kMaxTouchCount; ++index)
    {
        TouchSlot& slot = gSlots[size_t(index)];
        slot.touch.fingerId = index;
        slot.touch.phase = kTouchCanceled;
        slot.platformTouch = nullptr;
        slot.lastFrame = 0;
        slot.pendingPhase = 0;
    }
}

void InitPlatformInput()
{
    gFrame = 1;
    ResetTouchTable();
    ClearAccelerometerQueue();
}

void ShutdownPlatformInput()
{
    ResetTouchTable();
    ClearAccelerometerQueue();
    GetDeviceState().generatesOrientationNotifications = false;
}

void ResetPlatformInput()
{
}

void PausePlatformInput()
{
}

void ClearAccelerometerQueue()
{
    gAccelerometerQueue.clear();
    gAcceleration = Vector3f();
}

void QueueAccelerometerSample(float x, float y, float z, double timestamp)
{
    // The first sample of a frame drops those of earlier frames; without a new sample the old ones
    // stay in the queue.
    if (gLastSampleFrame != gFrame)
        ClearAccelerometerQueue();
    gAccelerometerQueue.reserve(kAccelerometerQueueCapacity);
    AccelerationEvent event;
    event.x = x;
    event.y = y;
    event.z = z;
    // The last time survives the clearing, so the interval spans frames: samples at 1.00 and 1.02
    // give 0.02. The very first sample has no predecessor and gives 0.
    event.deltaTime = gLastSampleTime > 0.0 ? float(timestamp - gLastSampleTime) : 0.0F;
    gAccelerometerQueue.push_back(event);
    gAcceleration = Vector3f(x, y, z);
    gLastSampleTime = timestamp;
    gLastSampleFrame = gFrame;
}

const std::vector<AccelerationEvent>& GetAccelerometerQueue()
{
    return gAccelerometerQueue;
}

Vector3f GetCurrentAcceleration()
{
    return gAcceleration;
}

// Runs once: the flag is set even when no gyroscope is found, so the check is not repeated. The
// manager is then released, and HasMotionManager answers false.
void ShellInitGyroscopeImpl()
{
    if (gGyroscopeSetUp)
        return;
    gMotionManager = std::make_unique<MotionManager>();
    if (gMotionManager->IsGyroAvailable())
    {
        gMotionManager->StartGyroUpdates();
        gMotionManager->StartDeviceMotionUpdates();
        gMotionManager->StopAccelerometerUpdates();
        gMotionManager->SetGyroUpdateInterval(kGyroscopeInterval);
        gMotionManager->SetDeviceMotionUpdateInterval(kGyroscopeInterval);
    }
    else
    {
        gMotionManager->StopGyroUpdates();
        gMotionManager->StopDeviceMotionUpdates();
        gMotionManager->StopAccelerometerUpdates();
        gMotionManager.reset();
    }
    gGyroscopeSetUp = true;
}

void ShellUpdateGyroscopeImpl()
{
    if (gMotionManager == nullptr)
        return;
    auto toFloat = [](const MotionVector& value) { return Vector3f(float(value.x), float(value.y), float(value.z)); };
    const auto& gyro = gMotionManager->GetGyroData();
    gMotion.gyroRotationRate = gyro.has_value() ? toFloat(*gyro) : Vector3f();
    const auto& motion = gMotionManager->GetDeviceMotion();
    if (motion.has_value())
    {
        for (int index = 0; index < 4; ++index)
            gMotion.attitude[index] = float(motion->attitude[index]);
        gMotion.rotationRate = toFloat(motion->rotationRate);
        gMotion.userAcceleration = toFloat(motion->userAcceleration);
        gMotion.gravity = toFloat(motion->gravity);
    }
    else
    {
        // Without device motion the attitude is the identity rotation and the vectors are zero, so
        // no earlier reading lingers.
        gMotion.attitude[0] = gMotion.attitude[1] = gMotion.attitude[2] = 0.0F;
        gMotion.attitude[3] = 1.0F;
        gMotion.rotationRate = Vector3f();
        gMotion.userAcceleration = Vector3f();
        gMotion.gravity = Vector3f();
    }
}

const MotionValues& GetMotionValues()
{
    return gMotion;
}

bool HasMotionManager()
{
    return gMotionManager != nullptr;
}

void ResetGyroscopeForTests()
{
    gMotionManager.reset();
    gGyroscopeSetUp = false;
    gMotion = MotionValues();
}
