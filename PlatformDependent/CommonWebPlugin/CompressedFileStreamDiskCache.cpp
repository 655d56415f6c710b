/*
 * Turns decoded blocks into files of a temporary cache folder and commits that folder at the end.
 * The first blocks are staged until the directory can be read; from then on each block goes
 * straight to the writer. Errors from the writer become the stream's error text, after which no
 * more data is decoded.
 */
#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamDiskCache.h"

#include <algorithm>

CompressedFileStreamDiskCache::CompressedFileStreamDiskCache(const std::string& url, int version)
    : m_Writer(url, version)
{
    const std::string error = m_Writer.Start();
    if (!error.empty())
        SetErrorText(error);
}

CompressedFileStreamDiskCache::~CompressedFileStreamDiskCache() = default;

void CompressedFileStreamDiskCache::AddFile(const std::string& name, int start, int end)
{
    AddFileEntry(name, start, end);
}

void CompressedFileStreamDiskCache::ConsumeBlock(int count)
{
    // The base class raises the processed size only after this call, so it is still the body
    // offset of this block's first byte.
    const int processed = GetProcessedSize();
    const int totalSize = GetTotalSize();
    count = std::min(count, totalSize - processed);
    if (count <= 0 || HasError())
        return;
    const UInt8* bytes = GetDecodeBuffer();
    if (m_Writer.IsDirectoryPrepared())
    {
        const std::string error = m_Writer.WriteBlock(m_Files, bytes, processed, count);
        if (!error.empty())
            SetErrorText(error);
        return;
    }

    // Space is checked once, for the whole body, before anything is staged.
    if (processed == 0)
    {
        const std::string error = DiskCacheStreamWriter::CheckSpace(totalSize);
        if (!error.empty())
        {
            SetErrorText(error);
            return;
        }
    }
    // The directory is read once every byte it may occupy is here.
    const int needed = std::min(totalSize, kFileStreamBlockSize);
    // With 1000 bytes needed, 900 staged and a block of 300, 100 are taken here; the other 200 are
    // written below at offset 900 + 100.
    const int taken = m_Writer.Stage(bytes, count, needed);
    if (int(m_Writer.GetStaged().size()) < needed)
        return;
    const std::vector<UInt8>& staged = m_Writer.GetStaged();
    if (!ReadDirectory(staged.data(), int(staged.size()), false))
        return;
    // This must come before the writes, because WriteBlock ignores data until the directory is
    // prepared.
    std::string error = m_Writer.PrepareDirectory(m_Files);
    if (error.empty())
        error = m_Writer.WriteBlock(m_Files, staged.data(), 0, int(staged.size()));
    m_Writer.ReleaseStaged();
    if (error.empty())
        error = m_Writer.WriteBlock(m_Files, bytes + taken, processed + taken, count - taken);
    if (!error.empty())
        SetErrorText(error);
}

void CompressedFileStreamDiskCache::Finish()
{
    // A body that fell short (or a stream stopped early) is never committed.
    if (!HasError() && GetProcessedSize() == GetTotalSize())
    {
        // A stream that received nothing also gets here, with 0 equal to 0; Commit then answers
        // with an error because no directory was prepared.
        const std::string error = m_Writer.Commit(m_Files);
        if (!error.empty())
            SetErrorText(error);
    }
    CompressedFileStream::Finish();
}
