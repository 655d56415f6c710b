#pragma once

// The general heap allocator: blocks from the low-level allocator, each with an
// 8-byte header in front of the user data, and a live-block set that answers
// ownership without touching the block.
//
// Block layout: [low-level prefix 16][pad 0..alignment-1][header 8][user data].
// When the pad is not empty its length sits, as an unsigned 16-bit number, in
// the two bytes before the header. Header (little-endian 16-bit words):
//   word 0: bit 0 = has pad, bits 1-15 = size bits 0-14
//   word 1: size bits 15-30
//   word 2: owning allocator's index (low 16 bits)
//   word 3: bits 0-3 log2 of the alignment, bits 4-15 the tag 0x0DF
// Sizes are therefore below 2^31: a larger request is refused like exhausted
// memory, and so is an alignment above 2^15 (the log2 nibble's range).

#include "Runtime/Allocator/AllocatorUtility.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/LiveBlockSet.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Threads/Mutex.h"

#include <cstdint>
#include <cstring>

template <class LLAlloc> class OrvexDefaultAllocator : public BaseAllocator
{
public:
    static constexpr size_t kHeaderSize = 8;
    static constexpr uint16_t kHeaderTag = 0x0DF;
    static constexpr size_t kMaxSize = 0x7FFFFFFF;
    static constexpr size_t kMaxAlignment = 1u << 15;

    explicit OrvexDefaultAllocator(const char* name);
    ~OrvexDefaultAllocator() override = default;

    // BaseAllocator
    void* Allocate(size_t size, size_t alignment) override;
    // The old block stays allocated, registered and counted when the heap
    // cannot provide the new size.
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    // Nothing for a pointer this allocator does not own.
    void Deallocate(void* p) override;
    bool Contains(const void* p) override;
    // The ownership test and the release of the bookkeeping are one locked
    // step.
    bool DeallocateIfOwned(void* p) override;
    size_t GetBlockSize(const void* p) override;
    void* IdentifyBlock(const void* p) override;

    // Header words of a block this allocator owns (for diagnostics).
    static void ReadHeader(const void* p, uint16_t words[4]);

private:
    struct BlockInfo
    {
        size_t size;
        size_t pad;
        int alignmentLog2;
    };
    static BlockInfo ReadBlockInfo(const void* p);
    // Writes header and pad length for user data at p; returns p.
    void* WriteHeader(char* p, size_t size, size_t pad, size_t alignment);
    // Under the mutex: counts the block and adds it to the live set; false
    // (nothing counted) when the set cannot track it.
    bool RegisterBlock(const void* p, size_t size, size_t alignment);
    // Under the mutex: when p is a live block, takes it out of the live set and
    // the counts and gives its header; false (nothing read or changed)
    // otherwise.
    bool UnregisterBlock(const void* p, BlockInfo& info);

    LiveBlockSet m_LiveBlocks;
    Mutex m_Mutex;
};

// Definitions stay in the header so tests can run the allocator over a heap
// that fails on request; the engine's one instance is compiled in the .cpp.
// The allocation and release paths are inline so that the memory manager, which
// knows which labels these allocators serve, runs them without a virtual call.

namespace OrvexDefaultAllocatorDetail
{
// Bytes asked from the low-level allocator for a block: room for the largest
// pad and the header. False when the sum overflows.
inline bool RawSize(size_t size, size_t alignment, size_t& rawSize)
{
    return !__builtin_add_overflow(size, alignment + 7, &rawSize);
}

inline size_t PadFor(const char* raw, size_t alignment)
{
    return (alignment - 1) - ((reinterpret_cast<uintptr_t>(raw) + 7) & (alignment - 1));
}
} // namespace OrvexDefaultAllocatorDetail

template <class LLAlloc> OrvexDefaultAllocator<LLAlloc>::OrvexDefaultAllocator(const char* name) : BaseAllocator(name)
{
}

template <class LLAlloc> inline void OrvexDefaultAllocator<LLAlloc>::ReadHeader(const void* p, uint16_t words[4])
{
    memcpy(words, static_cast<const char*>(p) - kHeaderSize, kHeaderSize);
}

template <class LLAlloc>
inline typename OrvexDefaultAllocator<LLAlloc>::BlockInfo OrvexDefaultAllocator<LLAlloc>::ReadBlockInfo(const void* p)
{
    uint16_t words[4];
    ReadHeader(p, words);
    BlockInfo info;
    info.size = size_t(words[0] >> 1) | (size_t(words[1]) << 15);
    info.alignmentLog2 = words[3] & 0xF;
    info.pad = 0;
    if ((words[0] & 1) != 0)
    {
        uint16_t pad;
        memcpy(&pad, static_cast<const char*>(p) - kHeaderSize - sizeof(pad), sizeof(pad));
        info.pad = pad;
    }
    return info;
}

template <class LLAlloc>
inline void* OrvexDefaultAllocator<LLAlloc>::WriteHeader(char* p, size_t size, size_t pad, size_t alignment)
{
    uint16_t words[4];
    words[0] = uint16_t(((size & 0x7FFF) << 1) | (pad != 0 ? 1 : 0));
    words[1] = uint16_t((size >> 15) & 0xFFFF);
    words[2] = uint16_t(m_AllocatorIndex & 0xFFFF);
    words[3] = uint16_t((HighestBit(uint32_t(alignment)) & 0xF) | (kHeaderTag << 4));
    memcpy(p - kHeaderSize, words, kHeaderSize);
    if (pad != 0)
    {
        const uint16_t padLength = uint16_t(pad);
        memcpy(p - kHeaderSize - sizeof(padLength), &padLength, sizeof(padLength));
    }
    return p;
}

