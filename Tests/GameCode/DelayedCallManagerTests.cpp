/*
 * Schedules delayed calls and checks which callbacks run, in what order, and when their user data
 * is released. Callbacks log the tags they carry in two global vectors that the fixture empties
 * before each test. A test schedules calls, moves game time with NextFrame and runs a pass with
 * m_Calls->Update; a call due in the future needs both steps. Several tests re-enter the manager
 * from inside a callback or a clean-up, while a pass or a cancellation is still under way.
 */
#include "Runtime/GameCode/CallDelayed.h"

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

namespace
{
// What the callbacks saw, in order: the user data of each run.
std::vector<intptr_t> gRuns;
std::vector<intptr_t> gCleanups;

// Packs a number into the user data pointer, so nothing is allocated and each callback can tell
// which call it belongs to. Tags here are nonzero, because null user data gets no clean-up.
void* Tag(intptr_t value)
{
    return reinterpret_cast<void*>(value);
}

void Record(Object* /*target*/, void* userData)
{
    gRuns.push_back(reinterpret_cast<intptr_t>(userData));
}

void RecordOther(Object* /*target*/, void* userData)
{
    gRuns.push_back(-reinterpret_cast<intptr_t>(userData));
}

void RecordCleanup(void* userData)
{
    gCleanups.push_back(reinterpret_cast<intptr_t>(userData));
}

bool SameUserData(void* callUserData, void* cancelUserData)
{
    return callUserData == cancelUserData;
}

// Delayed calls over a time manager on a manual clock: game time moves only
// when a test advances a frame.
class DelayedCallManagerTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeObjectModelForTests(); }

    void SetUp() override
    {
        gRuns.clear();
        gCleanups.clear();
        m_Clock.SetTime(50.0);
        m_Time = ProduceForTest<TimeManager>();
        m_Time->AfterLoad(kAfterLoadDefault);
        SetGameManager(ManagerContext::kTimeManager, m_Time.get());
        m_Calls = ProduceForTest<DelayedCallManager>();
        // Registered globally because the free CallDelayed and the callbacks, through
        // GetDelayedCallManager, have no manager of their own to pass.
        SetGameManager(ManagerContext::kDelayedCallManager, m_Calls.get());
        m_Target = ProduceForTest<EditorExtension>();
        // Past the two special frames after a reset.
        NextFrame(0.0);
        NextFrame(0.0);
        NextFrame(1.0 / 60.0);
    }

    void TearDown() override
    {
        // Goes before the time manager. Destroying it releases the calls still pending, so
        // RecordCleanup can still be called at this point.
        m_Calls.reset();
        m_Time.reset();
    }

    void NextFrame(double seconds)
    {
        m_Clock.Advance(seconds);
        m_Time->Update();
    }

    // The delay is in seconds from the current time. A negative one is already overdue, which lets
    // a test fix a running order without advancing a frame.
    void Call(float delay, intptr_t tag, int mode = kDelayedCallModeDefault, float repeatRate = 0.0F)
    {
        CallDelayed(&Record, m_Target->GetInstanceID(), delay, Tag(tag), repeatRate, &RecordCleanup, mode);
    }

    // Must stay declared above m_ClockScope, which is built from it: members are constructed in
    // this order and destroyed in reverse.
    ManualPlatformClock m_Clock;
    ScopedPlatformClock m_ClockScope{m_Clock};
    ObjectHandle<TimeManager> m_Time;
    ObjectHandle<DelayedCallManager> m_Calls;
    ObjectHandle<EditorExtension> m_Target;
};

// Delays of 0.3, 0.1, 0.2 and 0.1 s sort to tags 2, 4, 3, 1, where the tie between 2 and 4 keeps
// call order. Tag 5 stays pending.
TEST_F(DelayedCallManagerTest, DueCallsRunInTimeOrderAndEqualTimesInCallOrder)
{
    Call(0.3F, 1);
    Call(0.1F, 2);
    Call(0.2F, 3);
    Call(0.1F, 4);
    Call(0.8F, 5);
    NextFrame(0.05);
    m_Calls->Update(kRunDynamicFrameRate);
    EXPECT_TRUE(gRuns.empty());

    NextFrame(0.5);
    m_Calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(gRuns, (std::vector<intptr_t>{2, 4, 3, 1}));
    // Single calls release their user data after running.
    EXPECT_EQ(gCleanups, (std::vector<intptr_t>{2, 4, 3, 1}));
    EXPECT_EQ(m_Calls->GetCallCount(), 1);
}

