/*
 * Runs the time manager on a clock the test moves by hand, and compares frame time, fixed steps,
 * scaling, stored values and frame pacing with known real times. A frame moves the clock, calls
 * Update once, then calls StepFixedTime until it answers false; during the steps the time getters
 * show the fixed clock, afterwards the frame's clock again. The first two updates after a reset do
 * not follow the clock, so tests of normal running call WarmUp first. Sync is tested apart from
 * Update, by the slot it keeps and by the sleeps and reads it makes.
 */
#include "Runtime/Input/TimeManager.h"

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
const char kTimeScaleError[] = "Time.timeScale is out of range. Needs to be between 0.01 and 100.";

// A time manager on a manual clock: nothing sleeps, every real second is
// chosen by the test.
class TimeManagerTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeObjectModelForTests(); }

    void SetUp() override
    {
        // Set before the manager is made, which takes this as its zero time. A start other than 0
        // shows whether real times are measured from that point.
        m_Clock.SetTime(100.0);
        m_Time = ProduceForTest<TimeManager>();
        m_Time->AfterLoad(kAfterLoadDefault);
    }

    // One frame of the player loop's time work after realSeconds of real
    // time; returns the number of fixed steps that became due.
    int Frame(double realSeconds)
    {
        m_Clock.Advance(realSeconds);
        m_Time->Update();
        int steps = 0;
        // The loop has to run until the answer is false: that last call also switches the getters
        // back from the fixed clock to the frame's clock.
        while (m_Time->StepFixedTime())
            ++steps;
        return steps;
    }

    // Past the two special updates after a reset, with fixed time caught up.
    void WarmUp()
    {
        // These two use up the updates that ignore the clock, so the advance can be zero.
        Frame(0.0);
        Frame(0.0);
        for (int frame = 0; frame < 10; ++frame)
            Frame(1.0 / 60.0);
    }

    ManualPlatformClock m_Clock;
    // Needs m_Clock to exist already and so stands after it. Members are destroyed in reverse
    // order, so the manager goes first, then the scope, then the clock.
    ScopedPlatformClock m_ClockScope{m_Clock};
    ObjectHandle<TimeManager> m_Time;
};

TEST_F(TimeManagerTest, DefaultsAndReset)
{
    EXPECT_FLOAT_EQ(m_Time->GetFixedDeltaTime(), 0.02F);
    EXPECT_EQ(m_Time->GetMaximumDeltaTime(), 1.0F / 3.0F);
    EXPECT_EQ(m_Time->GetTimeScale(), 1.0F);
    EXPECT_EQ(m_Time->GetCurTime(), 0.0);
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02F);
    EXPECT_FLOAT_EQ(m_Time->GetInvDeltaTime(), 50.0F);
    EXPECT_EQ(m_Time->GetSmoothDeltaTime(), 0.0F);
    EXPECT_EQ(m_Time->GetFrameCount(), 0);
    EXPECT_DOUBLE_EQ(m_Time->GetZeroTime(), 100.0);
    // AfterLoad: the fixed clock's smoothed and inverse delta.
    EXPECT_FLOAT_EQ(m_Time->GetFixedTime().m_SmoothDeltaTime, 0.02F);
    // The inverse of the 0.02 s step: 1 / 0.02 = 50.
    EXPECT_FLOAT_EQ(m_Time->GetFixedTime().m_InvDeltaTime, 50.0F);
}

// After a reset: the first Update only counts, the second takes the default
// step scaled, the third follows the clock; the first fixed step runs once
// at fixed time 0.
class TimeManagerFirstFramesTest : public TimeManagerTest, public testing::WithParamInterface<float>
{
};

