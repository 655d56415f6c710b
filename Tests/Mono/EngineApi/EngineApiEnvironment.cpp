// One runtime for the binary, with the engine's real bindings, the built
// engine assembly and the scripts compiled against it.
#include "Tests/Mono/EngineApi/EngineApiTestSupport.h"

#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
std::vector<ScriptLogEntry> gLoadLog;

class EngineApiEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        setenv("MONO_DEBUG", "no-gdb-backtrace", 0);
        InitializeObjectModelForTests();
        InstallScriptBindings();
        const std::string data = TestsBuildFolder() + "/Mono/EngineApi/Data";
        const std::string managed = data + "/Managed";
        ASSERT_TRUE(StartScriptingRuntime({managed}, managed));
        ScriptLog log;
        MonoManager* manager =
            MakeLoadedMonoManager(data, {"OrvexEngine.dll", "NeverLoaded.dll", "EngineApiScripts.dll"});
        gLoadLog = log.Entries();
        ASSERT_NE(manager, nullptr);
    }
    // Ends the runtime as the player's clean-up does: the loading thread
    // first (the runtime's clean-up waits for every thread attached to it),
    // then the runtime, which finalizes the wrappers still alive so that they
    // free the native objects they own (the curve of a script's
    // AnimationCurve, for one).
    void TearDown() override
    {
        DeletePreloadManager();
        CleanupScriptingRuntime();
    }
};

testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new EngineApiEnvironment);
} // namespace

const std::vector<ScriptLogEntry>& EngineApiLoadLog()
{
    return gLoadLog;
}

std::string EngineApiScriptsSource()
{
    return TestsSourceFolder() + "/Mono/EngineApi/Managed/EngineApiScripts.cs";
}
