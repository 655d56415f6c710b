/*
 * Drives an Animation component through playback, queueing, clip editing, registration and events,
 * and checks what its states look like afterwards. The fixture puts a fresh manager in the global
 * slot, then gives one object the component and makes a walk and a run clip that stay unlisted
 * until a test adds them. Most tests set a frame on the test clock and then update the manager,
 * the component or a player loop step, because states move by the time that passed between
 * updates. The manager reaches components through its own list, so whether a component is linked
 * there decides whether it advances.
 */
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationEventFiring.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Tests/Animation/AnimationClipTestSupport.h"
#include "Tests/Animation/AnimationHierarchySupport.h"
#include "Tests/Animation/AnimationPlaybackSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace AnimationTests;

// Has to match the logged text exactly, line break and quotes included, because the missing-state
// test counts its occurrences.
const char kWalkNotFound[] =
    "The animation state walk could not be played because it couldn't be found!\nPlease attach "
    "an animation clip with the name 'walk' or call this function only for existing animations.";

class AnimationComponentTest : public ::testing::Test
{
protected:
    // The manager fills its global slot before the component is created. The clips are made but
    // not listed, so a test can choose which of them the component knows.
    void SetUp() override
    {
        InitializeAnimationTests();
        m_Manager = ProduceForTest<AnimationManager>();
        SetGameManager(ManagerContext::kAnimationManager, m_Manager.get());
        m_Object = &MakeAnimatedGameObject("Animated", nullptr);
        std::string error;
        m_Animation = static_cast<Animation*>(AddComponent(*m_Object, kClassIDAnimation, nullptr, &error));
        m_Walk = MakeTimedClip(1.0F, {}, "walk");
        // Mode 1 ends after its single second, while mode 2 on the run clip loops. The queue test
        // relies on that difference.
        m_Walk->SetWrapMode(1);
        m_Run = MakeTimedClip(2.0F, {}, "run");
        m_Run->SetWrapMode(2);
    }
    // The object goes first, while the manager is still registered, so a component that is still
    // linked is destroyed against a valid list.
    void TearDown() override
    {
        DestroyGameObjectHierarchy(*m_Object);
        SetGameManager(ManagerContext::kAnimationManager, nullptr);
    }

    // Writes straight to the clip list instead of calling AddClip. Walk lands at index 0 and run
    // at index 1, and the AddClip test depends on that order.
    void ListClips()
    {
        m_Animation->GetClips().push_back(PPtr<AnimationClip>(m_Walk.get()));
        m_Animation->GetClips().push_back(PPtr<AnimationClip>(m_Run.get()));
    }

    AnimationTestTime m_Time;
    ObjectHandle<AnimationManager> m_Manager;
    // Plain pointer: TearDown destroys the object, and m_Animation goes with it.
    Orvex::GameObject* m_Object = nullptr;
    Animation* m_Animation = nullptr;
    ObjectHandle<AnimationClip> m_Walk;
    ObjectHandle<AnimationClip> m_Run;
};

TEST_F(AnimationComponentTest, PlayWithoutFadeStopsTheLayerAndKeepsTheTargetTime)
{
    ListClips();
    AnimationState* walk = m_Animation->FindState("walk");
    AnimationState* run = m_Animation->FindState("run");
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(run, nullptr);
    m_Animation->Play("run", 0);
    // A non-zero time on a running state makes it visible whether the second Play rewinds it.
    run->SetTime(0.5);
    walk->SetEnabled(true);
    walk->SetTime(0.25);
    walk->SetWeight(0.5F);
    // Both states share a layer here. Run is the target and keeps 0.5, while walk is stopped,
    // rewound from 0.25 to 0 and left with weight 0.
    m_Animation->Play("run", 0);
    EXPECT_EQ(run->GetWeight(), 1.0F);
    EXPECT_TRUE(run->GetEnabled());
    EXPECT_EQ(run->GetTime(), 0.5);
    EXPECT_FALSE(walk->GetEnabled());
    EXPECT_EQ(walk->GetTime(), 0.0);
    EXPECT_EQ(walk->GetWeight(), 0.0F);

    // 0.001 s is no fade either; anything longer fades.
    m_Animation->CrossFade("walk", 0.001F, 0);
    EXPECT_FALSE(walk->IsFading());
    EXPECT_FALSE(run->GetEnabled());
    m_Animation->CrossFade("run", 0.5F, 0);
    EXPECT_TRUE(run->IsFading());
    EXPECT_TRUE(walk->IsFading());
    // Walk is the outgoing side of the fade; the flag marks it to be stopped when the fade is over
    // instead of being cut off now.
    EXPECT_TRUE(walk->GetStopWhenFaded());

    // Mode 4 reaches other layers too.
    walk->SetLayer(1);
    // Mode 0 stays within run's own layer, so walk on layer 1 goes on fading.
    m_Animation->Play("run", 0);
    EXPECT_TRUE(walk->IsFading());
    m_Animation->Play("run", Animation::kPlayModeAllLayers);
    EXPECT_FALSE(walk->GetEnabled());
}