// Zero does not sort as a time between the others: tag 2 goes ahead of tag 3, which is 0.999 s
// overdue.
TEST_F(DelayedCallManagerTest, ADelayOfZeroRunsBeforeTheCallsDueNow)
{
    Call(-0.5F, 1);
    Call(0.0F, 2);
    Call(-0.999F, 3);
    m_Calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(gRuns, (std::vector<intptr_t>{2, 3, 1}));
}

// Each row's call has delay zero, so what decides is its mode against the mask of the pass.
TEST_F(DelayedCallManagerTest, ACallRunsOnlyInThePassesOfItsMode)
{
    struct Case
    {
        int mode;
        int mask;
        bool runs;
    };
    const Case cases[] = {
        {kRunFixedFrameRate, kRunStartupFrame, false},
        {kRunFixedFrameRate, kRunFixedFrameRate, true},
        {kDelayedCallModeDefault, kRunDynamicFrameRate, true},
        {kDelayedCallModeDefault, kRunStartupFrame, false},
        {kDelayedCallModeDefault | kRunStartupFrame, kRunStartupFrame, true},
        {kEndOfFrame, kRunDynamicFrameRate, false},
        {kEndOfFrame, kEndOfFrame, true},
        {kAfterLoadingCompleted, kAfterLoadingCompleted, true},
        // The next-frame flag is no pass of its own.
        {kWaitForNextFrame, kWaitForNextFrame, false},
    };
    for (const Case& c : cases)
    {
        gRuns.clear();
        Call(0.0F, 7, c.mode);
        m_Calls->Update(c.mask);
        EXPECT_EQ(gRuns.size(), c.runs ? 1u : 0u) << c.mode << " in " << c.mask;
        // A call that did not match is still pending and could run in a later row, so it is
        // removed here.
        m_Calls->CancelAllCallDelayed(m_Target->GetInstanceID());
    }
}

TEST_F(DelayedCallManagerTest, TheNextFrameFlagHoldsACallUntilTheNextFrame)
{
    Call(0.0F, 1, kRunDynamicFrameRate | kWaitForNextFrame);
    m_Calls->Update(kRunDynamicFrameRate);
    m_Calls->Update(kRunDynamicFrameRate);
    EXPECT_TRUE(gRuns.empty());

    NextFrame(1.0 / 60.0);
    m_Calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(gRuns, (std::vector<intptr_t>{1}));
}

void ScheduleFromCallback(Object* target, void* userData)
{
    gRuns.push_back(reinterpret_cast<intptr_t>(userData));
    GetDelayedCallManager().CallDelayed(&Record, target->GetInstanceID(), 0.0F, Tag(99), 0.0F, nullptr,
                                        kRunDynamicFrameRate);
}

// Call 99 is due at once, yet the running pass must not reach it. Otherwise a callback that
// reschedules itself with delay zero would keep Update from returning.
TEST_F(DelayedCallManagerTest, ACallMadeByACallbackWaitsForTheNextUpdate)
{
    CallDelayed(&ScheduleFromCallback, m_Target->GetInstanceID(), 0.0F, Tag(1), 0.0F, nullptr, kRunDynamicFrameRate);
    m_Calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(gRuns, (std::vector<intptr_t>{1}));
    // The next Update whose mask matches runs it, even in the same frame.
    m_Calls->Update(kRunFixedFrameRate);
    EXPECT_EQ(gRuns, (std::vector<intptr_t>{1}));
    m_Calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(gRuns, (std::vector<intptr_t>{1, 99}));
}

