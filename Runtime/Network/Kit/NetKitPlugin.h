#pragma once

// A plug-in of a kit peer (the NAT punch-through client, the database client
// of the master server): it sees every packet of its peer before the engine
// does and may consume it, exchanges frames of its own with its counterpart
// on the kit's channel (NetKitPeer::SendPluginFrame) and may emit notices
// with fields (NetKitPeer::InjectPacket). Everything is called on the thread
// that takes packets from the peer, without the peer's lock.

#include "Runtime/Network/Kit/NetKitTypes.h"

#include <cstddef>

class NetKitPeer;

class NetKitPlugin
{
public:
    virtual ~NetKitPlugin() = default;

    // Frames of this plug-in carry this identifier; one plug-in per
    // identifier on a peer.
    virtual UInt8 GetPluginId() const = 0;
    virtual void OnAttach(NetKitPeer& peer) { (void)peer; }
    virtual void OnDetach(NetKitPeer& peer) { (void)peer; }
    // Once per receive call, before packets are handed out.
    virtual void Update(NetKitPeer& peer) { (void)peer; }
    // True consumes the packet: the engine does not see it.
    virtual bool OnPacket(NetKitPeer& peer, const NetKitPacket& packet)
    {
        (void)peer;
        (void)packet;
        return false;
    }
    // A frame of this plug-in's identifier from an accepted connection.
    virtual void OnFrame(NetKitPeer& peer, const SystemAddress& sender, NetGUID guid, const UInt8* data,
                         size_t length)
    {
        (void)peer;
        (void)sender;
        (void)guid;
        (void)data;
        (void)length;
    }
    // A punch datagram (NAT punch-through) from any address, with its token.
    virtual void OnPunch(NetKitPeer& peer, const SystemAddress& sender, UInt64 token)
    {
        (void)peer;
        (void)sender;
        (void)token;
    }
};
