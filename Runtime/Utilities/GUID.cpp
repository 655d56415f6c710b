#include "Runtime/Utilities/GUID.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cerrno>
#include <sys/random.h>

namespace
{
// Fills the buffer from the kernel's random source; false when it cannot.
bool FillRandomBytes(UInt8* bytes, size_t length)
{
    size_t filled = 0;
    while (filled < length)
    {
        ssize_t got = getrandom(bytes + filled, length - filled, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        filled += static_cast<size_t>(got);
    }
    return true;
}
} // namespace

std::string GUIDToString(const GUID& guid)
{
    static const char kHexDigits[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int word = 0; word < 4; ++word)
    {
        for (int nibble = 0; nibble < 8; ++nibble)
            text[word * 8 + nibble] = kHexDigits[(guid.data[word] >> (28 - nibble * 4)) & 0xF];
    }
    return text;
}

void GenerateGUID(GUID& guid)
{
    UInt8 bytes[16] = {};
    if (!FillRandomBytes(bytes, sizeof(bytes)))
    {
        // Without randomness no identifier can be promised unique.
        FatalErrorString("Failed to generate a GUID: the system's random source is unavailable.");
    }
    // RFC 4122 version 4 (random) and variant bits, as a platform UUID has them.
    bytes[6] = static_cast<UInt8>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<UInt8>((bytes[8] & 0x3F) | 0x80);
    for (int word = 0; word < 4; ++word)
    {
        const UInt8* b = bytes + word * 4;
        guid.data[word] = static_cast<UInt32>(b[0]) | static_cast<UInt32>(b[1]) << 8 | static_cast<UInt32>(b[2]) << 16 |
                          static_cast<UInt32>(b[3]) << 24;
    }
}
