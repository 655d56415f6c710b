// Bytes as what connections and the socket deliver to the kit's protocol:
// kit frames (handshake, refusals, plug-in frames), engine messages and
// remote calls with their compressed strings, on connections before and after
// their handshake, and unconnected datagrams (ping, pong, stray bytes). No
// read may go beyond the bytes, and nothing from a connection that was not
// accepted, nor anything with a kit identifier, may reach the engine. The
// same bytes are read as a database table and as a database request: what
// reads writes back to bytes that read the same; and they reach the database
// client as a frame from the service, which passes on only replies, whole and
// from that sender. The NAT punch-through and NAT-type frames go through
// their readers and their clients the same way, and punch datagrams reach
// plug-ins only as punches. The relayed password proof's frames go through
// their reader and reach a server's and a client's side from the proxy: no
// proof is taken without the password, and a client reports a refusal only
// as 23 in its server's name. The transport's connect requests are read as
// the peer reads them before the transport.

#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitDatabase.h"
#include "Runtime/Network/Kit/NetKitFrame.h"
#include "Runtime/Network/Kit/NetKitNatPunchthrough.h"
#include "Runtime/Network/Kit/NetKitNatTypeDetection.h"
#include "Runtime/Network/Kit/NetKitPeer.h"
#include "Runtime/Network/Kit/NetKitProtocol.h"
#include "Runtime/Network/Kit/NetKitRelayedPassword.h"
#include "Runtime/Network/Kit/NetKitRpcPacket.h"
#include "Runtime/Network/Kit/NetKitTransportHeader.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
class SilentTransport : public NetKitTransport
{
public:
    bool Send(Handle, int, const UInt8*, size_t, NetKitReliability) override { return true; }
    void Disconnect(Handle, UInt32, bool) override {}
    void Reset(Handle) override {}
    void SendDatagram(const SystemAddress&, const UInt8*, size_t) override {}
};

// Handles of the connections the fuzzer drives.
UInt8 g_Handles[4];
const SystemAddress kAddresses[4] = {SystemAddress(0x7F000001, 1001), SystemAddress(0x7F000001, 1002),
                                     SystemAddress(0x7F000001, 1003), SystemAddress(0x7F000001, 1004)};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

static void FuzzDatabaseBytes(const UInt8* data, size_t size)
{
    std::vector<NetKitTableRow> rows, again;
    if (ReadNetKitTable(data, size, rows))
    {
        std::vector<UInt8> bytes;
        WriteNetKitTable(rows, bytes);
        Check(ReadNetKitTable(bytes.data(), bytes.size(), again) && again.size() == rows.size());
        std::vector<UInt8> rewritten;
        WriteNetKitTable(again, rewritten);
        Check(rewritten == bytes);
    }
    else
    {
        Check(rows.empty());
    }
    NetKitDatabaseRequest request, read;
    if (ReadNetKitDatabaseRequest(data, size, request))
    {
        std::vector<UInt8> bytes;
        WriteNetKitDatabaseRequest(request, bytes);
        Check(ReadNetKitDatabaseRequest(bytes.data(), bytes.size(), read));
        Check(read.table == request.table && read.rowID == request.rowID &&
              read.columns.size() == request.columns.size());
    }
}