TEST_P(TimeManagerFirstFramesTest, FirstUpdatesAfterAReset)
{
    const float scale = GetParam();
    m_Time->SetTimeScale(scale);
    // Five real seconds pass before the first update and again before the second; neither may show
    // up in the time.
    m_Clock.Advance(5.0);

    m_Time->Update();
    EXPECT_EQ(m_Time->GetFrameCount(), 1);
    EXPECT_EQ(m_Time->GetRenderFrameCount(), 1);
    EXPECT_EQ(m_Time->GetCurTime(), 0.0);
    // This first step runs at fixed time 0 without advancing it, and the next call ends the loop.
    ASSERT_TRUE(m_Time->StepFixedTime());
    EXPECT_EQ(m_Time->GetCurTime(), 0.0);
    EXPECT_TRUE(m_Time->IsUsingFixedTimeStep());
    EXPECT_FALSE(m_Time->StepFixedTime());
    EXPECT_FALSE(m_Time->IsUsingFixedTimeStep());

    m_Clock.Advance(5.0);
    m_Time->Update();
    // The default step times the scale, whatever the clock did: 0.04 s at scale 2 and 0.01 s at
    // scale 0.5.
    EXPECT_DOUBLE_EQ(m_Time->GetCurTime(), double(0.02F * scale));
    EXPECT_EQ(m_Time->GetFrameCount(), 2);

    const double before = m_Time->GetCurTime();
    // Short enough to stay below the maximum step even at scale 2, where it gives 0.2 s.
    m_Clock.Advance(0.1);
    m_Time->Update();
    EXPECT_NEAR(m_Time->GetCurTime() - before, 0.1 * scale, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Scales, TimeManagerFirstFramesTest, testing::Values(1.0F, 2.0F, 0.5F));

TEST_F(TimeManagerTest, AOneSecondHitchAdvancesByTheMaximumStepAndRunsTheStepsThatFit)
{
    WarmUp();
    const double before = m_Time->GetCurTime();
    const double fixedBefore = m_Time->GetFixedTime().m_CurFrameTime;

    m_Clock.Advance(1.0);
    m_Time->Update();
    const double after = m_Time->GetCurTime();
    // One real second is cut to the maximum step of a third of a second.
    EXPECT_DOUBLE_EQ(after - before, double(1.0F / 3.0F));

    int steps = 0;
    double fixedTime = fixedBefore;
    while (m_Time->StepFixedTime())
    {
        ++steps;
        fixedTime += double(0.02F);
        // Inside a step every reader sees the fixed clock.
        EXPECT_DOUBLE_EQ(m_Time->GetCurTime(), fixedTime);
        EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02F);
        EXPECT_LE(m_Time->GetCurTime(), after);
    }
    // A third of a second holds 16.67 steps of 0.02 s. Whether 16 or 17 of them fit depends on how
    // far fixed time lagged behind before the hitch.
    EXPECT_TRUE(steps == 16 || steps == 17) << steps;
    // Every step that ends at or before the frame's time ran.
    EXPECT_GT(fixedTime + double(0.02F), after);
    EXPECT_EQ(m_Time->GetCurTime(), after);

    // The lost real time is not caught up: the next frame measures its own.
    m_Clock.Advance(1.0 / 60.0);
    m_Time->Update();
    EXPECT_NEAR(m_Time->GetCurTime() - after, 1.0 / 60.0, 1e-9);
}

TEST_F(TimeManagerTest, FixedStepsFollowTheFrameTime)
{
    WarmUp();
    int steps = 0;
    for (int frame = 0; frame < 120; ++frame)
        steps += Frame(1.0 / 60.0);
    // Two seconds of 0.02 s steps, give or take the phase.
    EXPECT_NEAR(steps, 100, 1);
    const double fixed = m_Time->GetFixedTime().m_CurFrameTime;
    // Fixed time never runs ahead of the frame's time and lags by less than one step.
    EXPECT_LE(fixed, m_Time->GetCurTime());
    EXPECT_GT(fixed + double(0.02F), m_Time->GetCurTime());
}

TEST_F(TimeManagerTest, TimeScaleZeroStopsTime)
{
    WarmUp();
    const double before = m_Time->GetCurTime();
    const double fixedBefore = m_Time->GetFixedTime().m_CurFrameTime;
    m_Time->SetTimeScale(0.0F);
    for (int frame = 0; frame < 5; ++frame)
    {
        EXPECT_EQ(Frame(1.0 / 60.0), 0);
        EXPECT_EQ(m_Time->GetCurTime(), before);
        EXPECT_EQ(m_Time->GetDeltaTime(), 0.0F);
        // The inverse of a zero delta is reported as 1, so there is no division by zero.
        EXPECT_EQ(m_Time->GetInvDeltaTime(), 1.0F);
    }
    EXPECT_EQ(m_Time->GetFixedTime().m_CurFrameTime, fixedBefore);
}

