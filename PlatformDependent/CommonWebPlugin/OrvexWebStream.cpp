#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"

#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamDiskCache.h"
#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamMemory.h"
#include "PlatformDependent/CommonWebPlugin/UncompressedFileStream.h"
#include "PlatformDependent/CommonWebPlugin/UncompressedFileStreamDiskCache.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace
{
// The longest the worker, and a feeder waiting for a chunk, wait before they
// look again without being woken, in seconds.
const double kPollInterval = 0.05;
// Spare chunk buffers kept for reuse by all streams.
const size_t kMaxPooledChunks = 4;

// Chunk buffers shared by every stream. The mutex is made at static
// initialisation and never destroyed, so a stream still alive at exit can use
// it; the spare buffers are freed at exit.
struct ChunkPool
{
    Mutex* mutex = new Mutex();
    std::vector<UInt8*> spares;

    ~ChunkPool()
    {
        MutexAutoLock lock(*mutex);
        for (UInt8* buffer : spares)
            FreeWithLabel(buffer, kMemFile);
        spares.clear();
    }

    UInt8* Take()
    {
        {
            MutexAutoLock lock(*mutex);
            if (!spares.empty())
            {
                UInt8* buffer = spares.back();
                spares.pop_back();
                return buffer;
            }
        }
        return static_cast<UInt8*>(
            AllocateWithLabel(kWebStreamChunkSize, 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__));
    }

    void Give(UInt8* buffer)
    {
        MutexAutoLock lock(*mutex);
        if (spares.size() >= kMaxPooledChunks)
            FreeWithLabel(buffer, kMemFile);
        else
            spares.push_back(buffer);
    }
};

ChunkPool gChunkPool;
Mutex* gStreamListMutex = new Mutex();
std::list<OrvexWebStream*>* gStreamList = new std::list<OrvexWebStream*>();

const char kHeaderError[] = "Invalid Orvex Web File (Can't parse header).";
const char kLengthError[] = "Bad file length.";

// Whether every level ends within a body of the given size, so that all of
// them can complete (an empty level table trivially can).
bool LevelsFitBody(const WebStreamHeader& header, SInt64 bodySize)
{
    for (const WebStreamLevel& level : header.levels)
    {
        if (SInt64(level.endOffset) > bodySize)
            return false;
    }
    return true;
}

// A cache stream whose body never carried a directory reports that itself
// when it finishes (its commit refuses a folder without one).
bool IsCacheStreamWithoutDirectory(const FileStream& stream)
{
    switch (stream.GetKind())
    {
    case kFileStreamCompressedDiskCache:
        return !static_cast<const CompressedFileStreamDiskCache&>(stream).IsDirectoryRead();
    case kFileStreamStoredDiskCache:
        return !static_cast<const UncompressedFileStreamDiskCache&>(stream).IsDirectoryRead();
    default:
        return false;
    }
}
} // namespace

Mutex& OrvexWebStream::GetStreamListMutex()
{
    return *gStreamListMutex;
}

OrvexWebStream::OrvexWebStream(const std::string& cacheURL, int cacheVersion)
    : m_ChunksHeld(0), m_CacheURL(cacheURL), m_CacheVersion(cacheVersion), m_LevelsDone(0), m_ReferenceCount(0),
      m_Ready(false), m_HeaderParsed(false), m_StopRequested(false), m_DownloadComplete(false), m_Finished(false),
      m_Error(false), m_InStreamList(false), m_FileStream(nullptr)
{
    if (!m_Worker.Run(&OrvexWebStream::WorkerEntry, this, 0, -1))
    {
        SetError("Could not start the web stream worker thread.");
        m_StopRequested.store(true);
    }
    MutexAutoLock lock(*gStreamListMutex);
    m_ListNode = gStreamList->insert(gStreamList->end(), this);
    m_InStreamList = true;
}

OrvexWebStream::~OrvexWebStream()
{
    m_StopRequested.store(true);
    m_DataEvent.Notify();
    // Out of the list first, so that no frame update reaches a stream whose
    // file stream is going; the wait itself happens without the list mutex.
    RemoveFromStreamList();
    m_Worker.WaitForExit(true);
    FileStream* fileStream;
    {
        MutexAutoLock lock(*gStreamListMutex);
        fileStream = m_FileStream;
        m_FileStream = nullptr;
    }
    OrvexDelete(fileStream, kMemFile);
    MutexAutoLock lock(m_Mutex);
    for (WebStreamChunk& chunk : m_Chunks)
        GiveBackChunk(chunk);
    m_Chunks.clear();
}

void OrvexWebStream::Retain()
{
    MutexAutoLock lock(*gStreamListMutex);
    ++m_ReferenceCount;
}

void OrvexWebStream::Release()
{
    bool destroy;
    {
        MutexAutoLock lock(*gStreamListMutex);
        destroy = --m_ReferenceCount <= 0;
    }
    // Outside the lock: the worker may need it to finish making its file
    // stream before it can stop.
    if (destroy)
        OrvexDelete(this, kMemFile);
}

