#pragma once

// A NAT facilitator for tests, on 127.0.0.1 with a port the system chooses:
// it knows each connected system's GUID and address and answers punch-through
// requests. Scripted, it hands out a wrong address (a port on 127.0.0.1 held
// by a socket nobody reads, so no punch arrives) or drops the target during
// the attempt. Nothing runs unless Pump is called.

#include "Runtime/Network/Kit/NetKitNatPunchthrough.h"
#include "Tests/Network/Support/NetKitTestPeer.h"

#include <map>
#include <memory>

class TestFacilitator
{
public:
    enum Mode
    {
        kHonest,
        kWrongAddress,
        kDropTarget,
    };

    TestFacilitator();
    ~TestFacilitator();

    SystemAddress Address() const { return m_Peer.Address(); }
    NetKitTestPeer& TestPeer() { return m_Peer; }
    void Pump() { m_Peer.Pump(); }
    const std::map<NetGUID, SystemAddress>& Systems() const { return m_Systems; }
    int Requests() const { return m_Requests; }

    Mode mode = kHonest;

private:
    class Plugin;
    void OnRequest(NetKitPeer& peer, const SystemAddress& sender, NetGUID senderGuid, const UInt8* data,
                   size_t length);
    void Send(const SystemAddress& target, const NetKitNatFrame& frame);

    NetKitTestPeer m_Peer;
    std::unique_ptr<Plugin> m_Plugin;
    std::map<NetGUID, SystemAddress> m_Systems;
    int m_Requests = 0;
    UInt64 m_NextToken = 0x51A7E5EED;
    int m_SilentSocket = -1;
    SystemAddress m_SilentAddress;
};
