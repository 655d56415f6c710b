#pragma once

// The kit's connection logic, apart from the transport under it: the table of
// connections and their handshake, what is delivered to the engine and what
// is dropped, kit notices, ping and pong, statistics and the receive queue.
// The peer calls it with its one lock held, from its network thread (events
// of the transport) and from the main thread (the engine's operations); the
// transport it is given is called back under the same lock. Tests and the
// fuzz target drive it through a transport of their own.

#include "Runtime/Network/Kit/NetKitRefusalLog.h"
#include "Runtime/Network/Kit/NetKitTypes.h"

#include <atomic>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// What the protocol asks of the transport. A connection is named by the
// transport's own handle.
class NetKitTransport
{
public:
    typedef void* Handle;
    virtual ~NetKitTransport() = default;
    // channel is the transport's channel (0 the kit's own).
    virtual bool Send(Handle connection, int channel, const UInt8* data, size_t length,
                      NetKitReliability reliability) = 0;
    // Closes gracefully after what is queued (later) or at once, telling the
    // other side the given word.
    virtual void Disconnect(Handle connection, UInt32 word, bool later) = 0;
    // Drops a connection without a word to the other side; no event follows.
    virtual void Reset(Handle connection) = 0;
    virtual void SendDatagram(const SystemAddress& address, const UInt8* data, size_t length) = 0;
};

// Messages and bytes moved on the engine channels.
struct NetKitStatistics
{
    UInt64 messagesSent = 0;
    UInt64 bytesSent = 0;
    UInt64 messagesReceived = 0;
    UInt64 bytesReceived = 0;
};

// A plug-in frame waiting for the main thread.
struct NetKitPluginFrame
{
    SystemAddress sender;
    NetGUID guid = 0;
    UInt8 pluginId = 0;
    std::vector<UInt8> bytes;
    // A punch datagram (from any address, not a connection) and its token.
    bool punch = false;
    UInt64 token = 0;
};

class NetKitProtocol
{
public:
    // The word a graceful close carries when the other side is to be told it
    // was closed on purpose (notice 19 rather than 20).
    static constexpr UInt32 kCloseWithNotice = 0x4E4B0019;
    static constexpr size_t kDefaultMaximumMessageSize = 1024 * 1024;
    static constexpr UInt32 kDefaultConnectTimeoutMs = 10000;
    // Received packets up to this size are pooled, at most this many.
    static constexpr size_t kPooledPacketBytes = 256;
    static constexpr size_t kMaximumPooledPackets = 1024;

    NetKitProtocol(NetKitTransport& transport, NetGUID guid);
    ~NetKitProtocol();
    NetKitProtocol(const NetKitProtocol&) = delete;
    NetKitProtocol& operator=(const NetKitProtocol&) = delete;

    // Settings.
    void SetMaximumConnections(unsigned maximum) { m_MaximumConnections = maximum; }
    unsigned GetMaximumConnections() const { return m_MaximumConnections; }
    void SetMaximumMessageSize(size_t bytes) { m_MaximumMessageSize = bytes; }
    size_t GetMaximumMessageSize() const { return m_MaximumMessageSize; }
    // How long an accepted handshake may take on the accepting side, and on
    // the connecting side when Connect names no time-out.
    void SetConnectTimeout(UInt32 milliseconds) { m_ConnectTimeoutMs = milliseconds; }
    UInt32 GetConnectTimeout() const { return m_ConnectTimeoutMs; }
    void SetIncomingPassword(const UInt8* bytes, size_t length);
    const std::vector<UInt8>& GetIncomingPassword() const { return m_IncomingPassword; }
    // Whether answer is the handshake answer of the connector to challenge
    // under the incoming password (compared in constant time).
    bool AnswersIncomingPassword(const UInt8* challenge, NetGUID connector, const UInt8* answer) const;
    NetGUID GetGuid() const { return m_Guid; }
    void SetGuid(NetGUID guid) { m_Guid = guid; }