TEST_F(AnimationComponentTest, AMissingStateIsReportedByName)
{
    m_Animation->GetClips().push_back(PPtr<AnimationClip>(m_Run.get()));
    LogCapture log;
    // Play's result is no success flag: it is true even though just the run clip is listed. The
    // log carries the failure, while QueueCrossFade also returns null.
    EXPECT_TRUE(m_Animation->Play("walk", 0));
    EXPECT_EQ(log.Count(kWalkNotFound), 1);
    EXPECT_EQ(m_Animation->QueueCrossFade("walk", 0.0F, 0, 0), nullptr);
    EXPECT_EQ(log.Count(kWalkNotFound), 2);
}

// A queued state is a clone that stays disabled until the states ahead of it have no more time
// left than its fade takes. Looping states have no end, so a clone behind them keeps waiting.
TEST_F(AnimationComponentTest, QueuedPlayWaitsBehindLoopsAndStartsWithinItsFade)
{
    ListClips();
    m_Animation->Play("run", 0);
    AnimationState* clone = m_Animation->QueueCrossFade("walk", 0.5F, Animation::kQueueAfterOthers, 0);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetName(), "walk - Queued Clone");
    // Walk, run and the clone: a queued play adds a state of its own and leaves the original walk
    // untouched.
    EXPECT_EQ(m_Animation->GetStateCount(), 3);
    // Three seconds carry the two-second run clip past its end, so a wait based on clip length
    // alone would have let the clone start.
    for (int i = 0; i < 3; ++i)
    {
        m_Time.Frame(1.0F);
        m_Manager->Update();
    }
    EXPECT_FALSE(clone->GetEnabled());

    // Behind a once state of 1 s: starts once 0.5 s or less remain.
    m_Animation->Play("walk", 0);
    AnimationState* second = m_Animation->QueueCrossFade("walk", 0.5F, Animation::kQueueAfterOthers, 0);
    // After this frame 0.75 s of walk remain, more than the 0.5 s fade. The next frame leaves
    // exactly 0.5 s, which is enough to start the clone.
    m_Time.Frame(0.25F);
    m_Manager->Update();
    EXPECT_FALSE(second->GetEnabled());
    m_Time.Frame(0.25F);
    m_Manager->Update();
    EXPECT_TRUE(second->GetEnabled());
    EXPECT_TRUE(second->IsFading());
}

TEST_F(AnimationComponentTest, StopEmptiesTheQueueAndClonesLeaveAtTheNextUpdate)
{
    ListClips();
    m_Animation->Play("run", 0);
    m_Animation->Play("walk", Animation::kPlayQueued);
    m_Animation->Play("walk", Animation::kPlayQueued);
    // Queueing the same name twice makes two separate clones, so 2 + 2 states and two queue
    // entries.
    EXPECT_EQ(m_Animation->GetStateCount(), 4);
    EXPECT_EQ(m_Animation->GetQueue().size(), 2u);
    m_Animation->Stop();
    EXPECT_TRUE(m_Animation->GetQueue().empty());
    EXPECT_FALSE(m_Animation->IsPlaying());
    m_Time.Frame(0.1F);
    // Called on the component directly, so the clean-up is checked without going through the
    // manager's list. Stop empties the queue at once, but the clones stay among the states until
    // this update.
    m_Animation->UpdateAnimation(m_Time.Now());
    EXPECT_EQ(m_Animation->GetStateCount(), 2);
}

