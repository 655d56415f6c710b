#pragma once

// The layout of a remote procedure call: an optional timestamp marker (27)
// with the 8 timestamp bytes, the identifier 11, the name as a compressed
// string, the payload's bit count (32 bits), then the payload bits. The
// identifier sits where the engine's identifier rule looks for it, so a call
// is told from other engine traffic by its first bytes alone.

#include "Runtime/Network/Kit/NetKitTypes.h"

#include <string>
#include <vector>

class NetBitStream;

// The longest name a call may carry, in characters.
constexpr size_t kNetRpcMaxNameCharacters = 4096;

struct NetKitRpcCall
{
    std::string name;
    // The payload in stream order; bitCount bits of it are the call's.
    std::vector<UInt8> payload;
    UInt32 bitCount = 0;
    bool hasTimestamp = false;
    UInt64 timestamp = 0;
};

// Appends the packet for a call with bitCount bits of payload (stream order).
void WriteRpcPacket(NetBitStream& packet, const std::string& name, const UInt8* payload, UInt32 bitCount,
                    const UInt64* timestamp);
// The bytes of the packet WriteRpcPacket makes.
size_t RpcPacketSize(const std::string& name, UInt32 bitCount, bool timestamp);
// False with a sentence in error for a packet that is not a whole call.
bool ParseRpcPacket(const UInt8* data, size_t length, NetKitRpcCall& call, std::string& error);
