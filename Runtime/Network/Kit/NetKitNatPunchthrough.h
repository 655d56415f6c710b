#pragma once

// NAT punch-through through a facilitator. A system asks the facilitator (a
// normal kit connection) to reach a target by its GUID; the facilitator
// answers that the target is not connected to it, or hands both systems each
// other's address and one token for the attempt. Both then send punch
// datagrams from the peer's own socket until one arrives from the address
// they were given with that token, or the attempt's time runs out. The
// outcomes reach the engine as notices:
//   69 target not connected to the facilitator (64-bit target GUID)
//   71 the facilitator lost the target during the attempt (64-bit GUID)
//   73 punch-through failed (1 bit: this system started the attempt)
//   74 punch-through succeeded, from the other system (second byte not 0
//      on the system that started it)

#include "Runtime/Network/Kit/NetKitPlugin.h"
#include "Runtime/Network/Kit/NetKitTypes.h"

#include <cstddef>
#include <vector>

class NetBitStream;

enum
{
    kNetKitNatPunchthroughPluginId = 3,
};

enum NetKitNatNotice
{
    kNetIdNatTargetNotConnected = 69,
    kNetIdNatConnectionToTargetLost = 71,
    kNetIdNatPunchthroughFailed = 73,
    kNetIdNatPunchthroughSucceeded = 74,
};

// A frame of the punch-through protocol between a system and its facilitator.
struct NetKitNatFrame
{
    enum Type
    {
        // system -> facilitator: target GUID
        kRequest = 1,
        // facilitator -> system: target GUID
        kTargetNotConnected = 2,
        // facilitator -> both systems: the other's address and GUID, the
        // attempt's token, whether the receiver started the attempt
        kConnectTo = 3,
        // facilitator -> the starting system: target GUID
        kTargetLost = 4,
    };
    UInt8 type = kRequest;
    NetGUID guid = 0;
    SystemAddress address;
    UInt64 token = 0;
    bool starter = false;
};
void WriteNetKitNatFrame(const NetKitNatFrame& frame, std::vector<UInt8>& out);
// False for an unknown type or a size other than the type's.
bool ReadNetKitNatFrame(const UInt8* data, size_t length, NetKitNatFrame& frame);

class NetKitNatPunchthroughClient : public NetKitPlugin
{
public:
    UInt8 GetPluginId() const override { return kNetKitNatPunchthroughPluginId; }
    void OnAttach(NetKitPeer& peer) override { m_Peer = &peer; }
    void OnDetach(NetKitPeer& peer) override;
    void Update(NetKitPeer& peer) override;
    void OnFrame(NetKitPeer& peer, const SystemAddress& sender, NetGUID guid, const UInt8* data,
                 size_t length) override;
    void OnPunch(NetKitPeer& peer, const SystemAddress& sender, UInt64 token) override;
    bool IsAttached() const { return m_Peer != nullptr; }

    // Only frames from this address are taken as the facilitator's.
    void SetFacilitator(const SystemAddress& facilitator) { m_Facilitator = facilitator; }
    const SystemAddress& GetFacilitator() const { return m_Facilitator; }
    // Asks the facilitator (which must be connected) to reach target; false
    // when not attached or the request cannot be sent.
    bool OpenNat(NetGUID target, const SystemAddress& facilitator);

    // How long both sides punch, and how often.
    void SetAttemptTime(UInt32 milliseconds) { m_AttemptMs = milliseconds; }
    UInt32 GetAttemptTime() const { return m_AttemptMs; }
    size_t GetAttemptCount() const { return m_Attempts.size(); }

private:
    struct Attempt
    {
        SystemAddress address;
        NetGUID guid = 0;
        UInt64 token = 0;
        bool starter = false;
        UInt64 deadline = 0;
        UInt64 nextPunch = 0;
    };
    void Notify(NetKitPeer& peer, const NetBitStream& notice, const SystemAddress& sender, NetGUID guid);

    NetKitPeer* m_Peer = nullptr;
    SystemAddress m_Facilitator;
    std::vector<Attempt> m_Attempts;
    UInt32 m_AttemptMs = 3000;
};
