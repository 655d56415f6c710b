#pragma once

// A block source for reading: sees its data as equally sized blocks that a
// CachedReader locks one at a time. Sources are used by one thread at a time.

#include <cstddef>
#include <string>

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() = default;

    // Bytes straight from the source, bypassing any block cache.
    virtual void DirectRead(void* destination, std::size_t position, std::size_t byteCount) = 0;
    // Makes block blockIndex available and returns its extent; the last block
    // is shorter, a block past the end of the data is empty (start == end).
    virtual void LockCacheBlock(std::size_t blockIndex, unsigned char** blockStart, unsigned char** blockEnd) = 0;
    virtual void UnlockCacheBlock(std::size_t blockIndex) = 0;
    // Block size in bytes; a multiple of 4.
    virtual std::size_t GetCacheSize() const = 0;
    virtual std::string GetPathName() const = 0;
    virtual std::size_t GetFileLength() const = 0;
    // The source's bytes when they lie contiguously in memory; the base logs
    // an error and answers null.
    virtual unsigned char* GetAddressOfMemory();
};

// Copies [position, position + byteCount) through the source's blocks, one
// lock and unlock per block. Bytes past a block's extent are left untouched.
void ReadFromCacher(CacheReaderBase& reader, void* destination, std::size_t position, std::size_t byteCount);
