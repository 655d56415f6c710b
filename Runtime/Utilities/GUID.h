#pragma once

// A 128-bit globally unique identifier.

#include "Runtime/BaseClasses/BaseTypes.h"

#include <string>

struct GUID
{
    UInt32 data[4] = {0, 0, 0, 0};

    bool operator==(const GUID& other) const
    {
        return data[0] == other.data[0] && data[1] == other.data[1] && data[2] == other.data[2] &&
               data[3] == other.data[3];
    }
    bool operator!=(const GUID& other) const { return !(*this == other); }
    // Word by word, word 0 first (for ordered maps).
    bool operator<(const GUID& other) const
    {
        for (int i = 0; i < 4; ++i)
        {
            if (data[i] != other.data[i])
                return data[i] < other.data[i];
        }
        return false;
    }

    // Stored as its four words.
    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
};

// 32 lowercase hexadecimal digits without separators: word 0 first, each
// word's most significant nibble first.
std::string GUIDToString(const GUID& guid);

// Fills the GUID with a fresh random (version 4) UUID: its 16 bytes in order,
// four consecutive bytes per word, each word read little-endian.
void GenerateGUID(GUID& guid);
