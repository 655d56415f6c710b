#pragma once

// A block source over bytes already in memory as an array of equally sized
// blocks (web-stream files, clone buffers). Neither the array nor the blocks
// are owned; no locking is needed.

#include "Runtime/Serialize/CacheReaderBase.h"

class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    // blocks holds ceil(length / cacheSize) pointers.
    MemoryCacherReadBlocks(unsigned char** blocks, std::size_t length, std::size_t cacheSize);

    void DirectRead(void* destination, std::size_t position, std::size_t byteCount) override;
    void LockCacheBlock(std::size_t blockIndex, unsigned char** blockStart, unsigned char** blockEnd) override;
    void UnlockCacheBlock(std::size_t) override {}
    std::size_t GetCacheSize() const override { return m_CacheSize; }
    std::string GetPathName() const override { return "none"; }
    std::size_t GetFileLength() const override { return m_Length; }
    unsigned char* GetAddressOfMemory() override;

private:
    unsigned char** m_Blocks;
    std::size_t m_Length;
    std::size_t m_CacheSize;
};
