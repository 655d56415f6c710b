/*
 * Drives AnimationState directly, without an Animation component, through wrapping, events, fades,
 * stopping and changes to its clip. Most tests start a state at global time 0 and pass absolute
 * times to UpdateAnimationState, so a step is the difference from the previous call, scaled by the
 * speed. Its result is true when the state stopped in that update. The wrap modes are given as
 * numbers: 1 stops at the end, 2 loops, 4 goes back and forth, and 8 holds the end. Events land in
 * the fixture's recorder, which tests clear between steps.
 */
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Tests/Animation/AnimationClipTestSupport.h"
#include "Tests/Animation/AnimationPlaybackSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using namespace AnimationTests;

class AnimationStateTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeAnimationTests(); }

    // A state of clip at global time 0, enabled, weight 1.
    void Start(AnimationState& state, AnimationClip& clip, int wrapMode)
    {
        state.Init(clip.GetName(), &clip, 0.0, wrapMode, false);
        state.SetEnabled(true);
        state.SetWeightImmediate(1.0F, false);
    }

    RecordedEvents events;
};

TEST_F(AnimationStateTest, LoopWrapsAndFiresTheEventsBeforeAndAfterTheEnd)
{
    ObjectHandle<AnimationClip> clip = MakeTimedClip(1.0F, {0.05F, 0.95F});
    AnimationState state;
    Start(state, *clip, 2);
    state.UpdateAnimationState(0.9, nullptr);
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.9F);
    // Drops the 0.05 event fired on the way to 0.9. The next step goes from 0.9 to 1.0, then from
    // 0 to 0.1, so 0.95 comes before 0.05.
    events.times.clear();
    state.UpdateAnimationState(1.1, nullptr);
    EXPECT_NEAR(state.GetWrappedTime(), 0.1F, 1e-5F);
    EXPECT_EQ(events.times, (std::vector<float>{0.95F, 0.05F}));
}

TEST_F(AnimationStateTest, OnceFiresAnEventAtTheStopThenStopsWhenPassingIt)
{
    ObjectHandle<AnimationClip> clip = MakeTimedClip(1.0F, {1.0F});
    AnimationState state;
    Start(state, *clip, 1);
    // Landing exactly on the stop time fires the event there but leaves the state enabled. Only
    // going past it stops and rewinds the state, and the event does not fire again.
    EXPECT_FALSE(state.UpdateAnimationState(1.0, nullptr));
    EXPECT_EQ(events.times, (std::vector<float>{1.0F}));
    EXPECT_TRUE(state.GetEnabled());
    EXPECT_TRUE(state.UpdateAnimationState(1.25, nullptr));
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_EQ(state.GetTime(), 0.0);
    EXPECT_EQ(events.times.size(), 1u);
}

TEST_F(AnimationStateTest, ClampForeverHoldsAtTheStopAndNeverStops)
{
    ObjectHandle<AnimationClip> clip = MakeTimedClip(1.0F, {});
    AnimationState state;
    Start(state, *clip, 8);
    for (double t : {0.5, 1.5, 10.0})
        EXPECT_FALSE(state.UpdateAnimationState(t, nullptr));
    EXPECT_TRUE(state.GetEnabled());
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 1.0F);
}

TEST_F(AnimationStateTest, TimeWrapModeAndSpeedRules)
{
    ObjectHandle<AnimationClip> clip = MakeTimedClip(2.0F, {});
    AnimationState loop;
    Start(loop, *clip, 2);
    // 5 in a range of 2 wraps to 5 - 2 * 2 = 1. A jump leaves the event cursor without a known
    // place, so it must be searched for again.
    loop.SetTime(5.0);
    EXPECT_FLOAT_EQ(loop.GetWrappedTime(), 1.0F);
    EXPECT_EQ(loop.GetEventCursorState(), AnimationState::kEventCursorSearch);
    EXPECT_EQ(loop.GetStopTime(), std::numeric_limits<float>::infinity());

    AnimationState once;
    Start(once, *clip, 1);
    EXPECT_FLOAT_EQ(once.GetStopTime(), 2.0F);
    once.SetSpeed(-1.0F);
    EXPECT_FLOAT_EQ(once.GetStopTime(), 0.0F);
}