bool OrvexWebStream::IsInStreamList() const
{
    MutexAutoLock lock(*gStreamListMutex);
    return m_InStreamList;
}

void OrvexWebStream::RemoveFromStreamList()
{
    MutexAutoLock lock(*gStreamListMutex);
    if (!m_InStreamList)
        return;
    gStreamList->erase(m_ListNode);
    m_InStreamList = false;
}

std::string OrvexWebStream::GetError() const
{
    MutexAutoLock lock(m_ErrorMutex);
    return m_ErrorText;
}

void OrvexWebStream::SetError(const std::string& text)
{
    MutexAutoLock lock(m_ErrorMutex);
    m_ErrorText = text;
    m_Error.store(true, std::memory_order_release);
    // A feeder waiting for a chunk gives up on a failed stream.
    m_ChunkReturnedEvent.Notify();
}

bool OrvexWebStream::AcquireChunk(WebStreamChunk& chunk)
{
    for (;;)
    {
        // The ticket comes before the count: a chunk given back in between
        // ends the wait below at once.
        const WakeEvent::Ticket ticket = m_ChunkReturnedEvent.GetTicket();
        if (m_ChunksHeld.fetch_add(1) + 1 <= kWebStreamMaxChunksHeld)
            break;
        m_ChunksHeld.fetch_sub(1);
        // A failed stream's worker gives nothing back any more.
        if (HasError())
            return false;
        m_ChunkReturnedEvent.WaitFor(ticket, kPollInterval);
    }
    chunk.data = gChunkPool.Take();
    chunk.size = 0;
    if (chunk.data == nullptr)
    {
        m_ChunksHeld.fetch_sub(1);
        return false;
    }
    return true;
}

void OrvexWebStream::GiveBackChunk(WebStreamChunk& chunk)
{
    m_ChunksHeld.fetch_sub(1);
    gChunkPool.Give(chunk.data);
    chunk.data = nullptr;
    chunk.size = 0;
    m_ChunkReturnedEvent.Notify();
}

void OrvexWebStream::FeedDownloadData(const UInt8* bytes, int count, bool downloadComplete)
{
    while (count > 0)
    {
        WebStreamChunk chunk;
        bool reuse = false;
        {
            MutexAutoLock lock(m_Mutex);
            if (!m_Chunks.empty() && m_Chunks.back().size < kWebStreamChunkSize)
            {
                // Taken out of the queue while it is filled, so that the
                // worker never sees it half written.
                chunk = m_Chunks.back();
                m_Chunks.pop_back();
                reuse = true;
            }
        }
        if (!reuse && !AcquireChunk(chunk))
            break;
        const int piece = std::min(count, kWebStreamChunkSize - chunk.size);
        std::memcpy(chunk.data + chunk.size, bytes, size_t(piece));
        chunk.size += piece;
        bytes += piece;
        count -= piece;
        {
            MutexAutoLock lock(m_Mutex);
            m_Chunks.push_back(chunk);
        }
        // The worker takes only full chunks until the download completes.
        if (chunk.size == kWebStreamChunkSize)
            m_DataEvent.Notify();
    }
    if (downloadComplete)
    {
        m_DownloadComplete.store(true);
        m_DataEvent.Notify();
    }
}

void* OrvexWebStream::WorkerEntry(void* userData)
{
    static_cast<OrvexWebStream*>(userData)->WorkerLoop();
    return nullptr;
}

void OrvexWebStream::WorkerLoop()
{
    for (;;)
    {
        // The ticket comes before every look at the flags and the queue, so
        // that bytes or a stop arriving after the look end the wait at once.
        const WakeEvent::Ticket ticket = m_DataEvent.GetTicket();
        if (m_StopRequested.load())
        {
            if (m_FileStream != nullptr)
                m_FileStream->Finish();
            return;
        }
        // Read before the queue: when it says complete, every byte is queued.
        const bool downloadComplete = m_DownloadComplete.load();
        for (;;)
        {
            WebStreamChunk chunk;
            bool empty = false, waiting = false;
            {
                MutexAutoLock lock(m_Mutex);
                empty = m_Chunks.empty();
                // Only full chunks are processed until the download completes.
                waiting = !empty && m_Chunks.front().size < kWebStreamChunkSize && !downloadComplete;
                if (!empty && !waiting)
                {
                    chunk = m_Chunks.front();
                    m_Chunks.pop_front();
                }
            }
            if (empty && downloadComplete)
            {
                if (CheckLength())
                    FinishStream();
                return;
            }
            if (empty || waiting)
                break;
            const bool processed = ProcessChunk(chunk.data, chunk.size);
            GiveBackChunk(chunk);
            if (!processed)
                return;
        }
        m_DataEvent.WaitFor(ticket, kPollInterval);
    }
}

