/*
 * Recognises an ENet connect request from its raw bytes and picks out its connect ID. Each test
 * makes sure the bytes the next one reads are there, and connectID is written only on success.
 */
#include "Runtime/Network/Kit/NetKitTransportHeader.h"

#include <enet/enet.h>

#include <cstddef>
#include <cstring>

bool ReadTransportConnectRequest(const UInt8* data, size_t length, UInt32& connectID)
{
    if (data == nullptr || length < 2)
        return false;
    // The word is in network byte order: bytes 0x8F 0xFF give 0x8FFF, which is the sent-time flag
    // plus peer ID 0xFFF, the maximum.
    const unsigned peerWord = unsigned(data[0]) << 8 | data[1];
    if ((peerWord & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) != 0)
        return false;
    const unsigned peerID = peerWord & ~unsigned(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    if (peerID != ENET_PROTOCOL_MAXIMUM_PEER_ID)
        return false;
    // The sent time is there only when its flag says so; the kit's hosts
    // use no checksum.
    const size_t header = (peerWord & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0
                              ? sizeof(ENetProtocolHeader)
                              : offsetof(ENetProtocolHeader, sentTime);
    if (length < header + sizeof(ENetProtocolConnect))
        return false;
    const UInt8* command = data + header;
    if ((command[0] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT)
        return false;
    // Copied bytewise because the field may be unaligned in the datagram.
    std::memcpy(&connectID, command + offsetof(ENetProtocolConnect, connectID), sizeof(connectID));
    return true;
}
