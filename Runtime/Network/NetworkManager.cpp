/*
 * Runs one peer-to-peer session, as server or client, on top of the kit's peer. NetworkUpdate
 * drives it once per frame: it takes packets one at a time, offers each to the master server hook
 * through DispatchPacket and otherwise lets HandlePacket pick the handler, then continues buffered
 * replays, sends view states and flushes. A join runs from HandleConnectionAccepted on the client
 * to RegisterNewPlayer on the server and back to HandleWelcome. Handlers read the current packet
 * from m_Packet, so they are valid only during a dispatch, and Disconnect returns the session
 * state to idle.
 */
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/Kit/NetKitAddress.h"
#include "Runtime/Network/Kit/NetKitNatPunchthrough.h"
#include "Runtime/Network/Kit/NetKitPeer.h"
#include "Runtime/Network/Kit/NetKitRelayedPassword.h"
#include "Runtime/Network/Kit/NetKitRpcPacket.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdarg>
#include <ctime>
#include <utility>

namespace
{
// The protocol version a join request carries.
constexpr UInt32 kProtocolVersion = 1;
// The constructor and NetworkOnApplicationQuit pair these ports with address 0, so the endpoints
// start out with a port but no host.
constexpr UInt16 kDefaultFacilitatorPort = 50005;
constexpr UInt16 kDefaultConnectionTesterPort = 10737;
constexpr UInt16 kDefaultProxyPort = 10746;
// Seconds a NAT-target wait lasts.
constexpr double kNATTargetWaitSeconds = 5.0;
// Connections a server keeps beyond its players: the master server, the
// facilitator and the proxy.
constexpr int kEndpointConnections = 3;

// Shared by every manager in the process. InitializeServer binds to it; Connect passes an empty
// address instead.
std::string gBindAddress;
NetworkManager::MessageObserver gMessageObserver = nullptr;
void* gMessageObserverData = nullptr;

// Each manager's peer, so that the kit's remote-call handlers find their
// manager (tests and fuzzers run more than one).
std::map<const NetKitPeer*, NetworkManager*>& ManagersByPeer()
{
    // Never freed: a manager destroyed during process exit still finds it.
    static auto* managers = new std::map<const NetKitPeer*, NetworkManager*>();
    return *managers;
}

// The seam replaces the clock for NetworkUpdate's NAT timeout. Without it the value moves in whole
// seconds, because std::time has no fraction.
double SecondsSinceEpoch()
{
    if (GetNetworkManagerSeams().now != nullptr)
        return GetNetworkManagerSeams().now();
    return double(std::time(nullptr));
}

// The manager whose packet is being dispatched (main thread only).
NetworkManager* gDispatching = nullptr;
} // namespace

// Routes an entry by context. An error raised while a packet is being dispatched goes to that
// manager's refusal log together with the packet's sender; everything else, including errors
// outside a dispatch, is logged at once. Both branches must pass on the same file, line, mode and
// instance ID.
void LogNetworkEntry(const std::string& message, int mode, const char* file, int line, int instanceID)
{
    if (gDispatching == nullptr || (mode & kLogModeError) == 0)
    {
        LogMessage(message.c_str(), 0, file, line, mode, instanceID, 0);
        return;
    }
    NetKitRefusal refusal;
    refusal.sender = gDispatching->GetDispatchedSender();
    refusal.kind = std::string(file) + ":" + std::to_string(line);
    refusal.message = message;
    refusal.file = file;
    refusal.line = line;
    refusal.mode = mode;
    refusal.instanceID = instanceID;
    gDispatching->GetRefusalLog().Log(refusal, NetKitPeer::GetTime());
}

NetworkManagerSeams& GetNetworkManagerSeams()
{
    // Built on first use and returned by reference, so callers install hooks by assigning to the
    // fields. The code here tests each hook for null before calling it.
    static NetworkManagerSeams seams;
    return seams;
}

// Construction and destruction --------------------------------------------------

NetworkManager::NetworkManager(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // The peer comes first because the plugin, the map entry and the remote-call registrations
    // below all need it.
    m_Peer = NetKitPeer::Create();
    m_NatPunchthrough = new NetKitNatPunchthroughClient();
    m_RelayedPassword = new NetKitRelayedPassword();
    m_Peer->AttachPlugin(m_RelayedPassword);
    m_PingThread = new Thread();
    // The remote-call handlers are static and receive only the recipient peer. This entry is how
    // ManagerOfPeer leads them back to the object.
    ManagersByPeer()[m_Peer] = this;
    m_Peer->RegisterRpc("__RPCNetworkInstantiate", &RpcNetworkInstantiate);
    m_Peer->RegisterRpc("__RPCReceiveViewIDBatch", &RpcReceiveViewIDBatch);
    m_Peer->RegisterRpc("__RPCRequestViewIDBatch", &RpcRequestViewIDBatch);
    m_Peer->RegisterRpc("__RPCNetworkDestroy", &RpcNetworkDestroy);
    RegisterKnownRPCNames(*m_Peer);
    m_MinimumAllocatableViewIDs = 100;
    m_UseNat = false;
    // Brings the session fields to idle by the same path that ends a real session. It uses m_Peer
    // and m_RelayedPassword, so both must exist by now.
    Disconnect(0, true);
    m_FacilitatorID = SystemAddress(0, kDefaultFacilitatorPort);
    m_ConnTesterAddress = SystemAddress(0, kDefaultConnectionTesterPort);
    m_ProxyAddress = SystemAddress(0, kDefaultProxyPort);
}

NetworkManager::~NetworkManager()
{
    // Unregistered first, so that ManagerOfPeer yields null for this peer from here on. The rest
    // follows dependencies: pings stop before their thread object is deleted, and plugins are
    // detached while the peer exists but deleted only after it is destroyed.
    ManagersByPeer().erase(m_Peer);
    StopPings();
    DestroyConnectionTester();
    m_Peer->DetachPlugin(m_NatPunchthrough);
    m_Peer->DetachPlugin(m_RelayedPassword);
    ForgetRPCNamesOfPeer(*m_Peer);
    NetKitPeer::Destroy(m_Peer);
    m_Peer = nullptr;
    delete m_NatPunchthrough;
    delete m_RelayedPassword;
    delete m_PingThread;
}