// The client's frames as received, on a peer that never starts: what it
// passes on is taken back from the peer's queue.
static void FuzzDatabaseClientFrame(const UInt8* data, size_t size)
{
    static NetKitPeer* peer = NetKitPeer::Create();
    static NetKitDatabaseClient client;
    static bool attached = false;
    if (!attached)
    {
        peer->AttachPlugin(&client);
        attached = true;
    }
    const SystemAddress service(0x7F000001, 23466);
    client.OnFrame(*peer, service, 0x4444, data, size);
    const bool isReply = size > 0 && (data[0] == kNetKitQueryReply || data[0] == kNetKitTableNotFound ||
                                      data[0] == kNetKitWrongPassword);
    NetKitPacket* packet = peer->Receive();
    Check((packet != nullptr) == isReply);
    if (packet == nullptr)
        return;
    Check(packet->systemAddress == service && packet->length == size && std::memcmp(packet->data, data, size) == 0);
    if (packet->data[0] == kNetKitQueryReply)
    {
        // The rows as the master-server interface reads them.
        std::vector<NetKitTableRow> rows;
        if (ReadNetKitTable(packet->data + 1, packet->length - 1, rows))
        {
            std::vector<UInt8> bytes;
            WriteNetKitTable(rows, bytes);
            Check(bytes.size() == packet->length - 1 && std::memcmp(bytes.data(), packet->data + 1, bytes.size()) == 0);
        }
    }
    peer->ReleasePacket(packet);
    Check(peer->Receive() == nullptr);
}

// The punch-through and NAT-type clients' frames from their endpoints, and
// punches, on a peer that never starts.
static void FuzzNatFrames(const UInt8* data, size_t size)
{
    NetKitNatFrame frame;
    if (ReadNetKitNatFrame(data, size, frame))
    {
        std::vector<UInt8> bytes;
        WriteNetKitNatFrame(frame, bytes);
        NetKitNatFrame again;
        Check(ReadNetKitNatFrame(bytes.data(), bytes.size(), again) && again.type == frame.type &&
              again.guid == frame.guid && again.token == frame.token && again.address == frame.address);
    }
    static NetKitPeer* peer = NetKitPeer::Create();
    static NetKitNatPunchthroughClient punchthrough;
    static NetKitNatTypeDetectionClient natType;
    static bool attached = false;
    const SystemAddress facilitator(0x7F000001, 50005), tester(0x7F000001, 10737);
    if (!attached)
    {
        peer->AttachPlugin(&punchthrough);
        peer->AttachPlugin(&natType);
        punchthrough.SetFacilitator(facilitator);
        natType.DetectNatType(tester);
        attached = true;
    }
    punchthrough.OnFrame(*peer, facilitator, 1, data, size);
    Check(punchthrough.GetAttemptCount() <= 8);
    if (size >= 8)
    {
        UInt64 token;
        std::memcpy(&token, data, sizeof token);
        punchthrough.OnPunch(*peer, SystemAddress(0x7F000001, UInt16(data[0] | 1)), token);
    }
    natType.OnFrame(*peer, tester, 2, data, size);
    while (NetKitPacket* packet = peer->Receive())
    {
        Check(packet->length >= 2);
        const UInt8 identifier = packet->data[0];
        if (identifier == kNetIdNatTypeDetectionResult)
            Check(packet->length == 2 && packet->systemAddress == tester && size == 2 && data[1] == packet->data[1]);
        else if (identifier == kNetIdNatTargetNotConnected || identifier == kNetIdNatConnectionToTargetLost)
            Check(packet->length == 9 && packet->systemAddress == facilitator);
        else
            Check((identifier == kNetIdNatPunchthroughSucceeded || identifier == kNetIdNatPunchthroughFailed) &&
                  packet->length == 2);
        peer->ReleasePacket(packet);
    }
    // Attempts do not outlive a few inputs.
    if (punchthrough.GetAttemptCount() == 8)
    {
        peer->DetachPlugin(&punchthrough);
        peer->AttachPlugin(&punchthrough);
        punchthrough.SetFacilitator(facilitator);
    }
}

