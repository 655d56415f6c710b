// Script behaviours in a running player: the order of their lifecycle calls
// for objects made on the main thread and for a level read in the
// background, message delivery, destruction, failures and cloning. Every case
// runs with the direct-call entries off and on.
#include "Runtime/Allocator/LeakCheck.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerState.h"
#include "Runtime/Misc/PreloadManager.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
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
// The stack trace of each delivered entry, as scripts' log callbacks get it.
std::vector<std::string> gDeliveredTraces;

void ListenToEntry(const char* message, const char* strippedStackTrace, LogType type)
{
    gDelivered.emplace_back(message, type);
    gDeliveredTraces.emplace_back(strippedStackTrace);
}

// How many entries were delivered, each expected to be an exception whose
// text holds thrown.
int DeliveredExceptions(const char* thrown)
{
    int exceptions = 0;
    for (const std::pair<std::string, LogType>& entry : gDelivered)
    {
        EXPECT_EQ(entry.second, kLogTypeException) << entry.first;
        EXPECT_NE(entry.first.find(thrown), std::string::npos) << entry.first;
        exceptions += entry.second == kLogTypeException ? 1 : 0;
    }
    return exceptions;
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
    return ScriptOfClass(ScriptsClass(className));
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
            // The preload data's other script is used by nothing: its class
            // is not initialised, with compiled entries or without.
            EXPECT_EQ(journal.find("UnusedProbe"), std::string::npos) << journal;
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
            // The component is gone with its game object: no pointer comes back.
            EXPECT_EQ(AddScript(gameObject, "SelfDestroying"), nullptr);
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
            // From the second pass on a started behaviour's Update is made
            // straight from its manager slot: the third frame goes that way.
            const std::string journal = RunFrames(3);
            EXPECT_EQ(journal, "Plain.Start ThrowingUpdate.Update Plain.Update ThrowingUpdate.Update Plain.Update "
                               "ThrowingUpdate.Update Plain.Update");
            EXPECT_EQ(DeliveredExceptions("thrown in Update"), 3);
            EXPECT_NE(thrower->GetInstance(), nullptr);
        });
}

// Game time moves only when the test says: the clock stands still, each
// frame advances it by one fixed step of kStep seconds.
constexpr double kStep = 0.125;

class ManualGameClock
{
public:
    ManualGameClock()
    {
        m_Clock.SetStopped(true);
        m_Previous = SetPlatformClock(&m_Clock);
        GetTimeManager().SetFixedDeltaTime(float(kStep));
        GetTimeManager().ResetTime();
    }
    ~ManualGameClock() { SetPlatformClock(m_Previous); }

    // One frame kStep seconds after the last; its journal.
    std::string Frame()
    {
        m_Clock.Advance(kStep);
        return RunFrames(1);
    }

private:
    ManualPlatformClock m_Clock;
    PlatformClock* m_Previous = nullptr;
};

// The line of the scripts' source that holds text (1 for the first); -1 when
// none does.
int ScriptsSourceLineOf(const std::string& text)
{
    std::ifstream source(TestsSourceFolder() + "/Player/Managed/LifecycleScripts.cs");
    std::string line;
    for (int number = 1; std::getline(source, line); ++number)
    {
        if (line.find(text) != std::string::npos)
            return number;
    }
    return -1;
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The methods of the located frames of a trace, outermost last: each line
// with a location, up to its parameter list.
std::vector<std::string> LocatedFrames(const std::string& trace)
{
    std::vector<std::string> frames;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.find(" (at ") != std::string::npos)
            frames.push_back(line.substr(0, line.find(" (")));
    }
    return frames;
}