TEST_F(TimeManagerTest, TimeScaleZeroRightAfterAResetReportsTheDefaultDelta)
{
    // Without a warm-up the delta still holds its default. It stays at 0.02 here, although the
    // time stands still, instead of dropping to 0 as it does in a running game.
    m_Time->SetTimeScale(0.0F);
    Frame(0.1);
    Frame(0.1);
    Frame(0.1);
    EXPECT_EQ(m_Time->GetCurTime(), 0.0);
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02F);
    EXPECT_FLOAT_EQ(m_Time->GetInvDeltaTime(), 50.0F);
}

TEST_F(TimeManagerTest, TimeScaleTwoScalesTheFrameAndMovesZeroTime)
{
    WarmUp();
    m_Time->SetTimeScale(2.0F);
    const double before = m_Time->GetCurTime();
    Frame(1.0 / 60.0);
    const double after = m_Time->GetCurTime();
    // Twice a sixtieth of a second: 2 / 60 = 1 / 30.
    EXPECT_NEAR(after - before, 1.0 / 30.0, 1e-6);
    // The zero time is restarted so that the next frame measures from now.
    EXPECT_DOUBLE_EQ(m_Time->GetZeroTime(), m_Clock.GetTime() - after);

    Frame(1.0 / 60.0);
    EXPECT_NEAR(m_Time->GetCurTime() - after, 1.0 / 30.0, 1e-6);
}

TEST_F(TimeManagerTest, ScaleOneFollowsTheClockWithoutMovingZeroTime)
{
    WarmUp();
    const double zero = m_Time->GetZeroTime();
    Frame(0.05);
    // At scale 1 game time is simply the clock minus the zero time, so the zero time can stay
    // where it is and no rounding adds up from frame to frame.
    EXPECT_EQ(m_Time->GetZeroTime(), zero);
    EXPECT_DOUBLE_EQ(m_Time->GetCurTime(), m_Clock.GetTime() - zero);
    EXPECT_NEAR(m_Time->GetDeltaTime(), 0.05F, 1e-6F);
    EXPECT_NEAR(m_Time->GetInvDeltaTime(), 20.0F, 1e-3F);
}

// Frames closer than 1e-5 s of real time advance by exactly 1e-5 s, unscaled.
class TimeManagerFloorTest : public TimeManagerTest, public testing::WithParamInterface<float>
{
};

TEST_P(TimeManagerFloorTest, FramesCloserThanTheFloorAdvanceByTheFloor)
{
    WarmUp();
    m_Time->SetTimeScale(GetParam());
    const double before = m_Time->GetCurTime();
    // No real time passes at all, yet time moves by the floor, and by the same amount at scale 0
    // and at scale 2.
    Frame(0.0);
    EXPECT_DOUBLE_EQ(m_Time->GetCurTime() - before, double(1e-5F));
    const double middle = m_Time->GetCurTime();
    Frame(2e-6);
    EXPECT_DOUBLE_EQ(m_Time->GetCurTime() - middle, double(1e-5F));
}

INSTANTIATE_TEST_SUITE_P(Scales, TimeManagerFloorTest, testing::Values(1.0F, 0.0F, 2.0F));

TEST_F(TimeManagerTest, SmoothDeltaFollowsTheDelta)
{
    WarmUp();
    const float smooth = m_Time->GetSmoothDeltaTime();
    Frame(0.1);
    const float delta = m_Time->GetDeltaTime();
    // A running average with one fifth of the new delta: from 0.02, a frame of 0.1 s would lead to
    // 0.02 + 0.016 = 0.036.
    EXPECT_FLOAT_EQ(m_Time->GetSmoothDeltaTime(), 0.2F * delta + 0.8F * smooth);
}

