// Animation events delivered to C# scripts in a running player: the argument
// each signature asks for, refused signatures, exceptions, coroutines, the
// event object's life, and handlers that destroy or replace what animates.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEventFiring.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Mono/Objects/ObjectsTestSupport.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
using Orvex::GameObject;

// Format puts the function name in for %s, and the signature test compares the finished text with
// the logged entry for equality, so wording, line break and class name must match the engine's
// message exactly.
const char kSignatureError[] =
    "Failed to call AnimationEvent %s of class EventReceiver.\nThe function must have either 0 or 1 parameters and "
    "the parameter can only be: string, float, int, enum, Object and AnimationEvent.";
// Looked for inside the logged errors by the immediate destruction test, so it need not be the
// full message.
const char kRefusedImmediateDestruction[] = "Destroying object immediately is not permitted";

// The animation of the latest EventScene. ReplaceBeat is called from C# without a scene argument
// and finds its target here, so a scene has to be built before a script calls it.
Animation* gAnimation = nullptr;

// Every entry the log core delivers, script exceptions included.
std::string gDelivered;
// Matches the log callback signature. Text is appended and not cleared here, so tests search it
// for a substring instead of comparing the whole.
void RecordDelivered(const char* message, const char*, LogType)
{
    gDelivered += message;
    gDelivered += '\n';
}

// Reads the native record behind a C# event object through its m_Ptr field. A null object or a
// null pointer gives "unbound"; otherwise the text joins the firing state's name and the function,
// as in "bound:beat:TakeEvent". The record is dereferenced, so a stale pointer left in m_Ptr would
// be read here.
MonoString* RecordOf(MonoObject* managedEvent)
{
    std::string text = "unbound";
    if (managedEvent != nullptr)
    {
        MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(managedEvent), "m_Ptr");
        AnimationEvent* record = nullptr;
        mono_field_get_value(managedEvent, field, &record);
        if (record != nullptr)
            text = "bound:" + (record->firingState != nullptr ? record->firingState->GetName() : "none") + ":" +
                   record->functionName;
    }
    return CreateScriptingStringFromStdString(text);
}

// Adds the clip again under the name its state already has, over its whole range. Called from
// inside an event, this replaces the very state whose events are being fired.
void ReplaceBeat(MonoObject*)
{
    AnimationClip* beat = gAnimation->GetClips().front();
    gAnimation->AddClip(*beat, "beat", Animation::kWholeClipFirstFrame, Animation::kWholeClipLastFrame, false);
}

// Lets a script see the guard while its handler runs: 1 when raised, which reaches the journal as
// "guard:1".
int GuardValue()
{
    return IsInsidePhysicsCallbacks();
}

