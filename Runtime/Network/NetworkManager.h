#pragma once

// The multiplayer connection state: one kit peer, the connected players, the
// view-ID allocator. The player loop calls NetworkUpdate once per frame after
// Update: it drains what the peer received, dispatches it by identifier,
// registers joining players and welcomes them, handles connection notices
// and disconnection, and tells scripts through engine messages sent to every
// active game object.

#include "Runtime/BaseClasses/DynamicBitSet.h"
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Network/ConnectedPlayer.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitRefusalLog.h"
#include "Runtime/Network/Kit/NetKitTypes.h"
#include "Runtime/Network/NetworkViewIDAllocator.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/LinkedList.h"

#include <map>
#include <string>
#include <vector>

class ConnectionTester;
class MessageIdentifier;
class NetKitNatPunchthroughClient;
class NetKitRelayedPassword;
class NetKitPeer;
class PingTime;
class Thread;
struct NetKitRpcParameters;
namespace Orvex
{
class GameObject;
}

// Engine packet identifiers (the first byte, after a timestamp when marked).
enum NetworkMessageID
{
    kMsgViewStateDelta = 127,
    kMsgViewStateFull = 128,
    kMsgWelcomeClient = 129,
    kMsgDropBufferedRpcs = 130,
    kMsgJoinRequest = 131,
    kMsgProxyJoinRequest = 132,
    kMsgProxyUpstream = 133,
    kMsgProxyDownstream = 134,
    kMsgProxyForward = 135,
    kMsgProxyRelaySetup = 136,
};

// Hooks of the parts of networking that live in other classes; each is null
// until its part installs it.
struct NetworkManagerSeams
{
    // Takes a packet when its sender is the master server's address; false
    // leaves it to the manager's own dispatch.
    bool (*routeToMasterServer)(const NetKitPacket& packet) = nullptr;
    // Unregisters the host and disconnects the master-server interface (the
    // manager in slot 16) when the network manager disconnects.
    void (*disconnectMasterServer)(GameManager& masterServerInterface) = nullptr;
    // The connection tester's and the ping queue's per-frame steps.
    void (*updateConnectionTester)(class NetworkManager& manager) = nullptr;
    void (*updatePingQueue)(class NetworkManager& manager) = nullptr;
    // Seconds since the epoch for the manager's waits; the system clock when
    // null.
    double (*now)() = nullptr;
};
NetworkManagerSeams& GetNetworkManagerSeams();

class NetworkView;
typedef List<ListNode<NetworkView>> NetworkViewList;

// A remote call the server keeps for players that join later, in arrival
// order: its name, view, sender's player ID, group and a copy of its payload.
struct BufferedRPC
{
    std::string name;
    NetworkViewID viewID;
    int playerID = -1;
    UInt32 group = 0;
    NetBitStream stream;
    // Counts up in arrival order: where a replay of the buffer stands.
    UInt64 sequence = 0;
    // What it counts against the buffer's bounds: the record, its name and
    // its payload.
    size_t bytes = 0;
};

class NetworkManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(NetworkManager, GlobalGameManager, kClassIDNetworkManager, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    enum Role
    {
        kRoleNone = 0,
        kRoleServer = 1,
        kRoleClient = 2,
    };

    NetworkManager(MemLabel label, ObjectCreationMode mode);
    ~NetworkManager() override;

    bool SkipReferencesInAssetGC() const override { return true; }
    void AfterLoad(AfterLoadMode mode) override;

    // The player loop's hooks.
    void NetworkUpdate() override;
    void NetworkOnApplicationQuit() override;

    // Starting a session. InitializeServer listens on port (0: one the
    // system chooses) for up to connections players; Connect joins the
    // server at host:port. Both answer 0 or the connection error they also
    // sent to scripts.
    int InitializeServer(int connections, int port, const std::string& password);
    int Connect(const std::string& host, int port, const std::string& password);
    int ConnectToHost(const std::string& host, int port, const std::string& password);
    void Disconnect(int timeoutMs, bool reset = true);

    // Where servers bind: dotted IPv4 text, empty for every interface.
    static void SetBindAddress(const std::string& address);
    static const std::string& GetBindAddress();

    // Players.
    int GetPlayerID(const SystemAddress& address) const;
    const ConnectedPlayer* FindPlayer(int playerID) const;
    const ConnectedPlayer* FindPlayer(const SystemAddress& address) const;
    SystemAddress GetAddressOfPlayer(int playerID) const;
    const std::vector<ConnectedPlayer>& GetPlayers() const { return m_Players; }
    int GetConnectionCount() const { return int(m_Players.size()); }
    bool MayReceiveFromPlayer(const SystemAddress& address, int group) const;
    bool MaySendToPlayer(const SystemAddress& address, int group);
    int AcquireInitSlot();
    const DynamicBitSet& GetInitSlots() const { return m_UsedInitIndices; }

    // Role queries.
    int GetRole() const { return m_PeerType; }
    bool IsServer() const { return m_PeerType == kRoleServer; }
    bool IsClient() const { return m_PeerType == kRoleClient; }
    int GetPlayerID() const { return m_PlayerID; }
    SystemAddress GetOwnAddress() const;
    int GetPort() const;
    bool HasIncomingPassword() const;
    const SystemAddress& GetServerAddress() const { return m_ServerAddress; }

    // View IDs.
    bool IsMine(const NetworkViewID& viewID) const;
    int GetOwner(const NetworkViewID& viewID) const;
    const NetworkViewIDAllocator& GetViewIDAllocator() const { return m_NetworkViewIDAllocator; }

    // Network views: the synchronised ones, the others, and all of them, each
    // in the order they were added.
    NetworkViewList& GetSynchronizedViews() { return m_SynchronizedViews; }
    NetworkViewList& GetOtherViews() { return m_OtherViews; }
    NetworkViewList& GetAllViews() { return m_AllViews; }
    NetworkView* FindView(const NetworkViewID& viewID);
    NetworkViewID NewSceneViewID();
    void ValidateSceneViewID(NetworkView& view, const NetworkViewID& viewID);
    UInt32 GetLevelPrefix() const { return m_LevelPrefix; }
    void SetLevelPrefix(UInt32 prefix) { m_LevelPrefix = prefix; }
    // Applies the state message in the scratch stream from sender.
    void HandleStateUpdate(const SystemAddress& sender);

    // Remote calls: relaying on the server, the buffer for later joiners,
    // and instantiation from the network.
    void RelayRPC(const char* name, int mode, const NetworkViewID& viewID, UInt32 group, UInt64 timestamp,
                  const SystemAddress& sender, NetBitStream& payload);
    void SendToAllPlayers(const char* name, NetBitStream& stream, int priority, const SystemAddress& excluded,
                          UInt32 group, const UInt64* timestamp);
    void RelayToPlayer(const char* name, NetBitStream& stream, int playerID);
    // Sends message to a player relayed by the proxy: the proxy's downstream
    // identifier, the client's address, then the message's bits.
    bool SendThroughProxy(const SystemAddress& client, const NetBitStream& message, NetKitPriority priority,
                          NetKitReliability reliability);
    void AddBufferedRPC(const char* name, int playerID, const NetworkViewID& viewID, UInt32 group,
                        const NetBitStream& stream);
    void RemoveBufferedRPCs(int playerID, const NetworkViewID& viewID, UInt32 groupMask);
    // Replays the buffer to a player that joined: the calls buffered so far,
    // in order, stamped with the join's time, spread over updates (a budget
    // of bytes per update, and no more than a window of bytes the player has
    // not acknowledged). Until the replay ends, everything else the player
    // is sent waits and follows it in order, and no view sends it state. The
    // replay stops at its first failed send.
    void SendBufferedRPCs(const ConnectedPlayer& player);
    const std::vector<BufferedRPC>& GetBufferedRPCs() const { return m_RPCBuffer; }
    // Whether a replay of the buffer to the player at address is running.
    bool IsReplayingBufferTo(const SystemAddress& address) const;
    // The buffer's bounds: calls and bytes for one player ID, and bytes in
    // all. A leaver's calls stay until the session ends, counted in all.
    int GetMaximumBufferedRPCsPerPlayer() const { return m_MaximumBufferedRPCsPerPlayer; }
    void SetMaximumBufferedRPCsPerPlayer(int count) { m_MaximumBufferedRPCsPerPlayer = count; }
    size_t GetMaximumBufferedBytesPerPlayer() const { return m_MaximumBufferedBytesPerPlayer; }
    void SetMaximumBufferedBytesPerPlayer(size_t bytes) { m_MaximumBufferedBytesPerPlayer = bytes; }
    size_t GetMaximumBufferedBytes() const { return m_MaximumBufferedBytes; }
    void SetMaximumBufferedBytes(size_t bytes) { m_MaximumBufferedBytes = bytes; }
    size_t GetBufferedBytes() const { return m_BufferedBytes; }
    // Bytes a replay may send in one update, and bytes a player may have
    // unacknowledged before its replay waits.
    void SetBufferReplayLimits(size_t bytesPerUpdate, size_t unacknowledgedBytes);
    // Sends a message to a player now or, while the player's replay runs,
    // after it. False when it could not be sent.
    bool SendToPlayer(const SystemAddress& address, bool relayed, const NetBitStream& message,
                      NetKitReliability reliability);
    // False when the call was refused (cut short, or IDs the sender may not
    // use): it must not be relayed.
    bool InstantiateFromNetwork(NetBitStream& payload, const SystemAddress& sender, UInt64 timestamp);
    // Names a prefab for instantiation from the network (tests; the data
    // names them through the serialized table).
    void SetPrefabForTests(const GUID& asset, Orvex::GameObject* prefab);
    // The view with that ID, without the lookup's error; null when none.
    NetworkView* FindViewQuietly(const NetworkViewID& viewID);

    // Script messages, to every active game object.
    void SendNetworkMessage(const MessageIdentifier& message, int argument);
    void SendNetworkMessageNoArgument(const MessageIdentifier& message);

    // Log entries gated on the debug level: errors from 0, information from
    // 1, the rest from 2. Called through the macros NetworkError, NetworkInfo
    // and NetworkLog below, which name the call's source file and line.
    void NetworkErrorAt(const char* file, int line, const char* format, ...) const
        __attribute__((format(printf, 4, 5)));
    void NetworkInfoAt(const char* file, int line, const char* format, ...) const __attribute__((format(printf, 4, 5)));
    void NetworkLogAt(const char* file, int line, const char* format, ...) const __attribute__((format(printf, 4, 5)));
    // The refusals of senders while their packets are dispatched (see
    // LogNetworkEntry).
    NetKitRefusalLog& GetRefusalLog() { return m_RefusalLog; }

    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    double GetLastSendTime() const { return m_LastSendTime; }
    // How many batches a player may ask for beyond those of its welcome.
    int GetMaximumExtraBatches() const { return m_MaximumExtraBatches; }
    void SetMaximumExtraBatches(int count) { m_MaximumExtraBatches = count; }
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }
    int GetMaximumConnections() const { return m_MaxConnections; }
    bool GetUseNat() const { return m_UseNat; }
    // Attaches or detaches the NAT punch-through client when the value
    // changes.
    void SetUseNat(bool use);
    NetKitNatPunchthroughClient& GetNatPunchthroughClient() { return *m_NatPunchthrough; }

    // The endpoints (address unset until a session names them).
    const SystemAddress& GetFacilitatorAddress() const { return m_FacilitatorID; }
    const SystemAddress& GetConnectionTesterAddress() const { return m_ConnTesterAddress; }
    const SystemAddress& GetProxyAddress() const { return m_ProxyAddress; }
    void SetFacilitatorAddress(const SystemAddress& address) { m_FacilitatorID = address; }
    void SetConnectionTesterAddress(const SystemAddress& address) { m_ConnTesterAddress = address; }
    void SetProxyAddress(const SystemAddress& address) { m_ProxyAddress = address; }
    void SetUseProxy(bool use) { m_UseProxy = use; }
    bool GetUseProxy() const { return m_UseProxy; }
    // Nothing in the engine chooses a proxy server: this entry, for tools
    // and tests, sets what a session would (use proxy, its address and the
    // password it asks of this system). An unset address is resolved from
    // the proxy's host name (a deployment setting, empty by default) when a
    // client connects through it.
    void SetProxy(bool use, const SystemAddress& address, const std::string& password);
    static void SetProxyHostName(const std::string& hostName);
    // The port the proxy server relays to this server, 0 until it gave one.
    UInt16 GetRelayPort() const { return m_RelayPort; }
    void SetOldEndpoints(const SystemAddress& masterServer, const SystemAddress& facilitator)
    {
        m_OldMasterServerID = masterServer;
        m_OldFacilitatorID = facilitator;
    }
    const SystemAddress& GetOldFacilitatorAddress() const { return m_OldFacilitatorID; }
    // Moves to another facilitator: the current connection closes with
    // notice and, when it still counted as connected, the peer connects to
    // the new one.
    void ChangeFacilitator(const SystemAddress& facilitator);
    int GetConnectionTestStatus() const { return m_ConnTesterStatus; }

    // Reachability: the connection tester and the ping queue, run by
    // NetworkUpdate. Nothing in the engine starts a test, queues a ping or
    // names a NAT target; these entries are for tools and tests and leave the
    // manager in the states a session would.
    // An unset tester address is resolved from the tester's host name first;
    // when that fails the status becomes -2 and no test runs.
    void StartConnectionTest(int state);
    ConnectionTester* GetConnectionTester() { return m_ConnTester; }
    void UpdateConnectionTester();
    // The queue takes a reference of its own.
    void QueuePing(PingTime* record);
    void UpdatePingQueue();
    bool IsPingRunning() const;
    size_t GetQueuedPingCount() const { return m_PingQueue.size(); }
    void SetNATTarget(NetGUID target, bool useNat, bool waitForTargets);
    // A client that reaches target through the facilitator: the peer starts
    // (room for the facilitator and the server), NAT on, and the connection
    // to the facilitator is asked; the punch-through follows its acceptance.
    // 0, -2 (the peer did not start) or -3 (an unset facilitator address
    // that does not resolve, or the connection was refused).
    int ConnectThroughFacilitator(const SystemAddress& facilitator, NetGUID target, const std::string& password);
    // The default host names of the facilitator and the connection tester
    // (deployment settings), used while their addresses are unset. Empty by
    // default: an unset endpoint then fails at once, asking no name server.
    static void SetFacilitatorHostName(const std::string& hostName);
    static void SetConnectionTesterHostName(const std::string& hostName);
    // Seconds since the epoch, as the manager's waits read them.
    static double GetSecondsSinceEpoch();
    NetGUID GetNATTarget() const { return m_NATTarget; }
    bool IsWaitingForNATTargets() const { return m_WaitingForNATTargets; }

    NetKitPeer& GetPeer() { return *m_Peer; }
    const std::map<GUID, PPtr<Orvex::GameObject>>& GetAssetToPrefab() const { return m_AssetToPrefab; }
    const std::map<InstanceID, GUID>& GetPrefabToAsset() const { return m_PrefabToAsset; }

    // The dispatch of one packet (NetworkUpdate's step for each): the
    // identifier is read as NetworkUpdate reads it.
    void DispatchPacket(NetKitPacket& packet);
    // A packet's identifier: its first byte, or the byte after a timestamp.
    static int PacketIdentifier(const NetKitPacket& packet);
    // The sender of the packet being dispatched; unassigned between packets.
    SystemAddress GetDispatchedSender() const;

    // Joining, on the server: registers the packet's sender (or, proxied,
    // the client at address, its protocol version next in the scratch
    // stream) and welcomes it.
    void RegisterNewPlayer(const SystemAddress* proxiedClient = nullptr);
    void RemovePlayer(const SystemAddress& address);

    // Tests observe what the manager tells scripts (message name, argument
    // or -1 without one), beside the messages themselves.
    typedef void (*MessageObserver)(const char* message, int argument, void* userData);
    static void ObserveMessagesForTests(MessageObserver observer, void* userData);

    static void RegisterClass();