void NetworkManager::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // The reverse map is derived data and is rebuilt from m_AssetToPrefab on each load; clearing
    // it drops entries of an earlier load. If two assets name the same prefab, the one iterated
    // last wins.
    m_PrefabToAsset.clear();
    for (const auto& [asset, prefab] : m_AssetToPrefab)
        m_PrefabToAsset[prefab.GetInstanceID()] = asset;
}

NetworkManager* NetworkManager::ManagerOfPeer(const NetKitPeer* peer)
{
    // A peer without an entry gives null, which the remote-call handlers treat as a call to
    // ignore.
    const auto found = ManagersByPeer().find(peer);
    return found != ManagersByPeer().end() ? found->second : nullptr;
}

// Logging --------------------------------------------------------------------------

void NetworkManager::NetworkErrorAt(const char* file, int line, const char* format, ...) const
{
    // The debug levels nest: below 0 silences all three levelled loggers, 0 lets errors through, 1
    // adds NetworkInfo and 2 adds NetworkLog. The level is tested before formatting, so a silenced
    // message costs no string.
    if (m_DebugLevel < 0)
        return;
    va_list arguments;
    va_start(arguments, format);
    LogNetworkEntry(VFormat(format, arguments), kLogEngineError, file, line);
    va_end(arguments);
}

void NetworkManager::NetworkInfoAt(const char* file, int line, const char* format, ...) const
{
    if (m_DebugLevel < 1)
        return;
    va_list arguments;
    va_start(arguments, format);
    LogNetworkEntry(VFormat(format, arguments), kLogEngineLog, file, line);
    va_end(arguments);
}

void NetworkManager::NetworkLogAt(const char* file, int line, const char* format, ...) const
{
    if (m_DebugLevel < 2)
        return;
    va_list arguments;
    va_start(arguments, format);
    LogNetworkEntry(VFormat(format, arguments), kLogEngineLog, file, line);
    va_end(arguments);
}

// Ignores m_DebugLevel, unlike NetworkErrorAt, but still passes through LogNetworkEntry, so during
// a dispatch it lands in the refusal log too.
void NetworkManager::DirectError(const std::string& message, const char* file, int line)
{
    LogNetworkEntry(message, kLogEngineError, file, line);
}

void NetworkManager::DirectLog(const std::string& message, const char* file, int line)
{
    LogNetworkEntry(message, kLogEngineLog, file, line);
}

// Script messages --------------------------------------------------------------------

void NetworkManager::SendNetworkMessage(const MessageIdentifier& message, int argument)
{
    // The observer runs before the scripts do, so it sees messages in sending order even when a
    // receiver sends another one from inside its handler.
    if (gMessageObserver != nullptr)
        gMessageObserver(message.name, argument, gMessageObserverData);
    SendMessageToEveryActiveGameObject(message, MessageData::FromInt(argument));
}

void NetworkManager::SendNetworkMessageNoArgument(const MessageIdentifier& message)
{
    // The observer's signature needs an integer, so a message without an argument is reported to
    // it as -1. Receivers get an empty MessageData.
    if (gMessageObserver != nullptr)
        gMessageObserver(message.name, -1, gMessageObserverData);
    SendMessageToEveryActiveGameObject(message, MessageData());
}

void NetworkManager::ObserveMessagesForTests(MessageObserver observer, void* userData)
{
    // There is one observer for all managers; setting a new one replaces the old, and null turns
    // observing off.
    gMessageObserver = observer;
    gMessageObserverData = userData;
}

// Logs the reason, then tells scripts. HandlePacket passes the packet's identifier as the code,
// whereas failures found on this side use small negative numbers such as -2 and -5.
void NetworkManager::FailToConnect(int code, const std::string& message, const char* file, int line)
{
    DirectError(message, file, line);
    SendNetworkMessage(kOnFailedToConnect, code);
}

// Starting a session ------------------------------------------------------------------

void NetworkManager::SetBindAddress(const std::string& address)
{
    gBindAddress = address;
}

const std::string& NetworkManager::GetBindAddress()
{
    return gBindAddress;
}

bool NetworkManager::StartPeer(unsigned maximumConnections, UInt16 port, const std::string& bindAddress)
{
    NetKitSocketDescriptor socket;
    socket.bindAddress = bindAddress;
    socket.port = port;
    return m_Peer->Startup(maximumConnections, 0, socket);
}

// Returns 0 on success or -2 for both a bad argument and a failed start. The range test has to
// come before the cast to UInt16, which would otherwise turn port 70000 into 4464. With 32
// connections the peer is started for 35, while m_MaxConnections keeps the 32 meant for players.
int NetworkManager::InitializeServer(int connections, int port, const std::string& password)
{
    if (connections < 0 || port < 0 || port > 0xFFFF ||
        !StartPeer(unsigned(connections + kEndpointConnections), UInt16(port), gBindAddress))
    {
        DirectError(Format("Failed to initialize network interface. Is the listen port already in use?"), __FILE__,
                    __LINE__);
        SendNetworkMessage(kOnFailedToConnect, -2);
        return -2;
    }
    m_Peer->SetIncomingPassword(password.data(), int(password.size()));
    m_PeerType = kRoleServer;
    // The server is player 0. Disconnect leaves m_HighestPlayerID at 0 and RegisterNewPlayer
    // increments before use, so the first client becomes player 1.
    m_PlayerID = 0;
    // Keeps the configured batch size and starts the allocator afresh, with 0 both as the server's
    // ID and as this system's own.
    m_NetworkViewIDAllocator.Reset(m_NetworkViewIDAllocator.GetBatchSize(), UInt32(m_MinimumAllocatableViewIDs), 0, 0);
    m_SendingEnabled = 0xFFFFFFFFu;
    m_MaxConnections = connections;
    NetworkInfo("Running as server. Player ID is 0.");
    // The port is asked from the running peer instead of repeating the argument, so the entry
    // shows what the peer reports.
    DirectLog(Format("Server listening on port %d", GetPort()), __FILE__, __LINE__);
    return 0;
}

