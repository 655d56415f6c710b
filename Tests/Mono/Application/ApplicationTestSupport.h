#pragma once

// Shared by the Application binding tests: a running player on the test data
// (a child process per test), calls into the test scripts and a log recorder.

#include "Runtime/Mono/ScriptingTypes.h"

#include <functional>
#include <string>
#include <vector>

// Starts the player on the test data in a child process of its own, with a
// temporary platform root and a memory-only preferences store, then runs body
// there.
void RunInApplicationPlayer(const std::function<void()>& body);
// The test data folder the build makes.
std::string ApplicationTestDataFolder();

MonoClass* ApplicationScriptsClass(const char* name);
// A static method of ApplicationProbe by name, with the arguments.
MonoObject* CallProbe(const char* methodName, void** arguments = nullptr);
std::string StringOf(MonoObject* string);
bool BoolOf(MonoObject* boxed);
MonoString* ManagedString(const std::string& text);
// The test scripts' journal since the last call.
std::string TakeJournal();
void RunFrames(int count);

// Every log entry made while it lives: message and mode.
class LogRecorder
{
public:
    struct Entry
    {
        std::string message;
        int mode;
    };
    LogRecorder();
    ~LogRecorder();
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    const std::vector<Entry>& Entries() const;
    int CountContaining(const std::string& part) const;
    void Clear();
    std::string Text() const;
};
