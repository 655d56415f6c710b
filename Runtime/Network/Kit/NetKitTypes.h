#pragma once

// Values the networking kit hands to the engine: system addresses, GUIDs,
// packets, delivery and the identifiers of the kit's own notices.

#include "Runtime/BaseClasses/BaseTypes.h"

#include <string>

// An IPv4 endpoint. The address is held as a number whose most significant
// byte is the first octet of the dotted form (127.0.0.1 is 0x7F000001); the
// port is in host order. Address 0 with port 0 is the unassigned value.
struct SystemAddress
{
    UInt32 binaryAddress = 0;
    UInt16 port = 0;

    SystemAddress() = default;
    SystemAddress(UInt32 address, UInt16 addressPort) : binaryAddress(address), port(addressPort) {}

    bool IsUnassigned() const { return binaryAddress == 0 && port == 0; }
    // "a.b.c.d:port" with the port, "a.b.c.d" without.
    std::string ToString(bool withPort = true) const;

    bool operator==(const SystemAddress& other) const
    {
        return binaryAddress == other.binaryAddress && port == other.port;
    }
    bool operator!=(const SystemAddress& other) const { return !(*this == other); }
    bool operator<(const SystemAddress& other) const
    {
        return binaryAddress != other.binaryAddress ? binaryAddress < other.binaryAddress : port < other.port;
    }
};

extern const SystemAddress kUnassignedSystemAddress;

// A peer's random 64-bit identity, drawn at creation. 0 names no peer (an
// unconnected sender).
typedef UInt64 NetGUID;
// The decimal text form.
std::string NetGUIDToString(NetGUID guid);

// What the kit hands out from Receive: the sender, its GUID learnt in the
// handshake (0 for unconnected senders and injected packets without one)
// and the bytes. Released through the peer's ReleasePacket.
struct NetKitPacket
{
    SystemAddress systemAddress;
    NetGUID guid = 0;
    UInt32 length = 0;
    UInt32 bitSize = 0;
    UInt8* data = nullptr;
    // The bytes of room at data the packet was made with.
    UInt32 capacity = 0;
};

// Delivery of a send. Unreliable messages arrive sequenced (never an older
// one after a newer one on the same channel); reliable ones arrive whole and
// in order.
enum NetKitReliability
{
    kNetUnreliable = 0,
    kNetUnreliableSequenced = 1,
    kNetReliable = 2,
    kNetReliableOrdered = 3,
};

// Send priorities. The transport has no priorities of its own: every message
// goes out in the order it was sent, whatever its priority.
enum NetKitPriority
{
    kNetSystemPriority = 0,
    kNetHighPriority = 1,
    kNetMediumPriority = 2,
    kNetLowPriority = 3,
};

// Identifiers of the kit's own packets (the first byte). Identifiers from
// kNetFirstUserIdentifier up are the engine's.
enum NetKitIdentifier
{
    kNetIdInternal = 1,
    kNetIdRemoteProcedureCall = 11,
    kNetIdConnectionRequestAccepted = 14,
    kNetIdConnectionAttemptFailed = 15,
    kNetIdAlreadyConnected = 16,
    kNetIdNewIncomingConnection = 17,
    kNetIdNoFreeIncomingConnections = 18,
    kNetIdDisconnectionNotification = 19,
    kNetIdConnectionLost = 20,
    kNetIdRsaPublicKeyMismatch = 21,
    kNetIdConnectionBanned = 22,
    kNetIdInvalidPassword = 23,
    kNetIdModifiedPacket = 26,
    kNetIdTimestamp = 27,
    kNetIdPong = 28,
    kNetFirstUserIdentifier = 127,
};

// Ordering channels the engine may use (0 to kNetOrderingChannels - 1).
constexpr int kNetOrderingChannels = 32;

// The identifier of an engine packet: its first byte, or the byte after the
// timestamp (offset 9) for a packet that starts with the timestamp marker and
// is long enough; -1 for an empty packet. timestampTooShort is set for a
// marked packet too short to hold one.
int NetKitPacketIdentifier(const UInt8* data, size_t length, bool* timestampTooShort = nullptr);
