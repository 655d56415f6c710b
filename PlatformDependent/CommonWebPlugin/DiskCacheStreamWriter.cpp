/*
 * Writes the files of one web stream into a temporary folder of its own and renames that folder
 * into the cache when complete. The calls go in order: Start, Stage until the directory is
 * readable, PrepareDirectory, WriteBlock for consecutive pieces of the body, then Commit. The same
 * file list must be passed each time, since m_Order holds indexes into it. Methods that can fail
 * return an error text, empty on success. Unless Commit succeeded, the destructor deletes the
 * temporary folder.
 */
#include "PlatformDependent/CommonWebPlugin/DiskCacheStreamWriter.h"

#include "PlatformDependent/CommonWebPlugin/CacheFolders.h"
#include "PlatformDependent/CommonWebPlugin/CachingManager.h"
#include "PlatformDependent/CommonWebPlugin/DownloadCache.h"
#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <set>

namespace
{
const char kWriteError[] = "Couldn't write to cache file!";
const char kUnreadableDirectoryError[] = "Invalid Orvex Web File (Can't read Directory).";

// A name taken from downloaded data may only name a file directly inside the
// stream's own folder, and none of the cache's own files.
bool IsSafeCacheFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == kCacheInfoFileName || name == kCacheLockFileName)
        return false;
    // Refuses two dots anywhere, so a harmless name such as "a..b" is turned down as well.
    if (name.find("..") != std::string::npos)
        return false;
    for (char c : name)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}
} // namespace

std::string URLWithoutUserInfo(const std::string& url)
{
    const size_t scheme = url.find("://");
    const size_t authorityStart = scheme == std::string::npos ? 0 : scheme + 3;
    size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string::npos)
        authorityEnd = url.size();
    const std::string authority = url.substr(authorityStart, authorityEnd - authorityStart);
    const size_t at = authority.rfind('@');
    if (at == std::string::npos)
        return url;
    return url.substr(0, authorityStart) + url.substr(authorityStart + at + 1);
}

DiskCacheStreamWriter::DiskCacheStreamWriter(const std::string& url, int version)
    : m_URL(url), m_Version(version), m_BytesWritten(0), m_NextEntry(0), m_DirectoryPrepared(false), m_Committed(false)
{
}

DiskCacheStreamWriter::~DiskCacheStreamWriter()
{
    Abandon();
}

void DiskCacheStreamWriter::Abandon()
{
    if (m_Committed || m_TemporaryFolder.empty() || !IsDirectoryCreated(m_TemporaryFolder))
        return;
    // Both files are closed before the folder goes, as some platforms refuse to delete an open
    // file.
    m_CurrentFile.Close();
    m_CurrentFileName.clear();
    m_LockFile.Close();
    DeleteFileOrDirectory(m_TemporaryFolder);
}

std::string DiskCacheStreamWriter::Start()
{
    // The manager first: making it removes stale temporary folders, which
    // must happen before this stream makes its own.
    GetCachingManager();
    m_TemporaryFolder = GetCacheTempFolder();
    // Without a folder of its own nothing may be written anywhere.
    if (m_TemporaryFolder.empty())
        return kWriteError;
    if (!m_LockFile.Open(PathJoin(m_TemporaryFolder, kCacheLockFileName), kWritePermission))
        return kWriteError;
    // The lock is what marks the folder as in use for the clean-up of stale
    // temporary folders.
    m_LockFile.Lock(kFileLockExclusive, false);
    return std::string();
}

int DiskCacheStreamWriter::Stage(const UInt8* bytes, int count, int needed)
{
    // Never negative: once enough bytes are staged, nothing more is taken and the caller keeps the
    // whole block.
    const int taken = std::max(0, std::min(count, needed - int(m_Staged.size())));
    m_Staged.insert(m_Staged.end(), bytes, bytes + taken);
    return taken;
}

void DiskCacheStreamWriter::ReleaseStaged()
{
    // Swapping with an empty vector gives the memory back, where clear would keep the capacity.
    std::vector<UInt8>().swap(m_Staged);
}

std::string DiskCacheStreamWriter::CheckSpace(int totalSize)
{
    DownloadCache* cache = GetCachingManager().GetCurrentCache();
    // MakeRoom is called only when the free space falls short of the body size.
    if (cache->GetFreeSpace() < totalSize && !cache->MakeRoom(totalSize))
        return "Not enough space in cache to write file.";
    return std::string();
}

std::string DiskCacheStreamWriter::PrepareDirectory(const std::vector<FileEntry>& files)
{
    std::set<std::string> names;
    for (const FileEntry& entry : files)
    {
        // Duplicates are refused because two entries would write over the same file, and
        // WriteBlock tells files apart by name alone.
        if (!IsSafeCacheFileName(entry.name) || !names.insert(entry.name).second)
            return kWriteError;
    }

    // Indexes are sorted instead of the entries, so the list keeps the directory's order, which
    // Commit writes to the information file.
    m_Order.resize(files.size());
    for (size_t i = 0; i < files.size(); ++i)
        m_Order[i] = i;
    std::sort(m_Order.begin(), m_Order.end(),
              [&](size_t a, size_t b)
              {
                  if (files[a].startOffset != files[b].startOffset)
                      return files[a].startOffset < files[b].startOffset;
                  // At equal starts the shorter range comes first. An empty [10,10) before [10,20)
                  // passes the check below; the other way round, start 10 would lie before the
                  // furthest end 20 and the directory would be refused.
                  return files[a].endOffset < files[b].endOffset;
              });
    // Files are written one at a time in body order; ranges that overlap
    // cannot both be written that way.
    int furthestEnd = 0;
    // Starting from 0, the check also refuses a negative start offset.
    for (size_t index : m_Order)
    {
        if (files[index].startOffset < furthestEnd)
            return kUnreadableDirectoryError;
        furthestEnd = std::max(furthestEnd, files[index].endOffset);
    }
    m_NextEntry = 0;
    m_DirectoryPrepared = true;
    return std::string();
}