private:
    void HandlePacket(int identifier);
    void HandleConnectionAccepted();
    // Punch-through results and pongs.
    void HandleNatNotice(int identifier);
    void HandlePong();
    void StartNatPunchthrough();
    // Waits for the ping thread and releases the queued records.
    void StopPings();
    void DestroyConnectionTester();
    void HandleDisconnection(int identifier);
    void HandleWelcome();
    // The proxy relay.
    void SendJoinRequestThroughProxy(const SystemAddress& proxy);
    void SendRelaySetup(const SystemAddress& proxy);
    bool IsFromProxy(const SystemAddress& sender, int identifier) const;
    void HandleRelaySetupReply();
    void HandleProxyForward();
    // The error entry (naming the caller's file and line) and the script
    // message.
    void FailToConnect(int code, const std::string& message, const char* file, int line);
    void SendStatePass();
    void SendViewStates();
    void ViewsTakeInitSlot(int slot);
    void ViewsForgetPlayers();
    bool StartPeer(unsigned maximumConnections, UInt16 port, const std::string& bindAddress);
    // Entries that are not gated on the debug level.
    static void DirectError(const std::string& message, const char* file, int line);
    static void DirectLog(const std::string& message, const char* file, int line);

    static void RpcNetworkInstantiate(const NetKitRpcParameters& call);
    static void RpcReceiveViewIDBatch(const NetKitRpcParameters& call);
    static void RpcRequestViewIDBatch(const NetKitRpcParameters& call);
    static void RpcNetworkDestroy(const NetKitRpcParameters& call);
    void HandleDropBufferedRPCs(const SystemAddress& sender);
    // Sends what the running replays may send this update, and ends those
    // that are done, sending what they held back.
    void ContinueBufferReplays();
    void ForgetBufferedRPC(const BufferedRPC& entry);
    bool AssignViewIDs(Orvex::GameObject& root, const NetworkViewID* viewIDs, size_t count);
    void CallOnNetworkInstantiate(Orvex::GameObject& root, const SystemAddress& sender, UInt64 timestamp);
    // Whether a call that instantiates or destroys may come from sender.
    bool AcceptsObjectCallFrom(const SystemAddress& sender, const char* what) const;