TEST_F(TimeManagerTest, SetTimeScaleRefusesOneHundredAndMore)
{
    struct Case
    {
        float value;
        bool stored;
    };
    // A value is stored if it is below 100, so zero and negative scales pass. NaN fails the
    // comparison and is refused like 100 itself.
    const Case cases[] = {{150.0F, false}, {100.0F, false}, {99.5F, true}, {0.001F, true},
                          {0.0F, true},    {-1.0F, true},   {NAN, false}};
    for (const Case& c : cases)
    {
        // A known scale before each case shows that a refused value leaves the old one in place.
        m_Time->SetTimeScale(0.5F);
        LogCapture log;
        m_Time->SetTimeScale(c.value);
        if (c.stored)
        {
            EXPECT_EQ(m_Time->GetTimeScale(), c.value);
            EXPECT_TRUE(log.Empty());
        }
        else
        {
            EXPECT_EQ(m_Time->GetTimeScale(), 0.5F) << c.value;
            ASSERT_EQ(log.Count(kTimeScaleError), 1) << c.value;
            EXPECT_EQ(log.Entries()[0].mode, 1);
        }
    }
}

TEST_F(TimeManagerTest, UseDefaultStepOnceIgnoresTheClockOnce)
{
    WarmUp();
    m_Time->SetTimeScale(3.0F);
    const double before = m_Time->GetCurTime();
    m_Time->UseDefaultStepOnce();
    // The ten seconds are ignored, and the frame takes the default step times the scale: 0.02 * 3
    // = 0.06.
    Frame(10.0);
    EXPECT_DOUBLE_EQ(m_Time->GetCurTime() - before, double(0.02F * 3.0F));
    const double after = m_Time->GetCurTime();
    // Measured from the frame before, so the skipped ten seconds do not come back later: 0.01 * 3
    // = 0.03.
    Frame(0.01);
    EXPECT_NEAR(m_Time->GetCurTime() - after, 0.03, 1e-6);
}

TEST_F(TimeManagerTest, ScriptReadsAndLevelLoadOffset)
{
    WarmUp();
    Frame(0.5);
    const double loadTime = m_Time->GetCurTime();
    // Remembers the current time as the start of the level; later reads subtract it.
    m_Time->DidLoadLevel();
    EXPECT_EQ(m_Time->GetScriptTimeSinceLevelLoad(), 0.0F);
    Frame(0.25);
    EXPECT_FLOAT_EQ(m_Time->GetScriptTimeSinceLevelLoad(), float(m_Time->GetCurTime() - loadTime));
    EXPECT_FLOAT_EQ(m_Time->GetScriptTime(), float(m_Time->GetCurTime()));
    EXPECT_EQ(m_Time->GetScriptDeltaTime(), m_Time->GetDeltaTime());
    EXPECT_EQ(m_Time->GetScriptFixedDeltaTime(), 0.02F);
    // Real time comes straight from the clock, less the start at 100. It includes the part of the
    // half-second frame that the maximum step cut off from game time.
    EXPECT_FLOAT_EQ(m_Time->GetScriptRealtimeSinceStartup(), float(m_Clock.GetTime() - 100.0));

    m_Clock.Advance(2.0);
    // Makes the present moment the new origin, and so the level offset and the frame count go back
    // to zero too.
    m_Time->ResetTime();
    EXPECT_EQ(m_Time->GetRealtime(), 0.0);
    EXPECT_EQ(m_Time->GetTimeSinceLevelLoad(), 0.0);
    EXPECT_EQ(m_Time->GetFrameCount(), 0);
}

TEST_F(TimeManagerTest, SerializesItsThreeFieldsInOrder)
{
    m_Time->SetFixedDeltaTime(0.025F);
    m_Time->SetMaximumDeltaTime(0.25F);
    m_Time->SetTimeScale(1.5F);
    const std::vector<unsigned char> bytes = WriteObjectToBytes(*m_Time);
    // Three floats of four bytes and nothing else: fixed step, maximum step, scale.
    ASSERT_EQ(bytes.size(), 12u);
    float values[3];
    std::memcpy(values, bytes.data(), sizeof(values));
    EXPECT_EQ(values[0], 0.025F);
    EXPECT_EQ(values[1], 0.25F);
    EXPECT_EQ(values[2], 1.5F);

    ObjectHandle<TimeManager> other = ProduceForTest<TimeManager>();
    ReadObjectFromBytes(*other, bytes);
    EXPECT_EQ(other->GetFixedDeltaTime(), 0.025F);
    EXPECT_EQ(other->GetMaximumDeltaTime(), 0.25F);
    EXPECT_EQ(other->GetTimeScale(), 1.5F);
}