TEST_F(AnimationStateTest, CrossFadeLengthStartsTheAutomaticFadeOutBeforeTheEnd)
{
    ObjectHandle<AnimationClip> clip = MakeTimedClip(1.0F, {});
    AnimationState state;
    Start(state, *clip, 1);
    state.SetFadeOutLength(0.3F);
    // The fade out is due at 1.0 - 0.3 = 0.7, so 0.69 lies just before it and 0.75 after.
    state.UpdateAnimationState(0.69, nullptr);
    EXPECT_FALSE(state.IsAutomaticFadeOutRunning());
    EXPECT_FALSE(state.IsFading());
    state.UpdateAnimationState(0.75, nullptr);
    EXPECT_TRUE(state.IsAutomaticFadeOutRunning());
    EXPECT_TRUE(state.GetStopWhenFaded());
    EXPECT_LT(state.GetWeight(), 1.0F);
}

TEST_F(AnimationStateTest, EnablingAfterTimeDisabledDoesNotJump)
{
    AnimationTestTime time;
    ObjectHandle<AnimationClip> clip = MakeTimedClip(100.0F, {});
    AnimationState state;
    state.Init("a", clip.get(), time.Now(), 2, false);
    state.SetEnabled(true);
    time.Frame(1.0F);
    state.UpdateAnimationState(time.Now(), nullptr);
    state.SetEnabled(false);
    time.Frame(10.0F);
    state.SetEnabled(true);
    time.Frame(0.5F);
    state.UpdateAnimationState(time.Now(), nullptr);
    // 1 second before the pause plus 0.5 after it; counting the 10 disabled seconds would give
    // 11.5.
    EXPECT_NEAR(state.GetTime(), 1.5, 1e-4);
}

TEST_F(AnimationStateTest, AHandlerThatHaltsPausesOnItsEventAndALaterSpeedContinuesAfterIt)
{
    ObjectHandle<AnimationClip> clip = MakeTimedClip(1.0F, {0.2F, 0.4F, 0.6F});
    AnimationState state;
    Start(state, *clip, 2);
    events.action = [](AnimationEvent& event, AnimationState& firing)
    {
        if (event.time == 0.4F && firing.GetSpeed() > 0.0F)
            firing.SetSpeed(0.0F);
    };
    state.UpdateAnimationState(0.5, nullptr);
    EXPECT_EQ(events.times, (std::vector<float>{0.2F, 0.4F}));
    // The step to 0.5 is cut short: the state rests on the event at 0.4, and with speed 0 the
    // later update to 1.0 does not move it.
    EXPECT_EQ(state.GetEventCursorState(), AnimationState::kEventCursorPausedAtEvent);
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.4F);
    EXPECT_NEAR(state.GetTime(), 0.4, 1e-6);
    state.UpdateAnimationState(1.0, nullptr);
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.4F);

    // Backward from the pause: the event before it comes next.
    events.action = nullptr;
    events.times.clear();
    state.SetSpeed(-1.0F);
    EXPECT_EQ(state.GetEventCursorState(), AnimationState::kEventCursorValid);
    EXPECT_EQ(state.GetEventCursorIndex(), 0);
    // The last update was at 1.0, so this step is 0.3 backward, from 0.4 to 0.1. It passes 0.2 but
    // does not fire 0.4 again.
    state.UpdateAnimationState(1.3, nullptr);
    EXPECT_EQ(events.times, (std::vector<float>{0.2F}));
}

TEST_F(AnimationStateTest, AHandlerThatSetsTheTimeEndsTheFiring)
{
    ObjectHandle<AnimationClip> clip = MakeTimedClip(1.0F, {0.2F, 0.4F});
    AnimationState state;
    Start(state, *clip, 2);
    // The handler's jump wins over the step in progress: 0.4 does not fire and the state ends at
    // 0.7, not 0.5.
    events.action = [](AnimationEvent&, AnimationState& firing) { firing.SetTime(0.7); };
    state.UpdateAnimationState(0.5, nullptr);
    EXPECT_EQ(events.times, (std::vector<float>{0.2F}));
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.7F);
}

TEST_F(AnimationStateTest, AHandlerThatReversesContinuesBackwardFromItsEvent)
{
    ObjectHandle<AnimationClip> clip = MakeTimedClip(1.0F, {0.2F, 0.4F, 0.6F});
    AnimationState state;
    Start(state, *clip, 2);
    events.action = [](AnimationEvent& event, AnimationState& firing)
    {
        if (event.time == 0.4F && firing.GetSpeed() > 0.0F)
            firing.SetSpeed(-1.0F);
    };
    state.UpdateAnimationState(0.5, nullptr);
    // The rest of the step is not played backward; the state waits at 0.4. The next step of 0.25
    // then leads to 0.15, past the event at 0.2.
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.4F);
    EXPECT_NEAR(state.GetTime(), 0.4, 1e-6);
    events.times.clear();
    state.UpdateAnimationState(0.75, nullptr);
    EXPECT_EQ(events.times, (std::vector<float>{0.2F}));
    EXPECT_NEAR(state.GetWrappedTime(), 0.15F, 1e-5F);
}