template <class LLAlloc>
inline bool OrvexDefaultAllocator<LLAlloc>::RegisterBlock(const void* p, size_t size, size_t alignment)
{
    MutexAutoLock lock(m_Mutex);
    const size_t nodeBytes = m_LiveBlocks.GetNodeBytes();
    if (!m_LiveBlocks.Add(p))
        return false;
    RegisterAllocation(size, alignment + 7);
    m_OverheadBytes += m_LiveBlocks.GetNodeBytes() - nodeBytes;
    return true;
}

template <class LLAlloc> inline bool OrvexDefaultAllocator<LLAlloc>::UnregisterBlock(const void* p, BlockInfo& info)
{
    MutexAutoLock lock(m_Mutex);
    const size_t nodeBytes = m_LiveBlocks.GetNodeBytes();
    if (!m_LiveBlocks.Remove(p))
        return false;
    info = ReadBlockInfo(p);
    RegisterDeallocation(info.size, (size_t(1) << info.alignmentLog2) + 7);
    m_OverheadBytes -= nodeBytes - m_LiveBlocks.GetNodeBytes();
    return true;
}

template <class LLAlloc> inline void* OrvexDefaultAllocator<LLAlloc>::Allocate(size_t size, size_t alignment)
{
    if (size == 0)
        return nullptr;
    if (size > kMaxSize || !IsPowerOfTwo(alignment) || alignment > kMaxAlignment)
        return nullptr;
    size_t rawSize;
    if (!OrvexDefaultAllocatorDetail::RawSize(size, alignment, rawSize))
        return nullptr;
    char* raw = static_cast<char*>(LLAlloc::Malloc(rawSize));
    if (raw == nullptr)
        return nullptr;
    const size_t pad = OrvexDefaultAllocatorDetail::PadFor(raw, alignment);
    char* p = static_cast<char*>(WriteHeader(raw + pad + kHeaderSize, size, pad, alignment));
    if (!RegisterBlock(p, size, alignment))
    {
        LLAlloc::Free(raw);
        return nullptr;
    }
    return p;
}

template <class LLAlloc> inline bool OrvexDefaultAllocator<LLAlloc>::DeallocateIfOwned(void* p)
{
    BlockInfo info;
    if (!UnregisterBlock(p, info))
        return false;
    // Out of the live set: no other thread releases or reads this block now.
    LLAlloc::Free(static_cast<char*>(p) - info.pad - kHeaderSize);
    return true;
}

template <class LLAlloc> void OrvexDefaultAllocator<LLAlloc>::Deallocate(void* p)
{
    if (p != nullptr)
        DeallocateIfOwned(p);
}

template <class LLAlloc> void* OrvexDefaultAllocator<LLAlloc>::Reallocate(void* p, size_t size, size_t alignment)
{
    if (p == nullptr)
        return Allocate(size, alignment);
    if (size > kMaxSize || !IsPowerOfTwo(alignment) || alignment > kMaxAlignment)
        return nullptr;

    // Out of the live set before the heap may hand the address to another
    // thread.
    BlockInfo old;
    if (!UnregisterBlock(p, old))
        return nullptr;
    const size_t oldAlignment = size_t(1) << old.alignmentLog2;
    // The old user data sits at the old pad inside the moved block: the new
    // block must reach past it even when the new alignment is smaller.
    size_t rawSize;
    const bool sized =
        OrvexDefaultAllocatorDetail::RawSize(size, alignment > oldAlignment ? alignment : oldAlignment, rawSize);
    char* oldRaw = static_cast<char*>(p) - old.pad - kHeaderSize;
    char* raw = sized ? static_cast<char*>(LLAlloc::Realloc(oldRaw, rawSize)) : nullptr;
    if (raw == nullptr)
    {
        // The old block is still there: keep it registered and counted.
        RegisterBlock(p, old.size, oldAlignment);
        return nullptr;
    }

    const size_t pad = OrvexDefaultAllocatorDetail::PadFor(raw, alignment);
    char* result = raw + pad + kHeaderSize;
    if (pad != old.pad)
        memmove(result, raw + old.pad + kHeaderSize, size < old.size ? size : old.size);
    WriteHeader(result, size, pad, alignment);
    if (!RegisterBlock(result, size, alignment))
    {
        // The live set cannot grow a node: the block cannot be owned.
        LLAlloc::Free(raw);
        return nullptr;
    }
    return result;
}

template <class LLAlloc> bool OrvexDefaultAllocator<LLAlloc>::Contains(const void* p)
{
    MutexAutoLock lock(m_Mutex);
    return m_LiveBlocks.Contains(p);
}

template <class LLAlloc> size_t OrvexDefaultAllocator<LLAlloc>::GetBlockSize(const void* p)
{
    return ReadBlockInfo(p).size;
}

template <class LLAlloc> void* OrvexDefaultAllocator<LLAlloc>::IdentifyBlock(const void* p)
{
    return const_cast<void*>(p);
}

// The engine's instance is compiled once, in OrvexDefaultAllocator.cpp.
extern template class OrvexDefaultAllocator<LowLevelAllocator>;
