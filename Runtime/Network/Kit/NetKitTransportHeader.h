#pragma once

// What the kit reads of the transport's (ENet's) own datagrams before the
// transport does: whether one asks for a new connection. A connect request
// needs no answer from its sender to take a connection slot, so the peer
// judges it first (per-address cap, free slots).

#include "Runtime/Network/Kit/NetKitTypes.h"

#include <cstddef>

// Whether the datagram is a transport connect request: addressed to no
// connection yet, uncompressed, its first command a whole connect command
// (the transport takes at most one, the first). connectID receives the
// attempt's identifier, which its resends repeat, as the bytes hold it.
bool ReadTransportConnectRequest(const UInt8* data, size_t length, UInt32& connectID);
