#pragma once

#include "PlatformDependent/CommonWebPlugin/WebStreamHeader.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/WakeEvent.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <deque>
#include <list>
#include <string>

class FileStream;

// Downloaded bytes are queued in chunks of this many bytes.
constexpr int kWebStreamChunkSize = 0x20000;
// A stream holds at most this many chunks; a feeder that would take one more
// waits until the worker gives one back.
constexpr int kWebStreamMaxChunksHeld = 9;

// A buffer of downloaded bytes waiting for the worker.
struct WebStreamChunk
{
    UInt8* data = nullptr;
    int size = 0;
};

// Takes a web stream file apart while it downloads. The download hands every
// received byte to FeedDownloadData; a worker thread of the stream's own
// parses the header, makes the file stream of the body (in memory, or into the
// download cache for a cached download) and feeds it. Once per frame the main
// thread counts the levels whose bytes are complete (UpdateAllWebStreams) and
// marks the stream ready once enough of them are.
//
// Threads: the download's receiving thread feeds; the worker parses, decodes
// and stores; the main thread updates levels and reads the state. The chunk
// queue is guarded by the stream's mutex, the stream list, reference counts
// and the making of the file stream by the stream-list mutex.
class OrvexWebStream
{
public:
    // An empty cache URL keeps the body in memory; otherwise the body goes
    // into the download cache under that URL and version. Starts the worker.
    // The new stream has a reference count of 0: the download retains it.
    OrvexWebStream(const std::string& cacheURL, int cacheVersion);
    OrvexWebStream(const OrvexWebStream&) = delete;
    OrvexWebStream& operator=(const OrvexWebStream&) = delete;

    void Retain();
    // Destroys the stream when the count falls to 0 or below; that waits for
    // the worker to stop.
    void Release();

    // Appends downloaded bytes (on the receiving thread). Blocks while the
    // stream holds its maximum of chunks; after an error, bytes beyond that
    // maximum are dropped.
    void FeedDownloadData(const UInt8* bytes, int count, bool downloadComplete);
    // Main thread: counts newly completed levels and updates the ready flag.
    void UpdateLevelsReady();
    // Waits until the worker has ended (the download is complete and every
    // chunk processed, an error, or a stop), then updates the levels.
    void WaitForWorker();

    // Priority of the worker thread (one of ThreadPriority).
    void SetThreadPriority(int priority) { m_Worker.SetPriority(priority); }

    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }
    bool HasError() const { return m_Error.load(std::memory_order_acquire); }
    // Empty while there is no error.
    std::string GetError() const;
    bool IsHeaderParsed() const { return m_HeaderParsed.load(std::memory_order_acquire); }
    // Valid once IsHeaderParsed() is true; the worker no longer changes it.
    const WebStreamHeader& GetHeader() const { return m_Header; }
    // The header's complete file size, 0 before the header is parsed.
    UInt32 GetCompleteFileSize() const { return IsHeaderParsed() ? m_Header.completeFileSize : 0; }
    int GetLevelsDone() const { return m_LevelsDone; }
    // The download-cache URL (empty for a stream kept in memory) and version.
    const std::string& GetCacheURL() const { return m_CacheURL; }
    int GetCacheVersion() const { return m_CacheVersion; }
    bool IsFinished() const { return m_Finished.load(std::memory_order_acquire); }
    // Null until the header is parsed. Read under the stream-list mutex while
    // the worker may still make it.
    FileStream* GetFileStream() const { return m_FileStream; }
    int GetChunksHeld() const { return m_ChunksHeld.load(); }
    // Whether the stream is still updated by UpdateAllWebStreams.
    bool IsInStreamList() const;

    // Guards the stream list, the reference counts and the making of file
    // streams. Never held while waiting for a worker.
    static Mutex& GetStreamListMutex();

private:
    template <class T> friend void OrvexDelete(T* p, MemLabel label);
    friend void UpdateAllWebStreams();

    // Stops and joins the worker, deletes the file stream and gives every
    // queued chunk back.
    ~OrvexWebStream();

    static void* WorkerEntry(void* userData);
    void WorkerLoop();
    bool ProcessChunk(const UInt8* bytes, int count);
    // After the last chunk: the body must have its stated length and every
    // level must end within it; otherwise "Bad file length." (a cache stream
    // without a directory keeps its own error). False when the stream failed.
    bool CheckLength();
    void FinishStream();
    void CreateFileStream();

    bool AcquireChunk(WebStreamChunk& chunk);
    void GiveBackChunk(WebStreamChunk& chunk);
    void SetError(const std::string& text);
    void RemoveFromStreamList();

    std::atomic<int> m_ChunksHeld;
    std::string m_CacheURL;
    int m_CacheVersion;
    int m_LevelsDone;
    int m_ReferenceCount;
    std::atomic<bool> m_Ready;
    std::atomic<bool> m_HeaderParsed;
    std::atomic<bool> m_StopRequested;
    std::atomic<bool> m_DownloadComplete;
    std::atomic<bool> m_Finished;
    std::atomic<bool> m_Error;
    std::string m_ErrorText;
    mutable Mutex m_ErrorMutex;
    WebStreamHeader m_Header;
    Thread m_Worker;
    bool m_InStreamList;
    std::list<OrvexWebStream*>::iterator m_ListNode;
    FileStream* m_FileStream;
    std::deque<WebStreamChunk> m_Chunks;
    Mutex m_Mutex;
    // Wakes the worker: a full chunk queued, the download complete, a stop.
    WakeEvent m_DataEvent;
    // Wakes a feeder waiting at the chunk limit: a chunk given back, an error.
    WakeEvent m_ChunkReturnedEvent;
};

// Main thread, once per frame: OrvexWebStream::UpdateLevelsReady on every
// stream whose levels are not all done.
void UpdateAllWebStreams();
