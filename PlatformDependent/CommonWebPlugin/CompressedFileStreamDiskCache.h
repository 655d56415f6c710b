#pragma once

#include "PlatformDependent/CommonWebPlugin/CompressedFileStream.h"
#include "PlatformDependent/CommonWebPlugin/DiskCacheStreamWriter.h"

#include <string>

// An LZMA-bodied web stream written into the download cache: every file of
// the body's directory becomes a file of its own in a temporary cache folder,
// which Finish moves into place once the whole body arrived. The body never
// stays in memory beyond the first kFileStreamBlockSize bytes, which are held
// until the directory they carry can be read.
class CompressedFileStreamDiskCache : public CompressedFileStream
{
public:
    CompressedFileStreamDiskCache(const std::string& url, int version);
    ~CompressedFileStreamDiskCache() override;

    // Every entry is listed at once; the files live on disk (no blocks).
    void AddFile(const std::string& name, int start, int end) override;
    // Commits the folder when the whole body arrived without error.
    void Finish() override;
    int GetKind() const override { return kFileStreamCompressedDiskCache; }
    void ConsumeBlock(int count) override;
    // The directory was read from the body and its files can be written.
    bool IsDirectoryRead() const { return m_Writer.IsDirectoryPrepared(); }

    const std::string& GetTemporaryFolder() const { return m_Writer.GetTemporaryFolder(); }

private:
    DiskCacheStreamWriter m_Writer;
};
