#pragma once

// Fingers on the platform's touch table, as the system's touch events put
// them there between frames: each call is one event of one finger, handed to
// the table at once (ProcessTouches). The next frame of the bench settles the
// phases (BeginTouchFrame) before the player loop, so a finger pressed now is
// "began" in the next frame, "stationary" in every later frame without an
// event, "moved" in a frame after Move, and "ended" (or "cancelled") in the
// frame after Lift (or Cancel); a press and a lift before one frame give
// "began" in that frame and "ended" in the next.
//
// Fingers are the test's own numbers. Scripts see a touch's finger id as the
// touch table's slot: the first finger down takes id 0, the next free slot
// the next one. Screen points are pixels from the bottom left, as scripts see
// touch positions.

#include "PlatformDependent/iPhonePlayer/PlatformTouch.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <deque>
#include <map>

class PlatformClock;

class TouchFingers
{
public:
    // The touch timestamps are the clock's time.
    explicit TouchFingers(PlatformClock& clock) : m_Clock(clock) {}

    // A finger touches the screen. Pressing a finger that is down fails the
    // test.
    void Press(int finger, const Vector2f& screenPoint);
    // A finger that is down moves; one that is not fails the test.
    void Move(int finger, const Vector2f& screenPoint);
    // A finger leaves the screen where it is.
    void Lift(int finger);
    // The system takes a finger away (a call comes in, say).
    void Cancel(int finger);

    // The same at a world point seen through the main camera.
    void PressAt(int finger, const Vector3f& worldPoint);
    void MoveTo(int finger, const Vector3f& worldPoint);

    bool IsDown(int finger) const;

    // The screen point of a world point through the main camera; the test
    // fails without a main camera.
    static Vector2f ScreenPointOf(const Vector3f& worldPoint);

private:
    PlatformTouch* Find(int finger);
    // Hands the finger's event to the table, with every finger on the screen
    // as the event's set of all touches.
    void Send(PlatformTouch& touch, int phase, const Vector2f& screenPoint);
    void Finish(int finger, int phase);

    PlatformClock& m_Clock;
    // Every touch object ever made: the table keeps touch addresses for a
    // while after a lift, so none is reused.
    std::deque<PlatformTouch> m_Touches;
    std::map<int, PlatformTouch*> m_Down;
};
