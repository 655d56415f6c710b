/*
 * Implements the platform-independent part of a download: recognising a web stream, feeding it,
 * estimating the time left and resuming coroutines that wait. The platform subclass supplies the
 * bytes; each FeedWebStream call first tries to settle whether they are a web stream, then passes
 * on what the stream has not had yet, with m_BytesFed marking the position. A coroutine wait is a
 * heap record owned by a delayed call, which polls IsDone, runs the continuation and then cancels
 * itself; the call's clean-up frees the record.
 */
#include "Runtime/Misc/WWW.h"

#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "PlatformDependent/CommonWebPlugin/WebStreamHeader.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GameCode/CallDelayed.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

namespace
{
// Shortest elapsed time a rate is measured over, seconds.
constexpr double kMinimumEtaElapsed = 0.1;

// Every frame after the Update behaviours, from the next frame on.
constexpr int kCoroutineWaitMode = kRunDynamicFrameRate | kWaitForNextFrame;

// Whether bytes can still be the start of a web stream: its NUL-terminated
// signature. The header parser answers only once the signature's NUL came, so
// a long text download would be parsed again at every arrival without this.
bool MayStartWebStream(const UInt8* bytes, size_t size)
{
    static const char kSignatures[2][9] = {{'O', 'r', 'v', 'e', 'x', 'W', 'e', 'b', '\0'},
                                           {'O', 'r', 'v', 'e', 'x', 'R', 'a', 'w', '\0'}};
    // Compares only what has arrived, at most 9 bytes with the NUL: "Orv" still fits both
    // signatures, "Orvexx" fits neither, and size 0 passes because nothing is compared.
    const size_t length = std::min<size_t>(size, sizeof(kSignatures[0]));
    for (const char* signature : kSignatures)
    {
        if (std::memcmp(bytes, signature, length) == 0)
            return true;
    }
    return false;
}

struct CoroutineWait
{
    WWW* download;
    WWW::CoroutineCallback* continuation;
    void* userData;
    WWW::CoroutineCleanup* cleanup;
};

void CleanupCoroutineWait(void* userData)
{
    CoroutineWait* wait = static_cast<CoroutineWait*>(userData);
    if (wait->download != nullptr)
        wait->download->Release();
    if (wait->cleanup != nullptr)
        wait->cleanup(wait->userData);
    delete wait;
}

// Matches the address of the record, so that cancelling ends this one wait and leaves other waits
// of the same behaviour alone.
bool IsSameWait(void* callUserData, void* cancelUserData)
{
    return callUserData == cancelUserData;
}

void CheckCoroutineWait(Object* target, void* userData)
{
    CoroutineWait* wait = static_cast<CoroutineWait*>(userData);
    // A wait without a download goes on at its first check.
    if (wait->download != nullptr && !wait->download->IsDone())
        return;
    wait->continuation(target, wait->userData);
    // Removes this call with its clean-up, which frees the record: nothing of
    // it is touched afterwards.
    GetDelayedCallManager().CancelCallDelayed(target != nullptr ? target->GetInstanceID() : 0, CheckCoroutineWait,
                                              IsSameWait, wait);
}
} // namespace

WWW::WWW(bool cached, int cacheVersion)
    : m_WebStream(nullptr), m_StreamDecided(false), m_BytesFed(0), m_Cached(cached), m_CacheVersion(cacheVersion),
      m_ThreadPriority(kDefaultThreadPriority)
{
}

WWW::~WWW()
{
    if (m_WebStream != nullptr)
        m_WebStream->Release();
    m_WebStream = nullptr;
}

std::string WWW::GetResponseHeaders()
{
    return m_ResponseHeaders;
}

int WWW::GetSecurityPolicy()
{
    return kSecurityPolicyAllowAccess;
}

OrvexWebStream* WWW::GetWebStream()
{
    return m_WebStream;
}

void WWW::SetThreadPriority(int priority)
{
    // Stored even without a stream, since FeedWebStream gives it to a stream made later.
    m_ThreadPriority = priority;
    if (m_WebStream != nullptr)
        m_WebStream->SetThreadPriority(priority);
}