int NetworkManager::Connect(const std::string& host, int port, const std::string& password)
{
    // A client needs a single connection and no fixed local port, hence 1 and 0. Port 0 is refused
    // as a destination here, though InitializeServer accepts it as a listen port.
    if (port <= 0 || port > 0xFFFF || !StartPeer(1, 0, ""))
    {
        DirectError("Failed to initialize network interface. Is the listen port already in use?", __FILE__, __LINE__);
        SendNetworkMessage(kOnFailedToConnect, -2);
        return -2;
    }
    // A nonzero result from starting the attempt reaches both the scripts and the caller. Zero
    // only means the attempt is under way: its outcome arrives later as a packet for HandlePacket.
    const int result = ConnectToHost(host, port, password);
    if (result != 0)
        SendNetworkMessage(kOnFailedToConnect, result);
    return result;
}

// Per frame ----------------------------------------------------------------------------

void NetworkManager::NetworkUpdate()
{
    // Names of scripts bound on the loading thread since the last frame.
    RegisterKnownRPCNames(*m_Peer);
    // The first packet is taken here but dispatched only after the NAT check and the seams have
    // run. While the message queue is paused nothing is fetched and the loop below is skipped, yet
    // replays, view states and the flush still go ahead.
    m_Packet = nullptr;
    if (m_MessageQueueRunning)
        m_Packet = m_Peer->ReceiveLeavingRpcs();

    // The comparison is strict. With a whole-second clock and a wait begun at 100, the difference
    // at 105 is 5 and the wait goes on; at 106 it is 6 and the wait fails.
    if (m_WaitingForNATTargets && SecondsSinceEpoch() - m_NATWaitStart > kNATTargetWaitSeconds)
    {
        // Cleared before the message goes out, so one wait reports one failure and not another on
        // each later frame.
        m_WaitingForNATTargets = false;
        NetworkError("Unable to connect internally to NAT target(s), no response.");
        SendNetworkMessage(kOnFailedToConnect, -5);
    }

    NetworkManagerSeams& seams = GetNetworkManagerSeams();
    if (seams.updateConnectionTester != nullptr)
        seams.updateConnectionTester(*this);
    if (seams.updatePingQueue != nullptr)
        seams.updatePingQueue(*this);

    // Refilled by assignment, so bytes left unspent in one update are not carried over to the
    // next.
    m_ReplayBudget = m_ReplayBytesPerUpdate;
    while (m_Packet != nullptr)
    {
        DispatchPacket(*m_Packet);
        // DispatchPacket puts m_Packet back to the value it had on entry, so this releases the
        // packet just handled and not one a nested dispatch worked on.
        m_Peer->ReleasePacket(m_Packet);
        // The flag is read again after each packet because a handler or script may pause the
        // queue; the remaining packets then wait in the peer for a later update.
        m_Packet = m_MessageQueueRunning ? m_Peer->ReceiveLeavingRpcs() : nullptr;
    }

    if (!m_BufferReplays.empty())
        ContinueBufferReplays();
    SendStatePass();
    // Everything this update sent leaves together.
    m_Peer->Flush();
    NetKitPeer::Sleep(0);
}

void NetworkManager::SendStatePass()
{
    // With no running peer or no one connected there is nothing to send to, and m_LastSendTime
    // stays as it was.
    if (!m_Peer->IsActive() || m_Players.empty())
        return;
    TimeManager* time = GetTimeManagerIfExists();
    if (time == nullptr)
        return;
    const double now = time->GetRealtime();
    // The rate is tested first, which also keeps the division away from zero. At 20 per second the
    // interval is 0.05, so after a pass at 10.00 the next needs a time beyond 10.05. Disconnect's
    // -1.0 makes the first pass due at once for such a rate: 0 is greater than -0.95.
    if (m_Sendrate <= 0.0F || !(now > m_LastSendTime + 1.0 / double(m_Sendrate)))
        return;
    SendViewStates();
    // Stores the actual time, not the time the pass was due, so a long frame is followed by one
    // pass and not by a burst that catches up.
    m_LastSendTime = now;
}

int NetworkManager::PacketIdentifier(const NetKitPacket& packet)
{
    return NetKitPacketIdentifier(packet.data, packet.length);
}

void NetworkManager::DispatchPacket(NetKitPacket& packet)
{
    // Both values are saved and restored, so a dispatch made from inside a handler returns to the
    // outer packet and manager. Setting gDispatching is also what makes LogNetworkEntry attribute
    // errors to the packet's sender.
    NetKitPacket* previous = m_Packet;
    NetworkManager* previousManager = gDispatching;
    m_Packet = &packet;
    gDispatching = this;
    NetworkManagerSeams& seams = GetNetworkManagerSeams();
    // The master server hook is asked first, and its true means the packet was taken. Only what it
    // declines, or everything when no hook is installed, reaches HandlePacket.
    if (seams.routeToMasterServer == nullptr || !seams.routeToMasterServer(packet))
        HandlePacket(PacketIdentifier(packet));
    m_Packet = previous;
    gDispatching = previousManager;
}

SystemAddress NetworkManager::GetDispatchedSender() const
{
    // Outside a dispatch there is no sender, and a default-constructed address stands for that.
    return m_Packet != nullptr ? m_Packet->systemAddress : SystemAddress();
}

// Dispatch ------------------------------------------------------------------------------

