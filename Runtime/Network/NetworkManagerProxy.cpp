// The network manager's side of the proxy relay: connecting to a server
// through the proxy, the join request and the relay setup sent to it, and the
// proxy's replies and forwarded client messages on the server.

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitAddress.h"
#include "Runtime/Network/Kit/NetKitPeer.h"
#include "Runtime/Network/Kit/NetKitRelayedPassword.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtilities.h"
#include "Runtime/Utilities/Format.h"

namespace
{
const char kProxyResolveError[] =
    "Cannot resolve proxy address, make sure you are connected to the internet before connecting to a server.";
// What the join request and the relay setup carry as their version.
constexpr UInt32 kProxyRequestVersion = 1;
// The forwarded client's message starts after 135 and the client's address;
// its identifier follows a timestamp (marker and 8 bytes) when it has one.
constexpr size_t kForwardedMessageOffset = 7;
// An inner message with a timestamp therefore has its identifier at byte 16 (7 + 9) of the
// forward, one without at byte 7.
constexpr size_t kTimestampBytes = 9;

// One name is shared by all network managers in the process. As a function-local static it is
// constructed on first use, so a call made during static initialization still finds a valid
// string.
std::string& ProxyHostName()
{
    static std::string name;
    return name;
}
} // namespace

// Stores the name and nothing more; ConnectToHost reads it when it resolves the proxy address.
void NetworkManager::SetProxyHostName(const std::string& hostName)
{
    ProxyHostName() = hostName;
}

// Opens and closes no connection. ConnectToHost, IsFromProxy and SendThroughProxy read these
// values when they run, so a change of address while relayed players are connected makes the old
// proxy's messages be dropped and sends the wrapped ones to the new address.
void NetworkManager::SetProxy(bool use, const SystemAddress& address, const std::string& password)
{
    m_UseProxy = use;
    m_ProxyAddress = address;
    m_ProxyPassword = password;
}

// Connecting ------------------------------------------------------------------------------

int NetworkManager::ConnectToHost(const std::string& host, int port, const std::string& password)
{
    SetUseNat(false);
    // The result is 0 once a connect request is under way, which is not yet a connection. It is -2
    // when the request to the proxy could not be started, and -3 when the server address does not
    // parse or the direct connect fails.
    if (m_UseProxy)
    {
        // A failed resolution leaves the address unset, which the kit refuses
        // below.
        ResolveDefaultAddress(m_ProxyAddress, ProxyHostName(), kProxyResolveError);
        const std::string proxyText = m_ProxyAddress.ToString();
        // This step takes the proxy's own password. The server's password is only stored below,
        // for the join request that follows later.
        if (!m_Peer->Connect(m_ProxyAddress.ToString(false), m_ProxyAddress.port, m_ProxyPassword.data(),
                             int(m_ProxyPassword.size()), 12, 500))
        {
            DirectError(Format("Failed to connect to proxy server at %s\n", proxyText.c_str()), __FILE__, __LINE__);
            return -2;
        }
        NetworkInfo("Sent connect request to proxy at %s\n", proxyText.c_str());
        // The proxy reaches the server: its address is only parsed here.
        SystemAddress server;
        if (!ParseSystemAddress(host, UInt16(port), server))
        {
            // The connect request to the proxy is already out at this point. Returning without
            // closing it would leave a proxy connection with no server to join.
            m_Peer->CloseConnection(m_ProxyAddress, true);
            DirectError(Format("Failed to connect. The server address %s is not an IPv4 address.", host.c_str()),
                        __FILE__, __LINE__);
            return -3;
        }
        m_ServerAddress = server;
        // An empty argument keeps a password that was stored before.
        if (!password.empty())
            m_ServerPassword = password;
    }
    else if (!m_Peer->Connect(host, UInt16(port), password.data(), int(password.size())))
    {
        DirectError("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing "
                    "connections.",
                    __FILE__, __LINE__);
        return -3;
    }
    NetworkInfo("Running as client. No player ID set yet.");
    return 0;
}

