#pragma once

// The runtime of the engine-assembly benchmarks: the object model, the
// engine's bindings, the built engine assembly and the test scripts compiled
// against it, once per process.

#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Mono/MonoTestSupport.h"

#include <cstdlib>
#include <string>

inline bool StartEngineApiBenchmarkRuntime()
{
    setenv("MONO_DEBUG", "no-gdb-backtrace", 0);
    InitializeObjectModelForTests();
    InstallScriptBindings();
    const std::string data = ORVEX_ENGINE_API_TEST_DATA_DIR;
    if (!StartScriptingRuntime({data + "/Managed"}, data + "/Managed"))
        return false;
    return MakeLoadedMonoManager(data, {"OrvexEngine.dll", "NeverLoaded.dll", "EngineApiScripts.dll"}) != nullptr;
}
