#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

#include <cstring>
#include <string>

// Bounded reader over [cursor, end) of web stream data: big-endian u32s and
// NUL-terminated texts. A failed read (too few bytes, no terminator) leaves
// the cursor where it was.
struct BigEndianReader
{
    const UInt8* cursor;
    const UInt8* end;

    bool ReadU32(UInt32& value)
    {
        if (end - cursor < 4)
            return false;
        value = (UInt32(cursor[0]) << 24) | (UInt32(cursor[1]) << 16) | (UInt32(cursor[2]) << 8) | UInt32(cursor[3]);
        cursor += 4;
        return true;
    }

    bool ReadString(std::string& value)
    {
        const void* terminator = std::memchr(cursor, 0, size_t(end - cursor));
        if (terminator == nullptr)
            return false;
        const UInt8* stop = static_cast<const UInt8*>(terminator);
        value.assign(reinterpret_cast<const char*>(cursor), size_t(stop - cursor));
        cursor = stop + 1;
        return true;
    }
};
