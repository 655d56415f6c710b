#include "Tests/Game/Support/GameBench.h"

#include "PlatformDependent/iPhonePlayer/HttpTransport.h"
#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "PlatformDependent/iPhonePlayer/RunLoop.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/TouchInput.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Kit/AudioKitEnvironment.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"
#include "Tests/Game/Support/ManagedAllocationCounter.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/LoopbackHttpServer.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/TestPaths.h"
#include "Tests/Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <string>

#include <mono/metadata/object.h>

namespace
{
const char kFixtureAssembly[] = "GameBenchFixtures.dll";
const char kJournalClass[] = "Journal";

void SetTrigger(MonoObject* collider, MonoBoolean trigger)
{
    if (Collider* native = ScriptingObjectToObjectOrRaise<Collider>(collider))
        native->SetIsTrigger(trigger != 0);
}

// A new sphere collider on the game object, also beside one it has: the
// engine's AddComponent takes one collider of a class per object, while
// loaded scenes may hold several (a well's range and its solid core).
MonoObject* AddSphereCollider(MonoObject* gameObject)
{
    Orvex::GameObject* native = ScriptingObjectToObjectOrRaise<Orvex::GameObject>(gameObject);
    if (native == nullptr)
        return nullptr;
    std::string error;
    Orvex::Component* sphere = AddComponentUnchecked(*native, kClassIDSphereCollider, nullptr, &error);
    return sphere != nullptr ? ScriptingObjectOf(sphere) : nullptr;
}

MonoBoolean IsPlaying(MonoObject* source)
{
    const AudioSource* native = ScriptingObjectToObjectOrRaise<AudioSource>(source);
    return native != nullptr && native->IsPlaying();
}

// What a line renderer's script calls left it: its widths, its two colours
// (as stored, in bytes), its points.
void LineWidths(MonoObject* line, Vector2f* widths)
{
    *widths = Vector2f();
    if (const LineRenderer* native = ScriptingObjectToObjectOrRaise<LineRenderer>(line))
        *widths = Vector2f(native->GetParameters().startWidth, native->GetParameters().endWidth);
}

void LineColors(MonoObject* line, ColorRGBA32* start, ColorRGBA32* end)
{
    *start = ColorRGBA32(0, 0, 0, 0);
    *end = ColorRGBA32(0, 0, 0, 0);
    if (const LineRenderer* native = ScriptingObjectToObjectOrRaise<LineRenderer>(line))
    {
        *start = native->GetParameters().startColor;
        *end = native->GetParameters().endColor;
    }
}

int LinePointCount(MonoObject* line)
{
    const LineRenderer* native = ScriptingObjectToObjectOrRaise<LineRenderer>(line);
    return native != nullptr ? int(native->GetPositions().size()) : 0;
}

// The point of the index; zero outside the line.
void LinePoint(MonoObject* line, int index, Vector3f* point)
{
    *point = Vector3f(0.0F, 0.0F, 0.0F);
    const LineRenderer* native = ScriptingObjectToObjectOrRaise<LineRenderer>(line);
    if (native != nullptr && index >= 0 && size_t(index) < native->GetPositions().size())
        *point = native->GetPositions()[size_t(index)];
}

void InstallFixtureHooks()
{
    mono_add_internal_call("BenchHooks::SetTrigger", reinterpret_cast<const void*>(&SetTrigger));
    mono_add_internal_call("BenchHooks::AddSphereCollider", reinterpret_cast<const void*>(&AddSphereCollider));
    mono_add_internal_call("BenchHooks::IsPlaying", reinterpret_cast<const void*>(&IsPlaying));
    mono_add_internal_call("BenchHooks::LineWidths", reinterpret_cast<const void*>(&LineWidths));
    mono_add_internal_call("BenchHooks::LineColors", reinterpret_cast<const void*>(&LineColors));
    mono_add_internal_call("BenchHooks::LinePointCount", reinterpret_cast<const void*>(&LinePointCount));
    mono_add_internal_call("BenchHooks::LinePoint", reinterpret_cast<const void*>(&LinePoint));
}

void UseLoopbackWeb()
{
    HttpTransport::GlobalInit();
    HttpSettings settings;
    settings.proxy = std::string();
    settings.loopbackOnly = true;
    settings.caFile = TestCertificates::Get().GetCaFile();
    settings.idleTimeoutSeconds = 5;
    HttpTransport::SetSettings(settings);
}
} // namespace

std::string GameBenchDataFolder()
{
    return TestsBuildFolder() + "/Game/Data/GameBench";
}

std::string ReleaseGameBenchDataFolder()
{
    return TestsBuildFolder() + "/Game/Data/GameBenchRelease";
}

GameBench::GameBench() : m_Fingers(m_Clock)
{
}