void NetworkManager::HandlePacket(int identifier)
{
    const SystemAddress sender = m_Packet->systemAddress;
    switch (identifier)
    {
    case kNetIdInternal:
        break;
    case kNetIdRemoteProcedureCall:
    {
        // NetworkUpdate receives with ReceiveLeavingRpcs, so remote calls arrive here as packets
        // and run in turn with the others, with m_Packet and the sender already set.
        std::string error;
        if (!m_Peer->ProcessRpcPacket(m_Packet->data, m_Packet->length, sender, error))
            NetworkError("%s", error.c_str());
        break;
    }
    case kNetIdConnectionRequestAccepted:
        HandleConnectionAccepted();
        break;
    case kNetIdConnectionAttemptFailed:
        FailToConnect(identifier,
                      Format("The connection request to %s failed. Are you sure the server can be connected to?",
                             sender.ToString().c_str()),
                      __FILE__, __LINE__);
        break;
    case kNetIdAlreadyConnected:
        // The text goes through NetworkError and so depends on the debug level, unlike
        // FailToConnect; scripts are told either way.
        NetworkError("Failed to connect to %s because this system is already connected. This can occur when the "
                     "network connection is disconnected too quickly for the remote system to receive the disconnect "
                     "notification, for example when using Network.Disconnect(0).",
                     sender.ToString().c_str());
        SendNetworkMessage(kOnFailedToConnect, identifier);
        break;
    case kNetIdNewIncomingConnection:
        // The connection tester is recognised before the role is looked at, since its connection
        // is not a player's on a server or a stranger's elsewhere. For a real client the server
        // only logs here: the player record is made when its join request arrives.
        if (sender == m_ConnTesterAddress && m_ConnTester != nullptr)
        {
            // The tester reached this system's port from outside.
            m_ConnTester->Finish(2);
            m_ConnTesterStatus = 2;
        }
        else if (sender == m_ConnTesterAddress)
            NetworkError("Unhandled message %d from %s", identifier, sender.ToString().c_str());
        else if (IsServer())
            NetworkInfo("New connection established (%s)", sender.ToString().c_str());
        else
        {
            // A system that is not a server has no use for incoming connections, so it closes them
            // at once.
            m_Peer->CloseConnection(sender, true);
            NetworkError("New incoming connection but not a server.");
        }
        break;
    case kNetIdNoFreeIncomingConnections:
        FailToConnect(identifier, "The system we attempted to connect to is not accepting new connections.", __FILE__,
                      __LINE__);
        break;
    case kNetIdDisconnectionNotification:
    // A clean goodbye and a lost connection share one path. The identifier is handed on, so
    // scripts on a client can still tell them apart.
    case kNetIdConnectionLost:
        HandleDisconnection(identifier);
        break;
    case kNetIdRsaPublicKeyMismatch:
        FailToConnect(identifier,
                      "We preset an RSA public key which does not match what the system we connected to is using.",
                      __FILE__, __LINE__);
        break;
    case kNetIdConnectionBanned:
        FailToConnect(identifier, "We are banned from the system we attempted to connect to.", __FILE__, __LINE__);
        break;
    case kNetIdInvalidPassword:
        if (sender == m_ProxyAddress)
            FailToConnect(identifier,
                          "The proxy server is using a password and has refused our connection because we did not "
                          "set it correctly.",
                          __FILE__, __LINE__);
        else
            FailToConnect(identifier,
                          "The remote system is using a password and has refused our connection because we did not "
                          "set the correct password.",
                          __FILE__, __LINE__);
        break;
    case kNetIdModifiedPacket:
        DirectError("A packet has been tampered with in transit.", __FILE__, __LINE__);
        break;
    case kNetIdPong:
        HandlePong();
        break;
    case kNetIdNatTargetNotConnected:
    case kNetIdNatConnectionToTargetLost:
    case kNetIdNatPunchthroughFailed:
    case kNetIdNatPunchthroughSucceeded:
        HandleNatNotice(identifier);
        break;
    case kMsgWelcomeClient:
        HandleWelcome();
        break;
    case kMsgJoinRequest:
        RegisterNewPlayer();
        break;
    case kMsgProxyForward:
        HandleProxyForward();
        break;
    case kMsgProxyRelaySetup:
        HandleRelaySetupReply();
        break;
    case kMsgDropBufferedRpcs:
        HandleDropBufferedRPCs(sender);
        break;
    case kMsgViewStateDelta:
    case kMsgViewStateFull:
        // HandleStateUpdate is given only the sender, so the packet is put in the shared stream
        // first. The stream begins at the packet's first byte.
        m_BitStream = NetBitStream(m_Packet->data, m_Packet->length);
        HandleStateUpdate(sender);
        break;
    default:
        NetworkError("Unhandled message %d from %s", identifier, sender.ToString().c_str());
        break;
    }
}

void NetworkManager::HandleConnectionAccepted()
{
    const SystemAddress sender = m_Packet->systemAddress;
    const std::string senderText = sender.ToString();
    // Decides by sender what the new connection is for, and the order matters: a facilitator or
    // proxy must be caught before the code that sends a join request. A server keeps its
    // facilitator link even without NAT use of its own; only a client goes on to punch through.
    if (sender == m_FacilitatorID && (m_UseNat || IsServer()))
    {
        NetworkInfo("Connected to facilitator at %s\n", senderText.c_str());
        m_NatPunchthrough->SetFacilitator(sender);
        if (m_UseNat && !IsServer())
            StartNatPunchthrough();
        return;
    }
    // Applies to a server alone, which asks the proxy for a relay. A client connected to the proxy
    // falls through to the next test and sends its join request through it.
    if (sender == m_ProxyAddress && IsServer())
    {
        if (!m_UseProxy)
            DirectError("Connected to proxy server but proxy support not enabled.", __FILE__, __LINE__);
        else
            SendRelaySetup(sender);
        return;
    }
    if (m_UseProxy)
    {
        SendJoinRequestThroughProxy(sender);
        NetworkInfo("Connected to %s\n", senderText.c_str());
        return;
    }
    m_BitStream.Reset();
    m_BitStream.Write8(kMsgJoinRequest);
    m_BitStream.Write32(kProtocolVersion);
    // Recorded before the request is sent, because HandleWelcome accepts a welcome only from this
    // address. The request itself is five bytes: the message identifier and a 32-bit version.
    m_ServerAddress = sender;
    if (!m_Peer->Send(m_BitStream, kNetHighPriority, kNetReliableOrdered, 0, sender, false))
        DirectError("Failed to send client init to server.", __FILE__, __LINE__);
    NetworkInfo("Connected to %s\n", senderText.c_str());
}