TEST_F(AnimationStateTest, PingPongFiresAcrossBothTurnsWithEventsAtTheEnds)
{
    ObjectHandle<AnimationClip> clip = MakeTimedClip(1.0F, {0.0F, 0.5F, 1.0F});
    AnimationState state;
    Start(state, *clip, 4);
    state.UpdateAnimationState(0.75, nullptr);
    EXPECT_EQ(events.times, (std::vector<float>{0.0F, 0.5F}));
    events.times.clear();
    // Over the far end: the end event, then back down past the middle.
    state.UpdateAnimationState(1.6, nullptr);
    // 1.6 mirrors at the end to 2 - 1.6 = 0.4. The event at the turn fires once, not once per
    // direction.
    EXPECT_NEAR(state.GetWrappedTime(), 0.4F, 1e-5F);
    EXPECT_EQ(events.times, (std::vector<float>{1.0F, 0.5F}));
    events.times.clear();
    // Over the near end: the start event, then up past the middle again.
    state.UpdateAnimationState(2.7, nullptr);
    EXPECT_NEAR(state.GetWrappedTime(), 0.7F, 1e-5F);
    EXPECT_EQ(events.times, (std::vector<float>{0.0F, 0.5F}));
}

TEST_F(AnimationStateTest, PingPongBackwardTurnsToo)
{
    ObjectHandle<AnimationClip> clip = MakeTimedClip(1.0F, {0.25F, 0.75F});
    AnimationState state;
    Start(state, *clip, 4);
    state.SetTime(0.5);
    state.SetSpeed(-1.0F);
    // 0.5 - 0.75 = -0.25, which mirrors at the start to 0.25. The event there fires on the way
    // down and again on arrival.
    state.UpdateAnimationState(0.75, nullptr);
    EXPECT_NEAR(state.GetWrappedTime(), 0.25F, 1e-5F);
    EXPECT_EQ(events.times, (std::vector<float>{0.25F, 0.25F}));
}

TEST_F(AnimationStateTest, AnUnknownWrapModeLogsOnEveryMovingUpdateAndDoesNotWrap)
{
    ObjectHandle<AnimationClip> clip = MakeTimedClip(1.0F, {0.5F});
    AnimationState state;
    Start(state, *clip, 3);
    LogCapture log;
    state.UpdateAnimationState(0.8, nullptr);
    state.UpdateAnimationState(1.6, nullptr);
    state.UpdateAnimationState(1.6, nullptr);
    // The third update repeats 1.6, so nothing moves and nothing is logged. 0.5 is passed without
    // its event firing either.
    EXPECT_EQ(log.Count("Unknown wrapMode"), 2);
    EXPECT_NEAR(state.GetWrappedTime(), 1.6F, 1e-5F);
    EXPECT_TRUE(events.times.empty());
}

TEST_F(AnimationStateTest, FadeRules)
{
    AnimationState state;
    state.Init("a", nullptr, 0.0, 2, false);
    // A faster fade to the same target goes on.
    state.FadeTo(1.0F, 0.1F, false);
    state.FadeTo(1.0F, 1.0F, false);
    // 1 / 0.1 = 10 stays; the second request would need a speed of only 1.
    EXPECT_FLOAT_EQ(state.GetFadeSpeed(), 10.0F);
    // A fade speed too small to move becomes 100000.
    state.SetWeightImmediate(0.5F, false);
    state.FadeTo(0.5F, 1.0F, false);
    EXPECT_EQ(state.GetFadeSpeed(), 100000.0F);
    // Reaching the target exactly goes on fading.
    state.SetWeightImmediate(0.0F, false);
    state.FadeTo(1.0F, 2.0F, true);
    // At speed 0.5, 2 seconds give exactly 1, which does not count as finished. The next update
    // overshoots, keeps the weight at 1 and, as the fade was asked to stop the state, disables it.
    EXPECT_FALSE(state.UpdateFade(2.0F, false));
    EXPECT_EQ(state.GetWeight(), 1.0F);
    EXPECT_TRUE(state.IsFading());
    state.SetEnabled(true);
    EXPECT_TRUE(state.UpdateFade(0.1F, false));
    EXPECT_EQ(state.GetWeight(), 1.0F);
    EXPECT_FALSE(state.GetEnabled());
    // A fade of exactly 0.001 s is immediate.
    state.SetWeightImmediate(0.0F, false);
    state.FadeTo(1.0F, 0.001F, false);
    // 1 / 0.001 would be 1000, so this value comes from the immediate case, not the division.
    EXPECT_EQ(state.GetFadeSpeed(), 100000.0F);
}

