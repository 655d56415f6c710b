#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

// Floats quantised into a bit stream: m_NumItems values of m_BitSize bits
// between m_Start and m_Start + m_Range. The arithmetic is single precision
// throughout, and stored data is read back bit for bit, so no step of it may
// change.
struct PackedFloatVector
{
    // Packs itemsPerChunk consecutive floats from each of chunkCount chunks
    // spaced chunkStride bytes apart. With adjustWidth the width grows by
    // ceil(log2(range)); an adjusted width stays within 1..32.
    void PackFloats(const float* data, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize,
                    bool adjustWidth);
    // Writes itemsPerChunk floats into each chunk of out, starting at value
    // firstItem; chunkCount -1 means m_NumItems / itemsPerChunk chunks. The
    // caller has checked HoldsItems for the values read.
    void UnpackFloats(float* out, int itemsPerChunk, int chunkStride, int firstItem, int chunkCount) const;
    // The width is at most 32 and the data holds count values.
    bool HoldsItems(std::uint64_t count) const;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
    static const char* GetTypeString() { return "PackedBitVector"; }

    UInt32 m_NumItems = 0;
    float m_Range = 0.0F;
    float m_Start = 0.0F;
    UInt8 m_BitSize = 0;
    dynamic_array<UInt8> m_Data{kMemGeometry};
};