TEST_F(TimeManagerTest, CheckConsistencyClampsTheLoadedSteps)
{
    struct Case
    {
        float fixedStep, maximumStep;
        float expectedFixed, expectedMaximum;
    };
    // The fixed step is brought into 0.0001 to 10, with NaN going to the lower end. Then the
    // maximum is raised to at least the fixed step: a step of 20 becomes 10 and pulls the maximum
    // from a third up to 10, while 0.02 lifts a maximum of 0.01 to 0.02.
    const Case cases[] = {
        {0.0F, 1.0F / 3.0F, 0.0001F, 1.0F / 3.0F},
        {-1.0F, 1.0F / 3.0F, 0.0001F, 1.0F / 3.0F},
        {std::nanf(""), 1.0F / 3.0F, 0.0001F, 1.0F / 3.0F},
        {-INFINITY, 1.0F / 3.0F, 0.0001F, 1.0F / 3.0F},
        {INFINITY, 1.0F / 3.0F, 10.0F, 10.0F},
        {20.0F, 1.0F / 3.0F, 10.0F, 10.0F},
        {0.02F, 0.01F, 0.02F, 0.02F},
        {0.02F, 0.5F, 0.02F, 0.5F},
    };
    for (const Case& c : cases)
    {
        // The setter takes odd steps as they are, so they can be carried through the bytes to a
        // second manager, where CheckConsistency corrects them.
        m_Time->SetFixedDeltaTime(c.fixedStep);
        m_Time->SetMaximumDeltaTime(c.maximumStep);
        ObjectHandle<TimeManager> loaded = ProduceForTest<TimeManager>();
        ReadObjectFromBytes(*loaded, WriteObjectToBytes(*m_Time));
        loaded->CheckConsistency();
        EXPECT_EQ(loaded->GetFixedDeltaTime(), c.expectedFixed) << c.fixedStep;
        EXPECT_EQ(loaded->GetMaximumDeltaTime(), c.expectedMaximum) << c.fixedStep;
    }
}

// A fixed step that cannot advance fixed time, or a frame time that is not
// finite, ends the step loop at once instead of answering true for ever; the
// first step after a reset still runs.
TEST_F(TimeManagerTest, StepsThatCannotAdvanceEndTheStepLoop)
{
    struct Case
    {
        const char* name;
        float fixedStep;
        float maximumStep;
        float timeScale;
    };
    const Case cases[] = {
        {"zero step", 0.0F, 1.0F / 3.0F, 1.0F},
        {"NaN step", std::nanf(""), 1.0F / 3.0F, 1.0F},
        {"negative step", -0.02F, 1.0F / 3.0F, 1.0F},
        // 0 times an infinite scale: the frame's time becomes NaN.
        {"NaN frame time", 0.02F, 0.0F, -INFINITY},
    };
    // A limit far above the expected counts, so that a loop without end fails the test and does
    // not hang it.
    const int kEnough = 100000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ObjectHandle<TimeManager> time = ProduceForTest<TimeManager>();
        time->SetFixedDeltaTime(c.fixedStep);
        time->SetMaximumDeltaTime(c.maximumStep);
        // Minus infinity is below 100, so SetTimeScale accepts it.
        time->SetTimeScale(c.timeScale);
        time->AfterLoad(kAfterLoadDefault);
        // Four frames cover the two special updates and two that follow the clock.
        for (int frame = 0; frame < 4; ++frame)
        {
            m_Clock.Advance(0.5);
            time->Update();
            int steps = 0;
            while (steps < kEnough && time->StepFixedTime())
                ++steps;
            // Only the first step after the reset, which does not advance.
            EXPECT_EQ(steps, frame == 0 ? 1 : 0) << "frame " << frame;
            EXPECT_FALSE(time->IsUsingFixedTimeStep());
        }
    }
}

// Frame pacing --------------------------------------------------------------

class TimeManagerSyncTest : public TimeManagerTest
{
protected:
    // Length of a slot at 60 frames per second, a tenth of a millisecond short of the full frame:
    // about 0.016567 s.
    static constexpr double kFrame60 = 1.0 / 60.0 - 0.0001;

    // Starts the cadence: the first Sync only takes the slot.
    void StartCadence()
    {
        m_Time->Sync(60);
        ASSERT_EQ(m_Time->GetLastSyncTime(), m_Clock.GetTime());
        // Leaves out the reads and sleeps of the setup, so the tests count those of their own Sync
        // calls.
        m_Clock.ResetCounters();
    }
};

