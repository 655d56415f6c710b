/*
 * Runs a test body in a child process where a player has been started on script test data, and
 * gives the body helpers to build objects and call managed code. RunInScriptPlayer comes first,
 * because the class lookups and managed calls below need the runtime it starts. Control also goes
 * the other way: test scripts call the TestHooks functions registered there to change native
 * objects in the middle of a script call. One of those hooks leaves a running thread and its
 * result in globals, which JoinQueueingThread collects afterwards.
 */
#include "Tests/Mono/Objects/ObjectsTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/NativeSendMessageQueue.h"
#include "Runtime/Mono/ScriptingObjectUtility.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

namespace
{
const char kScriptsAssembly[] = "ObjectUtilityScripts.dll";

int TagFromName(MonoString* name)
{
    return TagFromScriptString(name);
}

void QueueMessage(MonoString* objectName, MonoString* methodName)
{
    // Both converted strings are temporaries that last until the end of this statement, so the
    // pointers are good only while Add runs.
    GetNativeSendMessageQueue().Add(MonoStringToUTF8(objectName).c_str(), MonoStringToUTF8(methodName).c_str(),
                                    NativeSendMessageArgument());
}

void DestroyGameObjectNow(MonoObject* behaviour)
{
    // A wrapper with no native object behind it is ignored. The cast is unchecked, so scripts must
    // pass a MonoBehaviour.
    if (Object* object = ScriptingObjectGetCachedPtr(behaviour))
        DestroyObjectImmediate(static_cast<MonoBehaviour*>(object)->GetGameObjectPtr(), false);
}

void DestroyFirstChildNow(MonoObject* behaviour)
{
    Object* object = ScriptingObjectGetCachedPtr(behaviour);
    Transform* transform =
        object != nullptr ? static_cast<MonoBehaviour*>(object)->GetGameObject().QueryTransform() : nullptr;
    // One call removes one child, so a script with three children needs three calls to clear them.
    // Without children it does nothing.
    if (transform != nullptr && transform->GetChildrenCount() > 0)
        DestroyObjectImmediate(transform->GetChild(0).GetGameObjectPtr(), false);
}

// Outlives the script call that starts it. Assigning over a thread that is still joinable
// terminates the process, so join it before the hook is called again.
std::thread gQueueingThread;
// Atomic because the queueing thread sets it while the script's thread reads it.
std::atomic<bool> gThreadAdded{false};
// A plain bool is enough, as the queueing thread never touches it.
bool gAddedWhileCallerRan = false;

// Called by a script inside the drain: another thread appends a request, and
// the caller gives it time to reach the queue's lock before it returns into
// the drain.
void QueueMessageFromOtherThread(MonoString* objectName, MonoString* methodName)
{
    gThreadAdded = false;
    // The names are converted here and captured by value, so the new thread holds no managed
    // strings.
    gQueueingThread = std::thread(
        [object = MonoStringToUTF8(objectName), method = MonoStringToUTF8(methodName)]
        {
            GetNativeSendMessageQueue().Add(object.c_str(), method.c_str(), NativeSendMessageArgument());
            gThreadAdded = true;
        });
    // The snapshot is true if Add finished within these 50 ms. A thread still waiting inside Add
    // leaves it false.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gAddedWhileCallerRan = gThreadAdded.load();
}
} // namespace

void RunInScriptPlayer(const std::function<void()>& body)
{
    RunInFreshProcess(
        [&]
        {
            // A failed start returns from this lambda, so body does not run without a player.
            ASSERT_TRUE(StartPlayer(TestsBuildFolder() + "/Mono/Objects/Data/ScriptObjects"));
            // Each name must match the managed class and method that declares the internal call,
            // or the script's call cannot be resolved.
            mono_add_internal_call("TestHooks::TagFromName", reinterpret_cast<const void*>(&TagFromName));
            mono_add_internal_call("TestHooks::DestroyGameObjectNow",
                                   reinterpret_cast<const void*>(&DestroyGameObjectNow));
            mono_add_internal_call("TestHooks::DestroyFirstChildNow",
                                   reinterpret_cast<const void*>(&DestroyFirstChildNow));
            mono_add_internal_call("TestHooks::QueueMessage", reinterpret_cast<const void*>(&QueueMessage));
            mono_add_internal_call("TestHooks::QueueMessageFromOtherThread",
                                   reinterpret_cast<const void*>(&QueueMessageFromOtherThread));
            // Discards what scripts wrote during startup, so the body's first TakeJournal holds
            // its own entries alone.
            TakeJournal();
            body();
        });
}

bool JoinQueueingThread()
{
    // The check allows a call when no thread was started, or a second call. The snapshot is
    // returned rather than gThreadAdded, which is true once the join is done.
    if (gQueueingThread.joinable())
        gQueueingThread.join();
    return gAddedWhileCallerRan;
}