TEST_F(AnimationStateTest, StopRewindsDisablesAndKeepsTheWeight)
{
    ObjectHandle<AnimationClip> clip = MakeTimedClip(1.0F, {});
    AnimationState state;
    Start(state, *clip, 2);
    state.SetAutomaticCleanup();
    state.UpdateAnimationState(0.5, nullptr);
    // The fade has not moved the weight yet; Stop drops it rather than completing it, so the
    // weight stays 1.
    state.FadeTo(0.0F, 1.0F, true);
    state.Stop();
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_TRUE(state.IsMarkedForRemoval());
    EXPECT_EQ(state.GetTime(), 0.0);
    EXPECT_FALSE(state.IsFading());
    EXPECT_EQ(state.GetWeight(), 1.0F);
}

TEST_F(AnimationStateTest, TheLastSamplingWeightIsJustAboveTheThreshold)
{
    const float weight = AnimationState::StoppedSamplingWeight();
    UInt32 bits = 0;
    std::memcpy(&bits, &weight, 4);
    // Comparing the bits pins the exact float, with no rounding tolerance.
    EXPECT_EQ(bits, 0x38D1ECC8u);
    EXPECT_GT(weight, 1e-4F);
}

TEST_F(AnimationStateTest, AStateBuiltBeforeItsClipWasReadPlaysInTheReadClipsRange)
{
    ObjectHandle<AnimationClip> clip = MakeClip();
    AnimationState once;
    AnimationState loop;
    // The clip has no curves yet when the states take it, so its range must reach them through
    // AfterLoad.
    Start(once, *clip, 1);
    Start(loop, *clip, 2);
    AddFloatCurve(*clip, "", 213, "m_Level", {{0.0F, 0.0F}, {0.5F, 1.0F}});
    clip->AfterLoad(kAfterLoadFromDisk);
    EXPECT_FLOAT_EQ(once.GetStopTime(), 0.5F);
    EXPECT_FALSE(once.UpdateAnimationState(0.25, nullptr));
    EXPECT_FLOAT_EQ(once.GetWrappedTime(), 0.25F);
    EXPECT_TRUE(once.UpdateAnimationState(0.75, nullptr));
    // Backward the stop time is the start of the new range.
    once.SetSpeed(-1.0F);
    EXPECT_FLOAT_EQ(once.GetStopTime(), 0.0F);

    EXPECT_FALSE(loop.UpdateAnimationState(0.75, nullptr));
    // 0.75 wraps in the new range of 0.5 to 0.25.
    EXPECT_NEAR(loop.GetWrappedTime(), 0.25F, 1e-6F);
}

TEST_F(AnimationStateTest, ClipChangesReachEveryStateAndDestructionDropsTheClip)
{
    ObjectHandle<AnimationClip> clip = MakeTimedClip(1.0F, {});
    AnimationState a;
    AnimationState b;
    Start(a, *clip, 2);
    Start(b, *clip, 2);
    // Cleared so that the bit found below can only come from the clip change.
    a.SetDirtyMask(0);
    b.SetDirtyMask(0);
    AddFloatCurve(*clip, "", 213, "m_Level", {{0.0F, 0.0F}, {3.0F, 1.0F}});
    AnimationEvent event;
    event.time = 0.5F;
    clip->GetEvents().push_back(event);
    clip->AfterLoad(kAfterLoadDefault);
    for (AnimationState* state : {&a, &b})
    {
        EXPECT_FLOAT_EQ(state->GetStop(), 3.0F);
        EXPECT_TRUE(state->HasEvents());
        EXPECT_EQ(state->GetDirtyMask(), 1);
    }
    // The states outlive the clip here, so its destruction must clear their pointers to it.
    clip.reset();
    EXPECT_EQ(a.GetClip(), nullptr);
    EXPECT_FALSE(b.HasEvents());
}
} // namespace
