#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstdint>

// Unit quaternions in 32 bits each: a 3-bit header naming the largest
// component and its sign, then the other three in 9, 10 and 10 bits. The
// largest is rebuilt from the unit length.
struct PackedQuatVector
{
    void PackQuats(const Quaternionf* quats, int count);
    // Writes m_NumItems quaternions; the caller has checked HoldsItems.
    void UnpackQuats(Quaternionf* out) const;
    // The data holds m_NumItems quaternions.
    bool HoldsItems() const;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
    }
    static const char* GetTypeString() { return "PackedBitVector"; }

    UInt32 m_NumItems = 0;
    dynamic_array<UInt8> m_Data{kMemGeometry};
};
