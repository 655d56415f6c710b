#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

#include <cstddef>
#include <map>
#include <string>

class Object;
class OrvexWebStream;

// Request headers a script hands to a download: name to value, both byte
// strings, in ascending byte order of the name.
typedef std::map<std::string, std::string> WWWHeaders;

// The engine's view of one URL download. Scripts and the engine create it,
// poll it, read its bytes and error and wait for it in coroutines; a platform
// subclass does the transfer, buffers the received bytes and reports progress
// and errors. When the first bytes turn out to be a web stream, the download
// makes an OrvexWebStream and feeds every further byte to it, so its levels
// can be used before the download ends.
//
// Reference counted by the subclass: the creator retains once, every holder
// releases once, and the object deletes itself at the last release.
class WWW
{
public:
    // Runs when a waited-for download is done, with the waiting behaviour.
    typedef void CoroutineCallback(Object* behaviour, void* userData);
    // Releases the waiter's user data.
    typedef void CoroutineCleanup(void* userData);

    // Priority of a web stream's worker until SetThreadPriority changes it.
    static constexpr int kDefaultThreadPriority = 2;
    // Answer of GetSecurityPolicy: the bytes may be handed out.
    static constexpr int kSecurityPolicyAllowAccess = 1;
    // Answers of GetType.
    static constexpr int kTypePlainDownload = 1;
    static constexpr int kTypeCachedDownload = 2;

    WWW(bool cached, int cacheVersion);
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;
    // Releases the download's reference to its web stream.
    virtual ~WWW();

    // One more reference; answers the new count.
    virtual int Retain() = 0;
    // One reference less; the object deletes itself when none is left.
    // Answers the new count.
    virtual int Release() = 0;
    // The received bytes and their count.
    virtual const UInt8* GetData() = 0;
    // The bytes received so far; valid between LockPartialData and
    // UnlockPartialData.
    virtual const UInt8* GetPartialData() = 0;
    virtual size_t GetSize() = 0;
    virtual size_t GetPartialSize() = 0;
    // Seconds left; 0 once finished.
    virtual double GetETA() = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    // Asks an unfinished transfer to end.
    virtual void Cancel() = 0;
    // With a web stream: the stream is ready or has failed. Without: the
    // transfer has finished.
    virtual bool IsDone() = 0;
    // Received over expected bytes; 0 while the expected size is unknown.
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    // The failure text, or null.
    virtual const char* GetError() = 0;
    // Has no effect and no caller; kept so that the operations keep their
    // order.
    virtual void ReservedOperation() {}
    virtual const char* GetUrl() = 0;
    // A copy of the response header text.
    virtual std::string GetResponseHeaders();
    // The transfer has finished, whatever its web stream does.
    virtual bool HasDownloaded() = 0;
    // With a web stream: waits until its worker has ended and answers true;
    // without one answers false. Blocks until the download has ended.
    virtual bool WaitForWebStream() = 0;
    virtual int GetSecurityPolicy();
    virtual int GetType() = 0;
    virtual OrvexWebStream* GetWebStream();
    // Stores the priority and, with a web stream, gives it to its worker.
    virtual void SetThreadPriority(int priority);

    // Called by the subclass after each arrival of bytes, and once more with
    // downloadComplete when the transfer has ended. Decides once whether the
    // bytes are a web stream; if so, hands the stream every byte not yet fed.
    void FeedWebStream(bool downloadComplete);
    // The web stream's complete file size once its header is known, else 0.
    size_t GetWebStreamTotalSize();
    // Seconds left at the rate seen since startTime (engine clock): remaining
    // bytes over received bytes per elapsed second, the elapsed time at least
    // 0.1 s, computed in single precision. Infinite before any byte arrived.
    static double CalculateEta(size_t received, size_t expected, double startTime);

    // Makes the platform download for url and starts it at once. A body
    // (postData non-null and postLength above 0) makes a POST with headers;
    // otherwise a GET without them.
    static WWW* Create(const char* url, const UInt8* postData, int postLength, const WWWHeaders& headers, bool cached,
                       int cacheVersion);

    // Resumes a waiting coroutine once download is done: a delayed call on
    // behaviour (none without one) checks once per frame after Update,
    // starting with the next frame, and calls continuation when the download
    // is done. The wait holds its own reference to the download until its
    // clean-up, which also runs cleanup with userData; a behaviour that is
    // destroyed drops the wait and runs the clean-up.
    static void SetCoroutineCallback(WWW* download, CoroutineCallback* continuation, Object* behaviour, void* userData,
                                     CoroutineCleanup* cleanup);

    // A coroutine's yield of a download: SetCoroutineCallback when the
    // request is set; nothing (false) without one.
    static bool WaitForYield(WWW* request, CoroutineCallback* continuation, Object* behaviour, void* userData,
                             CoroutineCleanup* cleanup);
    // The delayed-call callback of that wait, so that stopping a behaviour's
    // coroutines can cancel it.
    static CoroutineCallback* GetCoroutineWaitCallback();

    bool IsCached() const { return m_Cached; }
    int GetCacheVersion() const { return m_CacheVersion; }
    int GetThreadPriority() const { return m_ThreadPriority; }

protected:
    OrvexWebStream* m_WebStream;
    // The header test has given its final answer.
    bool m_StreamDecided;
    // Received bytes already handed to the web stream.
    size_t m_BytesFed;
    bool m_Cached;
    int m_CacheVersion;
    int m_ThreadPriority;
    std::string m_ResponseHeaders;
};
