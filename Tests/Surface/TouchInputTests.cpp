/*
 * Drives the touch table, the accelerometer queue and the gyroscope start-up through their free
 * functions and checks what a frame of the game would read back. Touch events go in through
 * ProcessTouches, and the tests call BeginTouchFrame before they read a touch's phase, position or
 * delta. The fixture's host reports a screen 960 pixels high at scale 2, so expected positions are
 * event points doubled, with y counted from the bottom. The last test stands apart and checks only
 * a default InputEvent.
 */
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/TouchInput.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Input/InputEvent.h"

#include <gtest/gtest.h>

namespace
{
class TouchInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes first because assigning a new host would wipe hooks already set. Input
        // is initialised last, with both hooks in place.
        GetSurfaceHost() = SurfaceHost();
        GetSurfaceHost().getScreenHeight = [] { return 960; };
        GetSurfaceHost().getContentScale = [] { return 2.0F; };
        InitPlatformInput();
    }
    void TearDown() override { GetSurfaceHost() = SurfaceHost(); }

    // Sends one changed touch together with the full set the event carries. A touch begun earlier
    // but absent from that set is cancelled, so fingers still down must be listed in it.
    static void Send(PlatformTouch& touch, int phase, Vector2f at, double time, const PlatformTouchSet& all)
    {
        // Must run before location is overwritten. A new touch starts with both locations equal,
        // so it shows no movement from the default position.
        touch.previousLocation = phase == kTouchBegan ? at : touch.location;
        touch.location = at;
        touch.phase = phase;
        touch.timestamp = time;
        ProcessTouches(PlatformTouchSet{&touch}, all);
    }
    static Touch First()
    {
        Touch touch;
        // EXPECT is used because gtest's ASSERT macros return without a value, which this function
        // cannot do.
        EXPECT_TRUE(GetTouch(0, touch));
        return touch;
    }
};
} // namespace

TEST_F(TouchInputTest, TapBetweenTwoFramesIsBeganThenEndedThenGone)
{
    PlatformTouch finger;
    Send(finger, kTouchBegan, Vector2f(10, 20), 1.0, {&finger});
    // Both events arrive before a frame starts. The end must not replace the begin: each phase
    // gets a frame of its own, and the touch goes in the third.
    Send(finger, kTouchEnded, Vector2f(10, 20), 1.05, {&finger});
    BeginTouchFrame();
    ASSERT_EQ(GetActiveTouchCount(), 1u);
    EXPECT_EQ(First().phase, kTouchBegan);
    EXPECT_EQ(First().position.x, 20.0F);
    EXPECT_EQ(First().position.y, 960.0F - 40.0F);
    BeginTouchFrame();
    ASSERT_EQ(GetActiveTouchCount(), 1u);
    EXPECT_EQ(First().phase, kTouchEnded);
    BeginTouchFrame();
    EXPECT_EQ(GetActiveTouchCount(), 0u);
}

TEST_F(TouchInputTest, RestingFingerIsStationaryAndMovesWithinAFrameAddUp)
{
    PlatformTouch finger;
    Send(finger, kTouchBegan, Vector2f(10, 10), 1.0, {&finger});
    BeginTouchFrame();
    // A second frame with no event between turns the begun touch stationary.
    BeginTouchFrame();
    EXPECT_EQ(First().phase, kTouchStationary);
    EXPECT_EQ(First().deltaPosition.x, 0.0F);
    Send(finger, kTouchMoved, Vector2f(12, 10), 1.1, {&finger});
    Send(finger, kTouchMoved, Vector2f(15, 10), 1.2, {&finger});
    BeginTouchFrame();
    EXPECT_EQ(First().phase, kTouchMoved);
    // From 10 through 12 to 15 is 5 points, or 10 pixels at scale 2. Keeping just the last event
    // would give 6.
    EXPECT_FLOAT_EQ(First().deltaPosition.x, 10.0F);
    EXPECT_NEAR(First().deltaTime, 0.2F, 1e-4F);
}