// The relayed password proof's frames from the proxy, to a server's side
// that has a password and a client's side, on peers that never start.
static void FuzzRelayedPasswordFrames(const UInt8* data, size_t size)
{
    NetKitRelayedPasswordFrame frame;
    if (ReadNetKitRelayedPasswordFrame(data, size, frame))
    {
        std::vector<UInt8> bytes;
        WriteNetKitRelayedPasswordFrame(frame, bytes);
        Check(bytes == std::vector<UInt8>(data, data + size));
    }
    static NetKitPeer* server = NetKitPeer::Create();
    static NetKitPeer* client = NetKitPeer::Create();
    static NetKitRelayedPassword serverSide;
    static NetKitRelayedPassword clientSide;
    const SystemAddress proxy(0x7F000001, 10746), serverAddress(0x7F000001, 25000);
    static bool attached = false;
    if (!attached)
    {
        server->SetIncomingPassword("pw", 2);
        server->AttachPlugin(&serverSide);
        client->AttachPlugin(&clientSide);
        serverSide.SetProxy(proxy);
        clientSide.SetProxy(proxy);
        clientSide.SetClientPassword("pw", serverAddress);
        attached = true;
    }
    serverSide.OnFrame(*server, proxy, 1, data, size);
    clientSide.OnFrame(*client, proxy, 1, data, size);
    // From anyone else nothing happens.
    clientSide.OnFrame(*client, serverAddress, 1, data, size);
    if (size >= 7)
    {
        NetBitStream stream(data + 1, 6);
        SystemAddress named;
        stream.ReadSystemAddress(named);
        Check(!serverSide.TakeProof(named));
    }
    Check(server->Receive() == nullptr);
    while (NetKitPacket* packet = client->Receive())
    {
        Check(packet->length == 1 && packet->data[0] == kNetIdInvalidPassword &&
              packet->systemAddress == serverAddress && size == 8 && data[0] == NetKitRelayedPasswordFrame::kResult &&
              data[7] == 0);
        client->ReleasePacket(packet);
    }
}

// The transport's connect requests, which the peer reads before the
// transport does: only one to no peer yet, whole, is one.
static void FuzzTransportConnect(const UInt8* data, size_t size)
{
    UInt32 connectID = 0;
    if (ReadTransportConnectRequest(data, size, connectID))
        Check(size >= 2 + 48 && (data[0] & 0x4F) == 0x0F && data[1] == 0xFF);
}

