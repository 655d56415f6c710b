#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

// Sorts 32-bit keys by producing ranks (a permutation of the key indices)
// instead of moving keys: least significant byte first, stable. The ranks of
// one call are the starting order of the next call over the same number of
// keys, so successive calls sort by several keys, the last call's key being
// the primary one.
class RadixRankSorter
{
public:
    RadixRankSorter() = default;
    ~RadixRankSorter();
    RadixRankSorter(const RadixRankSorter&) = delete;
    RadixRankSorter& operator=(const RadixRankSorter&) = delete;

    // Orders the count keys ascending, as signed or unsigned 32-bit numbers.
    // A count other than the previous call's starts again from input order.
    // Returns this sorter; IsValid is false when the rank buffers could not
    // be allocated.
    RadixRankSorter& Sort(const UInt32* keys, UInt32 count, bool isSigned);

    bool IsValid() const { return m_Valid; }
    // The index of the key at each sorted position.
    const UInt32* GetRanks() const { return m_Ranks; }

private:
    bool Reserve(UInt32 count);

    UInt32* m_Ranks = nullptr;
    UInt32* m_Spare = nullptr;
    UInt32 m_Capacity = 0;
    UInt32 m_Count = 0;
    bool m_Valid = true;
    UInt32 m_Counters[4][256] = {};
    UInt32 m_Offsets[256] = {};
};