// A script method that throws is logged with the file and line of its throw,
// on the console and in what the log callbacks get, with every script frame
// down to the one the engine called, however short the methods are and
// whatever they ask of the compiler. No frame of the runtime's own shows:
// neither the entry that called into the script nor the helper that ran a
// static constructor.
TEST_P(ScriptLifecycleTest, AMethodThatThrowsIsLoggedAtItsOwnLineWithEveryScriptFrame)
{
    struct Case
    {
        const char* script;
        // The exception's message, which stands on the line of its throw only.
        const char* message;
        int frames;
        int exceptions;
        // The methods of the trace's frames, innermost first: the
        // exception's, then those of the script that called into the engine
        // (named as the engine's stack trace names them).
        std::vector<std::string> trace;
    };
    // Update and LateUpdate run for three frames: the first through the
    // behaviour, the next ones straight from the manager's slot. The step
    // throws as Start starts its coroutine; the message is sent from Update.
    // The coroutine's wait ends within its five frames. A static constructor
    // that threw fails every later use of its class.
    const Case cases[] = {
        {"ThrowsInUpdate", "one-line Update", 3, 3, {"ThrowsInUpdate.Update"}},
        {"ThrowsInLateUpdate", "one-line LateUpdate", 3, 3, {"ThrowsInLateUpdate.LateUpdate"}},
        {"ThrowsInCoroutineStep",
         "one-line coroutine step",
         1,
         1,
         {"ThrowsInCoroutineStep+Step.MoveNext", "OrvexEngine.MonoBehaviour:StartCoroutine(IEnumerator)",
          "ThrowsInCoroutineStep:Start()"}},
        {"ThrowsInMessageTarget",
         "one-line message target",
         1,
         1,
         {"ThrowsInMessageTarget.Target", "OrvexEngine.GameObject:SendMessage(String)",
          "ThrowsInMessageTarget:Update()"}},
        {"ThrowsTwoCallsDeep",
         "two calls deep",
         3,
         3,
         {"ThrowsTwoCallsDeep.Inner", "ThrowsTwoCallsDeep.Outer", "ThrowsTwoCallsDeep.Update"}},
        {"ThrowsInAggressivelyInlined",
         "aggressively inlined",
         3,
         3,
         {"ThrowsInAggressivelyInlined.Inner", "ThrowsInAggressivelyInlined.Outer",
          "ThrowsInAggressivelyInlined.Update"}},
        {"ThrowsInCoroutineAfterAWait",
         "coroutine after a wait",
         5,
         1,
         {"ThrowsInCoroutineAfterAWait.Inner", "ThrowsInCoroutineAfterAWait.Outer",
          "ThrowsInCoroutineAfterAWait+<Run>c__Iterator0.MoveNext"}},
        {"ThrowsInStaticConstructor",
         "static constructor",
         2,
         2,
         {"ThrowsInStaticConstructor+Settings..cctor", "ThrowsInStaticConstructor.Update"}},
    };
    Run(
        [&]
        {
            ManualGameClock clock;
            for (const Case& entry : cases)
            {
                SCOPED_TRACE(entry.script);
                const int line = ScriptsSourceLineOf('"' + std::string(entry.message) + '"');
                ASSERT_GT(line, 0);
                const std::string location = "LifecycleScripts.cs:" + std::to_string(line) + ")";
                Orvex::GameObject& gameObject = MakeGameObject(entry.script);
                AddScript(gameObject, entry.script);
                gDelivered.clear();
                gDeliveredTraces.clear();
                testing::internal::CaptureStdout();
                for (int frame = 0; frame < entry.frames; ++frame)
                    clock.Frame();
                const std::string console = testing::internal::GetCapturedStdout();
                DestroyObjectImmediate(&gameObject, false);

                EXPECT_EQ(DeliveredExceptions(entry.message), entry.exceptions);
                for (const std::string& trace : gDeliveredTraces)
                {
                    // The first frame is the one that threw.
                    EXPECT_TRUE(trace.substr(0, trace.find('\n')).ends_with(location)) << trace;
                    EXPECT_EQ(LocatedFrames(trace), entry.trace) << trace;
                    EXPECT_EQ(trace.find("wrapper"), std::string::npos) << trace;
                }
                EXPECT_EQ(CountOf(console, "LifecycleScripts.cs Line: " + std::to_string(line) + ")"),
                          size_t(entry.exceptions))
                    << console;
                EXPECT_EQ(console.find("(wrapper"), std::string::npos) << console;
            }
        });
}

