/*
 * Relays between one server and its clients, tracking how far each client has come. Packets reach
 * Handle through HandleKept after a pump, and password proof frames reach HandleFrame through the
 * plugin. A join request enters the client in both m_Clients and m_PendingJoins; the server's
 * acceptance removes only the pending entry, and from then on the client's traffic is forwarded.
 * The server's relay setup has to come first, because a join is ignored while no server is known.
 */
#include "Tests/Network/Support/TestProxy.h"

#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitRelayedPassword.h"
#include "Runtime/Network/NetworkManager.h"

namespace
{
// 134 and the target's address come before the message for the client.
constexpr size_t kDownstreamHeaderBytes = 7;
} // namespace

// The proof's frames pass through the proxy; the proxy takes them as
// packets would be taken, in its pump.
class TestProxy::Plugin : public NetKitPlugin
{
public:
    explicit Plugin(TestProxy& owner) : m_Owner(owner) {}
    UInt8 GetPluginId() const override { return kNetKitRelayedPasswordPluginId; }
    void OnFrame(NetKitPeer&, const SystemAddress& sender, NetGUID, const UInt8* data, size_t length) override
    {
        m_Owner.HandleFrame(sender, data, length);
    }

private:
    TestProxy& m_Owner;
};

TestProxy::TestProxy(const std::string& password) : m_Peer(16, password), m_Plugin(std::make_unique<Plugin>(*this))
{
    m_Peer.leaveRpcs = true;
    m_Peer.Peer().AttachPlugin(m_Plugin.get());
    m_Peer.afterPump = [this] { HandleKept(); };
}

TestProxy::~TestProxy()
{
    m_Peer.Peer().DetachPlugin(m_Plugin.get());
}

void TestProxy::HandleKept()
{
    // The list is copied and emptied before the loop, so no packet is handled twice.
    std::vector<ReceivedPacket> packets = m_Peer.Kept();
    m_Peer.ClearKept();
    for (const ReceivedPacket& packet : packets)
        Handle(packet);
}

// Puts the 135 identifier and the client's address before the unchanged message. The result is
// logged before it is sent, so Forwarded() shows it whatever Send returns.
void TestProxy::Forward(const SystemAddress& client, const UInt8* message, size_t length)
{
    NetBitStream forward;
    forward.Write8(kMsgProxyForward);
    forward.WriteSystemAddress(client);
    forward.WriteBytes(message, length);
    m_Forwarded.emplace_back(forward.GetData(), forward.GetData() + forward.GetNumberOfBytesUsed());
    m_Peer.Peer().Send(forward, kNetHighPriority, kNetReliableOrdered, 0, m_Server, false);
}

// Both maps are cleared together; a pending entry left behind would let a late acceptance forward
// a join for a client that is gone.
void TestProxy::ForgetClient(const SystemAddress& client)
{
    m_Clients.erase(client);
    m_PendingJoins.erase(client);
}

