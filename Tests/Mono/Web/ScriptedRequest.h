#pragma once

// A native request whose answers a test sets, and the managed WWW bound to
// one, for the tests of scripts that read requests (the web request tests,
// the game's service requests).

#include "Runtime/Misc/WWW.h"
#include "Runtime/Mono/ScriptingTypes.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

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
