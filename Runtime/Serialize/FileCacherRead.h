#pragma once

// A block source over a file, read through a small least-recently-used cache
// of equally sized blocks. Locked blocks are never evicted; the cache may hold
// more than its maximum while they stay locked.

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Utilities/File.h"

#include <map>

class FileCacherRead : public CacheReaderBase
{
public:
    // The path is made absolute; a file that cannot be opened is logged and
    // reads as length 0 (or as zeros, when it vanished after measuring).
    FileCacherRead(const std::string& path, std::size_t cacheSize, std::size_t maximumCachedBlocks);
    ~FileCacherRead() override;

    void DirectRead(void* destination, std::size_t position, std::size_t byteCount) override;
    void LockCacheBlock(std::size_t blockIndex, unsigned char** blockStart, unsigned char** blockEnd) override;
    void UnlockCacheBlock(std::size_t blockIndex) override;
    std::size_t GetCacheSize() const override { return m_CacheSize; }
    std::string GetPathName() const override { return m_Path; }
    std::size_t GetFileLength() const override { return m_FileLength; }

    std::size_t GetCachedBlockCount() const { return m_Blocks.size(); }

private:
    struct CacheBlock
    {
        unsigned char* data = nullptr;
        int lockCount = 0;
        UInt32 lastUsed = 0;
    };
    typedef std::map<std::size_t, CacheBlock, std::less<std::size_t>,
                     STLAllocator<std::pair<const std::size_t, CacheBlock>, kMemFile>>
        BlockMap;

    // Frees the unlocked block used longest ago; nothing when all are locked.
    void EvictOneBlock();
    // Bytes of block blockIndex that lie inside the file.
    std::size_t BlockExtent(std::size_t blockIndex) const;

    BlockMap m_Blocks;
    std::string m_Path;
    UInt32 m_UseCounter = 0;
    std::size_t m_CacheSize;
    std::size_t m_MaximumCachedBlocks;
    std::size_t m_FileLength = 0;
    File m_File;
};
