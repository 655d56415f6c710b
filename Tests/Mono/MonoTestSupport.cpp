/*
 * Starts the scripting runtime for the tests, loads test assemblies into a manager, calls managed
 * methods and records what gets logged. A test starts the runtime, then makes a loaded manager;
 * class lookups go through whichever manager exists, and small helpers turn the results of calls
 * into native values. Two log callbacks append to two lists under one mutex, and a ScriptLog
 * object clears the lists and installs the callbacks. An internal call registered at the start
 * raises from native code and counts what its stack objects did.
 */
#include "Tests/Mono/MonoTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

namespace
{
std::mutex gLogMutex;
std::vector<ScriptLogEntry> gLogEntries;
std::vector<ListenedLogEntry> gListenedEntries;

void ListenToEntry(const char* message, const char* strippedStackTrace, LogType type)
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    gListenedEntries.push_back(ListenedLogEntry{message, strippedStackTrace, int(type)});
}

// The strings arrive by mutable reference; this only copies them, so recording leaves the entry as
// it was.
void RecordEntry(std::string& message, std::string& stripped, std::string& trace, int, std::string& file, int& line,
                 int mode, int instanceID)
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    gLogEntries.push_back(ScriptLogEntry{message, stripped, trace, file, line, mode, instanceID});
}

RaiseProbeCounters gRaiseProbe;

// What a binding holds while it works: the counters show that its destructor
// ran after a raise.
struct HeldResource
{
    HeldResource() { ++gRaiseProbe.heldCreated; }
    ~HeldResource() { ++gRaiseProbe.heldDestroyed; }
};

// A host operation that refuses its input: raises and reports it.
bool RequireShortText(const std::string& text)
{
    // The size is in UTF-8 bytes, not characters: 8 bytes pass, 9 raise.
    if (text.size() <= 8)
        return true;
    RaiseFormattedEngineException("Text '%s' is too long", text.c_str());
    return false;
}

// The binding: holds a native string and a resource, calls the refusing
// operation and returns at once (zero) when it raised.
int RaiseFromNative(MonoString* managedText)
{
    // Made before the text and so destroyed after it. Its destructor runs only if the raise comes
    // back here and the function returns normally, which is what equal created and destroyed
    // counts show.
    HeldResource held;
    const std::string text = MonoStringToUTF8(managedText);
    if (!RequireShortText(text))
        return 0;
    gRaiseProbe.codeAfterRaiseRan = true;
    return int(text.size());
}

void RegisterTestInternalCalls()
{
    mono_add_internal_call("RaiseProbe::RaiseFromNative", reinterpret_cast<const void*>(&RaiseFromNative));
}
} // namespace

std::string MonoTestDataFolder()
{
    return TestsBuildFolder() + "/Mono/Data";
}

std::string MonoTestManagedFolder()
{
    return MonoTestDataFolder() + "/Managed";
}

std::string MonoTestNoWaitFolder()
{
    return TestsBuildFolder() + "/Mono/NoWait";
}

std::string MonoTestScriptsSource()
{
    return TestsSourceFolder() + "/Mono/Managed/GameScripts.cs";
}

int MonoTestThrowLine()
{
    return ThrowLineOf(MonoTestScriptsSource());
}

// Lines count from 1, so a marker on the third line gives 3. A file that cannot be opened or has
// no marker gives -1.
int ThrowLineOf(const std::string& sourcePath)
{
    std::ifstream source(sourcePath);
    std::string text;
    for (int line = 1; std::getline(source, text); ++line)
    {
        if (text.find("// THROW-LINE") != std::string::npos)
            return line;
    }
    return -1;
}

bool StartTestScriptingRuntime(const std::vector<std::string>& searchPaths)
{
    static bool started = false;
    static bool result = false;
    if (started)
        return result;
    // Set before the work, so a failed first start is not tried again: later calls return false
    // whatever paths they pass.
    started = true;
    setenv("MONO_DEBUG", "no-gdb-backtrace", 0);
    InitializeObjectModelForTests();
    SetRegisterScriptBindingsFunction(&RegisterTestInternalCalls);
    result = StartScriptingRuntime(searchPaths, searchPaths.empty() ? std::string() : searchPaths.front());
    return result;
}

MonoManager* MakeLoadedMonoManager(const std::string& dataFolder, const std::vector<std::string>& names)
{
    // The directory and the names have to be in place before AfterLoad; the directory stays
    // changed after the return.
    SetCurrentDirectory(dataFolder);
    MonoManager* manager =
        static_cast<MonoManager*>(Object::Produce(kClassIDMonoManager, 0, kMemBaseObject, kCreateObjectDefault));
    manager->SetAssemblyNames(names);
    manager->AfterLoad(kAfterLoadDefault);
    return manager;
}

std::vector<std::string> DefaultTestAssemblyNames()
{
    return {"OrvexEngine.dll", "Skipped.dll", "GameScripts.dll"};
}

// One recorder at a time: the lists and callbacks are shared, so a second one would empty the
// first one's entries, and its destructor would stop the recording for both.
ScriptLog::ScriptLog()
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    gLogEntries.clear();
    gListenedEntries.clear();
    SetLogPreprocessCallback(&RecordEntry);
    SetLogCallback(&ListenToEntry, true);
}

ScriptLog::~ScriptLog()
{
    SetLogPreprocessCallback(nullptr);
    SetLogCallback(nullptr, false);
}

std::vector<ListenedLogEntry> ScriptLog::Listened() const
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    return gListenedEntries;
}

std::vector<ScriptLogEntry> ScriptLog::Entries() const
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    return gLogEntries;
}

// An entry counts once however often it holds the text, and an empty text matches every entry.
int ScriptLog::CountContaining(const std::string& text) const
{
    int count = 0;
    for (const ListenedLogEntry& entry : Listened())
        count += entry.message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

int ScriptLog::ErrorCount() const
{
    int count = 0;
    for (const ScriptLogEntry& entry : Entries())
    {
        const LogType type = LogTypeFromMode(entry.mode);
        count += type == kLogTypeError || type == kLogTypeException ? 1 : 0;
    }
    return count;
}

MonoClass* ScriptClass(const char* name, const char* nameSpace)
{
    MonoManager* manager = GetMonoManagerIfExists();
    return manager != nullptr ? manager->FindClassInAnyImage(nameSpace, name) : nullptr;
}

// A missing method fails the test without stopping it, and null goes back to the caller.
MonoMethod* ScriptMethod(MonoClass* klass, const char* name)
{
    MonoMethod* method = klass != nullptr ? mono_class_get_method_from_name(klass, name, -1) : nullptr;
    EXPECT_NE(method, nullptr) << name;
    return method;
}

MonoObject* CallScript(const char* className, const char* methodName, void** arguments)
{
    return CallStaticMethod(ScriptMethod(ScriptClass(className), methodName), arguments);
}

std::string StringResult(MonoObject* result)
{
    return MonoStringToUTF8(reinterpret_cast<MonoString*>(result));
}

// -999 stands for a null result, as after an exception. A number comes back boxed, and unboxing
// points at the value inside the object; the managed type must be int, as nothing here checks it.
int IntResult(MonoObject* result)
{
    return result != nullptr ? *static_cast<int*>(mono_object_unbox(result)) : -999;
}

float FloatResult(MonoObject* result)
{
    return result != nullptr ? *static_cast<float*>(mono_object_unbox(result)) : -999.0F;
}

RaiseProbeCounters& GetRaiseProbeCounters()
{
    return gRaiseProbe;
}