extern "C" int LLVMFuzzerTestOneInput(const UInt8* data, size_t size)
{
    FuzzTransportConnect(data, size);
    FuzzRelayedPasswordFrames(data, size);
    FuzzDatabaseBytes(data, size);
    FuzzDatabaseClientFrame(data, size);
    FuzzNatFrames(data, size);
    SilentTransport transport;
    NetKitProtocol protocol(transport, 0x1111);
    protocol.SetMaximumConnections(2);
    protocol.SetMaximumMessageSize(4096);
    UInt64 now = 1000;
    // 0: incoming, challenge sent (not accepted); 1: outgoing, waiting for
    // the challenge; 2: outgoing, transport still connecting; 3: incoming,
    // taken through a real handshake (accepted).
    protocol.OnConnected(&g_Handles[0], kAddresses[0], now);
    const UInt8 password[] = {'p', 'w'};
    protocol.AddOutgoing(&g_Handles[1], kAddresses[1], password, sizeof(password), now + 5000, 0);
    protocol.OnConnected(&g_Handles[1], kAddresses[1], now);
    protocol.AddOutgoing(&g_Handles[2], kAddresses[2], password, sizeof(password), now + 5000, 0);
    // The accepted connection needs the challenge the protocol drew: answer
    // it through a transport that keeps the frame.
    class KeepingTransport : public NetKitTransport
    {
    public:
        std::vector<UInt8> last;
        bool Send(Handle, int, const UInt8* bytes, size_t length, NetKitReliability) override
        {
            last.assign(bytes, bytes + length);
            return true;
        }
        void Disconnect(Handle, UInt32, bool) override {}
        void Reset(Handle) override {}
        void SendDatagram(const SystemAddress&, const UInt8*, size_t) override {}
    };
    {
        KeepingTransport keeping;
        NetKitProtocol accepting(keeping, 0x2222);
        accepting.SetMaximumConnections(2);
        accepting.OnConnected(&g_Handles[3], kAddresses[3], now);
        NetKitFrame challenge;
        Check(ParseKitFrame(keeping.last.data(), keeping.last.size(), challenge));
        UInt8 answer[kNetAnswerBytes];
        ComputeHandshakeAnswer(nullptr, 0, challenge.challenge, 0x3333, 0x2222, answer);
        NetBitStream frame;
        WriteAnswerFrame(frame, 0x3333, answer);
        accepting.OnReceive(&g_Handles[3], 0, frame.GetData(), frame.GetNumberOfBytesUsed());
        Check(accepting.IsConnected(kAddresses[3]));
        // Fuzzed traffic on the accepted connection goes to this protocol.
        NetKitPacket* incoming = accepting.PopPacket();
        Check(incoming != nullptr && incoming->data[0] == 17);
        NetKitProtocol::ReleasePacket(incoming);
        const UInt8* cursor = data;
        size_t left = size;
        bool outgoingAccepted = false;
        while (left >= 3)
        {
            const UInt8 selector = cursor[0];
            size_t length = cursor[1] | (static_cast<size_t>(cursor[2]) << 8);
            cursor += 3;
            left -= 3;
            length = length < left ? length : left;
            const int connection = selector & 3;
            const int channel = (selector >> 2) & 3;
            const bool acceptedNow = connection == 3;
            if ((selector & 0xF0) == 0xF0)
            {
                protocol.OnDatagram(kAddresses[connection], cursor, length, now);
                accepting.OnDatagram(kAddresses[connection], cursor, length, now);
            }
            else if (acceptedNow)
                accepting.OnReceive(&g_Handles[3], channel, cursor, length);
            else
                protocol.OnReceive(&g_Handles[connection], channel, cursor, length);
            if ((selector & 0xF0) == 0xE0)
            {
                now += 20000;
                protocol.Tick(now);
            }
            // Every engine message that came out: from the accepted
            // connection, with an engine identifier or a call.
            while (NetKitPacket* packet = accepting.PopPacket())
            {
                bool tooShort = false;
                const int identifier = NetKitPacketIdentifier(packet->data, packet->length, &tooShort);
                if (packet->systemAddress == kAddresses[3] && packet->length != 1)
                    Check(tooShort || identifier == 11 || identifier >= 127);
                if (identifier == 11 && !tooShort)
                {
                    NetKitRpcCall call;
                    std::string error;
                    if (ParseRpcPacket(packet->data, packet->length, call, error))
                        Check(call.name.size() <= kNetRpcMaxNameCharacters * 4);
                }
                NetKitProtocol::ReleasePacket(packet);
            }
            // The other protocol's connections were never accepted, except
            // that the outgoing one (1) may be by a fuzzed challenge and
            // accept: only then may engine messages come from it.
            while (NetKitPacket* packet = protocol.PopPacket())
            {
                bool tooShort = false;
                const int identifier = NetKitPacketIdentifier(packet->data, packet->length, &tooShort);
                if (tooShort)
                    Check(outgoingAccepted && packet->systemAddress == kAddresses[1]);
                else if (packet->length == 1 && identifier < 127)
                {
                    Check(identifier >= 14 && identifier <= 23);
                    if (identifier == 14)
                        outgoingAccepted = packet->systemAddress == kAddresses[1];
                }
                else if (!(packet->length == 9 && identifier == 28))
                {
                    Check(outgoingAccepted && packet->systemAddress == kAddresses[1]);
                    Check(tooShort || identifier == 11 || identifier >= 127);
                }
                NetKitProtocol::ReleasePacket(packet);
            }
            NetKitPluginFrame pluginFrame;
            // Punches come from any address as datagrams, frames only from
            // accepted connections.
            while (protocol.PopPluginFrame(pluginFrame))
                Check(pluginFrame.punch ? pluginFrame.bytes.empty()
                                        : outgoingAccepted && pluginFrame.sender == kAddresses[1]);
            while (accepting.PopPluginFrame(pluginFrame))
                Check(pluginFrame.punch || pluginFrame.sender == kAddresses[3]);
            cursor += length;
            left -= length;
        }
    }
    return 0;
}
