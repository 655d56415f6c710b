#pragma once

#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/FileStreamBlocks.h"

#include <atomic>

// A stored ("OrvexRaw") web stream body kept in memory, in
// kFileStreamBlockSize-byte blocks: the block array is made on the first
// data, each block when bytes reach it. The expected size is set right after
// construction; data past it is dropped with a logged error but still
// counted, so such a stream fails its length check.
class UncompressedFileStream : public FileStream
{
public:
    UncompressedFileStream();
    ~UncompressedFileStream() override;

    // Listed only once every byte of the file is stored.
    void AddFile(const std::string& name, int start, int end) override;
    void Finish() override {}
    void FeedData(const UInt8* bytes, int count) override;
    int GetKind() const override { return kFileStreamStoredMemory; }
    int GetTotalSize() const override { return m_TotalSize.load(std::memory_order_acquire); }
    int GetProcessedSize() const override { return m_ProcessedSize.load(std::memory_order_acquire); }

    // The expected body size (complete file size - header size; negative for
    // a format-version-1 file, which states no file size).
    void SetTotalSize(int size) { m_TotalSize.store(size, std::memory_order_release); }

    // Re-reads the directory from the first block over the bytes stored so far
    // (at most one block), ignoring a directory that is still cut short. True
    // without reading when nothing is stored.
    bool ReadDirectoryFromFirstBlock();

    UInt8** GetBlocks() const { return m_Blocks.Get(); }
    int GetBlockCount() const { return m_Blocks.GetCount(); }
    int GetMadeBlockCount() const { return m_Blocks.GetMadeCount(); }

protected:
    // Raises the processed size by count, saturating at the int range.
    int AdvanceProcessedSize(int count);
    // Body bytes actually stored in the blocks; below the processed size once
    // data past the total size was dropped.
    int GetStoredSize() const { return m_StoredSize.load(std::memory_order_acquire); }

private:
    std::atomic<int> m_TotalSize;
    std::atomic<int> m_ProcessedSize;
    std::atomic<int> m_StoredSize;
    FileStreamBlocks m_Blocks;
};
