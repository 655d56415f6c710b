/*
 * Plays the remote end of a connection test over a single kit peer. NAT-type requests come in as
 * plugin frames and are answered inside the plugin's callback, while port probes come in as
 * ordinary packets that Pump takes from the peer's kept list. Both paths ask Respond before
 * replying, so one scripted answer governs both, and both raise their counter first, so silent
 * tests can still count requests.
 */
#include "Tests/Network/Support/TestConnectionTester.h"

#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitNatTypeDetection.h"

namespace
{
constexpr UInt8 kProbe = 253;
constexpr UInt8 kUnreachableAnswer = 254;
} // namespace

class TestConnectionTester::Plugin : public NetKitPlugin
{
public:
    explicit Plugin(TestConnectionTester& owner) : m_Owner(owner) {}
    UInt8 GetPluginId() const override { return kNetKitNatTypeDetectionPluginId; }
    void OnFrame(NetKitPeer& peer, const SystemAddress& sender, NetGUID, const UInt8* data, size_t length) override
    {
        if (length != 1 || data[0] != kNetKitNatTypeRequest)
            return;
        ++m_Owner.natRequests;
        if (!m_Owner.Respond(sender))
            return;
        std::vector<UInt8> answer;
        WriteNetKitNatTypeAnswer(UInt8(m_Owner.natType), answer);
        peer.SendPluginFrame(sender, kNetKitNatTypeDetectionPluginId, answer.data(), answer.size());
    }

private:
    TestConnectionTester& m_Owner;
};

TestConnectionTester::TestConnectionTester(unsigned maximumConnections)
    : m_Peer(maximumConnections), m_Plugin(std::make_unique<Plugin>(*this))
{
    m_Peer.Peer().AttachPlugin(m_Plugin.get());
}

TestConnectionTester::~TestConnectionTester()
{
    m_Peer.Peer().DetachPlugin(m_Plugin.get());
}

bool TestConnectionTester::Respond(const SystemAddress& sender)
{
    switch (answer)
    {
    case kAnswer:
        return true;
    case kSilent:
        return false;
    case kDisconnect:
        m_Peer.Peer().CloseConnection(sender, true);
        return false;
    case kDropSilently:
        m_Peer.Peer().CloseConnection(sender, false);
        return false;
    }
    return false;
}

void TestConnectionTester::Pump()
{
    m_Peer.Pump();
    // Copied and cleared before the loop, so the next Pump does not count the same probe again.
    std::vector<ReceivedPacket> kept = m_Peer.Kept();
    m_Peer.ClearKept();
    for (const ReceivedPacket& packet : kept)
    {
        if (packet.Identifier() != kProbe)
            continue;
        ++probes;
        NetBitStream stream(packet.bytes.data(), packet.bytes.size());
        UInt8 identifier;
        UInt32 port = 0;
        // A packet too short for the port stops before Respond, so it is counted but cannot close
        // the connection.
        if (!stream.Read8(identifier) || !stream.Read32(port) || !Respond(packet.sender))
            continue;
        // The port is read as 32 bits and cut to 16: an announced 65537 would connect to port 1.
        if (probe == kConnectIn)
            m_Peer.Peer().Connect("127.0.0.1", UInt16(port), nullptr, 0, 12, 500);
        else
            m_Peer.SendRaw({kUnreachableAnswer}, kNetReliableOrdered, packet.sender);
    }
}
