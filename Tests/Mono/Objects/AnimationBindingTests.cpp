// The Animation and AnimationState script classes from C# in a running
// player, on a game object whose Animation plays clips made here: playing,
// queueing, cross-fading, sampling, adding clips, state lookup and
// enumeration, the state fields, states outliving their animation, and the
// event object handed to a script.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Mono/Objects/ObjectsTestSupport.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Orvex::GameObject;

const char kNotFound[] = "The animation state missing could not be played because it couldn't be found!";

// A clip named name moving the root's local position from 0 to end over
// length seconds.
AnimationClip& MakeClip(const char* name, const Vector3f& end, float length)
{
    auto* clip =
        static_cast<AnimationClip*>(Object::Produce(kClassIDAnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(name);
    clip->GetPositionCurves().emplace_back();
    const KeyframeTpl<Vector3f> keys[] = {KeyframeTpl<Vector3f>(0.0F, Vector3f(0, 0, 0)),
                                          KeyframeTpl<Vector3f>(length, end)};
    clip->GetPositionCurves().back().curve.Assign(keys, keys + 2);
    clip->AfterLoad(kAfterLoadInstantiateOrCode);
    return *clip;
}

// An active object with an Animation listing "slide" (x 0 .. 2 over 1 s)
// and "raise" (y 0 .. 4 over 2 s); no state is built yet.
struct AnimatedScene
{
    AnimatedScene() : gameObject(MakeGameObject("Animated"))
    {
        std::string error;
        animation = static_cast<Animation*>(AddComponent(gameObject, kClassIDAnimation, nullptr, &error));
        EXPECT_NE(animation, nullptr) << error;
        slide = &MakeClip("slide", Vector3f(2, 0, 0), 1.0F);
        raise = &MakeClip("raise", Vector3f(0, 4, 0), 2.0F);
        animation->GetClips().push_back(PPtr<AnimationClip>(slide));
        animation->GetClips().push_back(PPtr<AnimationClip>(raise));
        start = GetTimeManager().GetCurTime();
    }

    std::string Call(const char* method, std::vector<void*> arguments = {})
    {
        arguments.insert(arguments.begin(), ScriptingObjectOf(animation));
        return StringOf(CallScripts("AnimationChecks", method, arguments.data()));
    }
    std::string Call(const char* method, const char* name) { return Call(method, {CreateScriptingString(name)}); }
    // Advances the animation to seconds after the scene was made.
    void UpdateTo(double seconds) { animation->UpdateAnimation(start + seconds); }
    AnimationState& State(const char* name) { return *animation->FindState(name); }
    Vector3f Position() { return gameObject.QueryTransform()->GetLocalPosition(); }

    GameObject& gameObject;
    Animation* animation = nullptr;
    AnimationClip* slide = nullptr;
    AnimationClip* raise = nullptr;
    double start = 0.0;
};

TEST(AnimationBinding, PlayQueueAndStop)
{
    RunInScriptPlayer(
        []
        {
            AnimatedScene scene;
            // Play starts the state and stops the other of its layer.
            EXPECT_EQ(scene.Call("Play", "raise"), "True");
            EXPECT_EQ(scene.Call("Play", "slide"), "True");
            EXPECT_EQ(scene.Call("States"), "on:1 off:0 playing");

            // Mode 1 queues "raise" behind "slide", which ends at 1 s, as a
            // third state that waits in the queue.
            int queued = 1;
            EXPECT_EQ(scene.Call("PlayMode", {CreateScriptingString("raise"), &queued}), "True");
            ASSERT_EQ(scene.animation->GetQueue().size(), 1U);
            scene.UpdateTo(0.5);
            EXPECT_EQ(scene.Call("States"), "on:1 off:0 off:0 playing");
            scene.UpdateTo(1.25);
            EXPECT_TRUE(scene.animation->GetQueue().empty());
            // The queue plays a clone of the state; the listed one stays off.
            EXPECT_EQ(scene.Call("States"), "off:0 on:1 off:0 playing");
            EXPECT_EQ(scene.Call("State", "raise"), "off:0");

            // Stop disables every state and empties the queue.
            scene.Call("PlayMode", {CreateScriptingString("slide"), &queued});
            EXPECT_FALSE(scene.animation->GetQueue().empty());
            scene.Call("Stop");
            EXPECT_TRUE(scene.animation->GetQueue().empty());
            for (AnimationState* state : scene.animation->GetStates())
                EXPECT_FALSE(state->GetEnabled());
            const std::string states = scene.Call("States");
            EXPECT_EQ(states.substr(states.rfind(' ') + 1), "still");

            // An unknown name: true, the animation system's error, nothing
            // starts.
            ErrorLog errors;
            float fade = 0.5F;
            EXPECT_EQ(scene.Call("Play", "missing"), "True");
            scene.Call("CrossFade", {CreateScriptingString("missing"), &fade});
            EXPECT_EQ(scene.Call("States"), states);
            ASSERT_EQ(errors.Entries().size(), 2U) << errors.Text();
            for (const std::string& entry : errors.Entries())
                EXPECT_EQ(entry.find(kNotFound), 0U) << entry;
        });
}

TEST(AnimationBinding, CrossFadeBlendsOverItsLength)
{
    RunInScriptPlayer(
        []
        {
            AnimatedScene scene;
            scene.Call("Play", "slide");
            float fade = 0.5F;
            scene.Call("CrossFade", {CreateScriptingString("raise"), &fade});
            EXPECT_EQ(scene.Call("States"), "on:1 on:0 playing");
            std::vector<std::string> frames;
            for (double time : {0.125, 0.25, 0.375, 0.625})
            {
                scene.UpdateTo(time);
                frames.push_back(scene.Call("States"));
            }
            EXPECT_EQ(frames, (std::vector<std::string>{"on:0.75 on:0.25 playing", "on:0.5 on:0.5 playing",
                                                        "on:0.25 on:0.75 playing", "off:0 on:1 playing"}));
        });
}

TEST(AnimationBinding, SampleAppliesEnabledStatesAtTheirTimes)
{
    RunInScriptPlayer(
        []
        {
            AnimatedScene scene;
            scene.Call("Play", "slide");
            scene.State("slide").SetTime(0.5);
            scene.Call("Sample");
            EXPECT_EQ(scene.Position(), Vector3f(1, 0, 0));

            // At weight 0 the state leaves the object where it is.
            scene.gameObject.QueryTransform()->SetLocalPosition(Vector3f(7, 7, 7));
            scene.State("slide").SetWeight(0.0F);
            scene.State("slide").SetTime(0.25);
            scene.Call("Sample");
            EXPECT_EQ(scene.Position(), Vector3f(7, 7, 7));
            EXPECT_TRUE(scene.State("slide").GetEnabled());
        });
}

TEST(AnimationBinding, AddClipWholeAndByFrames)
{
    RunInScriptPlayer(
        []
        {
            AnimatedScene scene;
            MonoObject* raise = ScriptingObjectOf(scene.raise);
            // The whole clip under a new name: a copy with the clip's length.
            EXPECT_EQ(scene.Call("AddWhole", {raise, CreateScriptingString("copy")}), "ok");
            AnimationState* copy = scene.animation->FindState("copy");
            ASSERT_NE(copy, nullptr);
            EXPECT_NE(copy->GetClip(), scene.raise);
            EXPECT_FLOAT_EQ(copy->GetStop(), 2.0F);
            // Under its own name the clip itself takes the place of its state.
            EXPECT_EQ(scene.Call("AddWhole", {raise, CreateScriptingString("raise")}), "ok");
            EXPECT_EQ(scene.animation->FindState("raise")->GetClip(), scene.raise);
            // Frames 0 .. 30 at 60 per second: half a second, no loop frame.
            int first = 0;
            int last = 30;
            EXPECT_EQ(scene.Call("AddRange", {raise, CreateScriptingString("part"), &first, &last}), "ok");
            AnimationState* part = scene.animation->FindState("part");
            ASSERT_NE(part, nullptr);
            EXPECT_FLOAT_EQ(part->GetStop(), 0.5F);
            EXPECT_EQ(scene.animation->GetStateCount(), 4);

            // A null clip raises before anything changes.
            EXPECT_EQ(scene.Call("AddWhole", {nullptr, CreateScriptingString("none")}), "NullReferenceException ''");
            EXPECT_EQ(scene.animation->GetStateCount(), 4);

            // The default clip: none, then the one set.
            EXPECT_EQ(scene.Call("Clip"), "none");
            scene.animation->SetClip(scene.slide);
            EXPECT_EQ(scene.Call("Clip"), std::to_string(scene.slide->GetInstanceID()));
        });
}

TEST(AnimationBinding, StateLookupAndEnumeration)
{
    RunInScriptPlayer(
        []
        {
            AnimatedScene scene;
            // The first lookup builds the states.
            ASSERT_EQ(scene.animation->GetStateCount(), 0);
            EXPECT_EQ(scene.Call("CountStates"), "2");
            EXPECT_EQ(scene.animation->GetStateCount(), 2);

            EXPECT_EQ(scene.Call("SameState", "slide"), "True True True True");
            EXPECT_EQ(scene.Call("Indexes", "raise"), "OrvexException 'Animation State out of bounds!' | True | "
                                                      "OrvexException 'Animation State out of bounds!'");
            // A clip added at the first step lengthens the walk.
            EXPECT_EQ(scene.Call("GrowWhileWalking", {ScriptingObjectOf(scene.slide), CreateScriptingString("more")}),
                      "3");

            // An animation without clips has nothing to walk.
            GameObject& bare = MakeGameObject("Bare");
            std::string error;
            auto* empty = static_cast<Animation*>(AddComponent(bare, kClassIDAnimation, nullptr, &error));
            ASSERT_NE(empty, nullptr) << error;
            void* arguments[] = {ScriptingObjectOf(empty)};
            EXPECT_EQ(StringOf(CallScripts("AnimationChecks", "CountStates", arguments)), "0");
        });
}

TEST(AnimationBinding, StateFieldsReachTheAnimationSystem)
{
    RunInScriptPlayer(
        []
        {
            AnimatedScene scene;
            scene.Call("Play", "slide");
            auto set = [&](const char* name, const char* field, float value) {
                scene.Call("Set", {CreateScriptingString(name), CreateScriptingString(field), &value});
            };

            set("slide", "time", 0.5F);
            EXPECT_DOUBLE_EQ(scene.State("slide").GetTime(), 0.5);
            EXPECT_EQ(scene.Call("Time", "slide"), "0.5");
            scene.UpdateTo(0.0);
            EXPECT_EQ(scene.Position(), Vector3f(1, 0, 0));

            // Scaled by the length at the call: "raise" lasts 2 s.
            set("raise", "normalizedTime", 0.25F);
            EXPECT_DOUBLE_EQ(scene.State("raise").GetTime(), 0.5);
            EXPECT_FLOAT_EQ(scene.State("raise").GetStop(), 2.0F);

            // The weight alone: the state stays disabled.
            set("raise", "weight", 0.3F);
            EXPECT_FLOAT_EQ(scene.State("raise").GetWeight(), 0.3F);
            EXPECT_FALSE(scene.State("raise").GetEnabled());
            EXPECT_EQ(scene.Call("State", "raise"), "off:0.3");

            // Twice the speed: 0.1 s of update moves the time by 0.2 s.
            set("slide", "speed", 2.0F);
            EXPECT_FLOAT_EQ(scene.State("slide").GetSpeed(), 2.0F);
            scene.UpdateTo(0.1);
            EXPECT_NEAR(scene.State("slide").GetTime(), 0.7, 1e-6);

            set("raise", "enabled", 1.0F);
            EXPECT_TRUE(scene.State("raise").GetEnabled());
            set("slide", "enabled", 0.0F);
            EXPECT_FALSE(scene.State("slide").GetEnabled());
            // Only "raise" poses the object now, with the whole weight: 0.1 s
            // after it was enabled at 0.5 s, 0.3 of the way along its eased
            // keys, y = 4 (3 0.3^2 - 2 0.3^3).
            scene.UpdateTo(0.1);
            EXPECT_NEAR(scene.State("raise").GetTime(), 0.6, 1e-6);
            EXPECT_NEAR(scene.Position().y, 0.864F, 1e-5F);
            EXPECT_NEAR(scene.Position().x, 0.0F, 1e-5F);
        });
}

TEST(AnimationBinding, StatesOfADestroyedAnimationAnswerAsNone)
{
    RunInScriptPlayer(
        []
        {
            AnimatedScene scene;
            void* arguments[] = {ScriptingObjectOf(scene.animation), CreateScriptingString("slide")};
            CallScripts("AnimationChecks", "Hold", arguments);
            DestroyObjectImmediate(scene.animation, false);
            void* clip[] = {ScriptingObjectOf(scene.raise)};
            const std::string empty = "NullReferenceException ''";
            std::string expected = "True True False";
            for (int binding = 0; binding < 8; ++binding)
                expected += " | " + empty;
            // A float getter through a null reference raises in managed code,
            // before the binding is entered.
            expected += " | NullReferenceException 'Object reference not set to an instance of an object'";
            // The destroyed animation itself.
            expected += " | " + empty + " | " + empty;
            EXPECT_EQ(StringOf(CallScripts("AnimationChecks", "HeldState", clip)), expected);
        });
}

TEST(AnimationBinding, EventObjectCollectedAfterFiringLeavesTheClipsEventAlone)
{
    RunInScriptPlayer(
        []
        {
            AnimatedScene scene;
            ASSERT_NE(AddScript(scene.gameObject, "BeatKeeper"), nullptr);
            AnimationEvent beat;
            beat.time = 0.25F;
            beat.functionName = "OnBeat";
            beat.data = "a string parameter long enough to live on the heap";
            scene.slide->GetEvents().push_back(beat);
            scene.slide->SetWrapMode(2);
            scene.slide->AfterLoad(kAfterLoadInstantiateOrCode);
            scene.Call("Play", "slide");
            scene.UpdateTo(0.5);
            EXPECT_EQ(TakeJournal(), "beat:1:True");

            EXPECT_EQ(StringOf(CallScripts("BeatKeeper", "DropAndCollect")), "collected");
            ASSERT_EQ(scene.slide->GetEvents().size(), 1U);
            EXPECT_EQ(scene.slide->GetEvents()[0].functionName, "OnBeat");
            EXPECT_EQ(scene.slide->GetEvents()[0].data, beat.data);
            // The next loop fires it again.
            scene.UpdateTo(1.5);
            EXPECT_EQ(TakeJournal(), "beat:2:True");
        });
}
} // namespace
