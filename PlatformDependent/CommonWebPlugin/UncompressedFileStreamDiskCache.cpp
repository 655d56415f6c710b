/*
 * Holds back the start of the body until its directory can be read, then writes the rest straight
 * to disk through m_Writer. FeedData reads the directory, prepares the folder from m_Files and
 * only then writes, because WriteBlock needs the file list. The first error is kept in the stream,
 * where it stops later feeds and keeps Finish from committing.
 */
#include "PlatformDependent/CommonWebPlugin/UncompressedFileStreamDiskCache.h"

#include <algorithm>

UncompressedFileStreamDiskCache::UncompressedFileStreamDiskCache(const std::string& url, int version)
    : m_Writer(url, version)
{
    const std::string error = m_Writer.Start();
    if (!error.empty())
        SetErrorText(error);
}

UncompressedFileStreamDiskCache::~UncompressedFileStreamDiskCache() = default;

void UncompressedFileStreamDiskCache::AddFile(const std::string& name, int start, int end)
{
    // The base version would refuse entries here, since this class's FeedData never raises the
    // stored size it checks.
    AddFileEntry(name, start, end);
}

void UncompressedFileStreamDiskCache::FeedData(const UInt8* bytes, int count)
{
    if (HasError() || count <= 0)
        return;
    const int totalSize = GetTotalSize();
    // A body already longer than expected (or one of unknown size) is dropped.
    if (totalSize < GetProcessedSize())
        return;

    while (count > 0)
    {
        const int piece = std::min(count, kPieceSize);
        const int processed = GetProcessedSize();
        std::string error;
        if (m_Writer.IsDirectoryPrepared())
        {
            error = m_Writer.WriteBlock(m_Files, bytes, processed, piece);
        }
        else
        {
            // The directory is read once every byte it may occupy is here.
            const int needed = std::max(0, std::min(totalSize, kFileStreamBlockSize));
            // A body shorter than a block needs only its own length. Of a 50-byte piece arriving
            // at offset 80, if 20 bytes complete the staging, the other 30 are written at offset
            // 100.
            const int taken = m_Writer.Stage(bytes, piece, needed);
            const std::vector<UInt8>& staged = m_Writer.GetStaged();
            if (int(staged.size()) >= needed)
            {
                if (!ReadDirectory(staged.data(), int(staged.size()), false))
                    return;
                error = DiskCacheStreamWriter::CheckSpace(totalSize);
                if (error.empty())
                    error = m_Writer.PrepareDirectory(m_Files);
                if (error.empty())
                    error = m_Writer.WriteBlock(m_Files, staged.data(), 0, int(staged.size()));
                // staged refers to the writer's own buffer, so this must follow the write that
                // uses it.
                m_Writer.ReleaseStaged();
                if (error.empty())
                    error = m_Writer.WriteBlock(m_Files, bytes + taken, processed + taken, piece - taken);
            }
        }
        // Counted even when the write failed; the error set next still prevents a commit.
        AdvanceProcessedSize(piece);
        if (!error.empty())
        {
            SetErrorText(error);
            return;
        }
        bytes += piece;
        count -= piece;
    }
}

void UncompressedFileStreamDiskCache::Finish()
{
    // A body that fell short, ran long or was stopped early is never committed.
    if (!HasError() && GetProcessedSize() == GetTotalSize())
    {
        const std::string error = m_Writer.Commit(m_Files);
        if (!error.empty())
            SetErrorText(error);
    }
}