void WWW::FeedWebStream(bool downloadComplete)
{
    if (!m_StreamDecided)
    {
        WebStreamHeader header;
        LockPartialData();
        const UInt8* bytes = GetPartialData();
        const size_t size = GetPartialSize();
        // Keeps this value when there are no bytes yet, which leaves the question open for the
        // next call.
        int result = kWebStreamHeaderNeedsMoreData;
        if (bytes != nullptr && !MayStartWebStream(bytes, size))
            result = kWebStreamHeaderInvalid;
        else if (bytes != nullptr)
            result = ParseWebStreamHeader(header, bytes, bytes + size);
        UnlockPartialData();
        if (result == kWebStreamHeaderComplete)
        {
            m_WebStream = m_Cached ? new OrvexWebStream(GetUrl(), m_CacheVersion) : new OrvexWebStream("", 0);
            m_WebStream->SetThreadPriority(m_ThreadPriority);
            m_WebStream->Retain();
            m_StreamDecided = true;
        }
        else if (result == kWebStreamHeaderInvalid)
        {
            // Final as well: with the decision made and no stream, later calls return without
            // looking at the bytes.
            m_StreamDecided = true;
        }
    }

    if (m_WebStream == nullptr)
        return;

    LockPartialData();
    const UInt8* bytes = GetPartialData();
    const size_t size = GetPartialSize();
    // The stream takes an int count: larger bodies go in several feeds.
    while (m_BytesFed < size)
    {
        // A backlog of 5,000,000,000 bytes goes as 2,147,483,647 twice and then 705,032,706. The
        // first feed starts at byte 0, so the stream gets its header too.
        const size_t count = std::min<size_t>(size - m_BytesFed, INT_MAX);
        m_WebStream->FeedDownloadData(bytes + m_BytesFed, int(count), false);
        m_BytesFed += count;
    }
    // The end mark follows the last byte, in a feed of its own without data.
    if (downloadComplete)
        m_WebStream->FeedDownloadData(nullptr, 0, true);
    UnlockPartialData();
}

size_t WWW::GetWebStreamTotalSize()
{
    return m_WebStream != nullptr ? m_WebStream->GetCompleteFileSize() : 0;
}

double WWW::CalculateEta(size_t received, size_t expected, double startTime)
{
    const double elapsed = std::max(GetPlatformClock().GetTimeSinceStartup() - startTime, kMinimumEtaElapsed);
    // 500 of 1500 bytes after 2 s give a rate of 250 and 1000 / 250 = 4 s left. The floor on the
    // elapsed time keeps a first arrival after a few milliseconds from giving a huge rate.
    const float rate = float(double(received) / elapsed);
    const float remaining = expected > received ? float(expected - received) : 0.0F;
    // Catches zero received bytes before the division. An expected size not above the received one
    // leaves 0 remaining, so the answer is 0 s.
    if (rate <= 0.0F)
        return std::numeric_limits<double>::infinity();
    return double(remaining / rate);
}

void WWW::SetCoroutineCallback(WWW* download, CoroutineCallback* continuation, Object* behaviour, void* userData,
                               CoroutineCleanup* cleanup)
{
    CoroutineWait* wait = new CoroutineWait{download, continuation, userData, cleanup};
    // This reference belongs to the record; CleanupCoroutineWait gives it back however the wait
    // ends.
    if (download != nullptr)
        download->Retain();
    CallDelayed(CheckCoroutineWait, behaviour != nullptr ? behaviour->GetInstanceID() : 0, 0.0F, wait, -1.0F,
                CleanupCoroutineWait, kCoroutineWaitMode);
}

WWW::CoroutineCallback* WWW::GetCoroutineWaitCallback()
{
    return &CheckCoroutineWait;
}

bool WWW::WaitForYield(WWW* request, CoroutineCallback* continuation, Object* behaviour, void* userData,
                       CoroutineCleanup* cleanup)
{
    // On false nothing is scheduled and cleanup does not run, so userData stays with the caller.
    if (request == nullptr)
        return false;
    SetCoroutineCallback(request, continuation, behaviour, userData, cleanup);
    return true;
}
