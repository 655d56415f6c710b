/*
 * Gathers one request's body into a growing heap buffer and feeds it to the download's web stream.
 * Begin resets the state; DidReceiveResponse then notes the length, DidReceiveData appends chunks,
 * and DidFinishLoading or DidFailWithError makes the last feed. Those last three use the download
 * under the lock that Detach takes, so it stays attached while they run. A chunk that breaks the
 * size limit or cannot be stored cancels the connection and leaves an error text with finished
 * set.
 */
#include "PlatformDependent/iPhonePlayer/ConnectionDelegate.h"

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
// Shared by all delegates. A replacement must return blocks that std::free accepts, because Begin
// and the destructor free data with it.
std::atomic<ConnectionDelegate::ReallocateFunction> gReallocate{&std::realloc};
}

ConnectionDelegate::ConnectionDelegate()
    : finished(false), uploadFinished(false), aborted(false), data(nullptr), error(nullptr), user{}, passwd{}, eta(0.0),
      estimated_size(0), alloc_size(0), size(0), startTime(0.0), www(nullptr),
      m_MaxBodySize(HttpSettings().maxBodySize), m_PreallocationLimit(HttpSettings().preallocationLimit)
{
}

ConnectionDelegate::~ConnectionDelegate()
{
    www.store(nullptr);
    std::free(data);
    std::free(error);
    std::memset(passwd, 0, sizeof(passwd));
}

void ConnectionDelegate::Begin(WWW* download, const HttpSettings& settings)
{
    www.store(download);
    finished = false;
    uploadFinished = false;
    aborted.store(false);
    std::free(data);
    alloc_size = 2;
    data = static_cast<uint8_t*>(std::calloc(alloc_size, 1));
    size = 0;
    estimated_size = 0;
    std::free(error);
    error = nullptr;
    eta = std::numeric_limits<double>::infinity();
    startTime = GetPlatformClock().GetTimeSinceStartup();
    m_MaxBodySize = settings.maxBodySize;
    m_PreallocationLimit = settings.preallocationLimit;
}

void ConnectionDelegate::Detach()
{
    MutexAutoLock lock(m_Lock);
    www.store(nullptr);
}

void ConnectionDelegate::SetReallocateFunction(ReallocateFunction function)
{
    gReallocate.store(function != nullptr ? function : &std::realloc);
}

bool ConnectionDelegate::ShouldEndTransfer() const
{
    // Needs no lock: the pointer is compared with null and never dereferenced here.
    return aborted.load(std::memory_order_acquire) || www.load(std::memory_order_acquire) == nullptr;
}

uint64_t ConnectionDelegate::GetExpectedSize() const
{
    if (estimated_size > 0)
        return estimated_size;
    WWW* download = www.load();
    return download != nullptr ? download->GetWebStreamTotalSize() : 0;
}

void ConnectionDelegate::DidReceiveResponse(long long expectedLength)
{
    if (expectedLength > 0)
        estimated_size = uint64_t(expectedLength);
    uploadFinished = true;
}

void ConnectionDelegate::DidReceiveData(const uint8_t* chunk, size_t n)
{
    if (chunk == nullptr)
        return;
    MutexAutoLock lock(m_Lock);
    WWW* download = www.load();
    if (download == nullptr)
    {
        EndConnection();
        return;
    }
    // Testing n first keeps the subtraction from wrapping. With a limit of 100 and 90 bytes held,
    // a chunk of 20 fails because 90 > 80.
    if (n > m_MaxBodySize || size > m_MaxBodySize - n)
    {
        // The transport stops such a body first; this keeps the buffer bounded
        // whatever hands the bytes in.
        EndConnection();
        SetError(HttpBodyLimitText(m_MaxBodySize).c_str());
        finished = true;
        return;
    }
    const uint64_t needed = size + n;
    if (needed > alloc_size)
    {
        // A length above the preallocation limit counts as unknown, so the buffer then grows with
        // the bytes that really arrive.
        uint64_t expected = GetExpectedSize();
        if (expected > m_PreallocationLimit)
            expected = 0;
        uint64_t capacity;
        if (expected >= needed)
            capacity = expected;
        else
        {
            // With 1003 bytes allocated and a chunk of 500 this gives 500 + 1504.5, cut to 2004.
            // The limit is compared as a double before the cast, so a value too large for uint64_t
            // is not converted.
            const double grown = double(n) + 1.5 * double(alloc_size);
            capacity = grown >= double(m_MaxBodySize) ? m_MaxBodySize : uint64_t(grown);
        }
        if (capacity < needed)
            capacity = needed;
        void* grownData =
            capacity <= std::numeric_limits<size_t>::max() ? gReallocate.load()(data, size_t(capacity)) : nullptr;
        // data still owns the old block here, as a failed realloc leaves it untouched.
        if (grownData == nullptr)
        {
            FailOutOfMemory();
            return;
        }
        data = static_cast<uint8_t*>(grownData);
        alloc_size = capacity;
    }
    std::memcpy(data + size, chunk, n);
    size += n;
    eta = WWW::CalculateEta(size_t(size), size_t(estimated_size), startTime);
    download->FeedWebStream(false);
    if (aborted.load())
        EndConnection();
}

void ConnectionDelegate::DidFinishLoading()
{
    finished = true;
    MutexAutoLock lock(m_Lock);
    if (WWW* download = www.load())
        download->FeedWebStream(true);
}

void ConnectionDelegate::DidFailWithError(const char* text)
{
    SetError(text);
    finished = true;
    // The stream learns that no more bytes come, so it ends (with its own
    // length error) and the download is done.
    MutexAutoLock lock(m_Lock);
    WWW* download = www.load();
    if (download != nullptr && download->GetWebStream() != nullptr)
        download->FeedWebStream(true);
}

void ConnectionDelegate::EndConnection()
{
    // The connection holds this delegate, so the pointer back is weak to avoid a cycle; once the
    // connection is gone this does nothing.
    if (std::shared_ptr<HttpConnection> connection = m_Connection.lock())
        HttpTransport::Cancel(connection);
}

void ConnectionDelegate::FailOutOfMemory()
{
    EndConnection();
    SetError(kWWWOutOfMemoryText);
    finished = true;
    // Last: the log may reach script code, which may release the download.
    LogMessage(kWWWOutOfMemoryText, 0, kWWWOutOfMemorySource, kWWWOutOfMemoryLine, kLogEngineError, 0, 0);
}

void ConnectionDelegate::SetError(const char* text)
{
    // Frees the old text first, so text must not point into error. Null is stored as an empty
    // string, which keeps error non-null after a failure unless malloc fails.
    std::free(error);
    error = nullptr;
    if (text == nullptr)
        text = "";
    const size_t length = std::strlen(text);
    error = static_cast<char*>(std::malloc(length + 1));
    if (error != nullptr)
        std::memcpy(error, text, length + 1);
}
