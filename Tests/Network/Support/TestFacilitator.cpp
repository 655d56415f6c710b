/*
 * Introduces two connected systems to each other for a NAT punch-through. The plugin follows
 * connection packets to keep the map from GUID to address current and hands request frames to
 * OnRequest, which looks the target up in that map and writes to both sides. The mode is read at
 * each request, so a test may change it between two requests.
 */
#include "Tests/Network/Support/TestFacilitator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class TestFacilitator::Plugin : public NetKitPlugin
{
public:
    explicit Plugin(TestFacilitator& owner) : m_Owner(owner) {}
    UInt8 GetPluginId() const override { return kNetKitNatPunchthroughPluginId; }
    bool OnPacket(NetKitPeer&, const NetKitPacket& packet) override
    {
        if (packet.length == 0)
            return false;
        if (packet.data[0] == kNetIdNewIncomingConnection)
            m_Owner.m_Systems[packet.guid] = packet.systemAddress;
        if (packet.data[0] == kNetIdDisconnectionNotification || packet.data[0] == kNetIdConnectionLost)
        {
            // The map is keyed by GUID but a departure is matched by address, hence the search.
            // The loop must stop after the erase, because the erased iterator can't be advanced.
            for (auto entry = m_Owner.m_Systems.begin(); entry != m_Owner.m_Systems.end(); ++entry)
            {
                if (entry->second == packet.systemAddress)
                {
                    m_Owner.m_Systems.erase(entry);
                    break;
                }
            }
        }
        return false;
    }
    void OnFrame(NetKitPeer& peer, const SystemAddress& sender, NetGUID guid, const UInt8* data,
                 size_t length) override
    {
        m_Owner.OnRequest(peer, sender, guid, data, length);
    }

private:
    TestFacilitator& m_Owner;
};

TestFacilitator::TestFacilitator() : m_Peer(8), m_Plugin(std::make_unique<Plugin>(*this))
{
    m_Peer.Peer().AttachPlugin(m_Plugin.get());
    // The wrong address: a UDP port on the loopback that is bound (so no
    // one else takes it) and never read.
    m_SilentSocket = socket(AF_INET, SOCK_DGRAM, 0);
    // The port stays zero, so bind picks a free one and getsockname then writes it back into
    // address. If any step fails, m_SilentAddress keeps its default value.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_SilentSocket >= 0 && bind(m_SilentSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(m_SilentSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_SilentAddress = SystemAddress(ntohl(address.sin_addr.s_addr), ntohs(address.sin_port));
}

TestFacilitator::~TestFacilitator()
{
    // m_Plugin is declared after m_Peer and so destroyed before it; detaching here keeps the peer
    // from holding a pointer to a dead plugin.
    m_Peer.Peer().DetachPlugin(m_Plugin.get());
    if (m_SilentSocket >= 0)
        close(m_SilentSocket);
}

void TestFacilitator::Send(const SystemAddress& target, const NetKitNatFrame& frame)
{
    std::vector<UInt8> bytes;
    WriteNetKitNatFrame(frame, bytes);
    m_Peer.Peer().SendPluginFrame(target, kNetKitNatPunchthroughPluginId, bytes.data(), bytes.size());
}

void TestFacilitator::OnRequest(NetKitPeer& peer, const SystemAddress& sender, NetGUID senderGuid,
                                const UInt8* data, size_t length)
{
    NetKitNatFrame request;
    if (!ReadNetKitNatFrame(data, length, request) || request.type != NetKitNatFrame::kRequest)
        return;
    ++m_Requests;
    const auto target = m_Systems.find(request.guid);
    NetKitNatFrame answer;
    answer.guid = request.guid;
    if (target == m_Systems.end())
    {
        answer.type = NetKitNatFrame::kTargetNotConnected;
        Send(sender, answer);
        return;
    }
    if (mode == kDropTarget)
    {
        // The close needs the address held in the entry, so it comes before the erase. No token is
        // used up on this path.
        peer.CloseConnection(target->second, true);
        m_Systems.erase(target);
        answer.type = NetKitNatFrame::kTargetLost;
        Send(sender, answer);
        return;
    }
    // Both frames carry this one token, and only the asker is told to start. In kWrongAddress mode
    // both sides get the silent address, so neither can reach the other.
    const UInt64 token = m_NextToken++;
    answer.type = NetKitNatFrame::kConnectTo;
    answer.address = mode == kWrongAddress ? m_SilentAddress : target->second;
    answer.token = token;
    answer.starter = true;
    Send(sender, answer);
    NetKitNatFrame other;
    other.type = NetKitNatFrame::kConnectTo;
    other.guid = senderGuid;
    other.address = mode == kWrongAddress ? m_SilentAddress : sender;
    other.token = token;
    other.starter = false;
    Send(target->second, other);
}
