/*
 * Builds, measures and parses the packet that carries a remote procedure call. WriteRpcPacket and
 * ParseRpcPacket must go through the fields in the same order, and RpcPacketSize must add up the
 * same fields, so a change to the layout touches all three.
 */
#include "Runtime/Network/Kit/NetKitRpcPacket.h"

#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitCompressedString.h"

void WriteRpcPacket(NetBitStream& packet, const std::string& name, const UInt8* payload, UInt32 bitCount,
                    const UInt64* timestamp)
{
    if (timestamp != nullptr)
    {
        packet.Write8(kNetIdTimestamp);
        packet.Write64(*timestamp);
    }
    packet.Write8(kNetIdRemoteProcedureCall);
    WriteCompressedString(packet, name);
    packet.Write32(bitCount);
    // With no payload bits the pointer is not used, so it may be null.
    if (bitCount != 0)
        packet.WriteStreamBits(payload, bitCount);
}

size_t RpcPacketSize(const std::string& name, UInt32 bitCount, bool timestamp)
{
    NetBitStream compressedName;
    WriteCompressedString(compressedName, name);
    // The 72 is the 8-bit marker plus the 64-bit timestamp, the 8 is the identifier and the 32 is
    // the bit count. A timestamped call whose name takes 20 bits and whose payload has 10 needs
    // 142 bits, which round up to 18 bytes.
    const size_t bits = (timestamp ? 72 : 0) + 8 + compressedName.GetNumberOfBitsUsed() + 32 + size_t(bitCount);
    return (bits + 7) / 8;
}

bool ParseRpcPacket(const UInt8* data, size_t length, NetKitRpcCall& call, std::string& error)
{
    NetBitStream stream(data, length);
    // Parsing fills a local, so call stays untouched when the packet is refused.
    NetKitRpcCall parsed;
    UInt8 identifier = 0;
    if (!stream.Read8(identifier))
    {
        error = "The remote procedure call packet is empty.";
        return false;
    }
    if (identifier == kNetIdTimestamp)
    {
        parsed.hasTimestamp = true;
        if (!stream.Read64(parsed.timestamp) || !stream.Read8(identifier))
        {
            error = "The remote procedure call packet is cut off after its timestamp.";
            return false;
        }
    }
    if (identifier != kNetIdRemoteProcedureCall)
    {
        error = "The packet is not a remote procedure call (identifier " + std::to_string(identifier) + ").";
        return false;
    }
    if (!ReadCompressedString(stream, kNetRpcMaxNameCharacters, parsed.name) || parsed.name.empty())
    {
        error = "The remote procedure call packet has a malformed function name.";
        return false;
    }
    if (!stream.Read32(parsed.bitCount))
    {
        error = "The remote procedure call '" + parsed.name + "' is cut off before its payload size.";
        return false;
    }
    // This check comes before the resize, so a false bit count cannot make the payload buffer
    // larger than the packet warrants.
    if (parsed.bitCount > stream.GetNumberOfUnreadBits())
    {
        error = "The remote procedure call '" + parsed.name + "' is cut off: its payload of " +
                std::to_string(parsed.bitCount) + " bits is longer than the packet.";
        return false;
    }
    parsed.payload.resize((parsed.bitCount + 7) / 8);
    stream.ReadStreamBits(parsed.payload.data(), parsed.bitCount);
    call = std::move(parsed);
    return true;
}
