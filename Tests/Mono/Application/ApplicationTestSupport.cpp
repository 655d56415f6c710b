/*
 * Boots a player in a child process for a test and gives the test body shorthand for calling
 * static methods of the test scripts and unpacking their results. The probe and journal calls look
 * their classes up in one script assembly, so they need the player that RunInApplicationPlayer has
 * started. Log entries take another path: while a recorder lives, the log callback appends them to
 * a file-wide list, which the recorder's queries then read.
 */
#include "Tests/Mono/Application/ApplicationTestSupport.h"

#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

namespace
{
const char kScriptsAssembly[] = "ApplicationScripts.dll";

// File-wide because the log callback is a plain function with no context argument. Recorders share
// it, so making a second one empties what the first has gathered.
std::vector<LogRecorder::Entry> gEntries;

void Record(std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int)
{
    gEntries.push_back({message, mode});
}
} // namespace

std::string ApplicationTestDataFolder()
{
    return TestsBuildFolder() + "/Mono/Application/Data/ApplicationData";
}

void RunInApplicationPlayer(const std::function<void()>& body)
{
    RunInFreshProcess(
        [&]
        {
            SetPlatformRoot(MakeTemporaryFolder());
            SetPlayerPrefs(new PlayerPrefs());
            ASSERT_TRUE(StartPlayer(ApplicationTestDataFolder()));
            // Drops what the scripts journalled during the start, so the body's first TakeJournal
            // sees just its own entries.
            TakeJournal();
            body();
        });
}

MonoClass* ApplicationScriptsClass(const char* name)
{
    return GetMonoManager().FindClassInAssembly(kScriptsAssembly, "", name);
}

MonoObject* CallProbe(const char* methodName, void** arguments)
{
    return CallStaticMethodByName(ApplicationScriptsClass("ApplicationProbe"), methodName, arguments);
}

std::string StringOf(MonoObject* string)
{
    return MonoStringToUTF8(reinterpret_cast<MonoString*>(string));
}

bool BoolOf(MonoObject* boxed)
{
    // A null result reads as false instead of being unboxed.
    return boxed != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(boxed)) != 0;
}

MonoString* ManagedString(const std::string& text)
{
    // The length is passed in UTF-8 bytes, so the text does not end at an embedded zero.
    return mono_string_new_len(mono_domain_get(), text.data(), unsigned(text.size()));
}

std::string TakeJournal()
{
    return StringOf(CallStaticMethodByName(ApplicationScriptsClass("Journal"), "Take", nullptr));
}

void RunFrames(int count)
{
    for (int frame = 0; frame < count; ++frame)
        PlayerLoop();
}

LogRecorder::LogRecorder()
{
    gEntries.clear();
    SetLogPreprocessCallback(&Record);
}

LogRecorder::~LogRecorder()
{
    SetLogPreprocessCallback(nullptr);
}

const std::vector<LogRecorder::Entry>& LogRecorder::Entries() const
{
    return gEntries;
}

int LogRecorder::CountContaining(const std::string& part) const
{
    int count = 0;
    for (const Entry& entry : gEntries)
        count += entry.message.find(part) != std::string::npos ? 1 : 0;
    return count;
}

void LogRecorder::Clear()
{
    gEntries.clear();
}

std::string LogRecorder::Text() const
{
    std::string text;
    for (const Entry& entry : gEntries)
        text += entry.message + " (mode " + std::to_string(entry.mode) + ")\n";
    return text;
}
