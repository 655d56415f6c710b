#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstdint>

// Integers packed into a bit stream: m_NumItems values of m_BitSize bits, the
// width being the bit count of the largest value (0 when all are 0).
struct PackedIntVector
{
    void PackInts(const UInt32* values, int count);
    void PackInts(const UInt16* values, int count);
    // Writes m_NumItems values (a width of 0 reads as zeros); the caller has
    // checked HoldsItems(m_NumItems). The 16-bit form keeps the low bits.
    void UnpackInts(UInt32* out) const;
    void UnpackInts(UInt16* out) const;
    // Value index; the caller has checked HoldsItems(index + 1).
    UInt32 Get(std::uint64_t index) const;
    // The width is at most 32 and the data holds count values.
    bool HoldsItems(std::uint64_t count) const;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
    static const char* GetTypeString() { return "PackedBitVector"; }

    UInt32 m_NumItems = 0;
    UInt8 m_BitSize = 0;
    dynamic_array<UInt8> m_Data{kMemGeometry};
};
