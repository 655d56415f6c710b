#include "Tests/Game/Support/GameBench.h"

#include "PlatformDependent/iPhonePlayer/HttpTransport.h"
#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "PlatformDependent/iPhonePlayer/RunLoop.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/TouchInput.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"
#include "Tests/Game/Support/ManagedAllocationCounter.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/LoopbackHttpServer.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/TestPaths.h"
#include "Tests/Support/WaitUntil.h"

#include <gtest/gtest.h>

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

void InstallFixtureHooks()
{
    mono_add_internal_call("BenchHooks::SetTrigger", reinterpret_cast<const void*>(&SetTrigger));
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

void GameBench::ExpectJournalSteps(const std::vector<JournalStep>& steps)
{
    for (size_t index = 0; index < steps.size(); ++index)
    {
        if (steps[index].before)
            steps[index].before(*this);
        StepFrames(steps[index].frames);
        EXPECT_EQ(TakeJournal(), steps[index].journal) << "step " << index;
    }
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
