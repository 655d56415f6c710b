#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <set>
#include <string>
#include <vector>

// One download cache: a named folder under the cache root holding one folder
// per cached download, its accounting (bytes used against a maximum) and the
// records of those folders, oldest first, so that room can be made by
// deleting the oldest. A scan thread takes stock of the folder at start.
//
// The mutex guards the used bytes and the records; the free space is read
// without it (GetFreeSpace).
class DownloadCache
{
public:
    // Seconds since 1970.
    typedef SInt64 (*ClockFunction)();
    // The absolute URL of the page hosting the player.
    typedef std::string (*AbsoluteURLFunction)();

    // Cached downloads older than this many seconds are deleted by the scan.
    static constexpr int kDefaultExpirationDelay = 12960000;

    DownloadCache();
    // Stops the scan (and waits for it) before the records go.
    ~DownloadCache();
    DownloadCache(const DownloadCache&) = delete;
    DownloadCache& operator=(const DownloadCache&) = delete;

    // Names the cache, sets the expiration time from the cache information
    // file (or now + the delay), and with startScan runs the start-up scan on
    // its own thread; without, the cache is ready at once.
    void Init(const std::string& name, bool startScan);

    // The cache's folder joined with the relative path (the folder itself for
    // an empty one); see GetCacheFolder for create.
    std::string GetFolder(const std::string& relativePath, bool create) const;
    // Folder name of a download: the SHA-1 text of the URL's last path part
    // (cut before its first "?"), the player's absolute URL when the cache is
    // per player URL, and "@<version>" for a version other than 0.
    std::string GetCachedFileName(const std::string& url, int version) const;

    // Records a finished download folder of size bytes, or deletes it when its
    // write time has expired.
    void AddCachedFolder(const std::string& folder, int size);
    // Deletes recorded folders, oldest first, until the free space is at least
    // needed; folders in use or that cannot be deleted stay. True when the free
    // space is enough.
    bool MakeRoom(SInt64 needed);

    // Writes the cache information file when the cache folder exists; with
    // renewExpiration the expiration time becomes now + the delay first.
    void WriteCacheInfo(bool renewExpiration);
    // Reads a cache information file: false when it has no line, or more than
    // one line without a version of at least 1 and the oldest time.
    static bool ReadCacheInfo(const std::string& folder, int& expirationTime, int& oldestTime);

    // Maximum bytes - used bytes, saturating at the 64-bit range.
    SInt64 GetFreeSpace() const;
    SInt64 GetUsedBytes() const { return m_UsedBytes.load(std::memory_order_relaxed); }
    SInt64 GetMaximumBytes() const { return m_MaximumBytes; }
    void SetMaximumBytes(SInt64 bytes) { m_MaximumBytes = bytes; }
    bool GetPerPlayerURL() const { return m_PerPlayerURL; }
    void SetPerPlayerURL(bool perPlayerURL) { m_PerPlayerURL = perPlayerURL; }
    const std::string& GetName() const { return m_Name; }
    int GetExpirationTime() const { return m_ExpirationTime; }
    int GetExpirationDelay() const { return m_ExpirationDelay; }
    // False while the start-up scan runs.
    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }
    // Joins the scan thread once the scan has finished; nothing otherwise.
    // The cache's users reach it through CachingManager::GetCurrentCache,
    // which calls this, so a finished scan thread does not linger. Any thread
    // but the scan thread itself.
    void JoinFinishedScan();
    // Asks a running scan to stop and joins its thread (before the cache
    // goes, and at exit).
    void StopScan();
    // The recorded folders, oldest first.
    std::vector<std::string> GetRecordedFolders() const;

    // The clock of the cache's times (default: the system's wall clock).
    static void SetClock(ClockFunction clock);
    static SInt64 Now();
    // Where a per-player-URL cache takes the player's absolute URL from (the
    // player settings); without one the URL is empty.
    static void SetAbsoluteURLFunction(AbsoluteURLFunction function);

private:
    struct Record
    {
        std::string folder;
        int size;
        int writeTime;
        bool operator<(const Record& other) const { return writeTime < other.writeTime; }
    };

    static void* ScanThreadEntry(void* userData);
    void Scan();

    bool m_PerPlayerURL;
    std::string m_Name;
    int m_ExpirationTime;
    std::atomic<SInt64> m_UsedBytes;
    SInt64 m_MaximumBytes;
    int m_ExpirationDelay;
    std::multiset<Record> m_Records;
    std::atomic<bool> m_Ready;
    Thread m_ScanThread;
    // Set while the scan thread was started and is not joined yet; changed
    // under the join mutex, so the thread is joined once.
    std::atomic<bool> m_ScanJoinable;
    Mutex m_ScanJoinMutex;
    mutable Mutex m_Mutex;
};
