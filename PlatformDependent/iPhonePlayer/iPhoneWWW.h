#pragma once

#include "Runtime/Misc/WWW.h"
#include "Runtime/Threads/Mutex.h"

#include <memory>
#include <string>

class ConnectionDelegate;
class HttpConnection;

// A reference count with its own lock.
struct RefCounter
{
    int m_Counter = 0;
    Mutex m_Mutex;
};

// The platform download: one HTTP or HTTPS request over the HTTP transport.
// Its ConnectionDelegate receives the connection's events on the main thread
// and keeps the bytes, the error text and the state this class reads. Every
// poll runs on the main thread; the last Release may come from any thread.
//
// The URL's user-info answers a Basic or Digest challenge of the URL's own
// host once; it is never part of the requested URL nor of GetUrl. A URL that
// does not parse or is not http or https, and a header that may not be sent,
// finish the request at once with an error text and send nothing.
class iPhoneWWW : public WWW
{
public:
    // Starts the request at once. The reference count starts at 0: the
    // creator retains once.
    iPhoneWWW(const char* url, const UInt8* postData, int postLength, const WWWHeaders& headers, bool cached,
              int cacheVersion);
    // Detaches the delegate; the connection may outlive the download and ends
    // at its next chunk.
    ~iPhoneWWW() override;

    // WWW
    int Retain() override;
    int Release() override;
    const UInt8* GetData() override;
    const UInt8* GetPartialData() override;
    size_t GetSize() override;
    size_t GetPartialSize() override;
    double GetETA() override;
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    // Marks an unfinished transfer aborted; it ends at its next chunk and
    // stays unfinished without an error text.
    void Cancel() override;
    bool IsDone() override;
    float GetProgress() override;
    float GetUploadProgress() override;
    const char* GetError() override;
    const char* GetUrl() override;
    bool HasDownloaded() override;
    // Raises the web stream's worker and waits for it. Blocks until the
    // download has ended: never call it on the main thread while bytes may
    // still arrive, since they arrive there.
    bool WaitForWebStream() override;
    int GetType() override;

    // The response's length, else the web stream's total size, else 0.
    virtual size_t GetExpectedSize();

    ConnectionDelegate& GetDelegate() { return *m_Delegate; }

private:
    void StartDownload(const char* url, const UInt8* postData, int postLength, const WWWHeaders& headers);
    void DetachDelegate();

    std::shared_ptr<ConnectionDelegate> m_Delegate;
    std::shared_ptr<HttpConnection> m_Connection;
    std::string m_Url;
    RefCounter m_RefCount;
};
