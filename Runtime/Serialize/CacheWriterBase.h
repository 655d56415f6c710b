#pragma once

// A block sink for writing: a CachedWriter locks one block at a time and the
// sink decides where the bytes go.

#include <cstddef>
#include <string>

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() = default;

    // Writing ended at finalSize bytes; true on success.
    virtual bool CompleteWriting(std::size_t finalSize) = 0;
    // Makes block blockIndex writable (creating it when needed).
    virtual void LockCacheBlock(std::size_t blockIndex, unsigned char** blockStart, unsigned char** blockEnd) = 0;
    virtual void UnlockCacheBlock(std::size_t blockIndex) = 0;
    virtual std::size_t GetCacheSize() const = 0;
    virtual std::string GetPathName() const = 0;
    virtual std::size_t GetFileLength() const = 0;
    // The written bytes when they lie contiguously in memory; the base logs an
    // error and answers null.
    virtual unsigned char* GetAddressOfMemory();
};
