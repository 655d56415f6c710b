/*
 * Runs a test body against a started player and gives it string-based calls into the test scripts.
 * The runner installs the keyboard, starts the player and collects its log in two globals, which
 * the log accessors read while the body runs. The field probe helpers all go through the script
 * class lookup, so they work only inside such a body.
 */
#include "Tests/Mono/TextEditing/TextEditingTestSupport.h"

#include "Classes/KeyboardDelegate.h"
#include "Classes/TouchScreenKeyboardNative.h"
#include "PlatformDependent/iPhonePlayer/SystemKeyboard.h"
#include "PlatformDependent/iPhonePlayer/ToolbarRecord.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptKeyboard.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
std::vector<std::string> gLogged;
int gLoggedExceptions = 0;

// Exceptions with their stack.
void Collect(const char* message, const char* stack, LogType type)
{
    // The stack joins the message in one entry, so a substring search covers both.
    gLogged.emplace_back(type == kLogTypeException && stack != nullptr ? std::string(message) + "\n" + stack
                                                                         : std::string(message));
    if (type == kLogTypeException)
        ++gLoggedExceptions;
}
} // namespace

void RunInTextEditingPlayer(const std::function<void()>& body)
{
    RunInFreshProcess(
        [&]
        {
            SetScriptKeyboardFunctions(&TouchScreenKeyboardNative::ScriptFunctions());
            GetSystemKeyboard().Reset();
            // A failed start returns from this lambda here, so neither the body nor the teardown
            // below runs.
            ASSERT_TRUE(StartPlayer(TestsBuildFolder() + "/Mono/TextEditing/Data/TextEditing"));
            // Cleared after the start, so a count of 0 exceptions speaks for the body alone.
            gLogged.clear();
            gLoggedExceptions = 0;
            SetLogCallback(&Collect, false);
            body();
            SetLogCallback(nullptr, false);
            DestroyKeyboardDelegate();
        });
}

const std::vector<std::string>& LoggedMessages()
{
    return gLogged;
}

int LoggedExceptionCount()
{
    return gLoggedExceptions;
}

MonoClass* ScriptsClass(const char* name)
{
    MonoClass* klass = GetMonoManager().FindClassInAssembly("TextEditingScripts.dll", "", name);
    EXPECT_NE(klass, nullptr) << name;
    return klass;
}

std::string CallScripts(const char* className, const char* method, void** arguments)
{
    MonoClass* klass = ScriptsClass(className);
    // A missing class has already failed the test in the lookup; the empty string differs from
    // "(no result)".
    if (klass == nullptr)
        return "";
    MonoObject* result = CallStaticMethodByName(klass, method, arguments);
    // The cast is unchecked: the method must return a string or null.
    return result != nullptr ? MonoStringToUTF8(reinterpret_cast<MonoString*>(result)) : "(no result)";
}

MonoBehaviour* AddFieldProbe()
{
    MonoBehaviour* probe = AddScriptBehaviour("Fields", ScriptsClass("FieldProbe"));
    EXPECT_NE(probe, nullptr);
    return probe;
}

void PressKeyboardDone()
{
    // Needs a keyboard that a field press has already opened.
    GetKeyboardDelegate()->toolbar->FindSystemItem(0)->Press();
}

void SetFieldProbeMode(const char* mode)
{
    void* arguments[] = {CreateScriptingString(mode)};
    CallScripts("FieldProbe", "SetMode", arguments);
}

std::string TakeFieldJournal()
{
    return CallScripts("FieldProbe", "Take");
}