void NetworkManager::HandleDisconnection(int identifier)
{
    const SystemAddress sender = m_Packet->systemAddress;
    const std::string senderText = sender.ToString();
    // Endpoints the server has moved away from, such as the one ChangeFacilitator stores, end
    // without consequence. This has to precede the server branch below, where RemovePlayer would
    // report them as unknown clients.
    if (IsServer() && (sender == m_OldMasterServerID || sender == m_OldFacilitatorID))
        return;
    if (sender == m_ConnTesterAddress)
        return;
    if (sender == m_FacilitatorID && IsServer())
    {
        // A server restores its facilitator link itself. Success here means the attempt has
        // started; HandleConnectionAccepted sees the new connection once it stands.
        if (m_Peer->Connect(sender.ToString(false), m_FacilitatorID.port, "", 0))
            DirectLog("Connection lost to NAT facilitator, reconnecting.\n", __FILE__, __LINE__);
        else
            DirectError(Format("Failed to reconnect to NAT facilitator at %s\n", senderText.c_str()), __FILE__,
                        __LINE__);
        return;
    }
    if (sender == m_ProxyAddress)
    {
        NetworkLog("Lost connection to proxy server at %s", senderText.c_str());
        if (IsClient())
        {
            // The proxy was the client's only way to its server: the
            // connection has ended as when the server itself goes.
            SendNetworkMessage(kOnDisconnectedFromServer, identifier);
            m_PeerType = kRoleNone;
            m_Players.clear();
        }
        return;
    }
    if (IsServer())
    {
        NetworkInfo("A client has disconnected from this server. Player ID %d, IP %s", GetPlayerID(sender),
                    senderText.c_str());
        RemovePlayer(sender);
        return;
    }
    DirectLog("The server has disconnected from the client. Most likely the server has shut down.", __FILE__, __LINE__);
    // Sent before the role and the player list are cleared, so receivers still see the state of
    // the session that has ended.
    SendNetworkMessage(kOnDisconnectedFromServer, identifier);
    m_PeerType = kRoleNone;
    m_Players.clear();
}

// Joining ----------------------------------------------------------------------------------

void NetworkManager::RegisterNewPlayer(const SystemAddress* proxiedClient)
{
    const SystemAddress sender = m_Packet->systemAddress;
    // Only a server takes joins, each system once, and only with a version.
    if (!IsServer())
    {
        NetworkError("Join request from %s dropped: this system is not a server", sender.ToString().c_str());
        return;
    }
    // With a proxied join the packet comes from the proxy, so the duplicate test and the record
    // use the client's own address, while the welcome is still sent to the packet's sender.
    const SystemAddress joining = proxiedClient != nullptr ? *proxiedClient : sender;
    if (FindPlayer(joining) != nullptr)
    {
        NetworkError("Join request from %s dropped: it has joined already", joining.ToString().c_str());
        return;
    }
    // A proxied client's version follows the proxy's in the scratch stream.
    NetBitStream request(m_Packet->data, m_Packet->length);
    UInt8 messageID = 0;
    // A timestamped packet starts with the timestamp identifier and eight more bytes. Skipping
    // those 72 bits brings the stream to the message's own identifier.
    if (m_Packet->length > 0 && m_Packet->data[0] == kNetIdTimestamp)
        request.IgnoreBits(9 * 8);
    UInt32 version = 0;
    // A direct request is read past its identifier to the version. For a proxied one the shared
    // stream already stands at the version, so only that is read.
    if (proxiedClient != nullptr ? !m_BitStream.Read32(version)
                                 : (!request.Read8(messageID) || !request.Read32(version)))
    {
        NetworkError("Join request from %s dropped: it carries no protocol version", sender.ToString().c_str());
        return;
    }

    // Incremented only after every check, so a dropped request uses up no number. IDs are not
    // reused within a session, unlike the init slots, which return when a player leaves.
    ++m_HighestPlayerID;
    const int playerID = m_HighestPlayerID;
    NetworkLog("Network protocol version %d connected", int(version));

    ConnectedPlayer player;
    player.playerID = playerID;
    player.initIndex = AcquireInitSlot();
    player.guid = NetGUIDToString(m_Packet->guid);
    player.address = joining;
    player.relayed = proxiedClient != nullptr;
    if (proxiedClient != nullptr)
        NetworkInfo("Registering new proxied client %s", joining.ToString().c_str());
    m_Players.push_back(player);

    m_BitStream.Reset();
    if (proxiedClient != nullptr)
    {
        // This prefix is for the proxy, which needs the client's address to pass on the welcome
        // that follows.
        m_BitStream.Write8(kMsgProxyDownstream);
        m_BitStream.WriteSystemAddress(*proxiedClient);
    }
    const UInt32 batchSize = m_NetworkViewIDAllocator.GetBatchSize();
    // Rounds up, so the batches cover the minimum. For a minimum of 100, size 50 gives 99 / 50 + 1
    // = 2 batches, and size 30 gives 99 / 30 + 1 = 4, or 120 IDs.
    const int batchCount = (m_MinimumAllocatableViewIDs - 1) / int(batchSize) + 1;
    m_BitStream.Write8(kMsgWelcomeClient);
    // From here the order must match HandleWelcome's reads: a value it ignores, the server's ID,
    // the client's ID, the batch size, the count, then the batches.
    m_BitStream.Write32(1);
    m_BitStream.Write32(UInt32(m_PlayerID));
    m_BitStream.Write32(UInt32(playerID));
    m_BitStream.Write32(batchSize);
    m_BitStream.Write32(UInt32(batchCount));
    for (int i = 0; i < batchCount; ++i)
        m_BitStream.Write32(UInt32(m_NetworkViewIDAllocator.AllocateBatch(playerID)));
    NetworkLog("Allocated %d batches of size %d for player %d", batchCount, int(batchSize), playerID);

    if (m_Peer->Send(m_BitStream, kNetHighPriority, kNetReliableOrdered, 0, sender, false))
        NetworkInfo("Sent initalization to player %d", playerID);
    else
        DirectError("Failed to send initialization message to new client", __FILE__, __LINE__);
    // Passes a copy, so the record stays valid even if m_Players changes during the call. Buffered
    // calls follow the welcome, because the client learns its player ID from that.
    SendBufferedRPCs(ConnectedPlayer(m_Players.back()));
    // Sent last, when the player is listed and its welcome and buffered calls have been started.
    SendNetworkMessage(kOnPlayerConnected, playerID);
}

