/*
 * Drives an ENet host directly, so that a test controls each packet and can stop at the transport
 * level or go through the kit's handshake by hand. Connect must succeed before Send or Handshake
 * is of use. Service is where incoming packets are sorted into kit frames and others, and where a
 * disconnect is noted; Handshake and WaitForDisconnect both work by calling it until a deadline.
 */
#include "Tests/Network/Support/RawEnetHost.h"

#include "Runtime/Network/Kit/NetKitClock.h"
#include "Runtime/Network/Kit/NetKitEnvironment.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitFrame.h"

#include <enet/enet.h>

#include <arpa/inet.h>

// Keeps the ENet types out of the header. The peer belongs to the host and goes away with it, so
// only the host is destroyed.
struct RawEnetHost::Host
{
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
};

RawEnetHost::RawEnetHost() : m_Host(std::make_unique<Host>())
{
    InitializeNetKit();
    ENetAddress bind{};
    // ENet takes the host in network byte order but the port in the machine's own. Port 0 lets the
    // system choose, and Address reads the choice back.
    bind.host = htonl(0x7F000001);
    bind.port = 0;
    // One channel more than the ordering channels, because channel 0 carries the kit's own frames.
    // The two zeros leave the bandwidth unlimited.
    m_Host->host = enet_host_create(&bind, 4, kNetOrderingChannels + 1, 0, 0);
}

RawEnetHost::~RawEnetHost()
{
    if (m_Host->host != nullptr)
        enet_host_destroy(m_Host->host);
}

bool RawEnetHost::Connect(const SystemAddress& address, double seconds)
{
    if (m_Host->host == nullptr)
        return false;
    ENetAddress target{};
    target.host = htonl(address.binaryAddress);
    target.port = address.port;
    // This only begins connecting; the connection stands once the loop below sees the connect
    // event.
    m_Host->peer = enet_host_connect(m_Host->host, &target, kNetOrderingChannels + 1, 0);
    if (m_Host->peer == nullptr)
        return false;
    const UInt64 deadline = GetNetKitTime() + static_cast<UInt64>(seconds * 1000);
    ENetEvent event;
    while (GetNetKitTime() < deadline)
    {
        if (enet_host_service(m_Host->host, &event, 10) > 0)
        {
            if (event.type == ENET_EVENT_TYPE_CONNECT)
                return true;
            // ENet hands a received packet over to the caller, so even an unwanted one must be
            // destroyed.
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
    }
    return false;
}

bool RawEnetHost::Send(int channel, const std::vector<UInt8>& bytes, bool reliable)
{
    if (m_Host->peer == nullptr)
        return false;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (enet_peer_send(m_Host->peer, static_cast<enet_uint8>(channel), packet) < 0)
    {
        // ENet takes the packet over only when the send succeeds; after a failure it is still ours
        // to destroy.
        enet_packet_destroy(packet);
        return false;
    }
    // Puts the packet on the wire now; otherwise it would wait for the next Service call.
    enet_host_flush(m_Host->host);
    return true;
}

void RawEnetHost::Service(unsigned milliseconds)
{
    const UInt64 deadline = GetNetKitTime() + milliseconds;
    ENetEvent event;
    // Services at least once, even for 0 milliseconds. Each turn may wait up to 5 ms for an event,
    // so the call can run slightly over its time.
    do
    {
        if (enet_host_service(m_Host->host, &event, 5) > 0)
        {
            if (event.type == ENET_EVENT_TYPE_DISCONNECT)
                m_Disconnected = true;
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                (event.channelID == 0 ? m_KitFrames : m_OtherPackets)
                    .emplace_back(event.packet->data, event.packet->data + event.packet->dataLength);
                enet_packet_destroy(event.packet);
            }
        }
    } while (GetNetKitTime() < deadline);
}

bool RawEnetHost::WaitForDisconnect(double seconds)
{
    const UInt64 deadline = GetNetKitTime() + static_cast<UInt64>(seconds * 1000);
    // The flag stays set, so a disconnect seen during an earlier Service call counts and returns
    // at once.
    while (!m_Disconnected && GetNetKitTime() < deadline)
        Service(10);
    return m_Disconnected;
}

bool RawEnetHost::Handshake(const std::string& password, NetGUID guid, double seconds)
{
    const UInt64 deadline = GetNetKitTime() + static_cast<UInt64>(seconds * 1000);
    // Starts from the first frame kept, because the challenge may have arrived in a Service call
    // before this one. An index is used since the list grows while it is read.
    size_t next = 0;
    while (GetNetKitTime() < deadline)
    {
        Service(5);
        for (; next < m_KitFrames.size(); ++next)
        {
            NetKitFrame frame;
            if (!ParseKitFrame(m_KitFrames[next].data(), m_KitFrames[next].size(), frame))
                return false;
            if (frame.type == kNetFrameAccept)
                return true;
            // Any frame other than a challenge or an accept ends the handshake as failed, as does
            // one that cannot be parsed. Silence fails only at the deadline.
            if (frame.type != kNetFrameChallenge)
                return false;
            UInt8 answer[kNetAnswerBytes];
            // The answer depends on the password, the challenge and the GUIDs of both sides, so it
            // has to be worked out anew for each challenge.
            ComputeHandshakeAnswer(reinterpret_cast<const UInt8*>(password.data()), password.size(),
                                   frame.challenge, guid, frame.guid, answer);
            NetBitStream reply;
            WriteAnswerFrame(reply, guid, answer);
            Send(0, std::vector<UInt8>(reply.GetData(), reply.GetData() + reply.GetNumberOfBytesUsed()));
        }
    }
    return false;
}

SystemAddress RawEnetHost::Address() const
{
    ENetAddress bound{};
    // Without a host the address stays all zeros, port included.
    if (m_Host->host != nullptr)
        enet_socket_get_address(m_Host->host->socket, &bound);
    return SystemAddress(ntohl(bound.host), bound.port);
}
