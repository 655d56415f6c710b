#pragma once

// Shared by the tests of the object utilities, the GUI callback and the
// native message queue: a running player on the test data (a child process
// per test), scene building and the scripts' journal.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Mono/ScriptingTypes.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class MonoBehaviour;
class MonoScript;
class Object;
namespace Orvex
{
class GameObject;
}

// Starts the player on the test data in a child process of its own, with
// the scripts' internal calls registered, then runs body there.
void RunInScriptPlayer(const std::function<void()>& body);

// Joins the thread that TestHooks.QueueMessageFromOtherThread started;
// whether its request was appended before the script call returned into the
// drain (it must not have been: the drain holds the queue's lock).
bool JoinQueueingThread();

MonoClass* ScriptsClass(const char* name);
// The managed System.Type of a class.
MonoObject* TypeOf(MonoClass* klass);
// The journal since the last call, entries separated by spaces.
std::string TakeJournal();
// A static method of the test scripts by name.
MonoObject* CallScripts(const char* className, const char* methodName, void** arguments = nullptr);
std::string StringOf(MonoObject* string);
int IntResultOf(MonoObject* boxed);
// A method of the class by name, any parameter count.
MonoMethod* ScriptMethodOf(MonoClass* klass, const char* name);

// An active game object with a Transform, optionally under a parent.
Orvex::GameObject& MakeGameObject(const char* name, Orvex::GameObject* parent = nullptr);
MonoBehaviour* AddScript(Orvex::GameObject& gameObject, const char* className);
// A script object (no game object) of a ScriptableObject-derived class.
MonoBehaviour* MakeScriptObject(const char* className);

// The engine objects of a managed array of wrappers, in order.
std::vector<Object*> ObjectsOf(MonoArray* array);
// Instance IDs as text, for journal comparisons.
std::string IDText(const Object& object);

// The object-binding test scripts (ObjectBindingScripts.dll).
MonoClass* BindingClass(const char* name, const char* nameSpace = "");
// The script of a binding test class, made once.
MonoScript* BindingScript(const char* className);
MonoBehaviour* AddBindingScript(Orvex::GameObject& gameObject, const char* className);
// "name=outcome" lines as pairs.
std::vector<std::pair<std::string, std::string>> ParseLines(const std::string& text);
