#pragma once

// Shared by the web request tests: a running player on the test data with
// the HTTP transport set for the loopback server (a child process per test),
// calls into the engine assembly and the test scripts that report what they
// raised, and conversions of strings and byte arrays.

#include "Runtime/Mono/ScriptingTypes.h"
#include "Tests/Mono/Web/ScriptedRequest.h"

#include <functional>
#include <string>
#include <vector>

// Starts the player on the test data in a child process of its own, with no
// proxy, loopback-only transfers and the test CA, then runs body there.
void RunInWebPlayer(const std::function<void()>& body);

MonoClass* WebScriptsClass(const char* name);
// A class of the engine assembly's namespace.
MonoClass* EngineClass(const char* name);

// The outcome of a managed call: its result, or the class name and message
// of what it raised.
struct ManagedCall
{
    MonoObject* result = nullptr;
    std::string exception;
    std::string message;
    bool Raised() const { return !exception.empty(); }
};
// The method of the class with that name and parameter count, on target
// (null for a static method).
ManagedCall Call(MonoClass* klass, const char* method, int parameterCount, MonoObject* target,
                 std::vector<void*> arguments = {});
// A static method of WebProbe.
ManagedCall Probe(const char* method, std::vector<void*> arguments = {});

MonoString* ManagedString(const std::string& utf8);
// A managed string's UTF-8, or "<null>".
std::string TextOf(MonoObject* string);
MonoArray* ManagedBytes(const std::string& bytes);
std::string BytesOf(MonoObject* array);
bool BoolOf(MonoObject* boxed);
std::string TakeJournal();

// Runs frames as the shell does (the run loop's pending sources, then one
// player loop) until done holds; false when seconds (by default the hang
// guard) passed first.
bool RunFramesUntil(const std::function<bool()>& done, double seconds = 60.0);
