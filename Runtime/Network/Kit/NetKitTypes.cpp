/*
 * Turns addresses and GUIDs into text and finds the identifier byte of an engine packet.
 */
#include "Runtime/Network/Kit/NetKitTypes.h"

#include <cstdio>

const SystemAddress kUnassignedSystemAddress;

std::string SystemAddress::ToString(bool withPort) const
{
    char text[32];
    if (withPort)
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", (binaryAddress >> 24) & 0xFF, (binaryAddress >> 16) & 0xFF,
                      (binaryAddress >> 8) & 0xFF, binaryAddress & 0xFF, static_cast<unsigned>(port));
    else
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u", (binaryAddress >> 24) & 0xFF, (binaryAddress >> 16) & 0xFF,
                      (binaryAddress >> 8) & 0xFF, binaryAddress & 0xFF);
    return text;
}

std::string NetGUIDToString(NetGUID guid)
{
    return std::to_string(static_cast<unsigned long long>(guid));
}

int NetKitPacketIdentifier(const UInt8* data, size_t length, bool* timestampTooShort)
{
    if (timestampTooShort != nullptr)
        *timestampTooShort = false;
    if (length == 0)
        return -1;
    if (data[0] == kNetIdTimestamp)
    {
        // The marker, then 8 bytes of timestamp, then the identifier.
        if (length > 9)
            return data[9];
        if (timestampTooShort != nullptr)
            *timestampTooShort = true;
    }
    // A marked packet of 9 bytes or fewer ends up here too and yields the marker itself, 27. With
    // 10 bytes, the byte at offset 9 is returned.
    return data[0];
}