    // Transport events.
    // An outgoing connection the peer has asked the transport for; the
    // password is kept only until the answer is sent.
    void AddOutgoing(NetKitTransport::Handle connection, const SystemAddress& address, const UInt8* password,
                     size_t passwordLength, UInt64 attemptDeadline, UInt32 handshakeTimeoutMs);
    void OnConnected(NetKitTransport::Handle connection, const SystemAddress& address, UInt64 now);
    // word: the word of the other side's close, 0 for a lost connection.
    void OnDisconnected(NetKitTransport::Handle connection, UInt32 word);
    void OnReceive(NetKitTransport::Handle connection, int channel, const UInt8* data, size_t length);
    // True when the datagram was the kit's own (handled or dropped).
    bool OnDatagram(const SystemAddress& sender, const UInt8* data, size_t length, UInt64 now);
    // Deadlines: attempts and handshakes that took too long, stale pings.
    void Tick(UInt64 now);

    // Engine operations.
    bool HasConnectionTo(const SystemAddress& address) const;
    // Connections counted against the maximum: accepted ones and outgoing
    // ones still in progress.
    unsigned CountConnections() const;
    bool IsConnected(const SystemAddress& address) const;
    NetKitTransport::Handle FindAccepted(const SystemAddress& address) const;
    // Sends to one accepted connection, or to every accepted one but target.
    bool SendEngine(const UInt8* data, size_t length, NetKitReliability reliability, int orderingChannel,
                    const SystemAddress& target, bool broadcast);
    void CloseConnection(const SystemAddress& address, bool notify);
    // Every connection closed (with notice) or dropped (without). With
    // afterQueuedData the notice waits until everything reliable sent so far
    // is acknowledged: the other side drops what it has not taken yet when
    // the notice comes, so data sent just before must not be overtaken.
    void CloseAll(bool notify, bool afterQueuedData = false);
    void Ping(const SystemAddress& address, UInt64 now);
    bool SendPluginFrame(const SystemAddress& address, UInt8 pluginId, const UInt8* bytes, size_t length);
    // An unconnected punch datagram with the attempt's token.
    void SendPunch(const SystemAddress& address, UInt64 token);
    std::vector<SystemAddress> GetAcceptedAddresses() const;
    // Whether the connection is an incoming one still in the kit's
    // handshake.
    bool IsIncomingHandshake(NetKitTransport::Handle connection) const;
    // Forgets an incoming connection in the kit's handshake that the peer
    // closes itself (no notice: it was never accepted).
    void ForgetIncomingHandshake(NetKitTransport::Handle connection);
    // Logs a refusal of the kit's, once per kind and sender and then counted
    // (NetKitRefusalLog).
    void LogRefusal(const NetKitRefusal& refusal, UInt64 now) { m_Refusals.Log(refusal, now); }

    // The receive queue. Packets are owned by the caller once popped and go
    // back through ReleasePacket.
    void QueuePacket(const UInt8* data, size_t length, const SystemAddress& sender, NetGUID guid);
    NetKitPacket* PopPacket();
    bool PopPluginFrame(NetKitPluginFrame& frame);
    // Whether a packet or plug-in frame may be queued: read without the
    // lock, so that an empty queue costs a poll no lock. A true answer is
    // only a hint; the queue itself is read under the lock.
    bool MayHaveQueued() const { return m_Queued.load(std::memory_order_relaxed); }
    // Around a service of the transport (under the lock): what it queues is
    // announced to MayHaveQueued when the service ends, so that a poll does
    // not block on the lock for the rest of the service and the network
    // thread need not wake the poller when it lets the lock go.
    void BeginService() { m_InService = true; }
    void EndService()
    {
        m_InService = false;
        AnnounceQueued();
    }
    // Everything queued, appended in order (what the queues held moves).
    void TakePackets(std::deque<NetKitPacket*>& packets);
    void TakePluginFrames(std::vector<NetKitPluginFrame>& frames);
    static NetKitPacket* AllocatePacket(size_t length);
    static void ReleasePacket(NetKitPacket* packet);
    // Small packets are made again from those released: a packet of the
    // pool's size that the caller is done with goes back through
    // ReturnToPool (the others are released).
    static bool IsPooled(const NetKitPacket& packet);
    void ReturnToPool(std::vector<NetKitPacket*>& packets);
    void ClearQueues();
    // Forgets every connection and queued packet without a word to the
    // transport (after the transport itself is gone).
    void ForgetConnections();