// Relies on m_ServerAddress and m_ServerPassword, which ConnectToHost stores on the proxy path, so
// it has to run after that.
void NetworkManager::SendJoinRequestThroughProxy(const SystemAddress& proxy)
{
    // The server's password is proven to the server itself (the kit's
    // relayed proof): the request says whether there is one and carries none.
    m_RelayedPassword->SetProxy(proxy);
    m_RelayedPassword->SetClientPassword(m_ServerPassword, m_ServerAddress);
    m_BitStream.Reset();
    m_BitStream.Write8(kMsgProxyJoinRequest);
    m_BitStream.Write32(kProxyRequestVersion);
    m_BitStream.WriteSystemAddress(m_ServerAddress);
    // This bit tells the reader whether a 32-bit field follows, so the two conditions must stay
    // the same. After the address come 66 bits with a password (1 + 32 + 1 + 32) and 34 without
    // one (1 + 1 + 32).
    m_BitStream.WriteBit(!m_ServerPassword.empty());
    if (!m_ServerPassword.empty())
        m_BitStream.Write32(0);
    m_BitStream.WriteBit(m_UseNat);
    m_BitStream.Write32(1);
    const bool sent = m_Peer->Send(m_BitStream, kNetHighPriority, kNetReliableOrdered, 0, proxy, false);
    NetworkInfo("Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
    if (!sent)
        DirectError("Failed to send client init to server.", __FILE__, __LINE__);
}

// The server's counterpart of the join request. The proxy answers with the same identifier, and
// HandleRelaySetupReply takes the port from that answer.
void NetworkManager::SendRelaySetup(const SystemAddress& proxy)
{
    m_RelayedPassword->SetProxy(proxy);
    m_BitStream.Reset();
    m_BitStream.Write8(kMsgProxyRelaySetup);
    m_BitStream.Write32(kProxyRequestVersion);
    if (m_Peer->Send(m_BitStream, kNetHighPriority, kNetReliableOrdered, 0, proxy, false))
        NetworkInfo("Sending init req. to proxy server at %s", proxy.ToString().c_str());
    else
        DirectError("Failed to send server init to proxy server.", __FILE__, __LINE__);
}

// From the proxy -----------------------------------------------------------------------------

bool NetworkManager::IsFromProxy(const SystemAddress& sender, int identifier) const
{
    // Only the proxy this system uses speaks for relayed clients.
    if (m_UseProxy && !m_ProxyAddress.IsUnassigned() && sender == m_ProxyAddress)
        return true;
    // Logged here for both callers, which is why they return without a message of their own. The
    // identifier serves this text only and has no part in the decision.
    NetworkError("Proxy message %d from %s dropped: it is not from the proxy server this system uses", identifier,
                 sender.ToString().c_str());
    return false;
}

void NetworkManager::HandleRelaySetupReply()
{
    const SystemAddress sender = m_Packet->systemAddress;
    if (!IsFromProxy(sender, kMsgProxyRelaySetup))
        return;
    NetBitStream reply(m_Packet->data, m_Packet->length);
    UInt8 messageID = 0;
    UInt32 version = 0;
    UInt16 port = 0;
    // The reads are chained, so the port is used only when each field before it was read. The
    // version is logged but not compared with anything.
    if (!reply.Read8(messageID) || messageID != kMsgProxyRelaySetup || !reply.Read32(version) || !reply.Read16(port))
    {
        NetworkError("Relay setup reply from %s dropped: it is cut short", sender.ToString().c_str());
        return;
    }
    NetworkLog("Proxy version %d", int(version));
    // Port 0 is the proxy's way of saying that it had none to give; m_RelayPort then keeps its
    // earlier value. Both outcomes send kOnServerInitialized, and only the number tells them
    // apart: -2 with a relay port, -1 without.
    if (port != 0)
    {
        m_RelayPort = port;
        NetworkLog("Successfully initialized relay service from proxy server. Using port %u.", unsigned(port));
        SendNetworkMessage(kOnServerInitialized, -2);
    }
    else
    {
        NetworkLog("Failed to initialize relay service from proxy server. No available ports reported.");
        SendNetworkMessage(kOnServerInitialized, -1);
    }
}

// Unwraps a client's message and handles it under the client's address instead of the proxy's. The
// inner identifier is found first, then the client is checked, and only then does a case act on
// the message.
void NetworkManager::HandleProxyForward()
{
    const SystemAddress proxy = m_Packet->systemAddress;
    if (!IsFromProxy(proxy, kMsgProxyForward))
        return;
    const UInt8* data = m_Packet->data;
    const size_t length = m_Packet->length;
    // Reading the identifier and the address moves m_BitStream to the first byte of the inner
    // message, where the join case reads on.
    m_BitStream = NetBitStream(data, length);
    UInt8 messageID = 0;
    SystemAddress client;
    bool tooShort = false;
    // Stays -1 when a step of the chain below fails, so all those failures share one drop. The
    // length test also keeps the subtraction from wrapping around: a forward of exactly 7 bytes
    // has no inner message and is dropped, one of 8 bytes has a single byte.
    int inner = -1;
    if (m_BitStream.Read8(messageID) && messageID == kMsgProxyForward && m_BitStream.ReadSystemAddress(client) &&
        length > kForwardedMessageOffset)
        inner = NetKitPacketIdentifier(data + kForwardedMessageOffset, length - kForwardedMessageOffset, &tooShort);
    if (inner < 0 || tooShort)
    {
        NetworkError("Relayed message from %s dropped: it is cut short", proxy.ToString().c_str());
        return;
    }
    // Everything but a join speaks for a relayed player of this server.
    if (inner == kNetIdRemoteProcedureCall || inner == kNetIdDisconnectionNotification || inner == kMsgViewStateDelta ||
        inner == kMsgViewStateFull)
    {
        const ConnectedPlayer* player = FindPlayer(client);
        // A player connected directly fails this test too, so the proxy cannot act for it by
        // naming its address.
        if (player == nullptr || !player->relayed)
        {
            NetworkError("Relayed message %d for %s dropped: it is not a relayed player of this server", inner,
                         client.ToString().c_str());
            return;
        }
    }
    switch (inner)
    {
    case kNetIdRemoteProcedureCall:
    {
        std::string error;
        // Handing over the client's address makes the called functions see the client as the
        // sender, which their ownership checks depend on.
        if (!m_Peer->ProcessRpcPacket(data + kForwardedMessageOffset, length - kForwardedMessageOffset, client, error))
            NetworkError("Error receiving proxy RPC: %s", error.c_str());
        break;
    }
    case kNetIdDisconnectionNotification:
        // The player ID has to be looked up before RemovePlayer, while the client is still in the
        // player list.
        NetworkInfo("A proxied client has disconnected from this server. Player ID %d, IP %s", GetPlayerID(client),
                    client.ToString().c_str());
        RemovePlayer(client);
        break;
    case kMsgViewStateDelta:
    case kMsgViewStateFull:
        if (m_DebugLevel >= 2)
            NetworkLog("State update from client %s, through proxy", client.ToString().c_str());
        HandleStateUpdate(client);
        break;
    case kMsgJoinRequest:
    {
        UInt32 proxyVersion = 0;
        // NetKitPacketIdentifier looked past the timestamp in the raw bytes, but the stream has
        // not moved. Without skipping these 72 bits the next read would take the timestamp marker
        // for the identifier.
        if (data[kForwardedMessageOffset] == kNetIdTimestamp)
            m_BitStream.IgnoreBits(kTimestampBytes * 8);
        if (!m_BitStream.Read8(messageID) || !m_BitStream.Read32(proxyVersion))
        {
            NetworkError("Relayed join request for %s dropped: it is cut short", client.ToString().c_str());
            return;
        }
        NetworkLog("Proxy version %d", int(proxyVersion));
        // The proof is taken whether or not a password is set: a server
        // without one accepts every proof request.
        const bool proven = m_RelayedPassword->TakeProof(client);
        if (HasIncomingPassword() && !proven)
        {
            NetworkError("Relayed join request for %s dropped: the client has not proven the password",
                         client.ToString().c_str());
            return;
        }
        // The pointer is to a local variable and is valid only during this call.
        RegisterNewPlayer(&client);
        break;
    }
    default:
        // Identifiers that the player check above does not list end here without any effect. A new
        // case that acts for an existing player has to be added to that check as well.
        NetworkError("Unhandled relayed message %d from %s", inner, proxy.ToString().c_str());
        break;
    }
}