void DiskCacheStreamWriter::CloseCurrentFile()
{
    m_CurrentFile.Close();
    m_CurrentFileName.clear();
}

// Copies the parts of the block that belong to files, which may be several files or just a piece
// of one. A failed file does not stop the loop: the files after it are still written and the error
// is returned at the end.
std::string DiskCacheStreamWriter::WriteBlock(const std::vector<FileEntry>& files, const UInt8* bytes, int offset,
                                              int count)
{
    std::string error;
    if (!m_DirectoryPrepared || count <= 0)
        return error;
    const SInt64 blockEnd = SInt64(offset) + count;
    for (size_t i = m_NextEntry; i < m_Order.size(); ++i)
    {
        const FileEntry& entry = files[m_Order[i]];
        // The entries are sorted by start, so none after this one can reach into the block.
        if (entry.startOffset >= blockEnd)
            break;
        // Empty files are made at the commit; ranges before the block are done.
        if (entry.endOffset <= offset || entry.endOffset == entry.startOffset)
            continue;

        // first and last are positions within the block. For a file [100,250) and 100 bytes at
        // offset 200, first is 0 and last is 50; the position in the file is 200 + 0 - 100 = 100
        // and the length 50, which reaches the file's size of 150 and closes it.
        const int first = std::max(entry.startOffset - offset, 0);
        const int last = int(std::min<SInt64>(SInt64(entry.endOffset) - offset, count));
        // A file that spans blocks stays open between calls, and a matching name means it can
        // simply go on.
        if (entry.name != m_CurrentFileName)
        {
            if (m_CurrentFile.IsOpen())
                CloseCurrentFile();
            if (!m_CurrentFile.Open(PathJoin(m_TemporaryFolder, entry.name), kWritePermission))
            {
                error = kWriteError;
                continue;
            }
            m_CurrentFileName = entry.name;
        }
        const SInt64 position = SInt64(offset) + first - entry.startOffset;
        const int length = last - first;
        if (!m_CurrentFile.WriteAt(position, bytes + first, size_t(length)))
        {
            error = kWriteError;
            CloseCurrentFile();
            continue;
        }
        // The sum is made in 64 bits and held at INT_MAX, so the count cannot wrap.
        m_BytesWritten = int(std::min<SInt64>(SInt64(m_BytesWritten) + length, INT_MAX));
        if (position + length == SInt64(entry.endOffset) - entry.startOffset)
            CloseCurrentFile();
    }
    // Entries that end within this block are finished, so the next call starts its search behind
    // them.
    while (m_NextEntry < m_Order.size() && files[m_Order[m_NextEntry]].endOffset <= blockEnd)
        ++m_NextEntry;
    return error;
}

std::string DiskCacheStreamWriter::Commit(const std::vector<FileEntry>& files)
{
    if (!m_DirectoryPrepared)
        return kUnreadableDirectoryError;
    if (m_CurrentFile.IsOpen())
        CloseCurrentFile();
    std::vector<std::string> names;
    for (const FileEntry& entry : files)
    {
        names.push_back(entry.name);
        // Empty files have no byte that would have made them.
        if (entry.startOffset == entry.endOffset)
        {
            File empty;
            if (!empty.Open(PathJoin(m_TemporaryFolder, entry.name), kWritePermission))
                return kWriteError;
            empty.Close();
        }
    }

    DownloadCache* cache = GetCachingManager().GetCurrentCache();
    // The rename below does not make missing parents, so the cache's own folder is requested first
    // with create set.
    cache->GetFolder("", true);

    // Written while the folder is still temporary, so the download arrives in the cache together
    // with its information file.
    const int infoBytes = WriteCachedFolderInfo(m_TemporaryFolder, names, DownloadCache::Now());
    if (infoBytes == 0)
        return "Couldn't write cache header file.";
    m_BytesWritten = int(std::min<SInt64>(SInt64(m_BytesWritten) + infoBytes, INT_MAX));

    const std::string cacheFolder = cache->GetFolder(cache->GetCachedFileName(m_URL, m_Version), false);
    // A folder cannot be renamed onto one that still has contents, so an earlier copy of this
    // download has to go first.
    if ((IsDirectoryCreated(cacheFolder) || IsFileCreated(cacheFolder)) && !DeleteFileOrDirectory(cacheFolder))
        return "Couldn't remove existing cached file.";

    // The lock file is closed and deleted here so that it does not move into the cache with the
    // download.
    m_LockFile.Close();
    DeleteFileOrDirectory(PathJoin(m_TemporaryFolder, kCacheLockFileName));

    if (std::rename(PathToAbsolutePath(m_TemporaryFolder).c_str(), PathToAbsolutePath(cacheFolder).c_str()) != 0)
        return "Couldn't move cache data into place.";
    // Set only after the rename; on an earlier return, Abandon still deletes the temporary folder.
    m_Committed = true;

    // Done after the move, since the paths have to be the final ones.
    for (const std::string& name : names)
        ExcludeFromBackup(PathToAbsolutePath(PathJoin(cacheFolder, name)));
    PrintConsole("%s cached to %s\n", URLWithoutUserInfo(m_URL).c_str(), cacheFolder.c_str());
    // The size passed on includes the information file as well as the written file data.
    cache->AddCachedFolder(cacheFolder, m_BytesWritten);
    return std::string();
}