GameBench& GameBench::Get()
{
    static GameBench bench;
    return bench;
}

bool GameBench::Start(const GameBenchOptions& options)
{
    static bool started = false;
    if (started)
        return true;
    started = true;
    return Get().StartPlayerOn(options);
}

bool GameBench::StartPlayerOn(const GameBenchOptions& options)
{
    m_Log.Install();
    m_Clock.SetTime(kStartSeconds);
    SetPlatformClock(&m_Clock);
    m_Root = options.root.empty() ? MakeTemporaryFolder("game-bench") : options.root;
    SetPlatformRoot(m_Root);
    if (options.countManagedAllocations && !ManagedAllocationCounter::Install())
        return false;
    if (options.loopbackWeb)
        UseLoopbackWeb();
    // The data's audio manager plays on the kit's null device, also in the
    // game's benchmarks.
    AudioKitEnvironment::UseNullDeviceUnlessSet();
    const std::string dataFolder = options.dataFolder.empty() ? GameBenchDataFolder() : options.dataFolder;
    if (!StartScriptingRuntimeForData(dataFolder))
        return false;
    InstallFixtureHooks();
    if (!StartPlayer(dataFolder))
        return false;
    // As the shell's surface services do: the touch table behind the
    // engine's touches, positions from the bottom of the screen.
    InitPlatformInput();
    GetEngineSeams().getActiveTouchCount = &GetActiveTouchCount;
    GetEngineSeams().getTouch = &GetTouch;
    GetEngineSeams().resetPlatformInput = &ResetPlatformInput;
    GetSurfaceHost().getScreenHeight = [] { return GetScreenManager().GetHeight(); };
    TakeJournal();
    return true;
}

void GameBench::StepFrames(int count)
{
    for (int frame = 0; frame < count; ++frame)
    {
        m_Clock.Advance(kFrameSeconds);
        BeginTouchFrame();
        PlayerLoop();
    }
}

namespace
{
// Each step's action and frames, then what read gives against the step's
// expected text.
template <class Step, class Read>
void ExpectSteps(GameBench& bench, const std::vector<Step>& steps, std::string Step::*expected, const Read& read)
{
    for (size_t index = 0; index < steps.size(); ++index)
    {
        const Step& step = steps[index];
        if (step.before)
            step.before(bench);
        bench.StepFrames(step.frames);
        EXPECT_EQ(read(), step.*expected) << "step " << index;
    }
}
} // namespace

void GameBench::ExpectJournalSteps(const std::vector<JournalStep>& steps)
{
    ExpectSteps(*this, steps, &JournalStep::journal, [this] { return TakeJournal(); });
}

void GameBench::ExpectTextSteps(const std::vector<TextStep>& steps, const char* className, const char* method)
{
    ExpectSteps(*this, steps, &TextStep::text, [&] { return Text(className, method); });
}

std::function<void(GameBench&)> FixtureCall(const char* className, const char* method)
{
    return [className, method](GameBench& bench) { bench.Call(className, method); };
}

bool GameBench::RunFramesUntil(const std::function<bool()>& done)
{
    return WaitUntil(
        [&]
        {
            GetMainRunLoop().RunInMode(0.0, false);
            StepFrames(1);
            return done();
        });
}

bool GameBench::LoadLevel(int index)
{
    PreloadLevelOperation* operation = LoadLevelAsync("", index, false, true);
    if (operation == nullptr)
        return false;
    operation->Release();
    StepFrames(1);
    return GetLoadedLevel() == index;
}

MonoClass* GameBench::FixtureClass(const char* className)
{
    MonoClass* klass = GetMonoManager().FindClassInAssembly(kFixtureAssembly, "", className);
    EXPECT_NE(klass, nullptr) << "no fixture class " << className;
    return klass;
}

MonoObject* GameBench::Call(const char* className, const char* method, std::vector<void*> arguments)
{
    MonoClass* klass = FixtureClass(className);
    if (klass == nullptr)
        return nullptr;
    return CallStaticMethodByName(klass, method, arguments.empty() ? nullptr : arguments.data());
}

std::string GameBench::Text(const char* className, const char* method, std::vector<void*> arguments)
{
    return MonoStringToUTF8(reinterpret_cast<MonoString*>(Call(className, method, std::move(arguments))));
}

std::string GameBench::TakeJournal()
{
    return Text(kJournalClass, "Take");
}

MonoString* GameBench::String(const std::string& utf8)
{
    return CreateScriptingStringFromStdString(utf8);
}

void* GameBench::Unbox(MonoObject* boxed)
{
    EXPECT_NE(boxed, nullptr) << "the fixture call gave no value";
    return boxed != nullptr ? mono_object_unbox(boxed) : nullptr;
}
