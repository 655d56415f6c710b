#pragma once

// Shared by the web request tests: a running player on the test data with
// the HTTP transport set for the loopback server (a child process per test),
// calls into the engine assembly and the test scripts that report what they
// raised, and conversions of strings and byte arrays.

#include "Runtime/Misc/WWW.h"
#include "Runtime/Mono/ScriptingTypes.h"

#include <atomic>
#include <mutex>
#include <thread>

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

// A native request whose answers the test sets: response header block, data
// and done. It records cancels and the thread of its last release.
class ScriptedRequest : public WWW
{
public:
    ScriptedRequest(std::string headerBlock, std::string data, bool done);

    int Retain() override;
    int Release() override;
    const UInt8* GetData() override { return reinterpret_cast<const UInt8*>(m_Data.data()); }
    const UInt8* GetPartialData() override { return GetData(); }
    size_t GetSize() override { return m_Data.size(); }
    size_t GetPartialSize() override { return m_Data.size(); }
    double GetETA() override { return 0.0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override { ++s_Cancels; }
    bool IsDone() override { return done; }
    float GetProgress() override { return done ? 1.0F : 0.0F; }
    float GetUploadProgress() override { return 1.0F; }
    const char* GetError() override { return nullptr; }
    const char* GetUrl() override { return ""; }
    std::string GetResponseHeaders() override { return m_HeaderBlock; }
    bool HasDownloaded() override { return done; }
    bool WaitForWebStream() override { return false; }
    int GetType() override { return kTypePlainDownload; }

    std::atomic<bool> done;

    // Set by the release that deletes a request.
    static std::atomic<int> s_Cancels;
    static std::atomic<bool> s_Deleted;
    static std::thread::id s_DeletingThread;
    static std::mutex s_Mutex;

private:
    std::string m_HeaderBlock;
    std::string m_Data;
    std::mutex m_CountMutex;
    int m_Count = 0;
};

// A managed WWW made without its constructor, bound to the native request
// with one reference of its own, as InitWWW binds a started one.
MonoObject* BindManagedWWW(WWW* request);
