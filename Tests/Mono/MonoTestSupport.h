#pragma once

// Shared by the scripting host's tests: the runtime start, the built test
// assemblies, a log recorder that keeps whole entries, and managed lookups.

#include "Runtime/Mono/ScriptingTypes.h"

#include <string>
#include <vector>

class MonoManager;

// Data/ (its Managed folder holds OrvexEngine.dll, Skipped.dll and
// GameScripts.dll) and NoWait/ (an OrvexEngine.dll without WaitForSeconds).
std::string MonoTestDataFolder();
std::string MonoTestManagedFolder();
std::string MonoTestNoWaitFolder();
// The test scripts' source file, and the line of its "THROW-LINE" marker.
std::string MonoTestScriptsSource();
int MonoTestThrowLine();

// The object model, then the runtime (MONO_DEBUG=no-gdb-backtrace) with the
// search paths; the test scripts' internal calls are registered. Once per
// process: later calls return the first result.
bool StartTestScriptingRuntime(const std::vector<std::string>& searchPaths);
// A MonoManager (slot 5) with the names; its AfterLoad runs with the data
// folder as the engine's current directory.
MonoManager* MakeLoadedMonoManager(const std::string& dataFolder, const std::vector<std::string>& names);

// The default assembly names of the shared data: engine, skipped index 1,
// scripts.
std::vector<std::string> DefaultTestAssemblyNames();

// One log entry as the log core saw it.
struct ScriptLogEntry
{
    std::string message;
    std::string strippedStackTrace;
    std::string stackTrace;
    std::string file;
    int line;
    int mode;
    int instanceID;
};

// An entry as the scripts' log callback sees it: every entry, also those
// made with the log core directly (script exceptions).
struct ListenedLogEntry
{
    std::string message;
    std::string strippedStackTrace;
    int type;
};

// Records every log entry while it lives: the entries made through LogMessage
// (the log preprocess callback, with mode and context) and every entry the
// log core delivers (the scripts' log callback).
class ScriptLog
{
public:
    ScriptLog();
    ~ScriptLog();
    std::vector<ScriptLogEntry> Entries() const;
    std::vector<ListenedLogEntry> Listened() const;
    // Entries (of every kind) whose message contains the text.
    int CountContaining(const std::string& text) const;
    // Error-type entries (errors and exceptions).
    int ErrorCount() const;
};

// A class of the test scripts (global namespace unless given).
MonoClass* ScriptClass(const char* name, const char* nameSpace = "");
// A method of the class by name (any parameter count); asserts it exists.
MonoMethod* ScriptMethod(MonoClass* klass, const char* name);
// Calls a static method of the scripts and returns its result (null on an
// exception, which is logged).
MonoObject* CallScript(const char* className, const char* methodName, void** arguments = nullptr);
std::string StringResult(MonoObject* result);
int IntResult(MonoObject* result);
float FloatResult(MonoObject* result);

// Counters of the internal call "RaiseProbe::RaiseFromNative".
struct RaiseProbeCounters
{
    int heldCreated = 0;
    int heldDestroyed = 0;
    bool codeAfterRaiseRan = false;
};
RaiseProbeCounters& GetRaiseProbeCounters();
