#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

// A 32-bit mask of layers or flags. Serialized as one 32-bit field "m_Bits".
struct BitField
{
    UInt32 m_Bits = 0;

    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(m_Bits, "m_Bits"); }
    static const char* GetTypeString() { return "BitField"; }
};