void OrvexWebStream::CreateFileStream()
{
    MutexAutoLock lock(*gStreamListMutex);
    if (m_Header.compressed)
    {
        if (!m_CacheURL.empty())
            m_FileStream = OrvexNew<CompressedFileStreamDiskCache>(kMemFile, m_CacheURL, m_CacheVersion);
        else
            m_FileStream = OrvexNew<CompressedFileStreamMemory>(kMemFile);
    }
    else
    {
        UncompressedFileStream* stream;
        if (!m_CacheURL.empty())
            stream = OrvexNew<UncompressedFileStreamDiskCache>(kMemFile, m_CacheURL, m_CacheVersion);
        else
            stream = OrvexNew<UncompressedFileStream>(kMemFile);
        // A version-1 header states no file size (0): the total is negative
        // and the body fails its length check. So does a size beyond the
        // int range of body offsets.
        const SInt64 totalSize = SInt64(m_Header.completeFileSize) - SInt64(m_Header.headerSize);
        stream->SetTotalSize(totalSize > INT_MAX ? -1 : int(totalSize));
        m_FileStream = stream;
    }
}

bool OrvexWebStream::ProcessChunk(const UInt8* bytes, int count)
{
    if (!m_HeaderParsed.load(std::memory_order_relaxed))
    {
        if (ParseWebStreamHeader(m_Header, bytes, bytes + count) != kWebStreamHeaderComplete)
        {
            SetError(kHeaderError);
            m_StopRequested.store(true);
            count = 0;
        }
        else
        {
            m_HeaderParsed.store(true, std::memory_order_release);
            bytes += m_Header.headerSize;
            count -= int(m_Header.headerSize);
        }
    }
    if (m_FileStream == nullptr && m_Header.complete)
        CreateFileStream();
    if (count > 0 && m_FileStream != nullptr)
    {
        m_FileStream->FeedData(bytes, count);
        if (m_FileStream->HasError())
        {
            SetError(m_FileStream->GetErrorText());
            m_FileStream->Finish();
            return false;
        }
    }
    return true;
}

bool OrvexWebStream::CheckLength()
{
    if (m_FileStream == nullptr)
    {
        // The download ended before a whole header arrived.
        if (!HasError())
            SetError(kHeaderError);
        m_Finished.store(true, std::memory_order_release);
        return false;
    }
    if (HasError())
        return true;
    const int processed = m_FileStream->GetProcessedSize();
    bool badLength = processed != m_FileStream->GetTotalSize();
    // A body whose levels cannot all complete would leave its waiters waiting
    // for ever: an LZMA header that never arrived, a stated size too small
    // for the level table, a level ending past the body.
    if (!badLength && !LevelsFitBody(m_Header, processed))
        badLength = !IsCacheStreamWithoutDirectory(*m_FileStream);
    if (!badLength)
        return true;
    SetError(kLengthError);
    m_Finished.store(true, std::memory_order_release);
    // Failed first, so that a cache stream does not commit.
    m_FileStream->Fail(kLengthError);
    m_FileStream->Finish();
    return false;
}

void OrvexWebStream::FinishStream()
{
    m_FileStream->Finish();
    if (m_FileStream->HasError())
        SetError(m_FileStream->GetErrorText());
    m_Finished.store(true, std::memory_order_release);
}

void OrvexWebStream::UpdateLevelsReady()
{
    MutexAutoLock lock(*gStreamListMutex);
    if (HasError() || m_FileStream == nullptr)
        return;

    const SInt64 processed = m_FileStream->GetProcessedSize();
    size_t levelsDone = size_t(m_LevelsDone);
    while (levelsDone < m_Header.levels.size() && SInt64(m_Header.levels[levelsDone].endOffset) <= processed)
        ++levelsDone;
    if (levelsDone == size_t(m_LevelsDone))
        return;

    switch (m_FileStream->GetKind())
    {
    case kFileStreamCompressedMemory:
    case kFileStreamStoredMemory:
    {
        const bool read = m_FileStream->GetKind() == kFileStreamCompressedMemory
                              ? static_cast<CompressedFileStreamMemory*>(m_FileStream)->ReadDirectoryFromFirstBlock()
                              : static_cast<UncompressedFileStream*>(m_FileStream)->ReadDirectoryFromFirstBlock();
        if (!read)
        {
            // A directory that is only cut short is tried again at the next
            // update; one that can never be read fails the stream.
            if (m_FileStream->HasError())
                SetError(m_FileStream->GetErrorText());
            return;
        }
        break;
    }
    default:
        if (!IsFinished())
            return;
        break;
    }

    m_LevelsDone = int(levelsDone);
    m_Ready.store(levelsDone >= m_Header.levelsNeededBeforeReady, std::memory_order_release);
    if (levelsDone == m_Header.levels.size())
        RemoveFromStreamList();
}

void OrvexWebStream::WaitForWorker()
{
    m_Worker.WaitForExit(false);
    UpdateLevelsReady();
}

void UpdateAllWebStreams()
{
    MutexAutoLock lock(*gStreamListMutex);
    for (auto it = gStreamList->begin(); it != gStreamList->end();)
    {
        // The update may take the stream out of the list.
        OrvexWebStream* stream = *it++;
        stream->UpdateLevelsReady();
    }
}