TEST_P(ScriptLifecycleTest, ACameraCallsTheScriptsTerrainHookWithItsMaskAndCullsOnWhenItThrows)
{
    Run(
        []
        {
            std::string error;
            Camera* camera =
                static_cast<Camera*>(AddComponent(MakeGameObject("Viewer"), kClassIDCamera, nullptr, &error));
            ASSERT_NE(camera, nullptr) << error;
            TakeJournal();
            gDelivered.clear();
            camera->SetCullingMask(0x1234u);
            camera->Cull();
            EXPECT_EQ(TakeJournal(), "CullAllTerrains 4660");

            camera->SetCullingMask(0x666u);
            camera->Cull();
            ASSERT_EQ(gDelivered.size(), 1u);
            EXPECT_EQ(gDelivered[0].second, kLogTypeException);
            EXPECT_NE(gDelivered[0].first.find("terrain cull failed"), std::string::npos) << gDelivered[0].first;

            // A mask of 0 skips the hook; the next cull calls it again.
            camera->SetCullingMask(0u);
            camera->Cull();
            camera->SetCullingMask(0x1234u);
            camera->Cull();
            EXPECT_EQ(TakeJournal(), "CullAllTerrains 4660");
            EXPECT_EQ(gDelivered.size(), 1u);
        });
}

// A behaviour with OnRenderImage on a camera's game object joins the camera's
// chain as its method's attributes say, runs through it with the textures it
// is given, and leaves it when disabled.
TEST_P(ScriptLifecycleTest, OnRenderImageJoinsTheCameraChainAsItsAttributesSay)
{
    Run(
        []
        {
            std::string error;
            Orvex::GameObject& viewer = MakeGameObject("Viewer");
            Camera* camera = static_cast<Camera*>(AddComponent(viewer, kClassIDCamera, nullptr, &error));
            ASSERT_NE(camera, nullptr) << error;
            MonoBehaviour* final = AddScript(viewer, "FinalEffect");
            MonoBehaviour* opaque = AddScript(viewer, "OpaqueEffect");
            MonoBehaviour* toneMapper = AddScript(viewer, "ToneMapper");
            const ImageFilters& filters = camera->GetRenderLoop().GetImageFilters();
            const std::vector<ImageFilter>& finalList = filters.GetFinalFilters();
            ASSERT_EQ(finalList.size(), 2u);
            EXPECT_EQ(finalList[0].component, final);
            EXPECT_FALSE(finalList[0].transformsToLDR);
            EXPECT_EQ(finalList[1].component, toneMapper);
            EXPECT_TRUE(finalList[1].transformsToLDR);
            ASSERT_EQ(filters.GetAfterOpaqueFilters().size(), 1u);
            EXPECT_EQ(filters.GetAfterOpaqueFilters()[0].component, opaque);
            EXPECT_TRUE(filters.GetAfterOpaqueFilters()[0].afterOpaque);

            TakeJournal();
            for (const ImageFilter& filter : std::vector<ImageFilter>(finalList))
                filter.callback(filter.component, nullptr, nullptr);
            EXPECT_EQ(TakeJournal(), "FinalEffect False False ToneMapper");

            opaque->SetEnabled(false);
            final->SetEnabled(false);
            EXPECT_FALSE(filters.HasAfterOpaqueFilters());
            ASSERT_EQ(finalList.size(), 1u);
            EXPECT_EQ(finalList[0].component, toneMapper);
            EXPECT_EQ(Messages(), "");
        });
}

