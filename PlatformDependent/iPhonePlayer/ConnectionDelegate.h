#pragma once

#include "PlatformDependent/iPhonePlayer/HttpTransport.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class WWW;

// Source and line of the out-of-memory log entry of a download.
inline constexpr const char kWWWOutOfMemorySource[] = "PlatformDependent/iPhonePlayer/iPhoneWWW";
constexpr int kWWWOutOfMemoryLine = 118;
inline constexpr const char kWWWOutOfMemoryText[] = "WWW: out of memory";

// Receives one request's connection events on the main thread and owns what
// they leave: the received bytes, the error text and the state flags the
// download reads. It may outlive its download (the connection holds it too):
// once detached it only ends the transfer at the next chunk.
//
// Threads: the callbacks and every read of the state run on the main thread.
// The network thread reads only `aborted` and whether `www` is set. The
// download may be destroyed on another thread: the callbacks hold the
// delegate's lock while they use `www`, and detaching takes it.
class ConnectionDelegate : public HttpConnectionClient
{
public:
    // Reallocation as realloc does it; replaceable to inject failures.
    typedef void* (*ReallocateFunction)(void* block, size_t size);

    ConnectionDelegate();
    ~ConnectionDelegate() override;
    ConnectionDelegate(const ConnectionDelegate&) = delete;
    ConnectionDelegate& operator=(const ConnectionDelegate&) = delete;

    // Starts the state of a request for download: a 2-byte zero-filled
    // buffer, nothing received, ETA infinite, the start time now. The limits
    // come from the HTTP settings.
    void Begin(WWW* download, const HttpSettings& settings);
    // Clears the back pointer; safe against callbacks running on the main
    // thread. The connection is not told: it ends at its next chunk.
    void Detach();
    void SetConnection(const std::shared_ptr<HttpConnection>& connection) { m_Connection = connection; }

    // HttpConnectionClient
    void DidReceiveResponse(long long expectedLength) override;
    void DidReceiveData(const uint8_t* chunk, size_t size) override;
    void DidFinishLoading() override;
    void DidFailWithError(const char* text) override;
    bool ShouldEndTransfer() const override;

    // The expected size: the response's length, else the web stream's total
    // size (0 when neither is known).
    uint64_t GetExpectedSize() const;

    static void SetReallocateFunction(ReallocateFunction function);

    // The state, as the download reads it.
    bool finished;
    bool uploadFinished;
    std::atomic<bool> aborted;
    uint8_t* data;
    // Owned copy of the failure text, or null.
    char* error;
    char user[256];
    char passwd[256];
    double eta;
    uint64_t estimated_size;
    uint64_t alloc_size;
    uint64_t size;
    double startTime;
    std::atomic<WWW*> www;

private:
    void EndConnection();
    void FailOutOfMemory();
    void SetError(const char* text);

    std::weak_ptr<HttpConnection> m_Connection;
    uint64_t m_MaxBodySize;
    uint64_t m_PreallocationLimit;
    // Held while a callback uses www, and by Detach.
    Mutex m_Lock;
};