    const NetKitStatistics& GetStatistics() const { return m_Statistics; }
    bool GetStatistics(const SystemAddress& address, NetKitStatistics& statistics) const;

private:
    enum State
    {
        // Outgoing, the transport still connecting.
        kTransportConnecting,
        // Outgoing, waiting for the challenge.
        kAwaitChallenge,
        // Outgoing, answer sent.
        kAwaitAccept,
        // Incoming, challenge sent.
        kAwaitAnswer,
        kAccepted,
        // Closed or refused by either side: nothing more is delivered and the
        // transport's close event gives no notice.
        kClosing,
    };

    struct Connection
    {
        SystemAddress address;
        NetGUID guid = 0;
        State state = kTransportConnecting;
        bool outgoing = false;
        std::vector<UInt8> password;
        UInt8 challenge[32] = {};
        UInt64 deadline = 0;
        UInt32 handshakeTimeoutMs = 0;
        NetKitStatistics statistics;
    };

    void HandleKitFrame(NetKitTransport::Handle handle, Connection& connection, const UInt8* data, size_t length);
    void HandleAnswer(NetKitTransport::Handle handle, Connection& connection, NetGUID guid, const UInt8* answer);
    void Refuse(NetKitTransport::Handle handle, Connection& connection, UInt8 notice);
    void SendFrame(NetKitTransport::Handle handle, const UInt8* data, size_t length);
    void QueueNotice(UInt8 identifier, const SystemAddress& sender, NetGUID guid);
    void ForgetPassword(Connection& connection);
    // Logs what was dropped.
    void Drop(const std::string& what, const SystemAddress& sender);

    NetKitTransport& m_Transport;
    NetGUID m_Guid;
    unsigned m_MaximumConnections = 0;
    size_t m_MaximumMessageSize = kDefaultMaximumMessageSize;
    UInt32 m_ConnectTimeoutMs = kDefaultConnectTimeoutMs;
    std::vector<UInt8> m_IncomingPassword;
    std::map<NetKitTransport::Handle, Connection> m_Connections;
    // Accepted connections by address (key: address, port), a hint that
    // FindAccepted checks against the table.
    mutable std::unordered_map<UInt64, NetKitTransport::Handle> m_AcceptedIndex;
    // Pings waiting for their pong: address, token, when they expire.
    struct PendingPing
    {
        SystemAddress address;
        UInt64 token = 0;
        UInt64 expires = 0;
    };
    std::vector<PendingPing> m_PendingPings;
    std::deque<NetKitPacket*> m_Packets;
    std::vector<NetKitPacket*> m_Pool;
    std::deque<NetKitPluginFrame> m_PluginFrames;
    NetKitStatistics m_Statistics;
    NetKitRefusalLog m_Refusals;
    // Sets m_Queued when something is queued, unless a service is running.
    void AnnounceQueued()
    {
        if (!m_InService && (!m_Packets.empty() || !m_PluginFrames.empty()))
            m_Queued.store(true, std::memory_order_relaxed);
    }
    // Set when a packet or plug-in frame is queued (at the end of a service
    // for what the service queued), cleared when both queues were taken (all
    // under the lock).
    std::atomic<bool> m_Queued{false};
    bool m_InService = false;
};
