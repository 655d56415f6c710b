#pragma once

#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "Runtime/Utilities/File.h"

#include <string>
#include <vector>

// The part the two disk-cache file streams share: writes a body's files, each
// as a file of its own, into a fresh temporary folder of the download cache
// (locked by "__lock" while the stream exists), then moves the folder to the
// cache folder of the download's URL and version and records it.
//
// Directory entries come from the downloaded data, so their names are checked
// before anything is opened: a name that is empty, absolute, holds '/', '\\',
// "..", a control character, is one of the cache's own file names or repeats
// an earlier name is refused like a file that cannot be written. Entries whose
// byte ranges overlap make the directory invalid.
//
// Error texts are returned; the owning stream sets them. Used on the web
// stream's worker thread only.
class DiskCacheStreamWriter
{
public:
    DiskCacheStreamWriter(const std::string& url, int version);
    // Deletes the temporary folder with its content when it was not committed.
    ~DiskCacheStreamWriter();
    DiskCacheStreamWriter(const DiskCacheStreamWriter&) = delete;
    DiskCacheStreamWriter& operator=(const DiskCacheStreamWriter&) = delete;

    // Makes the temporary folder and takes the lock. Empty text on success.
    std::string Start();

    // Body bytes held back until the directory can be read from the start of
    // the body. Appends up to needed - staged bytes; answers how many it took.
    int Stage(const UInt8* bytes, int count, int needed);
    const std::vector<UInt8>& GetStaged() const { return m_Staged; }
    void ReleaseStaged();

    // Checks the listed entries; empty text when they can be written.
    std::string PrepareDirectory(const std::vector<FileEntry>& files);
    bool IsDirectoryPrepared() const { return m_DirectoryPrepared; }
    // Free space of the current cache against the body's total size; makes
    // room when needed. Empty text when there is room.
    static std::string CheckSpace(int totalSize);

    // Writes the bytes of body offsets [offset, offset + count) into the
    // files they belong to. Files are written one at a time, from first to
    // last byte, in body order. Empty text on success.
    std::string WriteBlock(const std::vector<FileEntry>& files, const UInt8* bytes, int offset, int count);

    // Moves the finished folder into the cache. Empty text on success.
    std::string Commit(const std::vector<FileEntry>& files);

    const std::string& GetTemporaryFolder() const { return m_TemporaryFolder; }
    int GetBytesWritten() const { return m_BytesWritten; }

private:
    void CloseCurrentFile();
    void Abandon();

    File m_CurrentFile;
    std::string m_CurrentFileName;
    File m_LockFile;
    std::string m_TemporaryFolder;
    std::string m_URL;
    int m_Version;
    int m_BytesWritten;

    // Indices of the entries in body order, and the first one not yet written
    // to its end.
    std::vector<size_t> m_Order;
    size_t m_NextEntry;
    bool m_DirectoryPrepared;
    bool m_Committed;
    std::vector<UInt8> m_Staged;
};

// The URL without its user-info part ("scheme://user:password@host/..." ->
// "scheme://host/..."), for messages.
std::string URLWithoutUserInfo(const std::string& url);