TEST_F(AnimationComponentTest, AddClipAddsTheClipItselfOrARenamedCopy)
{
    ListClips();
    m_Animation->BuildAnimationStates();
    ASSERT_EQ(m_Animation->GetStateCount(), 2);
    // Same clip, its own name and the whole frame range: nothing has to be cut or renamed, so the
    // list keeps the original object and gains no second entry.
    m_Animation->AddClip(*m_Walk, "walk", Animation::kWholeClipFirstFrame, Animation::kWholeClipLastFrame, false);
    EXPECT_EQ(m_Animation->GetClips().size(), 2u);
    EXPECT_EQ(static_cast<AnimationClip*>(m_Animation->GetClips()[0]), m_Walk.get());
    EXPECT_EQ(m_Animation->GetStateCount(), 2);

    // A new name forces a copy, since the name belongs to the clip object and walk must keep its
    // own.
    m_Animation->AddClip(*m_Walk, "stroll", Animation::kWholeClipFirstFrame, Animation::kWholeClipLastFrame, false);
    ASSERT_EQ(m_Animation->GetClips().size(), 3u);
    AnimationClip* copy = m_Animation->GetClips()[2];
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, m_Walk.get());
    EXPECT_STREQ(copy->GetName(), "stroll");
    ASSERT_NE(m_Animation->FindState("stroll"), nullptr);
    EXPECT_EQ(m_Animation->FindState("stroll")->GetClip(), copy);

    // The same name again replaces that entry.
    m_Animation->AddClip(*m_Run, "stroll", Animation::kWholeClipFirstFrame, Animation::kWholeClipLastFrame, false);
    ASSERT_EQ(m_Animation->GetClips().size(), 3u);
    AnimationClip* replacement = m_Animation->GetClips()[2];
    // The replaced copy is still alive at this point, so the new clip cannot have been given the
    // same address.
    EXPECT_NE(replacement, copy);
    EXPECT_EQ(m_Animation->GetStateCount(), 3);
    EXPECT_EQ(m_Animation->FindState("stroll")->GetClip(), replacement);
    // Replacing an entry does not destroy the copy it held, so the test destroys both generated
    // clips itself.
    DestroySingleObject(copy);
    DestroySingleObject(replacement);
}

TEST_F(AnimationComponentTest, DefaultClipPlaysOrReportsItsAbsence)
{
    m_Animation->GetClips().push_back(PPtr<AnimationClip>(m_Run.get()));
    // Walk becomes the default clip without being in the clip list, which is the case the log
    // message reports.
    m_Animation->SetClip(m_Walk.get());
    LogCapture log;
    EXPECT_FALSE(m_Animation->PlayDefaultClip(Animation::kPlayModeAllLayers));
    EXPECT_TRUE(log.Contains("Default clip could not be found in attached animations list."));

    m_Animation->SetClip(m_Run.get());
    // Loading from disk starts the default clip by itself; the test makes no Play call for it.
    m_Animation->AfterLoad(kAfterLoadFromDisk);
    EXPECT_TRUE(m_Animation->FindState("run")->GetEnabled());
}

TEST_F(AnimationComponentTest, RegistrationFollowsTheBuiltStatesAndSurvivesDeactivation)
{
    m_Animation->AfterLoad(kAfterLoadDefault);
    // Without clips there are no states to update, so the component stays off the manager's list.
    // Play below builds the states and links it.
    EXPECT_FALSE(m_Animation->GetManagerNode().IsInList());
    ListClips();
    m_Animation->Play("run", 0);
    EXPECT_TRUE(m_Animation->GetManagerNode().IsInList());
    m_Object->Deactivate(Orvex::kNormalDeactivate);
    EXPECT_FALSE(m_Animation->IsPlaying());
    // Deactivating stops playback but keeps the link, so being in the list must not be read as
    // playing.
    EXPECT_TRUE(m_Animation->GetManagerNode().IsInList());
}

TEST_F(AnimationComponentTest, PhysicsAnimationsRunInFixedStepsOnly)
{
    ListClips();
    m_Animation->SetAnimatePhysics(true);
    m_Animation->Play("run", 0);
    // An unlinked component would also stay at time 0, so the link is required before the frames
    // below can prove anything.
    ASSERT_TRUE(m_Animation->GetManagerNode().IsInList());
    AnimationState* run = m_Animation->FindState("run");
    // Frames without a fixed step leave it alone.
    for (int i = 0; i < 2; ++i)
    {
        m_Time.Frame(0.01F);
        RunPlayerLoopStep(GetPlayerLoopSeams().animationUpdate);
    }
    EXPECT_EQ(run->GetTime(), 0.0);
    // Each fixed step advances it with that step's time.
    m_Time.Frame(0.05F);
    int steps = 0;
    // Yields one fixed step after another until the frame's 0.05 s are used up. During each step
    // the current time is that step's time, which the state must record.
    while (m_Time.Get().StepFixedTime())
    {
        RunPlayerLoopStep(GetPlayerLoopSeams().animationUpdate);
        EXPECT_EQ(run->GetLastGlobalTime(), m_Time.Get().GetCurTime());
        ++steps;
    }
    // Guards against a loop that ran once or not at all, which would leave the per-step check
    // nearly empty.
    EXPECT_GE(steps, 2);
    EXPECT_GT(run->GetTime(), 0.0);
}
} // namespace

