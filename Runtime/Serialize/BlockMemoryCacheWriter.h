#pragma once

// A block sink into separately allocated 256-byte blocks, owned by the writer.
// Its block array can be read back through a MemoryCacherReadBlocks with block
// size 256.

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Serialize/CacheWriterBase.h"

#include <vector>

class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr std::size_t kCacheSize = 256;

    explicit BlockMemoryCacheWriter(MemLabel label);
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    // Records the size and keeps finalSize / 256 + 1 blocks.
    bool CompleteWriting(std::size_t finalSize) override;
    void LockCacheBlock(std::size_t blockIndex, unsigned char** blockStart, unsigned char** blockEnd) override;
    void UnlockCacheBlock(std::size_t) override { --m_LockCount; }
    std::size_t GetCacheSize() const override { return kCacheSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    std::size_t GetFileLength() const override { return m_Size; }

    unsigned char** GetBlocks() { return m_Blocks.data(); }
    std::size_t GetBlockCount() const { return m_Blocks.size(); }

private:
    std::size_t m_Size = 0;
    int m_LockCount = 0;
    MemLabel m_Label;
    std::vector<unsigned char*, STLAllocator<unsigned char*, kMemFile>> m_Blocks;
};
