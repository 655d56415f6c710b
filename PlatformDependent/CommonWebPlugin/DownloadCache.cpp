#include "PlatformDependent/CommonWebPlugin/DownloadCache.h"

#include "PlatformDependent/CommonWebPlugin/CacheFolders.h"
#include "PlatformDependent/CommonWebPlugin/SHA1.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

#include <climits>
#include <ctime>

namespace
{
SInt64 SystemClock()
{
    return SInt64(std::time(nullptr));
}

std::atomic<DownloadCache::ClockFunction> gClock{&SystemClock};
std::atomic<DownloadCache::AbsoluteURLFunction> gAbsoluteURL{nullptr};

// Seconds as the cache keeps them: 32-bit.
int ToCacheTime(SInt64 seconds)
{
    return int(UInt32(UInt64(seconds)));
}
} // namespace

void DownloadCache::SetClock(ClockFunction clock)
{
    gClock.store(clock != nullptr ? clock : &SystemClock);
}

SInt64 DownloadCache::Now()
{
    return gClock.load()();
}

void DownloadCache::SetAbsoluteURLFunction(AbsoluteURLFunction function)
{
    gAbsoluteURL.store(function);
}

DownloadCache::DownloadCache()
    : m_PerPlayerURL(false), m_ExpirationTime(INT_MAX), m_UsedBytes(0), m_MaximumBytes(LLONG_MAX),
      m_ExpirationDelay(kDefaultExpirationDelay), m_Ready(false), m_ScanJoinable(false)
{
}

DownloadCache::~DownloadCache()
{
    StopScan();
    MutexAutoLock lock(m_Mutex);
    m_Records.clear();
}

void DownloadCache::JoinFinishedScan()
{
    if (!m_ScanJoinable.load(std::memory_order_acquire) || !IsReady())
        return;
    MutexAutoLock lock(m_ScanJoinMutex);
    if (!m_ScanJoinable.load(std::memory_order_relaxed))
        return;
    // Ready is the scan's last step: the thread is returning.
    m_ScanThread.WaitForExit(false);
    m_ScanJoinable.store(false, std::memory_order_release);
}

void DownloadCache::StopScan()
{
    // Ends the scan loop at its next entry.
    m_Ready.store(true, std::memory_order_release);
    MutexAutoLock lock(m_ScanJoinMutex);
    if (!m_ScanJoinable.load(std::memory_order_relaxed))
        return;
    m_ScanThread.WaitForExit(true);
    m_ScanJoinable.store(false, std::memory_order_release);
}

void DownloadCache::Init(const std::string& name, bool startScan)
{
    m_Name = name;
    m_ExpirationTime = ToCacheTime(Now() + m_ExpirationDelay);
    int expiration = 0, oldest = 0;
    if (ReadCacheInfo(GetFolder("", false), expiration, oldest))
        m_ExpirationTime = expiration;

    if (!startScan)
    {
        m_Ready.store(true, std::memory_order_release);
        return;
    }
    // One scan thread at a time.
    StopScan();
    m_Ready.store(false, std::memory_order_release);
    {
        MutexAutoLock lock(m_Mutex);
        m_UsedBytes.store(0, std::memory_order_relaxed);
        m_Records.clear();
    }
    MutexAutoLock lock(m_ScanJoinMutex);
    if (m_ScanThread.Run(&DownloadCache::ScanThreadEntry, this, 0, -1))
        m_ScanJoinable.store(true, std::memory_order_release);
    else
        m_Ready.store(true, std::memory_order_release);
}

std::string DownloadCache::GetFolder(const std::string& relativePath, bool create) const
{
    return GetCacheFolder(PathJoin(m_Name, relativePath), create);
}

std::string DownloadCache::GetCachedFileName(const std::string& url, int version) const
{
    std::string text = PathFileName(url);
    const size_t query = text.find('?');
    if (query != std::string::npos)
        text.erase(query);
    if (m_PerPlayerURL)
    {
        const AbsoluteURLFunction absoluteURL = gAbsoluteURL.load();
        if (absoluteURL != nullptr)
            text += absoluteURL();
    }
    if (version != 0)
        text += Format("@%d", version);
    return SHA1HexString(text.data(), text.size());
}

