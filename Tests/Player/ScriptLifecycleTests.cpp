// Script behaviours in a running player: the order of their lifecycle calls
// for objects made on the main thread and for a level read in the
// background, message delivery, destruction, failures and cloning. Every case
// runs with the direct-call entries off and on.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

namespace
{
const char kScriptsAssembly[] = "LifecycleScripts.dll";

struct Entry
{
    std::string message;
    int mode;
    int instanceID;
};

std::vector<Entry> gEntries;

void RecordEntry(std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int instanceID)
{
    gEntries.push_back(Entry{message, mode, instanceID});
}

// What the log core delivers, also the script exceptions (which it takes
// without the preprocessing step).
std::vector<std::pair<std::string, LogType>> gDelivered;

void ListenToEntry(const char* message, const char*, LogType type)
{
    gDelivered.emplace_back(message, type);
}

int gGUIListAdds = 0;

void DestroyOwnGameObject(MonoObject* behaviour)
{
    Object* object = ScriptingObjectGetCachedPtr(behaviour);
    if (object != nullptr)
        DestroyObjectImmediate(static_cast<MonoBehaviour*>(object)->GetGameObjectPtr(), false);
}

MonoClass* ScriptsClass(const char* name)
{
    return GetMonoManager().FindClassInAssembly(kScriptsAssembly, "", name);
}

// The scripts' journal since the last call, entries separated by spaces.
std::string TakeJournal()
{
    MonoObject* text = CallStaticMethodByName(ScriptsClass("Journal"), "Take", nullptr);
    return MonoStringToUTF8(reinterpret_cast<MonoString*>(text));
}

MonoScript* ScriptFor(const char* className)
{
    MonoClass* klass = ScriptsClass(className);
    if (MonoScript* existing = ObjectAsClass<MonoScript>(GetMonoManager().FindScriptByClass(klass)))
        return existing;
    return CreateMonoScriptForClass(klass);
}

Orvex::GameObject& MakeGameObject(const char* name)
{
    Orvex::GameObject* gameObject =
        static_cast<Orvex::GameObject*>(Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName(name);
    std::string error;
    AddComponent(*gameObject, kClassIDTransform, nullptr, &error);
    gameObject->Activate();
    return *gameObject;
}

MonoBehaviour* AddScript(Orvex::GameObject& gameObject, const char* className)
{
    std::string error;
    Orvex::Component* added = AddComponent(gameObject, kClassIDMonoBehaviour, ScriptFor(className), &error);
    EXPECT_EQ(error, "");
    return static_cast<MonoBehaviour*>(added);
}

std::vector<MonoBehaviour*> BehavioursOf(Orvex::GameObject& gameObject)
{
    std::vector<MonoBehaviour*> behaviours;
    for (int index = 0; index < gameObject.GetComponentCount(); ++index)
    {
        Orvex::Component* component = gameObject.GetComponentPtrAtIndex(index);
        if (component != nullptr && component->GetClassID() == kClassIDMonoBehaviour)
            behaviours.push_back(static_cast<MonoBehaviour*>(component));
    }
    return behaviours;
}

std::string RunFrames(int count)
{
    for (int frame = 0; frame < count; ++frame)
        PlayerLoop();
    return TakeJournal();
}

// Starts the player on the script data with the flag, records the log and
// gives scripts their test hook, then runs body.
class ScriptLifecycleTest : public testing::TestWithParam<bool>
{
protected:
    void Run(const std::function<void()>& body)
    {
        const bool directCalls = GetParam();
        RunInFreshProcess(
            [&]
            {
                SetScriptingDirectCallsEnabled(directCalls);
                ASSERT_TRUE(StartPlayer(TestDataFolder("Scripts")));
                mono_add_internal_call("TestHooks::DestroyOwnGameObject",
                                       reinterpret_cast<const void*>(&DestroyOwnGameObject));
                GetScriptComponentSeams().addToGUIList = [](MonoBehaviour&) { ++gGUIListAdds; };
                SetLogPreprocessCallback(&RecordEntry);
                SetLogCallback(&ListenToEntry, false);
                TakeJournal();
                body();
                SetLogCallback(nullptr, false);
                SetLogPreprocessCallback(nullptr);
            });
    }

    static std::string Messages()
    {
        std::string text;
        for (const Entry& entry : gEntries)
            text += entry.message + "|";
        return text;
    }
};

TEST_P(ScriptLifecycleTest, AwakeComesBeforeStartBeforeTheFirstUpdate)
{
    Run(
        []
        {
            Orvex::GameObject& gameObject = MakeGameObject("Made");
            AddScript(gameObject, "Plain");
            EXPECT_EQ(TakeJournal(), "Plain.Awake");
            EXPECT_EQ(RunFrames(1), "Plain.Start Plain.Update");
            EXPECT_EQ(RunFrames(2), "Plain.Update Plain.Update");
            EXPECT_EQ(Messages(), "");
        });
}

TEST_P(ScriptLifecycleTest, ALevelReadInTheBackgroundWakesItsBehavioursInOrder)
{
    Run(
        []
        {
            PreloadLevelOperation* operation = LoadLevelAsync("", 1, false, false);
            ASSERT_NE(operation, nullptr);
            ASSERT_TRUE(RunFramesUntilDone(*reinterpret_cast<AsyncOperation*>(operation)));
            operation->Release();
            std::string journal = TakeJournal();
            journal += (journal.empty() ? "" : " ") + RunFrames(2);
            EXPECT_EQ(journal.find("LoadedProbe.Awake LoadedProbe.Start LoadedProbe.Update"), 0u) << journal;
            EXPECT_EQ(Messages(), "");
        });
}

TEST_P(ScriptLifecycleTest, OnEnableRunsRightAfterAwakeWhenTheBehaviourIsAdded)
{
    Run(
        []
        {
            AddScript(MakeGameObject("Made"), "Enabling");
            EXPECT_EQ(TakeJournal(), "Enabling.Awake Enabling.OnEnable");
            EXPECT_EQ(gGUIListAdds, 1);
            EXPECT_EQ(RunFrames(1), "Enabling.Start Enabling.Update");
        });
}

TEST_P(ScriptLifecycleTest, ABehaviourDisabledBeforeItsFirstFrameStartsOnlyOnceEnabled)
{
    Run(
        []
        {
            MonoBehaviour* behaviour = AddScript(MakeGameObject("Made"), "Enabling");
            behaviour->SetEnabled(false);
            EXPECT_EQ(TakeJournal(), "Enabling.Awake Enabling.OnEnable Enabling.OnDisable");
            EXPECT_EQ(RunFrames(3), "");
            behaviour->SetEnabled(true);
            EXPECT_EQ(TakeJournal(), "Enabling.OnEnable");
            EXPECT_EQ(RunFrames(1), "Enabling.Start Enabling.Update");
        });
}

TEST_P(ScriptLifecycleTest, AScriptObjectGetsOnEnableThenAwake)
{
    Run(
        []
        {
            ScriptFor("DataObject");
            MonoMethod* makeWithNew = mono_class_get_method_from_name(ScriptsClass("DataObject"), "MakeWithNew", 0);
            EXPECT_TRUE(UnboxBoolean(CallStaticMethod(makeWithNew, nullptr)));
            EXPECT_EQ(TakeJournal(), "DataObject.OnEnable DataObject.Awake");
            EXPECT_EQ(Messages(), "DataObject must be instantiated using the ScriptableObject.CreateInstance method "
                                  "instead of new DataObject.|");

            gEntries.clear();
            MonoMethod* unscripted = mono_class_get_method_from_name(ScriptsClass("Unscripted"), "MakeWithNew", 0);
            CallStaticMethod(unscripted, nullptr);
            ASSERT_EQ(gEntries.size(), 2u);
            EXPECT_EQ(gEntries[1].message,
                      "Instance of Unscripted couldn't be created because there is no script with that name.");
        });
}

TEST_P(ScriptLifecycleTest, DestroyingItsOwnObjectInOnEnableSkipsTheLaterRegistrations)
{
    Run(
        []
        {
            Orvex::GameObject& gameObject = MakeGameObject("Doomed");
            const InstanceID gameObjectID = gameObject.GetInstanceID();
            AddScript(gameObject, "SelfDestroying");
            EXPECT_EQ(TakeJournal(), "SelfDestroying.OnEnable");
            EXPECT_EQ(gGUIListAdds, 0);
            EXPECT_EQ(Object::IDToPointer(gameObjectID), nullptr);
            EXPECT_EQ(RunFrames(1), "");
        });
}

TEST_P(ScriptLifecycleTest, ASecondWillDestroyComponentOnlyLogsItsError)
{
    Run(
        []
        {
            MonoBehaviour* behaviour = AddScript(MakeGameObject("Made"), "Plain");
            TakeJournal();
            behaviour->WillDestroyComponent();
            EXPECT_EQ(TakeJournal(), "Plain.OnDestroy");
            behaviour->WillDestroyComponent();
            EXPECT_EQ(TakeJournal(), "");
            ASSERT_EQ(gEntries.size(), 1u);
            EXPECT_EQ(gEntries[0].message,
                      "DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour");
            EXPECT_EQ(gEntries[0].instanceID, behaviour->GetInstanceID());
        });
}

TEST_P(ScriptLifecycleTest, MessagesThatSkipDisabledScriptsReachOnlyEnabledOnes)
{
    Run(
        []
        {
            Orvex::GameObject& gameObject = MakeGameObject("Listening");
            MonoBehaviour* behaviour = AddScript(gameObject, "Listener");
            gameObject.SendMessageWithArgument(kOnWillRenderObject, MessageData());
            EXPECT_EQ(TakeJournal(), "Listener.OnWillRenderObject");
            behaviour->SetEnabled(false);
            gameObject.SendMessageWithArgument(kOnWillRenderObject, MessageData());
            SendMessageToEveryActiveGameObject(kOnApplicationPause, MessageData::FromBool(true));
            EXPECT_EQ(TakeJournal(), "Listener.OnApplicationPause True");
            EXPECT_EQ(gameObject.GetSupportedMessages() & Orvex::kHasOnWillRenderObject,
                      int(Orvex::kHasOnWillRenderObject));
        });
}

TEST_P(ScriptLifecycleTest, TheSameMissingScriptWhileTheWorldRunsOnlyWarns)
{
    Run(
        []
        {
            Orvex::GameObject& gameObject = MakeGameObject("Scriptless");
            std::string error;
            MonoBehaviour* behaviour =
                static_cast<MonoBehaviour*>(AddComponentUnchecked(gameObject, kClassIDMonoBehaviour, nullptr, &error));
            ASSERT_NE(behaviour, nullptr);
            gEntries.clear();
            behaviour->SetScript(PPtr<MonoScript>());
            ASSERT_EQ(gEntries.size(), 1u);
            EXPECT_EQ(gEntries[0].message, "The referenced script on this Behaviour is missing!");
            EXPECT_EQ(gEntries[0].mode, kLogEngineWarning);
            EXPECT_EQ(gEntries[0].instanceID, behaviour->GetInstanceID());
            EXPECT_EQ(behaviour->GetInstance(), nullptr);
        });
}

TEST_P(ScriptLifecycleTest, AThrowingUpdateIsLoggedWithItsBehaviourAndTheFrameGoesOn)
{
    Run(
        []
        {
            MonoBehaviour* thrower = AddScript(MakeGameObject("Throwing"), "ThrowingUpdate");
            AddScript(MakeGameObject("Calm"), "Plain");
            TakeJournal();
            const std::string journal = RunFrames(2);
            EXPECT_EQ(journal, "Plain.Start ThrowingUpdate.Update Plain.Update ThrowingUpdate.Update Plain.Update");
            int exceptions = 0;
            for (const std::pair<std::string, LogType>& entry : gDelivered)
            {
                EXPECT_EQ(entry.second, kLogTypeException) << entry.first;
                EXPECT_NE(entry.first.find("thrown in Update"), std::string::npos) << entry.first;
                exceptions += entry.second == kLogTypeException ? 1 : 0;
            }
            EXPECT_EQ(exceptions, 2);
            EXPECT_NE(thrower->GetInstance(), nullptr);
        });
}

TEST_P(ScriptLifecycleTest, AScriptRebuiltWithAnotherClassCallsNothingUntilTheInstanceIsRebuilt)
{
    Run(
        []
        {
            MonoBehaviour* behaviour = AddScript(MakeGameObject("Made"), "Plain");
            RunFrames(1);
            MonoScript* script = behaviour->GetScript();
            script->Rebuild(ScriptsClass("Other"));
            EXPECT_EQ(RunFrames(2), "");
            behaviour->SendMessageWithArgument(kOnApplicationPause, MessageData::FromBool(false));
            EXPECT_EQ(TakeJournal(), "");
            behaviour->RebuildMonoInstance(nullptr);
            EXPECT_EQ(RunFrames(1), "Other.Update");
        });
}

TEST_P(ScriptLifecycleTest, AClonedBehaviourGetsABoundInstanceOfTheSameClass)
{
    Run(
        []
        {
            Orvex::GameObject& source = MakeGameObject("Source");
            MonoBehaviour* original = AddScript(source, "Plain");
            TakeJournal();
            Object* cloned = InstantiateSingle(source, Vector3f(1.0f, 0.0f, 0.0f), Quaternionf::identity);
            ASSERT_NE(cloned, nullptr);
            std::vector<MonoBehaviour*> behaviours = BehavioursOf(*static_cast<Orvex::GameObject*>(cloned));
            ASSERT_EQ(behaviours.size(), 1u);
            ASSERT_NE(behaviours[0]->GetInstance(), nullptr);
            EXPECT_NE(behaviours[0]->GetInstance(), original->GetInstance());
            EXPECT_EQ(behaviours[0]->GetClass(), ScriptsClass("Plain"));
            EXPECT_EQ(TakeJournal(), "Plain.Awake");
            EXPECT_EQ(Messages(), "");
        });
}

TEST_P(ScriptLifecycleTest, AddingAScriptAddsTheScriptsItRequires)
{
    Run(
        []
        {
            Orvex::GameObject& gameObject = MakeGameObject("Needy");
            AddScript(gameObject, "NeedsPlain");
            std::vector<MonoBehaviour*> behaviours = BehavioursOf(gameObject);
            ASSERT_EQ(behaviours.size(), 2u);
            EXPECT_EQ(behaviours[0]->GetClass(), ScriptsClass("Plain"));
            EXPECT_EQ(behaviours[1]->GetClass(), ScriptsClass("NeedsPlain"));
            EXPECT_EQ(TakeJournal(), "Plain.Awake");
            EXPECT_EQ(Messages(), "");
        });
}

// Coroutines ---------------------------------------------------------------------

TEST_P(ScriptLifecycleTest, CoroutinesStepByWhatTheyYieldAndEveryRecordIsFreed)
{
    Run(
        []
        {
            Orvex::GameObject& gameObject = MakeGameObject("Made");
            AddScript(gameObject, "Stepping");
            TakeJournal();
            // A coroutine ending in its first step gives null; Start runs as a
            // coroutine; yielding a finished coroutine continues at once.
            EXPECT_EQ(RunFrames(1), "ends finished-null frames.0 running");
            EXPECT_EQ(RunFrames(1), "frames.1 start.1");
            // The waiter resumes as soon as the awaited coroutine ends; a
            // coroutine that ended in its first step is yielded as null.
            EXPECT_EQ(RunFrames(1), "start.joined ends");
            EXPECT_EQ(RunFrames(1), "start.done");
            EXPECT_EQ(RunFrames(2), "");
            EXPECT_EQ(Messages(), "");
            // Only the record behind the managed Coroutine of the waited-for
            // coroutine is left; its finalizer frees it (see the next test).
            EXPECT_EQ(Coroutine::GetLiveCount(), 1);
            DestroyObjectImmediate(&gameObject, false);
            EXPECT_EQ(Coroutine::GetLiveCount(), 1);
        });
}

TEST_P(ScriptLifecycleTest, StoppingByNameLeavesOthersAndDeactivationStopsAll)
{
    Run(
        []
        {
            Orvex::GameObject& gameObject = MakeGameObject("Made");
            MonoBehaviour* behaviour = AddScript(gameObject, "Stopping");
            TakeJournal();
            std::string first = RunFrames(1);
            EXPECT_NE(first.find("named auto"), std::string::npos) << first;
            EXPECT_NE(first.find("end"), std::string::npos) << first;
            behaviour->StopCoroutine("Loop");
            std::string after = RunFrames(1);
            EXPECT_EQ(after.find("named"), std::string::npos) << after;
            EXPECT_NE(after.find("auto"), std::string::npos) << after;
            // Disabling the behaviour goes on; deactivating stops everything.
            behaviour->SetEnabled(false);
            EXPECT_NE(RunFrames(1).find("auto"), std::string::npos);
            gameObject.Deactivate(Orvex::kNormalDeactivate);
            EXPECT_EQ(RunFrames(2), "");
            // The managed Coroutine objects keep their records until the
            // collector finalizes them and the next frame frees them.
            for (int round = 0; round < 5 && Coroutine::GetLiveCount() != 0; ++round)
            {
                CallStaticMethodByName(ScriptsClass("Journal"), "Collect", nullptr);
                RunFrames(1);
            }
            EXPECT_EQ(Coroutine::GetLiveCount(), 0);
        });
}

TEST_P(ScriptLifecycleTest, InvokeChecksTheRateAndCallsByExactName)
{
    Run(
        []
        {
            Orvex::GameObject& gameObject = MakeGameObject("Made");
            const int callsBefore = GetDelayedCallManager().GetCallCount();
            MonoBehaviour* behaviour = AddScript(gameObject, "Invoking");
            TakeJournal();
            // Rates 0.00001, -1 and NaN raise; 0.0000101 and 0 are accepted
            // (then cancelled); delay 0 runs at the next pass, not at once.
            // Start runs in the start-up pass; the calls due at once run at the
            // next pass of the same frame. "once" and a method with a
            // parameter are not called.
            EXPECT_EQ(RunFrames(1),
                      "OrvexException ok OrvexException OrvexException ok invoking null-idle Once.False Tick");
            EXPECT_EQ(RunFrames(1), "");
            EXPECT_TRUE(behaviour->IsInvokingFromScript("Tick"));
            // A destroyed behaviour's calls never run.
            DestroyObjectImmediate(&gameObject, false);
            EXPECT_EQ(RunFrames(1), "");
            EXPECT_LE(GetDelayedCallManager().GetCallCount(), callsBefore + 1);
        });
}

TEST_P(ScriptLifecycleTest, DebugLogsWithModeAndContext)
{
    Run(
        []
        {
            Orvex::GameObject& gameObject = MakeGameObject("Made");
            MonoBehaviour* behaviour = AddScript(gameObject, "Logging");
            TakeJournal();
            EXPECT_EQ(RunFrames(1), "WriteError-null auto:(null) enabled");
            ASSERT_GE(gEntries.size(), 3u);
            EXPECT_EQ(gEntries[0].message, "an error");
            EXPECT_EQ(gEntries[0].mode, 0x4100);
            EXPECT_EQ(gEntries[0].instanceID, 0);
            EXPECT_EQ(gEntries[1].mode, 0x4400);
            EXPECT_EQ(gEntries[1].instanceID, behaviour->GetInstanceID());
        });
}

INSTANTIATE_TEST_SUITE_P(DirectCalls, ScriptLifecycleTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });
} // namespace
