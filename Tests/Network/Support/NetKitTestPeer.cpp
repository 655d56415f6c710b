/*
 * Wraps a kit peer so that a test can drive it from its own thread and wait for particular
 * packets. Pump moves everything queued in the kit into a list of copies, and the waits pump
 * repeatedly and then search or count that list. Packets that a wait does not want stay in the
 * list, so the order in which a test waits need not match the order of arrival.
 */
#include "Tests/Network/Support/NetKitTestPeer.h"

#include "Runtime/Network/Kit/NetKitAddress.h"
#include "Tests/Support/WaitUntil.h"

NetKitTestPeer::NetKitTestPeer(unsigned maximumConnections, const std::string& password, int threadSleepMs)
    : m_Peer(NetKitPeer::Create())
{
    // Set before Startup, so the peer does not accept connections for a moment without its
    // password.
    if (!password.empty())
        m_Peer->SetIncomingPassword(password.data(), static_cast<int>(password.size()));
    NetKitSocketDescriptor socket;
    socket.bindAddress = "127.0.0.1";
    // A failed start is only recorded; a test that depends on it has to check Started.
    m_Started = m_Peer->Startup(maximumConnections, threadSleepMs, socket);
}

NetKitTestPeer::~NetKitTestPeer()
{
    NetKitPeer::Destroy(m_Peer);
}

bool NetKitTestPeer::Connect(const SystemAddress& address, const std::string& password, unsigned attempts,
                             unsigned intervalMs)
{
    return m_Peer->Connect(address.ToString(false), address.port, password.data(),
                           static_cast<int>(password.size()), attempts, intervalMs);
}

bool NetKitTestPeer::ConnectAndWait(NetKitTestPeer& server, const std::string& password)
{
    if (!Connect(server.Address(), password))
        return false;
    if (!WaitForIdentifier(kNetIdConnectionRequestAccepted, nullptr, kWaitSeconds, {&server}))
        return false;
    // The server's notice may already have come during the first wait, which pumps the server too.
    // It was then kept, so this wait still finds it.
    return server.WaitForIdentifier(kNetIdNewIncomingConnection, nullptr, kWaitSeconds, {this});
}

bool NetKitTestPeer::SendRaw(const std::vector<UInt8>& bytes, NetKitReliability reliability,
                             const SystemAddress& target, int orderingChannel)
{
    return m_Peer->Send(bytes.data(), bytes.size(), kNetHighPriority, reliability, orderingChannel, target, false);
}

void NetKitTestPeer::Pump()
{
    for (;;)
    {
        NetKitPacket* packet = leaveRpcs ? m_Peer->ReceiveLeavingRpcs() : m_Peer->Receive();
        if (packet == nullptr)
        {
            // Runs once per Pump, even when no packet came. It must not unconditionally pump this
            // peer or wait on it, as that Pump would end by calling it again.
            if (afterPump)
                afterPump();
            return;
        }
        ReceivedPacket copy;
        copy.sender = packet->systemAddress;
        copy.guid = packet->guid;
        // The bytes are copied because the packet goes back to the kit just below.
        copy.bytes.assign(packet->data, packet->data + packet->length);
        m_Kept.push_back(std::move(copy));
        m_Peer->ReleasePacket(packet);
    }
}

bool NetKitTestPeer::WaitFor(const std::function<bool(const ReceivedPacket&)>& match, ReceivedPacket* found,
                             double seconds, std::vector<NetKitTestPeer*> alsoPump)
{
    return WaitUntil(
        [&]() {
            // These peers only make progress here; what they receive goes into their own lists and
            // is not matched.
            for (NetKitTestPeer* other : alsoPump)
                other->Pump();
            Pump();
            for (auto kept = m_Kept.begin(); kept != m_Kept.end(); ++kept)
            {
                if (match(*kept))
                {
                    if (found != nullptr)
                        *found = *kept;
                    // The oldest match is taken out, so two packets with the same identifier need
                    // two waits. Returning at once matters, because erasing invalidates the
                    // iterator.
                    m_Kept.erase(kept);
                    return true;
                }
            }
            return false;
        },
        seconds);
}

bool NetKitTestPeer::WaitForIdentifier(int identifier, ReceivedPacket* found, double seconds,
                                       std::vector<NetKitTestPeer*> alsoPump)
{
    return WaitFor([identifier](const ReceivedPacket& packet) { return packet.Identifier() == identifier; }, found,
                   seconds, std::move(alsoPump));
}

// Counts all kept packets, including those from before the call, and removes none. With packets
// left over from earlier steps it may succeed at once, unless ClearKept was called first.
bool NetKitTestPeer::WaitForCount(size_t count, double seconds)
{
    return WaitUntil(
        [&]() {
            Pump();
            return m_Kept.size() >= count;
        },
        seconds);
}
