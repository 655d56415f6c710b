/*
 * Plays fingers on the platform's touch input for tests. Each call becomes one touch event: world
 * points go through the main camera to screen points, and Send turns these into touch locations
 * and passes them to ProcessTouches. A finger must be pressed before it moves, and lifted or
 * cancelled before it is pressed again; m_Down holds the touches in between.
 */
#include "Tests/Game/Support/TouchFingers.h"

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "PlatformDependent/iPhonePlayer/Surface/TouchInput.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Misc/ScreenManager.h"

#include <gtest/gtest.h>

namespace
{
// The platform's touch locations are points from the top left; the content
// scale is 1 on the bench.
Vector2f LocationOf(const Vector2f& screenPoint)
{
    // Flips y: on a screen 640 high, y = 100 becomes 540.
    return Vector2f(screenPoint.x, float(GetScreenManager().GetHeight()) - screenPoint.y);
}
} // namespace

void TouchFingers::Press(int finger, const Vector2f& screenPoint)
{
    ASSERT_FALSE(IsDown(finger)) << "finger " << finger << " is down already";
    m_Touches.emplace_back();
    PlatformTouch& touch = m_Touches.back();
    touch.location = LocationOf(screenPoint);
    // m_Down keeps the address of the touch, so m_Touches must not move its elements as it grows.
    m_Down[finger] = &touch;
    Send(touch, kTouchBegan, screenPoint);
}

void TouchFingers::Move(int finger, const Vector2f& screenPoint)
{
    PlatformTouch* touch = Find(finger);
    ASSERT_NE(touch, nullptr) << "finger " << finger << " is not down";
    Send(*touch, kTouchMoved, screenPoint);
}

void TouchFingers::Lift(int finger)
{
    Finish(finger, kTouchEnded);
}

void TouchFingers::Cancel(int finger)
{
    Finish(finger, kTouchCanceled);
}

void TouchFingers::PressAt(int finger, const Vector3f& worldPoint)
{
    Press(finger, ScreenPointOf(worldPoint));
}

void TouchFingers::MoveTo(int finger, const Vector3f& worldPoint)
{
    Move(finger, ScreenPointOf(worldPoint));
}

bool TouchFingers::IsDown(int finger) const
{
    return m_Down.count(finger) != 0;
}

Vector2f TouchFingers::ScreenPointOf(const Vector3f& worldPoint)
{
    Camera* camera = static_cast<Camera*>(FindMainCamera());
    EXPECT_NE(camera, nullptr) << "no main camera";
    // EXPECT does not leave the function, so the null camera is handled here too.
    if (camera == nullptr)
        return Vector2f();
    const Vector3f screen = camera->WorldToScreenPoint(worldPoint);
    return Vector2f(screen.x, screen.y);
}

PlatformTouch* TouchFingers::Find(int finger)
{
    auto found = m_Down.find(finger);
    return found != m_Down.end() ? found->second : nullptr;
}

void TouchFingers::Send(PlatformTouch& touch, int phase, const Vector2f& screenPoint)
{
    touch.phase = phase;
    // Saved before the location is overwritten; Press sets the location beforehand, so a new touch
    // shows no movement.
    touch.previousLocation = touch.location;
    touch.location = LocationOf(screenPoint);
    touch.timestamp = m_Clock.GetTimeSinceStartup();
    PlatformTouchSet all;
    for (const auto& [number, down] : m_Down)
        all.push_back(down);
    ProcessTouches(PlatformTouchSet{&touch}, all);
}

void TouchFingers::Finish(int finger, int phase)
{
    PlatformTouch* touch = Find(finger);
    ASSERT_NE(touch, nullptr) << "finger " << finger << " is not down";
    // Undoes the flip of LocationOf, so the touch ends where it last was.
    const Vector2f screenPoint(touch->location.x, float(GetScreenManager().GetHeight()) - touch->location.y);
    Send(*touch, phase, screenPoint);
    // Erased after Send, so the ending touch is still among all the touches reported.
    m_Down.erase(finger);
}
