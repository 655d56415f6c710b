#pragma once

// The runtime of the engine-assembly benchmarks: the object model, the
// engine's bindings, the built engine assembly and a benchmark's test scripts
// compiled against it (scriptsAssembly, in data's "Managed" folder), once per
// process.

#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Mono/MonoTestSupport.h"

#include <cstdlib>
#include <string>

inline bool StartEngineApiBenchmarkRuntime(const std::string& data, const char* scriptsAssembly)
{
    setenv("MONO_DEBUG", "no-gdb-backtrace", 0);
    InitializeObjectModelForTests();
    InstallScriptBindings();
    if (!StartScriptingRuntime({data + "/Managed"}, data + "/Managed"))
        return false;
    return MakeLoadedMonoManager(data, {"OrvexEngine.dll", "NeverLoaded.dll", scriptsAssembly}) != nullptr;
}