void TestProxy::Handle(const ReceivedPacket& packet)
{
    const SystemAddress& sender = packet.sender;
    const std::vector<UInt8>& bytes = packet.bytes;
    const bool fromServer = !m_Server.IsUnassigned() && sender == m_Server;
    const int identifier = NetKitPacketIdentifier(bytes.data(), bytes.size());
    if (identifier == kNetIdDisconnectionNotification || identifier == kNetIdConnectionLost)
    {
        // Losing the server resets only m_Server. The client entries stay, and joins are ignored
        // until another relay setup arrives.
        if (fromServer)
            m_Server = SystemAddress();
        else if (m_Clients.count(sender) != 0)
        {
            const UInt8 departure = kNetIdDisconnectionNotification;
            Forward(sender, &departure, 1);
            ForgetClient(sender);
        }
        return;
    }
    // Tested before fromServer, so the current server may repeat its setup. Whoever sent the
    // latest setup is the server.
    if (identifier == kMsgProxyRelaySetup)
    {
        m_Server = sender;
        NetBitStream reply;
        reply.Write8(kMsgProxyRelaySetup);
        reply.Write32(kVersion);
        reply.Write16(relayPort);
        m_Peer.Peer().Send(reply, kNetHighPriority, kNetReliableOrdered, 0, sender, false);
        return;
    }
    if (fromServer)
    {
        // A message needs at least one byte behind the seven of the header: 8 bytes pass on 1, and
        // 7 are dropped.
        if (identifier != kMsgProxyDownstream || bytes.size() <= kDownstreamHeaderBytes)
            return;
        // Logged before the client is looked up, so Downstream() also holds messages for unknown
        // clients.
        m_Downstream.push_back(bytes);
        NetBitStream header(bytes.data(), bytes.size());
        UInt8 messageID = 0;
        SystemAddress target;
        header.Read8(messageID);
        header.ReadSystemAddress(target);
        if (m_Clients.count(target) != 0)
            m_Peer.Peer().Send(bytes.data() + kDownstreamHeaderBytes, bytes.size() - kDownstreamHeaderBytes,
                               kNetHighPriority, kNetReliableOrdered, 0, target, false);
        return;
    }
    if (identifier == kMsgProxyJoinRequest)
    {
        NetBitStream request(bytes.data(), bytes.size());
        UInt8 messageID = 0;
        UInt32 protocolVersion = 0, length = 0, last = 0;
        SystemAddress server;
        bool hasPassword = false, useNat = false;
        bool whole = request.Read8(messageID) && request.Read32(protocolVersion) && request.ReadSystemAddress(server) &&
                     request.ReadBit(hasPassword);
        // The length is checked by division before it is multiplied: with 80 unread bits a length
        // of 10 passes and 11 fails. The password itself is skipped, not compared.
        if (whole && hasPassword)
            whole = request.Read32(length) && length <= request.GetNumberOfUnreadBits() / 8 &&
                    (request.IgnoreBits(length * 8), true);
        whole = whole && request.ReadBit(useNat) && request.Read32(last);
        if (!whole || m_Server.IsUnassigned())
            return;
        m_JoinRequests.push_back(bytes);
        // A second join from the same client overwrites both entries and starts a new proof, which
        // holds its traffic back until the server accepts again.
        m_Clients[sender] = server;
        m_PendingJoins[sender] = protocolVersion;
        NetKitRelayedPasswordFrame proof;
        proof.type = NetKitRelayedPasswordFrame::kProofRequest;
        proof.client = sender;
        std::vector<UInt8> frame;
        WriteNetKitRelayedPasswordFrame(proof, frame);
        m_Peer.Peer().SendPluginFrame(m_Server, kNetKitRelayedPasswordPluginId, frame.data(), frame.size());
        return;
    }
    // Nothing passes from a client that has not asked to join or whose proof is still open.
    if (m_Clients.count(sender) == 0 || m_PendingJoins.count(sender) != 0)
        return;
    // The upstream prefix is stripped, but a remote call keeps its identifier, since the server
    // needs it to recognise the call.
    if (!bytes.empty() && bytes[0] == kMsgProxyUpstream)
        Forward(sender, bytes.data() + 1, bytes.size() - 1);
    else if (identifier == kNetIdRemoteProcedureCall)
        Forward(sender, bytes.data(), bytes.size());
}

void TestProxy::HandleFrame(const SystemAddress& sender, const UInt8* data, size_t length)
{
    NetKitRelayedPasswordFrame frame;
    if (!ReadNetKitRelayedPasswordFrame(data, length, frame))
        return;
    std::vector<UInt8> bytes;
    // The sender decides which frames count: challenges and results from the server, answers from
    // a client. A server frame for a client without a pending join is dropped.
    if (sender == m_Server)
    {
        const auto pending = m_PendingJoins.find(frame.client);
        if (pending == m_PendingJoins.end())
            return;
        if (frame.type == NetKitRelayedPasswordFrame::kChallenge)
        {
            m_Peer.Peer().SendPluginFrame(frame.client, kNetKitRelayedPasswordPluginId, data, length);
            return;
        }
        if (frame.type != NetKitRelayedPasswordFrame::kResult)
            return;
        const SystemAddress client = frame.client;
        if (!frame.accepted)
        {
            m_Peer.Peer().SendPluginFrame(client, kNetKitRelayedPasswordPluginId, data, length);
            ForgetClient(client);
            return;
        }
        // The join sent on is newly built, not the client's own request. The client's version
        // comes out of the pending entry, so it must be read before the erase below.
        NetBitStream join;
        join.Write8(kMsgJoinRequest);
        join.Write32(kVersion);
        join.Write32(pending->second);
        m_PendingJoins.erase(pending);
        Forward(client, join.GetData(), join.GetNumberOfBytesUsed());
        return;
    }
    if (frame.type != NetKitRelayedPasswordFrame::kAnswer || m_PendingJoins.count(sender) == 0)
        return;
    // The answer names the client as the proxy sees it.
    frame.client = sender;
    WriteNetKitRelayedPasswordFrame(frame, bytes);
    m_Peer.Peer().SendPluginFrame(m_Server, kNetKitRelayedPasswordPluginId, bytes.data(), bytes.size());
}

void TestProxy::DropClient(const SystemAddress& client)
{
    m_Peer.Peer().CloseConnection(client, true);
    if (m_Clients.count(client) != 0 && !m_Server.IsUnassigned())
    {
        const UInt8 departure = kNetIdDisconnectionNotification;
        Forward(client, &departure, 1);
    }
    // Once forgotten, the client is not reported a second time if a disconnection packet for it
    // still arrives.
    ForgetClient(client);
}

void TestProxy::DropServer()
{
    m_Peer.Peer().CloseConnection(m_Server, true);
    m_Server = SystemAddress();
}