TEST_P(ScriptLifecycleTest, AScriptRebuiltWithAnotherClassCallsNothingUntilTheInstanceIsRebuilt)
{
    Run(
        []
        {
            MonoBehaviour* behaviour = AddScript(MakeGameObject("Made"), "Plain");
            // Two frames: the behaviour has started and its Update is made
            // from the manager's slot when the cache changes.
            RunFrames(2);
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

// Steps through the compiled entries as through the runtime: an exception
// thrown in a step is logged once and ends its coroutine; a value-type
// enumerator keeps its own state from step to step.
TEST_P(ScriptLifecycleTest, AThrowingStepEndsItsCoroutineAndAValueTypeEnumeratorKeepsItsState)
{
    Run(
        []
        {
            AddScript(MakeGameObject("Odd"), "SteppingOddly");
            TakeJournal();
            EXPECT_EQ(RunFrames(1), "throws.0 struct.1");
            EXPECT_EQ(RunFrames(4), "struct.2 struct.3");
            EXPECT_EQ(DeliveredExceptions("thrown in a coroutine"), 1);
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

// Coroutine waits -----------------------------------------------------------------

// An operation the test completes by hand, as a level load's producer would.
class ManualOperation : public AsyncOperation
{
public:
    bool IsDone() override { return m_Done; }
    float GetProgress() override { return m_Done ? 1.0f : 0.0f; }
    void Complete()
    {
        m_Done = true;
        InvokeCoroutine();
    }

private:
    bool m_Done = false;
};

ManualOperation* gOperation = nullptr;
// Keeps the wrapper PendingOperation made alive until the test lets it go.
uint32_t gOperationWrapper = 0;
int gWaiters = 1;

// A wrapper of gOperation, as the engine's bindings make one: it holds a
// reference of its own, which its finalizer drops.
MonoObject* PendingOperation()
{
    MonoClass* klass = GetScriptingClassTable().GetClass(kScriptingAsyncOperation);
    MonoObject* wrapper = mono_object_new(mono_domain_get(), klass);
    MarkOwnedByManagedObject(gOperation);
    gOperation->Retain();
    mono_field_set_value(wrapper, mono_class_get_field_from_name(klass, "m_Ptr"), &gOperation);
    gOperationWrapper = mono_gchandle_new(wrapper, false);
    return wrapper;
}

int Waiters()
{
    return gWaiters;
}

InstanceID gDestroyedID = 0;

MonoObject* DestroyedGameObject()
{
    Orvex::GameObject& gameObject = MakeGameObject("Destroyed");
    gDestroyedID = gameObject.GetInstanceID();
    MonoObject* wrapper = ScriptingObjectOf(&gameObject);
    DestroyObjectImmediate(&gameObject, false);
    return wrapper;
}

// The collector scans the native stack conservatively: a collection runs
// below a scrubbed stretch of it, so that a pointer left in a dead frame keeps
// no script or Coroutine alive.
[[gnu::noinline]] void CollectBelowAScrubbedStack()
{
    volatile char scrub[64 * 1024];
    for (size_t index = 0; index < sizeof(scrub); ++index)
        scrub[index] = 0;
    CallStaticMethodByName(ScriptsClass("Journal"), "Collect", nullptr);
}

// Collects managed garbage and runs frames until no coroutine record is left
// (records behind a managed Coroutine wait for its finalizer).
int LiveRecordsAfterCollection()
{
    for (int round = 0; round < 5 && Coroutine::GetLiveCount() != 0; ++round)
    {
        CollectBelowAScrubbedStack();
        RunFrames(1);
    }
    return Coroutine::GetLiveCount();
}

void RegisterWaitAndLogHooks()
{
    mono_add_internal_call("WaitAndLogHooks::PendingOperation", reinterpret_cast<const void*>(&PendingOperation));
    mono_add_internal_call("WaitAndLogHooks::Waiters", reinterpret_cast<const void*>(&Waiters));
    mono_add_internal_call("WaitAndLogHooks::DestroyedGameObject", reinterpret_cast<const void*>(&DestroyedGameObject));
}

TEST_P(ScriptLifecycleTest, EachWaitResumesInItsPhaseOfTheFrameAndSecondsByGameTime)
{
    Run(
        []
        {
            ManualGameClock clock;
            AddScript(MakeGameObject("Made"), "Waiting");
            TakeJournal();
            // Start and its coroutines run in the start-up pass. The fixed-step
            // pass comes after FixedUpdate, the frame pass after Update (and
            // again after LateUpdate), the end-of-frame pass last; a null
            // yield waits for the next frame.
            EXPECT_EQ(clock.Frame(), "start.wait FixedUpdate fixed Update LateUpdate end");
            const double started = GetTimeManager().GetCurTime();
            // The first frame after the clock's reset takes the default step
            // and no fixed step.
            EXPECT_EQ(clock.Frame(), "Update start.next LateUpdate");
            // WaitForSeconds(0.5): the first frame pass at 0.5 s of game time
            // after the start, never earlier, once.
            double previous = GetTimeManager().GetCurTime() - started;
            for (int frame = 0; frame < 8; ++frame)
            {
                const std::string journal = clock.Frame();
                const double elapsed = GetTimeManager().GetCurTime() - started;
                const bool due = elapsed >= 0.5 && previous < 0.5;
                EXPECT_EQ(journal, due ? "FixedUpdate Update seconds LateUpdate" : "FixedUpdate Update LateUpdate")
                    << "after " << elapsed << " s";
                previous = elapsed;
            }
            EXPECT_EQ(Messages(), "");
            EXPECT_EQ(LiveRecordsAfterCollection(), 0);
        });
}

TEST_P(ScriptLifecycleTest, OnlyOneOfTwoWaitersOnACoroutineResumesAndStoppingByNameSkipsIt)
{
    Run(
        []
        {
            MonoBehaviour* behaviour = AddScript(MakeGameObject("Made"), "Joining");
            TakeJournal();
            EXPECT_EQ(RunFrames(1), "first.wait second.wait");
            EXPECT_EQ(Messages(), "Another coroutine is already waiting for this coroutine!\nCurrently only one "
                                  "coroutine can wait for another coroutine!|");
            // Both waiters were started by the name "Waiter"; the first waits
            // for a coroutine, which stopping by name leaves alone.
            behaviour->StopCoroutine("Waiter");
            EXPECT_EQ(RunFrames(3), "shared.done first.joined");
            EXPECT_EQ(RunFrames(2), "");
            // The script's field holds the shared coroutine's managed Coroutine
            // until the behaviour goes.
            DestroyObjectImmediate(behaviour->GetGameObjectPtr(), false);
            EXPECT_EQ(LiveRecordsAfterCollection(), 0);
        });
}

struct AwaitCase
{
    const char* name;
    int waiters;
    bool destroyFirst;
    // The journal of the next frame, then after the operation completes.
    const char* nextFrame;
    const char* afterCompletion;
    const char* messages;
};

const AwaitCase kAwaitCases[] = {
    {"yielded once", 1, false, "", "await.0", ""},
    {"yielded twice", 2, false, "await.1", "await.0",
     "This asynchronous operation is already being yielded from another coroutine. An asynchronous operation can "
     "only be yielded once.|"},
    {"behaviour destroyed", 1, true, "", "", ""},
};

TEST_P(ScriptLifecycleTest, AnOperationResumesItsOneWaiterOnCompletionUnlessItsBehaviourIsGone)
{
    for (const AwaitCase& awaitCase : kAwaitCases)
    {
        SCOPED_TRACE(awaitCase.name);
        Run(
            [&]
            {
                RegisterWaitAndLogHooks();
                gOperation = new ManualOperation();
                gWaiters = awaitCase.waiters;
                Orvex::GameObject& gameObject = MakeGameObject("Made");
                AddScript(gameObject, "Awaiting");
                EXPECT_EQ(RunFrames(1), "");
                EXPECT_EQ(RunFrames(1), awaitCase.nextFrame);
                if (awaitCase.destroyFirst)
                    DestroyObjectImmediate(&gameObject, false);
                gOperation->Complete();
                EXPECT_EQ(RunFrames(1), awaitCase.afterCompletion);
                EXPECT_EQ(Messages(), awaitCase.messages);
                // The coroutine let go of the operation (the test and the
                // wrapper hold the rest) and every record is freed.
                EXPECT_EQ(gOperation->GetRetainCount(), 2);
                EXPECT_EQ(LiveRecordsAfterCollection(), 0);
                // The wrapper's finalizer drops the last reference whenever it
                // runs: the operation is not touched after this.
                mono_gchandle_free(gOperationWrapper);
                gOperation->Release();
                gOperation = nullptr;
            });
    }
}

TEST_P(ScriptLifecycleTest, ADestroyedContextKeepsItsIDAndLevelsAboveOneLogAsErrors)
{
    Run(
        []
        {
            RegisterWaitAndLogHooks();
            AddScript(MakeGameObject("Made"), "LoggingMore");
            TakeJournal();
            gEntries.clear();
            EXPECT_EQ(RunFrames(1), "enabled:.");
            ASSERT_EQ(gEntries.size(), 3u) << Messages();
            EXPECT_EQ(gEntries[0].message, "destroyed context");
            EXPECT_EQ(gEntries[0].mode, 0x4400);
            EXPECT_EQ(gEntries[0].instanceID, gDestroyedID);
            EXPECT_NE(gDestroyedID, 0);
            EXPECT_EQ(gEntries[1].message, "Null");
            EXPECT_EQ(gEntries[1].instanceID, 0);
            EXPECT_EQ(gEntries[2].message, "level three");
            EXPECT_EQ(gEntries[2].mode, 0x4100);
        });
}

TEST_P(ScriptLifecycleTest, DestroyingABehaviourTakesItsInvokesOutOfTheQueue)
{
    Run(
        []
        {
            Orvex::GameObject& gameObject = MakeGameObject("Made");
            const int callsBefore = GetDelayedCallManager().GetCallCount();
            AddScript(gameObject, "Invoking");
            RunFrames(1);
            EXPECT_EQ(GetDelayedCallManager().GetCallCount(), callsBefore + 1);
            DestroyObjectImmediate(&gameObject, false);
            EXPECT_EQ(GetDelayedCallManager().GetCallCount(), callsBefore);
        });
}

TEST_P(ScriptLifecycleTest, TheRuntimesShutdownFreesTheRecordsItsFinalizersHandedOver)
{
    Run(
        []
        {
            Orvex::GameObject& gameObject = MakeGameObject("Made");
            AddScript(gameObject, "Joining");
            RunFrames(1);
            DestroyObjectImmediate(&gameObject, false);
            // The finalizers queue the records; no frame empties the queue.
            CallStaticMethodByName(ScriptsClass("Journal"), "Collect", nullptr);
            EXPECT_NE(Coroutine::GetLiveCount(), 0);
            PlayerCleanup();
            EXPECT_EQ(Coroutine::GetLiveCount(), 0);
        });
}

TEST_P(ScriptLifecycleTest, FinalizersRunningWhileCoroutinesStepOnlyQueueTheirRecords)
{
    Run(
        []
        {
            Orvex::GameObject& gameObject = MakeGameObject("Made");
            AddScript(gameObject, "Churning");
            RunFrames(30);
            EXPECT_EQ(Messages(), "");
            DestroyObjectImmediate(&gameObject, false);
            EXPECT_EQ(LiveRecordsAfterCollection(), 0);
        });
}

// The engine allocations of the runtime's finalizer thread so far (0 before
// it first allocates).
unsigned long FinalizerThreadAllocations()
{
    ThreadEngineAllocations threads[128];
    const size_t count = GetEngineAllocationsByThread(threads, std::size(threads));
    unsigned long made = 0;
    for (size_t index = 0; index < std::min(count, std::size(threads)); ++index)
        if (std::strcmp(threads[index].name, "Finalizer") == 0)
            made += threads[index].count;
    return made;
}

// Every frame of the script starts twenty coroutines with managed wrappers
// and collects: the finalizer thread hands hundreds of records over to the
// frames, in batches of every size, and allocates nothing doing so.
TEST_P(ScriptLifecycleTest, TheFinalizerThreadHandsCollectedRecordsOverWithoutAllocating)
{
    Run(
        []
        {
            Orvex::GameObject& gameObject = MakeGameObject("Made");
            AddScript(gameObject, "Churning");
            const unsigned long before = FinalizerThreadAllocations();
            RunFrames(30);
            DestroyObjectImmediate(&gameObject, false);
            EXPECT_EQ(LiveRecordsAfterCollection(), 0);
            EXPECT_EQ(FinalizerThreadAllocations() - before, 0u);
        });
}

INSTANTIATE_TEST_SUITE_P(DirectCalls, ScriptLifecycleTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });
} // namespace
