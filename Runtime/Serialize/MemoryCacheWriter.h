#pragma once

// A block sink into a growable byte array, seen as 256-byte blocks. The
// array is not owned; after CompleteWriting it holds exactly the bytes written.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Serialize/CacheWriterBase.h"
#include "Runtime/Utilities/dynamic_array.h"

class MemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr std::size_t kCacheSize = 256;

    explicit MemoryCacheWriter(dynamic_array<UInt8>& data) : m_Data(data) {}

    // Sets the array's size to finalSize and its capacity to match (unless it
    // views memory it does not own).
    bool CompleteWriting(std::size_t finalSize) override;
    void LockCacheBlock(std::size_t blockIndex, unsigned char** blockStart, unsigned char** blockEnd) override;
    void UnlockCacheBlock(std::size_t) override { --m_LockCount; }
    std::size_t GetCacheSize() const override { return kCacheSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    std::size_t GetFileLength() const override { return m_Data.size(); }
    unsigned char* GetAddressOfMemory() override { return m_Data.data(); }

private:
    dynamic_array<UInt8>& m_Data;
    int m_LockCount = 0;
};