// Starting 1.2 s overdue with a rate of 0.5 s, the call is due at -1.2, -0.7 and -0.2, which gives
// three runs in one Update. The next time is +0.3, so the frame at +0.25 runs nothing and the one
// at +0.35 runs it again.
TEST_F(DelayedCallManagerTest, ARepeatingCallCatchesUpOnMissedIntervals)
{
    // A later call stays in the set behind the repeating one.
    Call(5.0F, 2);
    Call(-1.2F, 1, kDelayedCallModeDefault, 0.5F);
    m_Calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(gRuns, (std::vector<intptr_t>{1, 1, 1}));
    // Repeats keep their user data.
    EXPECT_TRUE(gCleanups.empty());
    EXPECT_TRUE(m_Calls->HasDelayedCall(m_Target->GetInstanceID(), &Record, &SameUserData, Tag(1)));

    NextFrame(0.25);
    m_Calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(gRuns.size(), 3u);
    NextFrame(0.1);
    m_Calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(gRuns.size(), 4u);
}

// Tag 1 runs in both passes of three frames, 3 * 2 = 6 times. Tag 2 is held back again after each
// run, so the second pass of a frame skips it and it gets 3.
TEST_F(DelayedCallManagerTest, RepeatRateMinusOneRunsOncePerUpdateOrOncePerFrame)
{
    Call(0.0F, 1, kRunDynamicFrameRate, -1.0F);
    Call(0.0F, 2, kRunDynamicFrameRate | kWaitForNextFrame, -1.0F);
    // Leaves the frame of scheduling, in which tag 2 may not run; otherwise it would get only 2
    // runs.
    NextFrame(1.0 / 60.0);
    for (int frame = 0; frame < 3; ++frame)
    {
        // After Update and after LateUpdate.
        m_Calls->Update(kRunDynamicFrameRate);
        m_Calls->Update(kRunDynamicFrameRate);
        NextFrame(1.0 / 60.0);
    }
    std::map<intptr_t, int> counts;
    for (intptr_t run : gRuns)
        ++counts[run];
    EXPECT_EQ(counts[1], 6);
    EXPECT_EQ(counts[2], 3);
}

TEST_F(DelayedCallManagerTest, ARepeatTooSmallToMoveTheTimeRunsOncePerUpdate)
{
    // At about 1000 s a float time cannot move by 1e-5 s.
    m_Time->SetMaximumDeltaTime(2000.0F);
    NextFrame(1000.0);
    // Floats between 512 and 1024 lie about 6.1e-5 apart, so adding 1e-5 rounds back to the same
    // time. Catching up by repeated addition alone would never reach the present.
    Call(-0.001F, 1, kRunDynamicFrameRate, 1e-5F);
    m_Calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(gRuns.size(), 1u);
    m_Calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(gRuns.size(), 2u);
}

// A null matcher accepts any user data. The two-function form removes tags 1 and 3 and the call
// with null data, so it returns 3 while only two clean-ups are logged. Calls on the other target
// are left alone.
TEST_F(DelayedCallManagerTest, CancelFormsRemoveWithCleanup)
{
    const InstanceID target = m_Target->GetInstanceID();
    ObjectHandle<EditorExtension> other = ProduceForTest<EditorExtension>();
    Call(1.0F, 1);
    Call(1.0F, 2);
    CallDelayed(&RecordOther, target, 1.0F, Tag(3), 0.0F, &RecordCleanup, kDelayedCallModeDefault);
    CallDelayed(&Record, other->GetInstanceID(), 1.0F, Tag(4), 0.0F, &RecordCleanup, kDelayedCallModeDefault);
    // No clean-up without user data.
    CallDelayed(&Record, target, 1.0F, nullptr, 0.0F, &RecordCleanup, kDelayedCallModeDefault);

    EXPECT_TRUE(m_Calls->HasDelayedCall(target, &Record, nullptr, nullptr));
    EXPECT_FALSE(m_Calls->HasDelayedCall(target, &Record, &SameUserData, Tag(3)));
    EXPECT_EQ(m_Calls->CancelCallDelayed(target, &Record, &SameUserData, Tag(2)), 1);
    EXPECT_EQ(gCleanups, (std::vector<intptr_t>{2}));

    EXPECT_EQ(m_Calls->CancelCallDelayedFunction(target, &RecordOther, &Record), 3);
    EXPECT_EQ(gCleanups, (std::vector<intptr_t>{2, 1, 3}));
    EXPECT_FALSE(m_Calls->HasDelayedCall(target, &Record, nullptr, nullptr));

    Call(1.0F, 5);
    EXPECT_EQ(m_Calls->CancelAllCallDelayed(target), 1);
    EXPECT_EQ(m_Calls->GetCallCount(), 1);
    EXPECT_EQ(m_Calls->CancelCallDelayed(other->GetInstanceID(), &Record, nullptr, nullptr), 1);
    EXPECT_EQ(gCleanups, (std::vector<intptr_t>{2, 1, 3, 5, 4}));
    EXPECT_TRUE(gRuns.empty());
}

