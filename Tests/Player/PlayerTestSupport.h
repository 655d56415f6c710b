#pragma once

// Shared by the start-up and level-loading tests. The engine exists once per
// process, so every test runs its body in a child process of its own.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Tests/Support/FreshProcess.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/TestPaths.h"

#include <functional>
#include <string>
#include <vector>

class AsyncOperation;
class MonoBehaviour;
class MonoScript;
typedef struct _MonoClass MonoClass;
namespace Orvex
{
class GameObject;
}

// The test data folder of one case (Tests/Player/Data/<name>, as the build
// makes it); DefaultDataFolder() and the other folders are in TestPaths.h.
std::string TestDataFolder(const std::string& name);

// The managed runtime, as the shell starts it for the data folder (once per
// process; true when it runs).
bool StartScriptingRuntimeForData(const std::string& dataFolder);
// The managed runtime, then both start-up phases on the data folder, the null device between them;
// betweenPhases runs after the first phase succeeded.
bool StartEngine(const std::string& dataFolder, const std::function<void()>& betweenPhases = nullptr);
// StartEngine and the first level.
bool StartPlayer(const std::string& dataFolder);

// The class's script: the one the scripting manager knows, else a new one.
MonoScript* ScriptOfClass(MonoClass* klass);

// A new active game object of the name with a Transform and a behaviour of
// the script class; null when the behaviour could not be added.
MonoBehaviour* AddScriptBehaviour(const std::string& name, MonoClass* scriptClass);

// Every live game object with the name.
std::vector<Orvex::GameObject*> FindGameObjects(const std::string& name);
// The only live game object with the name; null when there is none or more
// than one.
Orvex::GameObject* FindGameObject(const std::string& name);
// The names of the children of the game object's Transform, in order.
std::vector<std::string> ChildNames(Orvex::GameObject& gameObject);

// Runs player frames until the operation is done, however long its loading
// thread takes; false only when the test's hang guard passed first.
bool RunFramesUntilDone(AsyncOperation& operation);

// The error-log entries made while it lives (one at a time).
class ErrorLog
{
public:
    ErrorLog();
    ~ErrorLog();
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    // Entries equal to message.
    int Count(const std::string& message) const;
    // Whether an entry contains part.
    bool Contains(const std::string& part) const;
    const std::vector<std::string>& Entries() const { return s_Entries; }
    void Clear() { s_Entries.clear(); }
    // Every entry, one per line, for a failure message.
    std::string Text() const;

private:
    static void Record(std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int);

    static std::vector<std::string> s_Entries;
};

// Occurrences of part in text, overlapping ones included.
int CountOccurrences(const std::string& text, const std::string& part);
