#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

// A 32-bit mask of layers or flags as script fields store it: one 32-bit
// field "m_Bits" under the type name "BitField". The camera's layer mask is a
// record of its own (versioned, all layers by default).
struct PlainBitField
{
    UInt32 m_Bits = 0;

    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(m_Bits, "m_Bits"); }
    static const char* GetTypeString() { return "BitField"; }
};