void CancelTheNextCall(Object* target, void* userData)
{
    gRuns.push_back(reinterpret_cast<intptr_t>(userData));
    GetDelayedCallManager().CancelCallDelayed(target->GetInstanceID(), &Record, &SameUserData, Tag(2));
}

// The overdue times fix the visiting order 1, 2, 3. Tag 2 is released by the cancellation and tag
// 3 after its run, while tag 1 has no clean-up function.
TEST_F(DelayedCallManagerTest, ACallbackMayCancelTheCallVisitedNext)
{
    const InstanceID target = m_Target->GetInstanceID();
    CallDelayed(&CancelTheNextCall, target, -0.3F, Tag(1), 0.0F, nullptr, kRunDynamicFrameRate);
    Call(-0.2F, 2, kRunDynamicFrameRate);
    Call(-0.1F, 3, kRunDynamicFrameRate);
    m_Calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(gRuns, (std::vector<intptr_t>{1, 3}));
    EXPECT_EQ(gCleanups, (std::vector<intptr_t>{2, 3}));
}

void ClearEverything(Object*, void* userData)
{
    gRuns.push_back(reinterpret_cast<intptr_t>(userData));
    GetDelayedCallManager().ClearAll();
}

// The calls are cleared while a pass is still walking them. Overdue tag 2 and future tag 3 are
// both released without running.
TEST_F(DelayedCallManagerTest, ACallbackMayClearAllCalls)
{
    CallDelayed(&ClearEverything, m_Target->GetInstanceID(), -0.3F, Tag(1), 0.0F, nullptr, kRunDynamicFrameRate);
    Call(-0.2F, 2, kRunDynamicFrameRate);
    Call(3.0F, 3, kRunDynamicFrameRate);
    m_Calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(gRuns, (std::vector<intptr_t>{1}));
    EXPECT_EQ(gCleanups, (std::vector<intptr_t>{2, 3}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0);
}

void RunSceneCleanupPass(Object*, void* userData)
{
    gRuns.push_back(reinterpret_cast<intptr_t>(userData));
    GetDelayedCallManager().Update(kAfterLoadingCompleted);
}

void CancelTheNextCallOfTheOuterPass(Object* target, void* userData)
{
    CancelTheNextCall(target, userData);
}

// Tag 1 starts an inner pass that matches only tag 3, whose callback cancels tag 2. The outer pass
// was about to visit tag 2 and must carry on with tag 4 instead.
TEST_F(DelayedCallManagerTest, ACallbackMayRunAnotherPass)
{
    const InstanceID target = m_Target->GetInstanceID();
    CallDelayed(&RunSceneCleanupPass, target, -0.3F, Tag(1), 0.0F, nullptr, kRunDynamicFrameRate);
    // Visited next by the outer pass, cancelled by the inner one.
    Call(-0.2F, 2, kRunDynamicFrameRate);
    CallDelayed(&CancelTheNextCallOfTheOuterPass, target, -0.25F, Tag(3), 0.0F, nullptr, kAfterLoadingCompleted);
    Call(-0.1F, 4, kRunDynamicFrameRate);
    m_Calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(gRuns, (std::vector<intptr_t>{1, 3, 4}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0);
}

// Targets whose calls the clean-up below cancels. SetUp does not reset it, so a test that fills it
// must empty it.
std::vector<InstanceID> gCancelOnCleanup;

void CancelOthersOnCleanup(void* userData)
{
    gCleanups.push_back(reinterpret_cast<intptr_t>(userData));
    for (InstanceID target : gCancelOnCleanup)
        GetDelayedCallManager().CancelAllCallDelayed(target);
}

TEST_F(DelayedCallManagerTest, ACleanupMayCancelFurtherCallsDuringACancellation)
{
    const InstanceID target = m_Target->GetInstanceID();
    CallDelayed(&Record, target, 1.0F, Tag(1), 0.0F, &CancelOthersOnCleanup, kDelayedCallModeDefault);
    Call(1.0F, 2);
    Call(2.0F, 3);
    gCancelOnCleanup = {target};
    // The clean-up of tag 1 cancels the same target again, so tags 2 and 3 may be removed by the
    // nested call and not be counted here.
    EXPECT_GE(m_Calls->CancelAllCallDelayed(target), 1);
    gCancelOnCleanup.clear();
    EXPECT_EQ(m_Calls->GetCallCount(), 0);
    EXPECT_EQ(gCleanups, (std::vector<intptr_t>{1, 2, 3}));
}

// Destroying the target removes nothing by itself: its calls wait until a matching pass finds them
// due. The repeating call is dropped as well, and the second dynamic pass shows that neither is
// released twice.
TEST_F(DelayedCallManagerTest, ACallOfADestroyedTargetIsDroppedWithOneCleanup)
{
    ObjectHandle<EditorExtension> doomed = ProduceForTest<EditorExtension>();
    const InstanceID doomedID = doomed->GetInstanceID();
    CallDelayed(&Record, doomedID, 0.5F, Tag(1), 0.0F, &RecordCleanup, kDelayedCallModeDefault);
    CallDelayed(&Record, doomedID, 0.5F, Tag(2), 0.25F, &RecordCleanup, kDelayedCallModeDefault);
    doomed.reset();

    // Not yet due, and not in a matching pass: nothing happens.
    m_Calls->Update(kRunDynamicFrameRate);
    NextFrame(0.3);
    NextFrame(0.3);
    m_Calls->Update(kEndOfFrame);
    EXPECT_EQ(m_Calls->GetCallCount(), 2);
    EXPECT_TRUE(gCleanups.empty());

    m_Calls->Update(kRunDynamicFrameRate);
    m_Calls->Update(kRunDynamicFrameRate);
    EXPECT_TRUE(gRuns.empty());
    EXPECT_EQ(gCleanups, (std::vector<intptr_t>{1, 2}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0);
}

// Release follows due time, so tag 2 at 1 s comes before tag 1 at 3 s. The calls at 2 s log
// nothing: one lacks user data, the other a clean-up function.
TEST_F(DelayedCallManagerTest, ClearAllAndTheDestructorReleaseInTimeOrder)
{
    Call(3.0F, 1);
    Call(1.0F, 2);
    CallDelayed(&Record, m_Target->GetInstanceID(), 2.0F, nullptr, 0.0F, &RecordCleanup, kDelayedCallModeDefault);
    CallDelayed(&Record, m_Target->GetInstanceID(), 2.0F, Tag(4), 0.0F, nullptr, kDelayedCallModeDefault);
    m_Calls->ClearAll();
    EXPECT_EQ(gCleanups, (std::vector<intptr_t>{2, 1}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0);

    gCleanups.clear();
    Call(2.0F, 5);
    Call(1.0F, 6);
    m_Calls.reset();
    EXPECT_EQ(gCleanups, (std::vector<intptr_t>{6, 5}));
    EXPECT_TRUE(gRuns.empty());
}

// A fixed step puts the current time well behind the frame's time, and the delay must count from
// there. Counted from the frame's time, the call would fall due after the frame.
TEST_F(DelayedCallManagerTest, AFixedStepSchedulesOnTheFixedClock)
{
    NextFrame(0.5);
    ASSERT_TRUE(m_Time->StepFixedTime());
    const double fixedTime = m_Time->GetCurTime();
    ASSERT_LT(fixedTime, m_Time->GetDynamicTime().m_CurFrameTime - 0.1);
    // Due at the fixed time + 0.05, which is before the frame's time.
    Call(0.05F, 1, kRunFixedFrameRate);
    m_Calls->Update(kRunFixedFrameRate);
    EXPECT_TRUE(gRuns.empty());
    while (m_Time->StepFixedTime())
        m_Calls->Update(kRunFixedFrameRate);
    EXPECT_EQ(gRuns, (std::vector<intptr_t>{1}));
}
} // namespace
