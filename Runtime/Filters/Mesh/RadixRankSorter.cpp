/*
 * Orders keys by rearranging an array of their indices, one key byte per pass, and leaves the keys
 * themselves untouched. Reserve prepares the index array, either kept from the last call or reset
 * to input order; Sort then counts every byte value in a single pass and scatters the indices
 * between two buffers. Because the final order stays in m_Ranks, the sorter carries state from
 * call to call, and a pointer from GetRanks is good only until the next Sort.
 */
#include "Runtime/Filters/Mesh/RadixRankSorter.h"

#include "Runtime/Allocator/MemoryManager.h"

#include <cstring>
#include <utility>

namespace
{
UInt32* AllocateRanks(UInt32 count)
{
    return static_cast<UInt32*>(AllocateWithLabel(sizeof(UInt32) * count, 16, kMemGeometryTemp,
                                                  kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
}

void FreeRanks(UInt32* ranks)
{
    if (ranks != nullptr)
        FreeWithLabel(ranks, kMemGeometryTemp);
}
} // namespace

RadixRankSorter::~RadixRankSorter()
{
    FreeRanks(m_Ranks);
    FreeRanks(m_Spare);
}

bool RadixRankSorter::Reserve(UInt32 count)
{
    if (count > m_Capacity)
    {
        // The old ranks can be dropped: a count above the capacity also differs from m_Count, so
        // the array is refilled below.
        FreeRanks(m_Ranks);
        FreeRanks(m_Spare);
        m_Ranks = AllocateRanks(count);
        m_Spare = AllocateRanks(count);
        if (m_Ranks == nullptr || m_Spare == nullptr)
        {
            FreeRanks(m_Ranks);
            FreeRanks(m_Spare);
            // Clearing both pointers and both counts lets a later call allocate afresh and keeps
            // the destructor from freeing twice.
            m_Ranks = nullptr;
            m_Spare = nullptr;
            m_Capacity = 0;
            m_Count = 0;
            return false;
        }
        m_Capacity = count;
    }
    // Ranks left from a different count are no permutation of this one's
    // indices: start again from input order.
    if (count != m_Count)
    {
        for (UInt32 i = 0; i < count; ++i)
            m_Ranks[i] = i;
        m_Count = count;
    }
    return true;
}

RadixRankSorter& RadixRankSorter::Sort(const UInt32* keys, UInt32 count, bool isSigned)
{
    m_Valid = Reserve(count);
    if (!m_Valid || count == 0)
        return *this;

    // One counting pass in rank order, which also tells whether the keys are
    // already in order.
    std::memset(m_Counters, 0, sizeof(m_Counters));
    bool sorted = true;
    // Starting from the existing order means keys already sorted under it return early with their
    // ranks, and hence the order of earlier calls among equal keys, unchanged.
    UInt32 previous = keys[m_Ranks[0]];
    for (UInt32 i = 0; i < count; ++i)
    {
        const UInt32 key = keys[m_Ranks[i]];
        if (sorted)
        {
            const bool before = isSigned ? SInt32(key) < SInt32(previous) : key < previous;
            if (before)
                sorted = false;
            previous = key;
        }
        ++m_Counters[0][key & 0xFF];
        ++m_Counters[1][(key >> 8) & 0xFF];
        ++m_Counters[2][(key >> 16) & 0xFF];
        ++m_Counters[3][key >> 24];
    }
    if (sorted)
        return *this;

    for (int byte = 0; byte < 4; ++byte)
    {
        const UInt32* counts = m_Counters[byte];
        // The counts hold for every pass, since passes move ranks and not keys. Any key can serve
        // for this test; the first is at hand.
        const int shift = byte * 8;
        // A byte that holds one value in every key cannot change the order.
        if (counts[(keys[0] >> shift) & 0xFF] == count)
            continue;
        UInt32 offset = 0;
        if (byte == 3 && isSigned)
        {
            // Negative keys (top byte 128-255) come first.
            for (int value = 128; value < 256; ++value)
            {
                m_Offsets[value] = offset;
                offset += counts[value];
            }
            for (int value = 0; value < 128; ++value)
            {
                m_Offsets[value] = offset;
                offset += counts[value];
            }
        }
        else
        {
            // Each value's offset is the number of keys with smaller values: counts of 2, 3 and 1
            // give offsets 0, 2 and 5.
            for (int value = 0; value < 256; ++value)
            {
                m_Offsets[value] = offset;
                offset += counts[value];
            }
        }
        // Reading in rank order and advancing the offset after each write keeps equal bytes in
        // their previous order, on which the later passes and calls rely.
        for (UInt32 i = 0; i < count; ++i)
        {
            const UInt32 rank = m_Ranks[i];
            m_Spare[m_Offsets[(keys[rank] >> shift) & 0xFF]++] = rank;
        }
        std::swap(m_Ranks, m_Spare);
    }
    return *this;
}
