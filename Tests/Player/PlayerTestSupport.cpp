/*
 * Brings up enough of the player inside a test process to load data, run scripts and inspect the
 * resulting objects and errors. Start-up is layered: StartPlayer calls StartEngine, which first
 * starts the scripting runtime, and a failing layer stops those after it. Scripting state and the
 * null graphics device belong to the process, so a test needing another data folder needs a fresh
 * process. Once the engine runs, the helpers build scripted objects, look objects up by name and
 * drive frames, while ErrorLog gathers errors through a process-wide log callback.
 */
#include "Tests/Player/PlayerTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

std::string TestDataFolder(const std::string& name)
{
    return TestsBuildFolder() + "/Player/Data/" + name;
}

bool StartScriptingRuntimeForData(const std::string& dataFolder)
{
    // A runtime that already runs is kept and reported as success, even if it was started for a
    // different data folder.
    if (IsScriptingRuntimeStarted())
        return true;
    // The final 0 leaves a value already present in the environment untouched.
    setenv("MONO_DEBUG", "no-gdb-backtrace", 0);
    const std::string managed = dataFolder + "/Managed";
    InstallScriptBindings();
    // As the shell's start-up does: the mixer thread runs script filters.
    InstallMonoScriptingDomainAttacher();
    return StartScriptingRuntime({managed}, managed);
}

// The optional callback runs after the engine's non-graphics phase but before the null device is
// set and the graphics phase begins. It is skipped if an earlier step fails.
bool StartEngine(const std::string& dataFolder, const std::function<void()>& betweenPhases)
{
    // Lives for the rest of the process, like the shell's device.
    static GfxDeviceNull device;
    if (!StartScriptingRuntimeForData(dataFolder))
        return false;
    if (!PlayerInitEngineNoGraphics(dataFolder, MakeTemporaryFolder()))
        return false;
    if (betweenPhases)
        betweenPhases();
    SetGfxDevice(&device);
    return PlayerInitEngineGraphics();
}

bool StartPlayer(const std::string& dataFolder)
{
    if (!StartEngine(dataFolder))
        return false;
    PlayerLoadFirstLevel();
    return true;
}

MonoScript* ScriptOfClass(MonoClass* klass)
{
    if (MonoScript* existing = ObjectAsClass<MonoScript>(GetMonoManager().FindScriptByClass(klass)))
        return existing;
    return CreateMonoScriptForClass(klass);
}

MonoBehaviour* AddScriptBehaviour(const std::string& name, MonoClass* scriptClass)
{
    // Checked before anything is produced, so a null class leaves no stray game object behind.
    if (scriptClass == nullptr)
        return nullptr;
    Orvex::GameObject* gameObject =
        static_cast<Orvex::GameObject*>(Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName(name.c_str());
    std::string error;
    AddComponent(*gameObject, kClassIDTransform, nullptr, &error);
    // The object is activated with its Transform in place, so the behaviour joins an already
    // active object.
    gameObject->Activate();
    Orvex::Component* added =
        AddComponent(*gameObject, kClassIDMonoBehaviour, CreateMonoScriptForClass(scriptClass), &error);
    return static_cast<MonoBehaviour*>(added);
}

std::vector<Orvex::GameObject*> FindGameObjects(const std::string& name)
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(kClassIDGameObject, &objects, true);
    std::vector<Orvex::GameObject*> found;
    for (Object* object : objects)
    {
        if (name == object->GetName())
            found.push_back(static_cast<Orvex::GameObject*>(object));
    }
    return found;
}

Orvex::GameObject* FindGameObject(const std::string& name)
{
    const std::vector<Orvex::GameObject*> found = FindGameObjects(name);
    // A name shared by several objects gives null just as a missing one does, so a test can't
    // silently pick the wrong object.
    return found.size() == 1 ? found.front() : nullptr;
}

// Lists direct children in index order, without descending further. An object without a Transform
// gives an empty list.
std::vector<std::string> ChildNames(Orvex::GameObject& gameObject)
{
    std::vector<std::string> names;
    Transform* transform = gameObject.QueryTransform();
    if (transform == nullptr)
        return names;
    for (int index = 0; index < transform->GetChildrenCount(); ++index)
        names.push_back(transform->GetChild(index).GetGameObject().GetName());
    return names;
}

bool RunFramesUntilDone(AsyncOperation& operation)
{
    return WaitUntil(
        [&operation]
        {
            // Tested before the frame so that an operation already done costs no extra PlayerLoop.
            if (operation.IsDone())
                return true;
            PlayerLoop();
            return operation.IsDone();
        });
}

// Static because the callback is a plain function without an instance. Constructing another
// ErrorLog clears the entries, and destroying either one stops recording for both, so keep one
// alive at a time.
std::vector<std::string> ErrorLog::s_Entries;

ErrorLog::ErrorLog()
{
    s_Entries.clear();
    SetLogPreprocessCallback(&Record);
}

ErrorLog::~ErrorLog()
{
    SetLogPreprocessCallback(nullptr);
}

int ErrorLog::Count(const std::string& message) const
{
    // Counts entries equal to the whole message, whereas Contains accepts a fragment.
    return int(std::count(s_Entries.begin(), s_Entries.end(), message));
}

bool ErrorLog::Contains(const std::string& part) const
{
    return std::any_of(s_Entries.begin(), s_Entries.end(),
                       [&part](const std::string& entry) { return entry.find(part) != std::string::npos; });
}

std::string ErrorLog::Text() const
{
    std::string text;
    for (const std::string& entry : s_Entries)
        text += "\n  " + entry;
    return text;
}

void ErrorLog::Record(std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int)
{
    if (LogTypeFromMode(mode) == kLogTypeError)
        s_Entries.push_back(message);
}

int CountOccurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    // Advancing by one character counts overlapping matches: "aa" in "aaa" is found at 0 and 1,
    // giving 2.
    for (std::size_t position = text.find(part); position != std::string::npos;
         position = text.find(part, position + 1))
        ++count;
    return count;
}
