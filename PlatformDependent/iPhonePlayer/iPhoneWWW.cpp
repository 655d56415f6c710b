/*
 * Runs one HTTP download and answers polls about it from a connection delegate that holds the
 * bytes, sizes, flags and error text. The constructor prepares and starts the request, and the
 * destructor detaches the delegate, which the transport shares. Retain and Release govern the
 * object's life, and the Release that takes the count below one deletes it. Once there is a web
 * stream, IsDone asks it instead of the delegate.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneWWW.h"

#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "PlatformDependent/iPhonePlayer/ConnectionDelegate.h"
#include "PlatformDependent/iPhonePlayer/HttpRequestPreparation.h"
#include "PlatformDependent/iPhonePlayer/HttpTransport.h"
#include "Runtime/Threads/Thread.h"

#include <cstring>

// The platform's downloads are this class; the factory lives with it.
WWW* WWW::Create(const char* url, const UInt8* postData, int postLength, const WWWHeaders& headers, bool cached,
                 int cacheVersion)
{
    return new iPhoneWWW(url, postData, postLength, headers, cached, cacheVersion);
}

iPhoneWWW::iPhoneWWW(const char* url, const UInt8* postData, int postLength, const WWWHeaders& headers, bool cached,
                     int cacheVersion)
    : WWW(cached, cacheVersion)
{
    StartDownload(url, postData, postLength, headers);
}

iPhoneWWW::~iPhoneWWW()
{
    DetachDelegate();
}

void iPhoneWWW::StartDownload(const char* url, const UInt8* postData, int postLength, const WWWHeaders& headers)
{
    const HttpSettings settings = HttpTransport::GetSettings();
    m_Delegate = std::make_shared<ConnectionDelegate>();
    // Begun before the request is prepared, so that a preparation error can be reported through
    // the same delegate.
    m_Delegate->Begin(this, settings);

    const PreparedHttpRequest request = PrepareHttpRequest(url, postData, postLength, headers);
    m_Url = request.url;
    // At most the array's size less one is copied. strncpy adds no terminator to a longer name, so
    // the last byte must already be zero.
    std::strncpy(m_Delegate->user, request.user.c_str(), sizeof(m_Delegate->user) - 1);
    std::strncpy(m_Delegate->passwd, request.password.c_str(), sizeof(m_Delegate->passwd) - 1);
    if (!request.error.empty())
    {
        // No connection is started on this path, so m_Connection stays null.
        m_Delegate->DidFailWithError(request.error.c_str());
        return;
    }
    m_Connection = HttpTransport::Start(request, postData, request.isPost ? size_t(postLength) : 0, m_Delegate);
    m_Delegate->SetConnection(m_Connection);
}

void iPhoneWWW::DetachDelegate()
{
    // The shared pointer may have other holders, so dropping ours need not end the delegate; it
    // has to be cut off from this object first.
    if (m_Delegate != nullptr)
        m_Delegate->Detach();
    m_Delegate.reset();
    m_Connection.reset();
    m_Url.clear();
}

int iPhoneWWW::Retain()
{
    MutexAutoLock lock(m_RefCount.m_Mutex);
    return ++m_RefCount.m_Counter;
}

int iPhoneWWW::Release()
{
    int count;
    {
        MutexAutoLock lock(m_RefCount.m_Mutex);
        count = --m_RefCount.m_Counter;
    }
    // Decided on the local copy and outside the lock's scope: the mutex is a member and must be
    // unlocked before the object is deleted.
    if (count < 1)
        delete this;
    return count;
}

const UInt8* iPhoneWWW::GetData()
{
    // The same buffer as the partial data, so before the end it holds only what has arrived.
    return m_Delegate->data;
}

const UInt8* iPhoneWWW::GetPartialData()
{
    return m_Delegate->data;
}

size_t iPhoneWWW::GetSize()
{
    return size_t(m_Delegate->size);
}

size_t iPhoneWWW::GetPartialSize()
{
    return size_t(m_Delegate->size);
}

double iPhoneWWW::GetETA()
{
    return m_Delegate->finished ? 0.0 : m_Delegate->eta;
}

void iPhoneWWW::Cancel()
{
    if (!m_Delegate->finished)
        m_Delegate->aborted.store(true);
}

bool iPhoneWWW::IsDone()
{
    // A stream that failed also counts as done, or a caller polling for the end would wait
    // forever.
    if (m_WebStream != nullptr)
        return m_WebStream->IsReady() || !m_WebStream->GetError().empty();
    return m_Delegate->finished;
}

float iPhoneWWW::GetProgress()
{
    // A zero estimate would divide by zero. Otherwise 50 bytes of an estimated 200 give 0.25.
    if (m_Delegate->estimated_size == 0)
        return 0.0F;
    return float(double(m_Delegate->size) / double(m_Delegate->estimated_size));
}

float iPhoneWWW::GetUploadProgress()
{
    // There are no steps in between: the value jumps from 0 to 1 when the upload has finished.
    return m_Delegate->uploadFinished ? 1.0F : 0.0F;
}

const char* iPhoneWWW::GetError()
{
    return m_Delegate->error;
}

const char* iPhoneWWW::GetUrl()
{
    return m_Url.c_str();
}

bool iPhoneWWW::HasDownloaded()
{
    // Tells only of the transfer, so it can be true while IsDone still waits for the web stream.
    return m_Delegate->finished;
}

bool iPhoneWWW::WaitForWebStream()
{
    if (m_WebStream == nullptr)
        return false;
    m_WebStream->SetThreadPriority(kBelowNormalPriority);
    m_WebStream->WaitForWorker();
    return true;
}

int iPhoneWWW::GetType()
{
    return kTypePlainDownload;
}

size_t iPhoneWWW::GetExpectedSize()
{
    return size_t(m_Delegate->GetExpectedSize());
}
