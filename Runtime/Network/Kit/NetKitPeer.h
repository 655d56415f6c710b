#pragma once

// A peer of the networking kit: one socket, its connections to other peers,
// and a network thread that services the transport and queues what arrives.
// The engine takes packets on its main thread with Receive, which services
// the transport itself when nothing is queued; while it keeps doing so the
// network thread leaves the socket alone and services only when Receive
// has not for a sleep time. Connections are accepted only after a handshake
// in which the connecting side proves it knows the incoming password without
// sending it; nothing is encrypted. Incoming connections still in their
// handshakes are bounded per address (beyond it a connect is refused) and in
// all (beyond it the oldest handshake is closed for the newer connect).

#include "Runtime/Network/Kit/NetKitProtocol.h"
#include "Runtime/Network/Kit/NetKitTypes.h"
#include "Runtime/Threads/Thread.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class NetBitStream;
class NetKitPlugin;
class NetKitPeer;

// What a remote procedure's handler is given.
struct NetKitRpcParameters
{
    // The payload in stream order, bitCount bits of it.
    const UInt8* input = nullptr;
    UInt32 bitCount = 0;
    SystemAddress sender;
    // The sender's clock as it wrote it (0 without a timestamp).
    UInt64 remoteTimestamp = 0;
    bool hasTimestamp = false;
    const char* functionName = "";
    NetKitPeer* recipient = nullptr;
};
typedef void (*NetKitRpcHandler)(const NetKitRpcParameters& call);

// Where a peer binds: a dotted IPv4 address (empty for any) and a port (0
// for one the system chooses).
struct NetKitSocketDescriptor
{
    std::string bindAddress;
    UInt16 port = 0;
};

class NetKitPeer
{
public:
    // Peers come from the factory and go back to it.
    static NetKitPeer* Create();
    static void Destroy(NetKitPeer* peer);

    // Opens the socket and starts the network thread. False when the socket
    // cannot be bound (or the bind address is not dotted IPv4 text).
    bool Startup(unsigned maximumConnections, int threadSleepMs, const NetKitSocketDescriptor& socket,
                 int threadPriority = kNormalPriority);
    // Closes every connection with notice (19 on the other sides) and stops
    // the thread. The peer waits at most the blocking time for the other
    // sides to acknowledge; with 0 the notices go out once, unconfirmed, and
    // one that is lost leaves the other side to notice 20 later. What was
    // queued and not taken is discarded. channel and priority have no
    // effect.
    void Shutdown(unsigned blockingTimeMs, UInt8 orderingChannel = 0, NetKitPriority priority = kNetLowPriority);
    bool IsActive() const;
    // Connections counted against the maximum: accepted ones and outgoing
    // ones in progress.
    unsigned GetNumberOfConnections() const;
    unsigned GetMaximumConnections() const;
    // The bound address and port; unassigned when not started.
    SystemAddress GetOwnAddress() const;
    NetGUID GetGuid() const;

    static UInt64 GetTime();
    static void Sleep(unsigned milliseconds);

    // Queues a connection to host (dotted text, "localhost" or a name the
    // system resolver knows) and port. False when it cannot be queued: not
    // started, a host that does not parse or resolve, address 0 or port 0, a
    // connection to that system already made or in progress, or the maximum
    // of connections held. The outcome comes later as a packet: 14 accepted,
    // 15 no answer within attempts x interval, 16, 18 or 23 refused. A
    // timeout of 0 gives the handshake the connect time-out setting.
    bool Connect(const std::string& host, UInt16 port, const char* password, int passwordLength,
                 unsigned attempts = 12, unsigned attemptIntervalMs = 500, UInt32 timeoutMs = 0);
    // With notify the other side gets notice 19; without, it loses the
    // connection later (20).
    void CloseConnection(const SystemAddress& address, bool notify, UInt8 orderingChannel = 0,
                         NetKitPriority priority = kNetLowPriority);
    // Accepted connections only (not in progress, not closing).
    bool IsConnected(const SystemAddress& address) const;

    // Sends on the ordering channel to target, or with broadcast to every
    // accepted connection but target. Unreliable sequenced (1) or reliable
    // ordered (2 and 3); priority has no effect. False when the target is not
    // connected or the message is empty or over the maximum message size.
    // The message is queued: it leaves at the next Flush, or when the
    // transport is next serviced (by Receive, or by the network thread within
    // its sleep time), together with what was queued beside it. Closing and
    // shutting down send what was queued first.
    bool Send(const NetBitStream& stream, NetKitPriority priority, NetKitReliability reliability,
              int orderingChannel, const SystemAddress& target, bool broadcast);
    bool Send(const UInt8* data, size_t length, NetKitPriority priority, NetKitReliability reliability,
              int orderingChannel, const SystemAddress& target, bool broadcast);
    // Sends what was queued, in as few datagrams as the transport can.
    void Flush();