public:
    static NetworkManager* ManagerOfPeer(const NetKitPeer* peer);

private:

    bool m_MessageQueueRunning = true;
    float m_Sendrate = 15.0F;
    double m_LastSendTime = -1.0;
    int m_PeerType = kRoleNone;
    int m_PlayerID = -1;
    int m_HighestPlayerID = 0;
    int m_MinimumAllocatableViewIDs = 100;
    NetKitPeer* m_Peer = nullptr;
    NetKitPacket* m_Packet = nullptr;
    UInt32 m_LevelPrefix = 0;
    NetBitStream m_BitStream;
    SystemAddress m_ServerAddress;
    std::string m_ServerPassword;
    NetGUID m_NATTarget = 0;
    std::vector<ConnectedPlayer> m_Players;
    int m_DebugLevel = 0;
    NetworkViewIDAllocator m_NetworkViewIDAllocator;
    UInt32 m_SendingEnabled = 0;
    bool m_UseNat = false;
    SystemAddress m_FacilitatorID;
    bool m_WaitingForNATTargets = false;
    double m_NATWaitStart = 0.0;
    SystemAddress m_OldMasterServerID;
    SystemAddress m_OldFacilitatorID;
    DynamicBitSet m_UsedInitIndices;
    int m_ConnTesterStatus = -1;
    SystemAddress m_ConnTesterAddress;
    int m_MaxConnections = 0;
    SystemAddress m_ProxyAddress;
    bool m_UseProxy = false;
    std::string m_ProxyPassword;
    UInt16 m_RelayPort = 0;
    int m_MaximumExtraBatches = 64;
    NetKitNatPunchthroughClient* m_NatPunchthrough = nullptr;
    NetKitRelayedPassword* m_RelayedPassword = nullptr;
    ConnectionTester* m_ConnTester = nullptr;
    Thread* m_PingThread = nullptr;
    std::vector<PingTime*> m_PingQueue;
    std::map<GUID, PPtr<Orvex::GameObject>> m_AssetToPrefab;
    std::map<InstanceID, GUID> m_PrefabToAsset;
    NetworkViewList m_SynchronizedViews;
    NetworkViewList m_OtherViews;
    NetworkViewList m_AllViews;
    std::vector<BufferedRPC> m_RPCBuffer;
    int m_MaximumBufferedRPCsPerPlayer = 1024;
    size_t m_MaximumBufferedBytesPerPlayer = 1024 * 1024;
    size_t m_MaximumBufferedBytes = 16 * 1024 * 1024;
    size_t m_BufferedBytes = 0;
    UInt64 m_NextBufferedSequence = 0;
    // Calls and bytes each player ID holds in the buffer.
    struct BufferedUsage
    {
        int count = 0;
        size_t bytes = 0;
    };
    std::map<int, BufferedUsage> m_BufferedUsage;
    // A message held back for a player whose replay runs.
    struct HeldMessage
    {
        NetBitStream message;
        NetKitReliability reliability = kNetReliableOrdered;
    };
    // A join's replay of the buffer: the calls from next up to (not with) the
    // first one buffered after the join, and what the player was sent
    // meanwhile.
    struct BufferReplay
    {
        SystemAddress address;
        bool relayed = false;
        UInt64 timestamp = 0;
        UInt64 next = 0;
        UInt64 end = 0;
        std::vector<HeldMessage> held;
    };
    std::vector<BufferReplay> m_BufferReplays;
    size_t m_ReplayBytesPerUpdate = 1024 * 1024;
    size_t m_ReplayWindowBytes = 256 * 1024;
    // What replays may still send in this update.
    size_t m_ReplayBudget = 0;
    NetKitRefusalLog m_RefusalLog;
};

NetworkManager& GetNetworkManager();
NetworkManager* GetNetworkManagerIfExists();

// The networking layer's log entries go through here. While a manager
// dispatches a packet, its sender writes the log at the log's pace, not its
// own: an error entry is a refusal of the packet, and refusals of one call
// site from one sender are logged once and then counted (NetKitRefusalLog).
void LogNetworkEntry(const std::string& message, int mode, const char* file, int line, int instanceID = 0);

#define NetworkError(...) NetworkErrorAt(__FILE__, __LINE__, __VA_ARGS__)
#define NetworkInfo(...) NetworkInfoAt(__FILE__, __LINE__, __VA_ARGS__)
#define NetworkLog(...) NetworkLogAt(__FILE__, __LINE__, __VA_ARGS__)

template <class TransferFunction> void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_DebugLevel);
    TRANSFER(m_Sendrate);
    TRANSFER(m_AssetToPrefab);
}
