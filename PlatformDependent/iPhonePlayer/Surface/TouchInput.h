#pragma once

// The touch table (16 slots keyed by the platform touch object), the mouse
// emulated from it, the accelerometer queue and the motion values. Touch
// events arrive between frames; BeginTouchFrame settles the phases at the
// start of each frame. Main thread only.

#include "PlatformDependent/iPhonePlayer/PlatformTouch.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <vector>

// Phases: 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled.
enum TouchPhase
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4,
};

// A touch as scripts see it; the position in pixels from the bottom left.
struct Touch
{
    int fingerId = 0;
    Vector2f position;
    Vector2f deltaPosition;
    float deltaTime = 0.0F;
    int tapCount = 0;
    int phase = kTouchCanceled;
};

constexpr size_t kAccelerometerQueueCapacity = 32;

struct AccelerationEvent
{
    float x = 0.0F;
    float y = 0.0F;
    float z = 0.0F;
    // Seconds since the previous sample.
    float deltaTime = 0.0F;
};

struct MotionValues
{
    Vector3f gyroRotationRate;
    Vector3f gravity;
    Vector3f rotationRate;
    Vector3f userAcceleration;
    // x, y, z, w.
    float attitude[4] = {0.0F, 0.0F, 0.0F, 1.0F};
};

constexpr int kMaxTouchCount = 16;
// Where the stale-touch error is reported from.
extern const char* const kStaleTouchSourceFile;
constexpr int kStaleTouchSourceLine = 238;

void ProcessTouches(const PlatformTouchSet& touches, const PlatformTouchSet& allTouches);
void BeginTouchFrame();
unsigned GetActiveTouchCount();
bool GetTouch(unsigned index, Touch& touch);
unsigned CountTouchesInProgress();
void InitPlatformInput();
void ResetTouchTable();
void ShutdownPlatformInput();
void ResetPlatformInput();
void PausePlatformInput();
uint32_t GetInputFrameCounter();

// Adds a sample to the queue of the current input frame (a sample of a later
// frame empties it first). The queue keeps room for
// kAccelerometerQueueCapacity samples from its first sample on, so a frame
// that receives a few more samples than usual does not allocate.
void QueueAccelerometerSample(float x, float y, float z, double timestamp);
void ClearAccelerometerQueue();
const std::vector<AccelerationEvent>& GetAccelerometerQueue();
Vector3f GetCurrentAcceleration();

void ShellInitGyroscopeImpl();
void ShellUpdateGyroscopeImpl();
const MotionValues& GetMotionValues();
// Whether a motion manager runs (made by the set-up, kept with a gyroscope).
bool HasMotionManager();
// Tests: forget the set-up so it runs again, and zero the motion values.
void ResetGyroscopeForTests();