TEST_F(TimeManagerSyncTest, AnEarlyFrameWaitsForItsSlotAndKeepsTheCadence)
{
    StartCadence();
    const double slot = m_Time->GetLastSyncTime();
    // Polling moves the clock by a microsecond per read.
    m_Clock.SetTickPerRead(1e-6);
    m_Clock.Advance(0.005);
    m_Time->Sync(60);
    EXPECT_EQ(m_Clock.GetSleepCount(), 1);
    // What is left of the slot after 5 ms of work: 0.016567 - 0.005 = 0.011567, slept in one go.
    EXPECT_NEAR(m_Clock.GetLastSleep(), 0.011567, 1e-5);
    // The next slot is exactly one frame later, whenever the wait noticed it.
    EXPECT_DOUBLE_EQ(m_Time->GetLastSyncTime(), slot + kFrame60);
    EXPECT_GE(m_Clock.GetTime(), slot + kFrame60);
}

TEST_F(TimeManagerSyncTest, ALateFrameDoesNotWaitAndRestartsTheCadence)
{
    StartCadence();
    // Longer than the slot of 0.016567 s, so its end has already passed. The new slot starts now
    // and not at the missed time, or the following frames would rush to catch up.
    m_Clock.Advance(0.02);
    m_Time->Sync(60);
    EXPECT_EQ(m_Clock.GetSleepCount(), 0);
    EXPECT_EQ(m_Time->GetLastSyncTime(), m_Clock.GetTime());
}

TEST_F(TimeManagerSyncTest, NoRateMeansNoWait)
{
    StartCadence();
    for (int rate : {0, -1})
    {
        m_Clock.Advance(0.001);
        m_Time->Sync(rate);
        EXPECT_EQ(m_Clock.GetSleepCount(), 0);
        // Without a rate the slot still moves to the present, so a rate set later starts from a
        // recent time.
        EXPECT_EQ(m_Time->GetLastSyncTime(), m_Clock.GetTime());
    }
}

TEST_F(TimeManagerSyncTest, AStoppedClockEndsTheWaitAfterAThousandPolls)
{
    StartCadence();
    m_Clock.Advance(0.005);
    // From here on the sleep does not move the clock either, and the slot's end is never reached.
    // The limit on polls is what brings Sync back.
    m_Clock.SetStopped(true);
    m_Time->Sync(60);
    EXPECT_EQ(m_Clock.GetSleepCount(), 1);
    // The reads: the start, the checkpoint, a thousand polls and the final.
    EXPECT_GE(m_Clock.GetReadCount(), 1000);
    EXPECT_LE(m_Clock.GetReadCount(), 1005);
    EXPECT_EQ(m_Time->GetLastSyncTime(), m_Clock.GetTime());
}

TEST(TimeManagerRealClockTest, SyncWaitsOnTheSystemClock)
{
    // This test has no fixture, so it sets up the object model itself before making a manager.
    InitializeObjectModelForTests();
    ObjectHandle<TimeManager> time = ProduceForTest<TimeManager>();
    time->Sync(100);
    const double slot = time->GetLastSyncTime();
    // A frame's work, shorter than the slot.
    GetPlatformClock().Sleep(0.002);
    time->Sync(100);
    const double waited = GetPlatformClock().GetTimeSinceStartup() - slot;
    // At rate 100 a slot is 10 ms less the same tenth of a millisecond. The upper bound is wide
    // because a busy machine may wake the thread late.
    EXPECT_GE(waited, 0.01 - 0.0001);
    EXPECT_LT(waited, 0.5);
}

TEST(CalcInvDeltaSafeTest, GuardsTinyDeltas)
{
    EXPECT_EQ(CalcInvDeltaSafe(0.0F), 1.0F);
    EXPECT_EQ(CalcInvDeltaSafe(1e-5F), 1.0F);
    // Deltas of 1e-5 and less, negative ones included, give 1; larger ones give the true inverse.
    EXPECT_EQ(CalcInvDeltaSafe(-0.5F), 1.0F);
    EXPECT_FLOAT_EQ(CalcInvDeltaSafe(0.02F), 50.0F);
}
} // namespace