// An active object with EventReceiver, SecondEventReceiver and an Animation
// whose one looping clip "beat" (0 .. 1 s) has an event at 0.25 s and one at
// 0.5 s, both naming function.
struct EventScene
{
    // The internal calls are registered before any script method can run and need them.
    // EventReceiver is added ahead of SecondEventReceiver, and that component order is what the
    // expected journal "none second" relies on.
    explicit EventScene(const char* function) : gameObject(MakeGameObject("Animated"))
    {
        mono_add_internal_call("EventHooks::Record", reinterpret_cast<const void*>(&RecordOf));
        mono_add_internal_call("EventHooks::ReplaceBeat", reinterpret_cast<const void*>(&ReplaceBeat));
        mono_add_internal_call("EventHooks::Guard", reinterpret_cast<const void*>(&GuardValue));
        first = AddScript(gameObject, "EventReceiver");
        second = AddScript(gameObject, "SecondEventReceiver");
        std::string error;
        animation = static_cast<Animation*>(AddComponent(gameObject, kClassIDAnimation, nullptr, &error));
        EXPECT_NE(animation, nullptr) << error;
        gAnimation = animation;

        clip = static_cast<AnimationClip*>(
            Object::Produce(kClassIDAnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
        clip->SetName("beat");
        clip->GetFloatCurves().emplace_back();
        FloatCurve& curve = clip->GetFloatCurves().back();
        // The object gets no child of this name, so the curve has nothing to move. Its keys are
        // there to make the clip one second long.
        curve.path = "Missing";
        curve.classID = kClassIDTransform;
        curve.attribute = "m_Unused";
        const KeyframeTpl<float> keys[] = {KeyframeTpl<float>(0.0F, 0.0F), KeyframeTpl<float>(1.0F, 1.0F)};
        curve.curve.Assign(keys, keys + 2);
        for (float time : {0.25F, 0.5F})
        {
            AnimationEvent event;
            event.time = time;
            event.functionName = function;
            clip->GetEvents().push_back(event);
        }
        clip->SetWrapMode(2);
        // Runs once curves, events and wrap mode are filled in, and before the clip is listed and
        // played by name.
        clip->AfterLoad(kAfterLoadInstantiateOrCode);
        animation->GetClips().push_back(PPtr<AnimationClip>(clip));
        animation->Play("beat", 0);
    }

    // Advances the animation by seconds from its start, without a frame.
    void UpdateTo(double seconds) { animation->UpdateAnimation(GetTimeManager().GetCurTime() + seconds); }

    GameObject& gameObject;
    MonoBehaviour* first = nullptr;
    MonoBehaviour* second = nullptr;
    Animation* animation = nullptr;
    AnimationClip* clip = nullptr;
};

TEST(AnimationEvents, EachSignatureGetsItsArgumentOrTheError)
{
    RunInScriptPlayer(
        []
        {
            // The clip's own events stay silent in this test: the animation is never advanced, and
            // events built by hand are fired directly on the state.
            EventScene scene("unused");
            AnimationState& state = *scene.animation->FindState("beat");
            auto* texture = Object::Produce(kClassIDTexture2D, 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(texture, nullptr);

            struct Case
            {
                const char* function;
                // Fills in the parameter the row is about; null leaves the event with its
                // defaults.
                std::function<void(AnimationEvent&)> arguments;
                std::string journal;
                bool signatureError;
            };
            // Refused are a parameter type outside the permitted list and a second parameter. A
            // function that no script has is no error: the row "Missing" expects an empty journal
            // and an empty error log.
            const Case cases[] = {
                // Both scripts, in component order.
                {"NoArgument", nullptr, "none second", false},
                {"TakeFloat", [](AnimationEvent& e) { e.floatParameter = 2.5F; }, "float:2.5", false},
                {"TakeInt", [](AnimationEvent& e) { e.intParameter = 7; }, "int:7", false},
                {"TakeString", [](AnimationEvent& e) { e.data = "hello"; }, "string:hello", false},
                {"TakeEnum", [](AnimationEvent& e) { e.intParameter = 2; }, "enum:Run", false},
                {"TakeTexture", [&](AnimationEvent& e) { e.objectReferenceParameter = texture; },
                 "texture:" + IDText(*texture), false},
                {"TakeTexture", nullptr, "texture:null", false},
                // An object of another class never reaches the parameter.
                {"TakeTexture", [&](AnimationEvent& e) { e.objectReferenceParameter = &scene.gameObject; },
                 "texture:null", false},
                {"TakeEvent", nullptr, "event:bound:beat:TakeEvent", false},
                {"TakeBuilder", nullptr, "", true},
                {"TakeTwo", nullptr, "", true},
                {"Missing", nullptr, "", false},
            };
            for (const Case& row : cases)
            {
                SCOPED_TRACE(row.function);
                AnimationEvent event;
                event.functionName = row.function;
                // An empty std::function throws when called, so rows without arguments have to be
                // skipped.
                if (row.arguments)
                    row.arguments(event);
                // Created anew for each row, so an error from one signature cannot be counted
                // against the next.
                ErrorLog errors;
                // True even for refused and missing functions; the result does not tell whether a
                // script method ran.
                EXPECT_TRUE(FireAnimationEvent(event, state, scene.animation));
                EXPECT_EQ(TakeJournal(), row.journal);
                // Comparing with a one-entry list also checks that the refusal is logged once,
                // although the object carries two scripts.
                if (row.signatureError)
                    EXPECT_EQ(errors.Entries(), std::vector<std::string>{Format(kSignatureError, row.function)});
                else
                    EXPECT_TRUE(errors.Entries().empty()) << errors.Text();
                // The managed event object and the record are parted after
                // the call.
                EXPECT_EQ(event.firingState, nullptr);
                EXPECT_EQ(event.eventObject, nullptr);
            }
            // The events fired above were locals of the loop and are gone by now. "unbound" shows
            // that a kept C# object no longer points at such a record.
            EXPECT_EQ(StringOf(CallScripts("EventHooks", "KeptEvent")), "unbound");
        });
}

TEST(AnimationEvents, ExceptionsAreLoggedAndCoroutinesStart)
{
    RunInScriptPlayer(
        []
        {
            EventScene scene("unused");
            AnimationState& state = *scene.animation->FindState("beat");
            AnimationEvent event;
            event.functionName = "Throw";
            // The previous callback is saved and put back right after the call, before any
            // expectation can log through the recorder.
            const LogEntryCallback previous = GetLogCallback();
            SetLogCallback(&RecordDelivered, false);
            EXPECT_TRUE(FireAnimationEvent(event, state, scene.animation));
            SetLogCallback(previous, false);
            EXPECT_NE(gDelivered.find("InvalidOperationException: event threw"), std::string::npos) << gDelivered;
            // The exception of the first script does not keep the second from receiving the same
            // event, and the call still returns true.
            EXPECT_EQ(TakeJournal(), "second-after-throw");

            // Keeps the playing clip from firing its own events during the PlayerLoop below, so
            // the journal holds the coroutine's steps alone. The state pointer stays usable for
            // firing.
            scene.animation->Stop();
            event.functionName = "Steps";
            // The coroutine runs to its first yield inside this call, giving "step1"; the next
            // frame resumes it for "step2".
            EXPECT_TRUE(FireAnimationEvent(event, state, scene.animation));
            EXPECT_EQ(TakeJournal(), "step1");
            PlayerLoop();
            EXPECT_EQ(TakeJournal(), "step2");

            scene.gameObject.Deactivate(Orvex::kNormalDeactivate);
            event.functionName = "NoArgument";
            // On an inactive object no script is called, and here the result is false.
            EXPECT_FALSE(FireAnimationEvent(event, state, scene.animation));
            EXPECT_EQ(TakeJournal(), "");
        });
}

TEST(AnimationEvents, ImmediateDestructionIsRefusedWhileDestroyStillWorks)
{
    RunInScriptPlayer(
        []
        {
            EventScene scene("DestroyNow");
            // The object is followed by ID because a pointer or reference to it would dangle once
            // it is destroyed.
            const InstanceID id = scene.gameObject.GetInstanceID();
            {
                ErrorLog errors;
                // Passes the event at 0.25 s but not the one at 0.5 s, hence a single "guard:1".
                scene.UpdateTo(0.3);
                EXPECT_TRUE(errors.Contains(kRefusedImmediateDestruction)) << errors.Text();
            }
            EXPECT_EQ(TakeJournal(), "guard:1");
            // Firing raised the guard for the handler and has lowered it again.
            EXPECT_FALSE(IsInsidePhysicsCallbacks());
            ASSERT_NE(Object::IDToPointer(id), nullptr);

            // An outer window's guard stays raised after events fired in it.
            SetInsidePhysicsCallbacks(true);
            {
                ErrorLog errors;
                // No frame has run since the first update, so 0.6 counts from the same start and
                // passes just the event at 0.5 s.
                scene.UpdateTo(0.6);
                EXPECT_TRUE(errors.Contains(kRefusedImmediateDestruction)) << errors.Text();
            }
            EXPECT_TRUE(IsInsidePhysicsCallbacks());
            // Lowered by hand, since firing leaves the guard as it found it and the rest of the
            // test would otherwise run with it raised.
            SetInsidePhysicsCallbacks(false);
            EXPECT_EQ(TakeJournal(), "guard:1");
            ASSERT_NE(Object::IDToPointer(id), nullptr);

            // Without this, the frame run below could fire the clip's DestroyNow events again.
            scene.animation->Stop();
            AnimationEvent event;
            event.functionName = "DestroyLater";
            EXPECT_TRUE(FireAnimationEvent(event, *scene.animation->FindState("beat"), scene.animation));
            // Destroy is deferred: the object outlives the call and is gone after the next frame.
            // From then on scene.gameObject must not be touched.
            EXPECT_NE(Object::IDToPointer(id), nullptr);
            PlayerLoop();
            EXPECT_EQ(Object::IDToPointer(id), nullptr);
        });
}

TEST(AnimationEvents, AddClipFromAnEventRetiresTheFiringStateSafely)
{
    RunInScriptPlayer(
        []
        {
            EventScene scene("Replace");
            // Later used for comparison only, since the state it points to is deleted during the
            // update. The replacement is created while the old state still exists, so the two
            // addresses differ.
            AnimationState* firing = scene.animation->FindState("beat");
            ErrorLog errors;
            // Passes both events in one update. The second is already due when the first handler
            // replaces the state, so a single "replace" shows that it was dropped.
            scene.UpdateTo(0.75);
            // The first event replaced the state; the stopped old state fired
            // nothing more and the walk deleted it.
            EXPECT_EQ(TakeJournal(), "replace");
            // One state, not two: the new one took the old one's place in the list.
            ASSERT_EQ(scene.animation->GetStateCount(), 1);
            AnimationState* replacement = scene.animation->GetStates()[0];
            EXPECT_NE(replacement, firing);
            EXPECT_EQ(replacement->GetName(), "beat");
            EXPECT_TRUE(errors.Entries().empty()) << errors.Text();
        });
}
} // namespace
