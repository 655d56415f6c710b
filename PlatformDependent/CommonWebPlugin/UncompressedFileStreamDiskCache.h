#pragma once

#include "PlatformDependent/CommonWebPlugin/DiskCacheStreamWriter.h"
#include "PlatformDependent/CommonWebPlugin/UncompressedFileStream.h"

#include <string>

// A stored web stream body written into the download cache: every file of the
// body's directory becomes a file of its own in a temporary cache folder,
// which Finish moves into place once the whole body arrived. The first
// kFileStreamBlockSize bytes are held until the directory they carry can be
// read; everything else goes straight to the files.
class UncompressedFileStreamDiskCache : public UncompressedFileStream
{
public:
    UncompressedFileStreamDiskCache(const std::string& url, int version);
    ~UncompressedFileStreamDiskCache() override;

    // Every entry is listed at once; the files live on disk (no blocks).
    void AddFile(const std::string& name, int start, int end) override;
    // Commits the folder when the whole body arrived without error.
    void Finish() override;
    void FeedData(const UInt8* bytes, int count) override;
    int GetKind() const override { return kFileStreamStoredDiskCache; }
    // The directory was read from the body and its files can be written.
    bool IsDirectoryRead() const { return m_Writer.IsDirectoryPrepared(); }

    const std::string& GetTemporaryFolder() const { return m_Writer.GetTemporaryFolder(); }

private:
    // Bytes are written in pieces of at most this many.
    static constexpr int kPieceSize = 0x40000;

    DiskCacheStreamWriter m_Writer;
};