    // The next packet or notice, or null. Receive runs remote procedure calls
    // itself (logging their errors); ReceiveLeavingRpcs hands them back as
    // packets with identifier 11.
    NetKitPacket* Receive();
    NetKitPacket* ReceiveLeavingRpcs();
    // On the thread that receives.
    void ReleasePacket(NetKitPacket* packet);
    // Queues a packet as if it had come from sender (for tests and plug-ins:
    // any notice, with any fields).
    void InjectPacket(const UInt8* data, size_t length, const SystemAddress& sender, NetGUID guid = 0);

    // Remote procedure calls by name.
    void RegisterRpc(const std::string& name, NetKitRpcHandler handler);
    void UnregisterRpc(const std::string& name);
    // bitCount bits of payload (stream order); timestamp null for none.
    bool Rpc(const std::string& name, const UInt8* payload, UInt32 bitCount, NetKitPriority priority,
             NetKitReliability reliability, int orderingChannel, const SystemAddress& target, bool broadcast,
             const UInt64* timestamp);
    bool Rpc(const std::string& name, const NetBitStream& payload, NetKitPriority priority,
             NetKitReliability reliability, int orderingChannel, const SystemAddress& target, bool broadcast,
             const UInt64* timestamp);
    // Runs the named handler for a call packet (with or without its
    // timestamp marker). False with a sentence in error for an unknown name or
    // a malformed packet.
    bool ProcessRpcPacket(const UInt8* data, size_t length, const SystemAddress& sender, std::string& error);

    // The password incoming connections must prove; empty for none. Never
    // logged, and cleared from memory when replaced.
    void SetIncomingPassword(const char* password, int length);
    bool HasIncomingPassword() const;
    // Whether answer is the handshake answer to challenge under the incoming
    // password, from connectorGuid to this peer.
    bool CheckIncomingPasswordAnswer(const UInt8* challenge, NetGUID connectorGuid, const UInt8* answer) const;
    // The kit has no encryption to switch off: this does nothing.
    void DisableSecurity() {}

    // An unconnected ping; the answer comes as notice 28 (then the 64-bit
    // time the ping left) from address. False when not started or for an
    // address without a port.
    bool Ping(const SystemAddress& address);

    // Plug-ins are owned by the caller and must outlive their attachment.
    void AttachPlugin(NetKitPlugin* plugin);
    void DetachPlugin(NetKitPlugin* plugin);
    // A frame of a plug-in to an accepted connection, on the kit's channel.
    bool SendPluginFrame(const SystemAddress& address, UInt8 pluginId, const UInt8* data, size_t length);
    // An unconnected punch datagram from the peer's own socket (NAT
    // punch-through); false when not started.
    bool SendPunch(const SystemAddress& address, UInt64 token);

    // Settings. The lost-connection time-out: how long a silent connection
    // lasts before notice 20 (0 keeps the transport's default). The connect
    // time-out: how long a handshake may take. The maximum message size
    // bounds what is sent and what is accepted (1 MiB by default); set both
    // size settings before Startup.
    void SetTimeoutTime(UInt32 milliseconds);
    UInt32 GetTimeoutTime() const;
    void SetConnectTimeout(UInt32 milliseconds);
    void SetMaximumMessageSize(size_t bytes);
    size_t GetMaximumMessageSize() const;

    // Bytes of what was sent to an accepted connection that it has not
    // acknowledged yet (queued or in flight); 0 when there is none.
    size_t GetUnacknowledgedBytes(const SystemAddress& address) const;

    // Messages and bytes on the engine channels, for the peer and for one
    // accepted connection (false when there is none).
    NetKitStatistics GetStatistics() const;
    bool GetStatistics(const SystemAddress& address, NetKitStatistics& statistics) const;

    // Gives the peer another GUID (tests of the duplicate-GUID refusal).
    void OverrideGuidForTests(NetGUID guid);
    // Shows a test every datagram the socket receives, on the thread that
    // services the transport (null to stop).
    typedef void (*DatagramObserver)(void* userData, const UInt8* data, size_t length);
    void ObserveDatagramsForTests(DatagramObserver observer, void* userData);

    // The transport's side of the peer (its .cpp file only).
    struct Implementation;

private:
    NetKitPeer();
    ~NetKitPeer();
    NetKitPeer(const NetKitPeer&) = delete;
    NetKitPeer& operator=(const NetKitPeer&) = delete;

    NetKitPacket* ReceiveInternal(bool runRpcs);
    // Releases what was taken from the queue and not yet handed out.
    void ReleaseTaken();

    std::unique_ptr<Implementation> m_Implementation;
    // Main thread only.
    std::map<std::string, NetKitRpcHandler> m_RpcHandlers;
    std::vector<NetKitPlugin*> m_Plugins;
    // Packets taken from the queue at once and handed out one by one, and
    // small ones released, for the protocol's pool.
    std::deque<NetKitPacket*> m_Taken;
    std::vector<NetKitPluginFrame> m_TakenFrames;
    std::vector<NetKitPacket*> m_Released;
};