void DownloadCache::AddCachedFolder(const std::string& folder, int size)
{
    int writeTime = 0;
    if (!ReadCachedFolderInfo(folder, writeTime, nullptr))
        writeTime = 0;
    if (writeTime > 0 && SInt64(writeTime) < Now() - m_ExpirationDelay)
    {
        DeleteFileOrDirectory(folder);
        return;
    }
    MutexAutoLock lock(m_Mutex);
    m_UsedBytes.fetch_add(size, std::memory_order_relaxed);
    m_Records.insert(Record{folder, size, writeTime});
}

SInt64 DownloadCache::GetFreeSpace() const
{
    const SInt64 used = m_UsedBytes.load(std::memory_order_relaxed);
    SInt64 free = 0;
    if (__builtin_sub_overflow(m_MaximumBytes, used, &free))
        return used < 0 ? LLONG_MAX : LLONG_MIN;
    return free;
}

bool DownloadCache::MakeRoom(SInt64 needed)
{
    MutexAutoLock lock(m_Mutex);
    for (auto it = m_Records.begin(); it != m_Records.end();)
    {
        if (GetFreeSpace() >= needed)
            break;
        const bool gone = !IsDirectoryCreated(it->folder) && !IsFileCreated(it->folder);
        if (gone || (!IsFileOrDirectoryInUse(it->folder) && DeleteFileOrDirectory(it->folder)))
        {
            m_UsedBytes.fetch_sub(it->size, std::memory_order_relaxed);
            it = m_Records.erase(it);
        }
        else
        {
            ++it;
        }
    }
    return GetFreeSpace() >= needed;
}

void DownloadCache::WriteCacheInfo(bool renewExpiration)
{
    const std::string folder = GetFolder("", false);
    if (!IsDirectoryCreated(folder))
        return;
    if (renewExpiration)
        m_ExpirationTime = ToCacheTime(Now() + m_ExpirationDelay);
    MutexAutoLock lock(m_Mutex);
    const int oldest = m_Records.empty() ? 0 : m_Records.begin()->writeTime;
    // Both times are written as the unsigned form of their sign-extended value.
    const std::string text = Format("%llu\n%d\n%llu\n", (unsigned long long)(SInt64(m_ExpirationTime)), 1,
                                    (unsigned long long)(SInt64(oldest)));
    WriteBytesToFile(text.data(), text.size(), PathJoin(folder, kCacheInfoFileName));
}

bool DownloadCache::ReadCacheInfo(const std::string& folder, int& expirationTime, int& oldestTime)
{
    std::string text;
    if (!ReadStringFromFile(text, PathJoin(folder, kCacheInfoFileName)))
        return false;
    const std::vector<std::string> lines = SplitString(text.data(), text.size(), '\n');
    if (lines.empty())
        return false;
    expirationTime = StringToInt(lines[0].c_str());
    if (lines.size() == 1)
        return true;
    if (StringToInt(lines[1].c_str()) < 1 || lines.size() < 3)
        return false;
    oldestTime = StringToInt(lines[2].c_str());
    return true;
}

std::vector<std::string> DownloadCache::GetRecordedFolders() const
{
    MutexAutoLock lock(m_Mutex);
    std::vector<std::string> folders;
    for (const Record& record : m_Records)
        folders.push_back(record.folder);
    return folders;
}

void* DownloadCache::ScanThreadEntry(void* userData)
{
    static_cast<DownloadCache*>(userData)->Scan();
    return nullptr;
}

void DownloadCache::Scan()
{
    std::set<std::string> entries;
    if (GetFolderContentsAtPath(GetFolder("", false), entries))
    {
        for (const std::string& entry : entries)
        {
            if (IsReady() || m_ScanThread.IsQuitSignaled())
                break;
            if (IsDirectoryCreated(entry))
                AddCachedFolder(entry, GetFolderSize(entry));
        }
    }
    MutexAutoLock lock(m_Mutex);
    WriteCacheInfo(false);
    m_Ready.store(true, std::memory_order_release);
}
