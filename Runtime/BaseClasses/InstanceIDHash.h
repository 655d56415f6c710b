#pragma once

// The instance-ID table's hash: Robert Jenkins' 32-bit integer hash on the ID
// taken as unsigned, all arithmetic modulo 2^32.

#include "Runtime/BaseClasses/BaseTypes.h"

#include <cstddef>

struct InstanceIDHash
{
    size_t operator()(InstanceID instanceID) const
    {
        UInt32 a = UInt32(instanceID);
        a = (a + 0x7ed55d16u) + (a << 12);
        a = (a ^ 0xc761c23cu) ^ (a >> 19);
        a = (a + 0x165667b1u) + (a << 5);
        a = (a + 0xd3a2646cu) ^ (a << 9);
        a = (a + 0xfd7046c5u) + (a << 3);
        a = (a ^ 0xb55a4f09u) ^ (a >> 16);
        return a;
    }
};