TEST_F(TouchInputTest, NegativeTimeCountsAsZeroAndStaleTouchIsCancelled)
{
    PlatformTouch first;
    PlatformTouch second;
    Send(first, kTouchBegan, Vector2f(1, 1), 2.0, {&first});
    BeginTouchFrame();
    // The clock runs back from 2.0 to 1.0, and the difference of -1 must be reported as 0.
    Send(first, kTouchMoved, Vector2f(2, 1), 1.0, {&first});
    BeginTouchFrame();
    EXPECT_EQ(First().deltaTime, 0.0F);
    // The first finger is missing from the next event's touches.
    Send(second, kTouchBegan, Vector2f(5, 5), 3.0, {&second});
    BeginTouchFrame();
    // The cancelled slot no longer counts as in progress (no mouse button
    // stays held for it); only the new finger is reported.
    EXPECT_EQ(CountTouchesInProgress(), 1u);
    ASSERT_EQ(GetActiveTouchCount(), 1u);
    // GetTouch's index counts reported touches and is not the finger's id: index 0 here is the
    // finger with id 1.
    EXPECT_EQ(First().fingerId, 1);
    EXPECT_EQ(First().phase, kTouchBegan);
}

TEST_F(TouchInputTest, SeventeenthTouchIsIgnored)
{
    std::vector<PlatformTouch> fingers(17);
    // Holds all 17 from the start, so no event makes an earlier finger look missing and cancels
    // it. The vector is already at full size, which keeps these pointers valid.
    PlatformTouchSet all;
    for (PlatformTouch& finger : fingers)
        all.push_back(&finger);
    for (PlatformTouch& finger : fingers)
    {
        finger.phase = kTouchBegan;
        ProcessTouches(PlatformTouchSet{&finger}, all);
    }
    BeginTouchFrame();
    EXPECT_EQ(GetActiveTouchCount(), 16u);
    Touch touch;
    EXPECT_FALSE(GetTouch(16, touch));
    ASSERT_TRUE(GetTouch(15, touch));
    EXPECT_EQ(touch.fingerId, 15);
}

TEST_F(TouchInputTest, AccelerometerQueueHoldsOneFrameOfSamples)
{
    QueueAccelerometerSample(0.0F, 0.0F, -1.0F, 10.0);
    QueueAccelerometerSample(0.5F, 0.0F, -1.0F, 10.25);
    ASSERT_EQ(GetAccelerometerQueue().size(), 2u);
    // The time since the sample before: 10.25 - 10.0.
    EXPECT_FLOAT_EQ(GetAccelerometerQueue()[1].deltaTime, 0.25F);
    EXPECT_FLOAT_EQ(GetCurrentAcceleration().x, 0.5F);
    BeginTouchFrame();
    QueueAccelerometerSample(1.0F, 0.0F, 0.0F, 10.5);
    ASSERT_EQ(GetAccelerometerQueue().size(), 1u);
    ShutdownPlatformInput();
    EXPECT_TRUE(GetAccelerometerQueue().empty());
    EXPECT_EQ(CountTouchesInProgress(), 0u);
}

TEST_F(TouchInputTest, AFrameOfMoreSamplesThanBeforeDoesNotAllocate)
{
    // One sample and one frame go by before counting, so what the first use allocates stays out of
    // the comparison.
    QueueAccelerometerSample(0.0F, 0.0F, -1.0F, 1.0);
    BeginTouchFrame();
    const unsigned long before = GetThreadEngineAllocationCount();
    for (size_t sample = 0; sample < kAccelerometerQueueCapacity; ++sample)
        QueueAccelerometerSample(0.0F, 0.0F, -1.0F, 2.0 + double(sample));
    const unsigned long after = GetThreadEngineAllocationCount();
    EXPECT_EQ(GetAccelerometerQueue().size(), kAccelerometerQueueCapacity);
    EXPECT_EQ(after, before);
    ShutdownPlatformInput();
}

TEST_F(TouchInputTest, NoGyroscopeReleasesTheMotionManagerAtOnce)
{
    ResetGyroscopeForTests();
    ShellInitGyroscopeImpl();
    EXPECT_FALSE(HasMotionManager());
    // Updating with no motion manager left must be harmless and leave the attitude at its resting
    // values.
    ShellUpdateGyroscopeImpl();
    const MotionValues& motion = GetMotionValues();
    EXPECT_EQ(motion.attitude[0], 0.0F);
    EXPECT_EQ(motion.attitude[3], 1.0F);
}

TEST(InputEventTest, EmptyEventIsIgnoreWithZeros)
{
    const InputEvent event;
    EXPECT_EQ(event.type, 11);
    EXPECT_EQ(event.button, 0);
    EXPECT_EQ(event.clickCount, 0);
    EXPECT_EQ(event.commandName, nullptr);
    // The command name's alignment: 48 bytes with 8-byte pointers.
    EXPECT_EQ(sizeof(InputEvent), sizeof(void*) == 8 ? 48u : 44u);
}
