#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

// Integers packed into a bit stream: m_NumItems values of m_BitSize bits.
struct PackedIntVector
{
    UInt32 m_NumItems = 0;
    UInt8 m_BitSize = 0;
    dynamic_array<UInt8> m_Data{kMemGeometry};

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
    static const char* GetTypeString() { return "PackedBitVector"; }
};