MonoClass* ScriptsClass(const char* name)
{
    return GetMonoManager().FindClassInAssembly(kScriptsAssembly, "", name);
}

MonoObject* TypeOf(MonoClass* klass)
{
    return reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)));
}

MonoObject* CallScripts(const char* className, const char* methodName, void** arguments)
{
    return CallStaticMethodByName(ScriptsClass(className), methodName, arguments);
}

std::string StringOf(MonoObject* string)
{
    return MonoStringToUTF8(reinterpret_cast<MonoString*>(string));
}

int IntResultOf(MonoObject* boxed)
{
    // Null reads as 0, the same as a boxed zero. The box must hold a 32-bit integer.
    return boxed != nullptr ? *static_cast<int*>(mono_object_unbox(boxed)) : 0;
}

MonoMethod* ScriptMethodOf(MonoClass* klass, const char* name)
{
    // A count of -1 matches any number of parameters, so an overloaded name does not select a
    // particular overload.
    return klass != nullptr ? mono_class_get_method_from_name(klass, name, -1) : nullptr;
}

std::string TakeJournal()
{
    return StringOf(CallScripts("Journal", "Take"));
}

Orvex::GameObject& MakeGameObject(const char* name, Orvex::GameObject* parent)
{
    Orvex::GameObject* gameObject =
        static_cast<Orvex::GameObject*>(Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName(name);
    std::string error;
    // The Transform has to exist before SetParent below can use it, and a given parent needs one
    // too. Activation comes last, when the object is already in its place.
    AddComponent(*gameObject, kClassIDTransform, nullptr, &error);
    EXPECT_EQ(error, "");
    if (parent != nullptr)
        gameObject->QueryTransform()->SetParent(parent->QueryTransform(), kNoSetParentOption);
    gameObject->Activate();
    return *gameObject;
}

namespace
{
// The script of the named class, made once.
MonoScript* CheckedScriptOfClass(MonoClass* klass, const char* className)
{
    // ASSERT_ macros need a void function, so a missing class is recorded as a failure with its
    // name and the call goes on.
    EXPECT_NE(klass, nullptr) << className;
    return ScriptOfClass(klass);
}

MonoScript* ScriptFor(const char* className)
{
    return CheckedScriptOfClass(ScriptsClass(className), className);
}
} // namespace

MonoBehaviour* AddScript(Orvex::GameObject& gameObject, const char* className)
{
    std::string error;
    Orvex::Component* added = AddComponent(gameObject, kClassIDMonoBehaviour, ScriptFor(className), &error);
    EXPECT_EQ(error, "") << className;
    return static_cast<MonoBehaviour*>(added);
}

MonoBehaviour* MakeScriptObject(const char* className)
{
    MonoBehaviour* behaviour =
        static_cast<MonoBehaviour*>(Object::Produce(kClassIDMonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->Reset();
    PPtr<MonoScript> script;
    script.SetInstanceID(ScriptFor(className)->GetInstanceID());
    behaviour->SetScript(script);
    // Runs after SetScript, so the object already knows its script when loading finishes.
    behaviour->AfterLoad(kAfterLoadInstantiateOrCode);
    return behaviour;
}

std::vector<Object*> ObjectsOf(MonoArray* array)
{
    std::vector<Object*> objects;
    if (array == nullptr)
        return objects;
    // Pushes one entry per element, so an index in the result matches the index in the array.
    for (uintptr_t index = 0; index < mono_array_length(array); ++index)
        objects.push_back(ScriptingObjectGetCachedPtr(mono_array_get(array, MonoObject*, index)));
    return objects;
}

std::string IDText(const Object& object)
{
    return std::to_string(object.GetInstanceID());
}

MonoClass* BindingClass(const char* name, const char* nameSpace)
{
    return GetMonoManager().FindClassInAssembly("ObjectBindingScripts.dll", nameSpace, name);
}

MonoScript* BindingScript(const char* className)
{
    return CheckedScriptOfClass(BindingClass(className), className);
}

MonoBehaviour* AddBindingScript(Orvex::GameObject& gameObject, const char* className)
{
    std::string error;
    Orvex::Component* added = AddComponent(gameObject, kClassIDMonoBehaviour, BindingScript(className), &error);
    EXPECT_EQ(error, "") << className;
    return static_cast<MonoBehaviour*>(added);
}

std::vector<std::pair<std::string, std::string>> ParseLines(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
    {
        // Splits at the first '=', so "a=b=c" gives "a" and "b=c". Without one, find returns npos
        // and npos + 1 wraps to 0, so both halves hold the whole line.
        const size_t equals = line.find('=');
        lines.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    return lines;
}