namespace
{
// Adds nothing to the fixture; it gives the tests of the manager's pass over its list a suite name
// of their own.
class AnimationManagerWalkTest : public AnimationComponentTest
{
};

TEST_F(AnimationManagerWalkTest, AComponentDisabledFromAnEventLeavesTheWalkAndTheRestKeepTheirOrder)
{
    ObjectHandle<AnimationClip> clip = MakeTimedClip(1.0F, {0.5F}, "beat");
    clip->SetWrapMode(2);
    std::vector<Orvex::GameObject*> objects;
    std::vector<Animation*> animations;
    for (int i = 0; i < 3; ++i)
    {
        objects.push_back(&MakeAnimatedGameObject("Beat", nullptr));
        std::string error;
        animations.push_back(
            static_cast<Animation*>(AddComponent(*objects.back(), kClassIDAnimation, nullptr, &error)));
        animations.back()->GetClips().push_back(PPtr<AnimationClip>(clip.get()));
        animations.back()->Play("beat", 0);
    }
    RecordedEvents events;
    Animation* middle = animations[1];
    events.action = [&](AnimationEvent&, AnimationState&)
    {
        // Relies on the recorder storing the component before it runs the action, so the last
        // entry is the one firing now. Disabling it here changes the list while the manager is
        // walking it.
        if (events.animations.back() == middle)
            middle->SetEnabled(false);
    };
    m_Time.Frame(0.75F);
    m_Manager->Update();
    EXPECT_EQ(events.animations, (std::vector<Animation*>{animations[0], animations[1], animations[2]}));
    events.animations.clear();
    // Moves the clips from 0.75 to 1.75, past the event at 0.5 of the second loop, so every
    // component still linked fires once more.
    m_Time.Frame(1.0F);
    m_Manager->Update();
    EXPECT_EQ(events.animations, (std::vector<Animation*>{animations[0], animations[2]}));
    for (Orvex::GameObject* object : objects)
        DestroyGameObjectHierarchy(*object);
}

TEST_F(AnimationManagerWalkTest, AddClipFromAnEventRetiresTheFiringStateAtTheWalk)
{
    ObjectHandle<AnimationClip> clip = MakeTimedClip(1.0F, {0.25F, 0.5F}, "beat");
    clip->SetWrapMode(2);
    m_Animation->GetClips().push_back(PPtr<AnimationClip>(clip.get()));
    m_Animation->Play("beat", 0);
    AnimationState* firing = m_Animation->FindState("beat");
    RecordedEvents events;
    events.action = [&](AnimationEvent&, AnimationState& state)
    {
        // The check on the state keeps the replacement, should it fire an event too, from adding
        // the clip again.
        if (&state == firing)
            m_Animation->AddClip(*clip, "beat", Animation::kWholeClipFirstFrame, Animation::kWholeClipLastFrame, false);
    };
    // The frame passes both events, 0.25 and 0.5, so a single recorded time shows that the old
    // state was cut off between them.
    m_Time.Frame(0.75F);
    m_Manager->Update();
    // The old state was stopped at its first event and deleted by the walk.
    EXPECT_EQ(events.times, (std::vector<float>{0.25F}));
    ASSERT_EQ(m_Animation->GetStateCount(), 1);
    // The old state is gone by now, so its pointer serves as an address to compare and must not be
    // dereferenced.
    EXPECT_NE(m_Animation->GetStates()[0], firing);
    EXPECT_EQ(m_Animation->GetStates()[0]->GetName(), "beat");
}
} // namespace

namespace
{
TEST_F(AnimationComponentTest, EventsReachNothingOnAnInactiveObject)
{
    AnimationEvent event;
    event.functionName = "OnEvent";
    AnimationState state;
    // The test sets up no receiver for OnEvent, yet the result is true: it tells whether an active
    // object was reached. An inactive object or a null component gives false.
    EXPECT_TRUE(FireAnimationEvent(event, state, m_Animation));
    m_Object->Deactivate(Orvex::kNormalDeactivate);
    EXPECT_FALSE(FireAnimationEvent(event, state, m_Animation));
    EXPECT_FALSE(FireAnimationEvent(event, state, nullptr));
}
} // namespace
