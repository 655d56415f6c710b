#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

#include <string>
#include <vector>

// Start and end of the managed runtime (one per process: it is started once
// and never restarted after CleanupScriptingRuntime).

// Starts the runtime with its root domain "Orvex Root Domain". The search
// paths form the runtime's assembly search path (joined with ":") and are
// kept as the platform assembly folders; the core library comes from the
// installed runtime. Managed float arithmetic keeps double intermediates and
// rounds at each store. Installs the scripting host, fills the engine's
// scripting seams and registers the script bindings. False when the root
// domain cannot be made (or the runtime was already started).
bool StartScriptingRuntime(const std::vector<std::string>& searchPaths, const std::string& configurationFolder);
// Removes the host and the log preprocess callback and shuts the runtime
// down. Nothing managed may run afterwards.
void CleanupScriptingRuntime();
bool IsScriptingRuntimeStarted();
MonoDomain* GetScriptingRootDomain();

// The runtime's platform-assembly callback: whether the folder of the
// assembly path is one of the platform assembly folders. Prints which of the
// two it is.
bool IsPlatformAssembly(const char* assemblyPath);
const std::vector<std::string>& GetPlatformAssemblyFolders();

// Registration of the engine's internal calls, run once by
// StartScriptingRuntime right after the root domain exists. Empty until the
// engine's bindings install their function; tests register their own calls.
typedef void (*RegisterScriptBindingsFunction)();
void SetRegisterScriptBindingsFunction(RegisterScriptBindingsFunction function);

// The direct-call flag: set at process entry when ahead-of-time compiled
// entry points may be called directly (GetMethodCompiledEntry).
void SetScriptingDirectCallsEnabled(bool enabled);
bool GetScriptingDirectCallsEnabled();