void NetworkManager::HandleWelcome()
{
    const SystemAddress sender = m_Packet->systemAddress;
    const std::string senderText = sender.ToString();
    // Only a client waiting for its welcome takes one, from the system it
    // connected to.
    const bool fromServer = sender == m_ServerAddress || (m_UseProxy && sender == m_ProxyAddress);
    // An unset role together with a set server address means a join is in progress. After the
    // first welcome the role is client, so a second one is dropped here.
    if (m_PeerType != kRoleNone || m_ServerAddress.IsUnassigned() || !fromServer)
    {
        NetworkError("Welcome from %s dropped: this system is not waiting for one from it", senderText.c_str());
        return;
    }
    NetBitStream welcome(m_Packet->data, m_Packet->length);
    if (m_Packet->length > 0 && m_Packet->data[0] == kNetIdTimestamp)
        welcome.IgnoreBits(9 * 8);
    UInt8 messageID = 0;
    UInt32 ignored = 0, serverPlayerID = 0, ownPlayerID = 0, batchSize = 0, batchCount = 0;
    if (!welcome.Read8(messageID) || !welcome.Read32(ignored) || !welcome.Read32(serverPlayerID) ||
        !welcome.Read32(ownPlayerID) || !welcome.Read32(batchSize) || !welcome.Read32(batchCount))
    {
        NetworkError("Welcome from %s dropped: it is too short", senderText.c_str());
        return;
    }
    // The count is checked against the bits that are left: 64 unread bits hold two batches, so a
    // count of 3 is refused. That also guarantees that each Read32 in the loop below has data,
    // which is why its result is not tested.
    if (batchSize == 0 || batchCount > welcome.GetNumberOfUnreadBits() / 32)
    {
        NetworkError("Welcome from %s dropped: batch size %u with %u batches does not fit", senderText.c_str(),
                     batchSize, batchCount);
        return;
    }
    // Checked on a copy first: a refused batch changes nothing.
    NetworkViewIDAllocator allocator;
    allocator.Reset(batchSize, UInt32(m_MinimumAllocatableViewIDs), int(serverPlayerID), int(ownPlayerID));
    for (UInt32 i = 0; i < batchCount; ++i)
    {
        UInt32 batch = 0;
        welcome.Read32(batch);
        if (!allocator.FeedBatch(batch))
        {
            NetworkError("Welcome from %s dropped: batch %u is out of range", senderText.c_str(), batch);
            return;
        }
    }
    // The first change to the manager: every check is behind it, so a refused welcome leaves the
    // system still waiting.
    m_PlayerID = int(ownPlayerID);
    m_NetworkViewIDAllocator = allocator;

    ConnectedPlayer server;
    server.playerID = int(serverPlayerID);
    server.initIndex = 0;
    server.address = sender;
    m_Players.push_back(server);
    m_PeerType = kRoleClient;
    m_SendingEnabled = 0xFFFFFFFFu;
    // From now on the proxy counts as the server. RpcReceiveViewIDBatch compares the sender with
    // this address, and for a relayed client the calls arrive from the proxy.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    // Scripts are told last, when the role, the player ID and the server's record are in place.
    SendNetworkMessageNoArgument(kOnConnectedToServer);
    NetworkInfo("Set player ID to %d\n", m_PlayerID);
}

// Players -------------------------------------------------------------------------------------

int NetworkManager::AcquireInitSlot()
{
    // Hands out the lowest free slot and grows the set only when all are taken. With 0, 1 and 2 in
    // use the next player gets 3; if the player in 1 has left, it gets 1. Reuse keeps slot numbers
    // small, and the views are told of the slot in either case.
    for (size_t slot = 0; slot < m_UsedInitIndices.GetBitCount(); ++slot)
    {
        if (!m_UsedInitIndices.Test(slot))
        {
            m_UsedInitIndices.Set(slot);
            ViewsTakeInitSlot(int(slot));
            return int(slot);
        }
    }
    const size_t slot = m_UsedInitIndices.GetBitCount();
    m_UsedInitIndices.Resize(slot + 1, true);
    ViewsTakeInitSlot(int(slot));
    return int(slot);
}

void NetworkManager::RemovePlayer(const SystemAddress& address)
{
    for (size_t i = 0; i < m_Players.size(); ++i)
    {
        if (m_Players[i].address != address)
            continue;
        // Marked before the scripts run, because the record stays in the list while they handle
        // the message and can still be found there.
        m_Players[i].leaving = true;
        const int playerID = m_Players[i].playerID;
        // Its replay ends unsent; its buffered calls stay for later joiners.
        m_BufferReplays.erase(std::remove_if(m_BufferReplays.begin(), m_BufferReplays.end(),
                                             [&](const BufferReplay& replay) { return replay.address == address; }),
                              m_BufferReplays.end());
        SendNetworkMessage(kOnPlayerDisconnected, playerID);
        // A receiver may have changed the players: find the record again.
        for (size_t j = 0; j < m_Players.size(); ++j)
        {
            // Both address and ID must match: if the same address had joined again during the
            // message, its new record would carry another ID and must stay.
            if (m_Players[j].address == address && m_Players[j].playerID == playerID)
            {
                const int slot = m_Players[j].initIndex;
                if (slot >= 0 && size_t(slot) < m_UsedInitIndices.GetBitCount())
                    m_UsedInitIndices.Clear(size_t(slot));
                m_Players.erase(m_Players.begin() + std::ptrdiff_t(j));
                break;
            }
        }
        // Stops instead of continuing the outer loop, since i may no longer fit the changed list.
        // One match is enough, as RegisterNewPlayer admits an address only once.
        return;
    }
    DirectError("A client which was not in the connected player list disconnected. ???", __FILE__, __LINE__);
}

