#pragma once

// A block source over a contiguous byte array in memory, seen as 256-byte
// blocks. The array is not owned and must outlive the reader.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Utilities/dynamic_array.h"

class MemoryCacheReader : public CacheReaderBase
{
public:
    static constexpr std::size_t kCacheSize = 256;

    explicit MemoryCacheReader(dynamic_array<UInt8>& data) : m_Data(data) {}

    void DirectRead(void* destination, std::size_t position, std::size_t byteCount) override;
    void LockCacheBlock(std::size_t blockIndex, unsigned char** blockStart, unsigned char** blockEnd) override;
    void UnlockCacheBlock(std::size_t) override { --m_LockCount; }
    std::size_t GetCacheSize() const override { return kCacheSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    std::size_t GetFileLength() const override { return m_Data.size(); }
    unsigned char* GetAddressOfMemory() override { return m_Data.data(); }

    int GetLockCount() const { return m_LockCount; }

private:
    dynamic_array<UInt8>& m_Data;
    int m_LockCount = 0;
};