int NetworkManager::GetPlayerID(const SystemAddress& address) const
{
    const ConnectedPlayer* player = FindPlayer(address);
    // -1 means the address belongs to no player, the same value m_PlayerID has outside a session.
    return player != nullptr ? player->playerID : -1;
}

const ConnectedPlayer* NetworkManager::FindPlayer(int playerID) const
{
    // The result points into m_Players, so it is good only until a player is added or removed.
    // Callers that run scripts in between must look the player up again.
    for (const ConnectedPlayer& player : m_Players)
    {
        if (player.playerID == playerID)
            return &player;
    }
    return nullptr;
}

const ConnectedPlayer* NetworkManager::FindPlayer(const SystemAddress& address) const
{
    for (const ConnectedPlayer& player : m_Players)
    {
        if (player.address == address)
            return &player;
    }
    return nullptr;
}

SystemAddress NetworkManager::GetAddressOfPlayer(int playerID) const
{
    const ConnectedPlayer* player = FindPlayer(playerID);
    return player != nullptr ? player->address : kUnassignedSystemAddress;
}

bool NetworkManager::MayReceiveFromPlayer(const SystemAddress& address, int group) const
{
    const ConnectedPlayer* player = FindPlayer(address);
    // The group is limited to 0 to 31 before the shift, since shifting a 32-bit value by 32 or
    // more is undefined. With receiveGroups at 5, binary 101, groups 0 and 2 pass and group 1 does
    // not.
    if (player == nullptr || group < 0 || group >= 32)
        return false;
    return (player->receiveGroups >> group) & 1u;
}

bool NetworkManager::MaySendToPlayer(const SystemAddress& address, int group)
{
    const ConnectedPlayer* player = FindPlayer(address);
    if (player == nullptr)
    {
        NetworkInfo("NetworkPlayer instance not found for address %s, probably not connected",
                    address.ToString().c_str());
        return false;
    }
    return player->TakesGroup(group);
}

SystemAddress NetworkManager::GetOwnAddress() const
{
    return m_Peer->GetOwnAddress();
}

int NetworkManager::GetPort() const
{
    // 0 stands for no running peer.
    return m_Peer->IsActive() ? int(m_Peer->GetOwnAddress().port) : 0;
}

bool NetworkManager::HasIncomingPassword() const
{
    return m_Peer->HasIncomingPassword();
}

bool NetworkManager::IsMine(const NetworkViewID& viewID) const
{
    return m_NetworkViewIDAllocator.FindOwner(viewID) == m_PlayerID;
}

int NetworkManager::GetOwner(const NetworkViewID& viewID) const
{
    return m_NetworkViewIDAllocator.FindOwner(viewID);
}

// Disconnecting ---------------------------------------------------------------------------------

void NetworkManager::Disconnect(int timeoutMs, bool reset)
{
    // Goes first, while the peer still runs, because the master server's registration uses this
    // same peer. During startup or teardown the manager may be absent, and then the step is
    // skipped.
    if (GameManager* masterServer = GetGameManagerIfExists(ManagerContext::kMasterServerInterface))
    {
        if (GetNetworkManagerSeams().disconnectMasterServer != nullptr)
            GetNetworkManagerSeams().disconnectMasterServer(*masterServer);
    }
    // A negative timeout becomes 0; cast directly to unsigned it would turn into a very long wait.
    m_Peer->Shutdown(unsigned(timeoutMs > 0 ? timeoutMs : 0));
    // Sent while the role and player list still stand. The role test keeps calls without a session
    // silent, such as a second Disconnect.
    if (m_PeerType == kRoleServer || m_PeerType == kRoleClient)
        SendNetworkMessage(kOnDisconnectedFromServer, kNetIdDisconnectionNotification);
    // Without reset, security and the incoming password stay set on the peer for the next session.
    if (reset)
    {
        m_Peer->DisableSecurity();
        m_Peer->SetIncomingPassword("", 0);
    }
    m_Players.clear();
    // The buffered calls, their usage counts and their byte total describe the same data, so they
    // are cleared together.
    m_RPCBuffer.clear();
    m_BufferedUsage.clear();
    m_BufferedBytes = 0;
    m_BufferReplays.clear();
    m_PeerType = kRoleNone;
    // Turned back on, since a queue left paused would keep the next session from receiving
    // anything.
    m_MessageQueueRunning = true;
    m_SendingEnabled = 0;
    m_LevelPrefix = 0;
    // With no server address HandleWelcome refuses every welcome, so a late one cannot revive the
    // ended session.
    m_ServerAddress = kUnassignedSystemAddress;
    m_ServerPassword.clear();
    m_PlayerID = -1;
    m_HighestPlayerID = 0;
    m_WaitingForNATTargets = false;
    m_RelayedPassword->Reset();
    ViewsForgetPlayers();
    m_LastSendTime = -1.0;
    m_UsedInitIndices.Initialize(0);
}

void NetworkManager::NetworkOnApplicationQuit()
{
    // Acts only on a quit that was really requested; without an input manager, or without a
    // request, the session goes on untouched.
    InputManager* input = GetInputManagerIfExists();
    if (input == nullptr || !input->GetQuitRequested())
        return;
    // Gives the peer up to 100 milliseconds to shut down, then the lines below put the endpoints
    // and settings back to their defaults. The session ends before the tester and the pings are
    // taken down.
    Disconnect(100, true);
    m_MinimumAllocatableViewIDs = 100;
    SetUseNat(false);
    m_FacilitatorID = SystemAddress(0, kDefaultFacilitatorPort);
    m_ConnTesterAddress = SystemAddress(0, kDefaultConnectionTesterPort);
    DestroyConnectionTester();
    m_ConnTesterStatus = -1;
    m_MaxConnections = 0;
    StopPings();
    m_ProxyAddress = SystemAddress(0, kDefaultProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
    m_RelayedPassword->SetProxy(SystemAddress());
}

// Internal remote calls ----------------------------------------------------------------------------

void NetworkManager::RpcRequestViewIDBatch(const NetKitRpcParameters& call)
{
    NetworkManager* manager = ManagerOfPeer(call.recipient);
    if (manager == nullptr)
        return;
    if (!manager->IsServer())
    {
        manager->NetworkError("View ID batch request from %s dropped: this system is not a server",
                              call.sender.ToString().c_str());
        return;
    }
    const int playerID = manager->GetPlayerID(call.sender);
    if (playerID == -1)
    {
        manager->NetworkError("Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    // A player gets its welcome's batches and a bounded number more.
    NetworkViewIDAllocator& allocator = manager->m_NetworkViewIDAllocator;
    // The same rounding as in RegisterNewPlayer, so this is the number the welcome carried. With
    // two welcome batches and an allowance of 10 extra, a player holding 12 is refused.
    const int welcomeBatches = (manager->m_MinimumAllocatableViewIDs - 1) / int(allocator.GetBatchSize()) + 1;
    int held = 0;
    // The owner list has one entry per batch, so counting a player's entries gives the batches it
    // holds.
    for (UInt32 owner : allocator.GetBatchOwners())
        held += int(owner) == playerID ? 1 : 0;
    if (held >= welcomeBatches + manager->m_MaximumExtraBatches)
    {
        manager->NetworkError("View ID batch request from player %d refused: it holds %d batches already", playerID,
                              held);
        return;
    }
    const int batch = allocator.AllocateBatch(playerID);
    if (batch < 0)
    {
        manager->NetworkError("Failed to send RPC batch to client!");
        return;
    }
    NetBitStream payload;
    payload.Write32(UInt32(batch));
    NetBitStream packet;
    // The payload is only the 32-bit batch number, which RpcReceiveViewIDBatch reads back. The
    // lookup in the send below cannot give null: GetPlayerID found this sender above, and nothing
    // since has changed the players.
    WriteRpcPacket(packet, "__RPCReceiveViewIDBatch", payload.GetData(), UInt32(payload.GetNumberOfBitsUsed()),
                   nullptr);
    // A relayed player's answer goes through the proxy, as everything else.
    if (manager->SendToPlayer(call.sender, manager->FindPlayer(call.sender)->relayed, packet, kNetReliableOrdered))
        manager->NetworkLog("Sent batch %d of size %d to %d\n", batch, int(allocator.GetBatchSize()), playerID);
    else
        manager->NetworkError("Failed to send RPC batch to client!");
}

void NetworkManager::RpcReceiveViewIDBatch(const NetKitRpcParameters& call)
{
    NetworkManager* manager = ManagerOfPeer(call.recipient);
    if (manager == nullptr)
        return;
    NetBitStream payload;
    payload.WriteStreamBits(call.input, call.bitCount);
    UInt32 batch = 0;
    // FeedBatch stands last because it changes the allocator: a short payload, a wrong role or a
    // sender other than the server stops the test before that.
    if (payload.Read32(batch) && manager->IsClient() && call.sender == manager->m_ServerAddress &&
        manager->m_NetworkViewIDAllocator.FeedBatch(batch))
    {
        NetworkViewIDAllocator& allocator = manager->m_NetworkViewIDAllocator;
        // Lowered only for an accepted batch, so a refused one leaves its request counted as
        // pending.
        allocator.SetPendingBatchRequests(allocator.GetPendingBatchRequests() - 1);
        return;
    }
    manager->NetworkError("Failed receiving RPC batch index");
}

// The facilitator ------------------------------------------------------------------------------------

double NetworkManager::GetSecondsSinceEpoch()
{
    // Opens the file's clock, seam included, to other code, so that times taken elsewhere can be
    // compared with the ones used here.
    return SecondsSinceEpoch();
}

void NetworkManager::ChangeFacilitator(const SystemAddress& facilitator)
{
    // Asked before the connection is closed, as afterwards the answer would be lost. A new
    // connection is made only if there was an old one.
    const bool wasConnected = m_Peer->IsConnected(m_FacilitatorID);
    m_Peer->CloseConnection(m_FacilitatorID, true);
    // Kept so that HandleDisconnection can recognise the old facilitator's closing and not try to
    // reconnect to it.
    m_OldFacilitatorID = m_FacilitatorID;
    m_FacilitatorID = facilitator;
    m_NatPunchthrough->SetFacilitator(facilitator);
    if (wasConnected && !m_Peer->Connect(facilitator.ToString(false), facilitator.port, nullptr, 0, 12, 500))
        DirectError(Format("Internal problem connecting to new facilitator address"), __FILE__, __LINE__);
}

// Registration ----------------------------------------------------------------------------------------

void NetworkManager::RegisterClass()
{
    RegisterDerivedClass<NetworkManager>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<NetworkManager>(label, mode, __FILE__, __LINE__); });
}

IMPLEMENT_OBJECT_SERIALIZE(NetworkManager)

NetworkManager& GetNetworkManager()
{
    // Returns a reference, so the manager has to exist. Code that may run before its creation or
    // after its destruction should use the function below and test for null.
    return static_cast<NetworkManager&>(GetGameManager(ManagerContext::kNetworkManager));
}

NetworkManager* GetNetworkManagerIfExists()
{
    return static_cast<NetworkManager*>(GetGameManagerIfExists(ManagerContext::kNetworkManager));
}
