#include "Runtime/Network/Kit/NetKitPeer.h"

#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitAddress.h"
#include "Runtime/Network/Kit/NetKitBlockPool.h"
#include "Runtime/Network/Kit/NetKitClock.h"
#include "Runtime/Network/Kit/NetKitEnvironment.h"
#include "Runtime/Network/Kit/NetKitPlugin.h"
#include "Runtime/Network/Kit/NetKitRpcPacket.h"
#include "Runtime/Network/Kit/NetKitTransportHeader.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"

#include <enet/enet.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sched.h>

namespace
{
// Transport slots beyond the maximum of connections, so that a system beyond
// it gets a refusal rather than silence.
constexpr size_t kSpareSlots = 4;
// The kit's own channel, then one per ordering channel.
constexpr size_t kChannelCount = kNetOrderingChannels + 1;
// Room for the kit's framing around an engine message.
constexpr size_t kFramingBytes = 64;
// How long an incoming connection may take over the transport's handshake
// (connect, verify, acknowledge: one round trip and a few resends). A
// connect takes a slot without any answer from its sender, so slots must
// come back soon.
constexpr UInt32 kDefaultTransportHandshakeMs = 3000;
// Incoming connections from one IPv4 address in their handshakes at once.
constexpr unsigned kDefaultConnectingPerAddress = 4;
// Incoming connections in their handshakes at once, from all addresses. A
// connect beyond it closes the oldest of them: a flood spread over many
// addresses then turns over handshakes it never finishes, while a real
// client, done in a round trip or two, is never the oldest for long.
constexpr unsigned kDefaultConnectingInAll = 32;
// Refusals of connects for want of room are one kind, whoever asked.
const char kAnyAddress[] = "any address";

// An incoming connection the transport has taken but not finished.
bool IsIncomingHandshake(const ENetPeer& peer)
{
    return peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || peer.state == ENET_PEER_STATE_CONNECTION_PENDING;
}

SystemAddress FromEnetAddress(const ENetAddress& address)
{
    return SystemAddress(ntohl(address.host), address.port);
}

ENetAddress ToEnetAddress(const SystemAddress& address)
{
    ENetAddress converted{};
    converted.host = htonl(address.binaryAddress);
    converted.port = address.port;
    return converted;
}

// Why the system refuses the socket the transport could not make: the
// transport says nothing of it, so a datagram socket is made and bound to
// the same address again and the system's answer read at once.
std::string BindFailureReason(const ENetAddress& address)
{
    const ENetSocket probe = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (probe == ENET_SOCKET_NULL)
        return std::strerror(errno);
    const int bound = enet_socket_bind(probe, &address);
    const int error = errno;
    enet_socket_destroy(probe);
    return bound < 0 ? std::strerror(error) : "no reason given: the same socket opened when tried again";
}

enet_uint32 PacketFlags(NetKitReliability reliability)
{
    switch (reliability)
    {
    case kNetUnreliable:
        return ENET_PACKET_FLAG_UNSEQUENCED;
    case kNetUnreliableSequenced:
        return 0;
    case kNetReliable:
    case kNetReliableOrdered:
        break;
    }
    return ENET_PACKET_FLAG_RELIABLE;
}
} // namespace

struct NetKitPeer::Implementation : public NetKitTransport
{
    explicit Implementation(NetGUID guid) : protocol(*this, guid) {}

    bool Send(Handle connection, int channel, const UInt8* data, size_t length,
              NetKitReliability reliability) override
    {
        ENetPacket* packet = enet_packet_create(data, length, PacketFlags(reliability));
        if (packet == nullptr)
            return false;
        if (enet_peer_send(static_cast<ENetPeer*>(connection), static_cast<enet_uint8>(channel), packet) < 0)
        {
            if (packet->referenceCount == 0)
                enet_packet_destroy(packet);
            return false;
        }
        return true;
    }

    void Disconnect(Handle connection, UInt32 word, bool later) override
    {
        if (later)
            enet_peer_disconnect_later(static_cast<ENetPeer*>(connection), word);
        else
            enet_peer_disconnect(static_cast<ENetPeer*>(connection), word);
    }

    void Reset(Handle connection) override { enet_peer_reset(static_cast<ENetPeer*>(connection)); }

    void SendDatagram(const SystemAddress& address, const UInt8* data, size_t length) override
    {
        ENetAddress target = ToEnetAddress(address);
        ENetBuffer buffer;
        buffer.data = const_cast<UInt8*>(data);
        buffer.dataLength = length;
        enet_socket_send(host->socket, &target, &buffer, 1);
    }

    // Services the transport until it has nothing more; the lock is held.
    void ServiceEvents();
    // Services the transport on the receiving caller's thread when no other
    // service is under way (not the network thread's, nor one this thread is
    // inside of). False when it did not.
    bool ServiceOnCallersThread();
    // Whether a connect request from sender may take a transport slot: not
    // beyond the per-address cap of connections in their handshakes. When
    // the handshakes in all are at their bound, or no slot is free (the
    // transport would drop the request silently), the oldest handshake is
    // closed to make room; without one to close the request is refused. A
    // resend of a connect the transport holds passes. Refusals and closes
    // are logged.
    bool AdmitConnect(const ENetAddress& sender, UInt32 connectID, UInt64 now);
    // Brings the record of incoming handshakes up to date with the slots:
    // one that appeared since is numbered after all before it.
    void FollowIncomingHandshakes(UInt64 now);
    // Closes the incoming handshake in the slot at once, freeing the slot.
    void CloseIncomingHandshake(size_t slot);
    // Resets incoming connections that did not finish the transport's
    // handshake in time.
    void ExpireTransportHandshakes(UInt64 now);
    void LogRefusal(const SystemAddress& sender, const std::string& from, const std::string& kind,
                    const std::string& message, UInt64 now);
    static int Intercept(ENetHost* host, ENetEvent* event);
    static void* NetworkThread(void* userData);
    // The lost-connection time-out, or the transport's defaults for 0 (which
    // also replaces the longer time-out of a connection attempt).
    void ApplyTimeout(ENetPeer* peer) const { enet_peer_timeout(peer, 0, timeoutMs, timeoutMs); }

    // The host's small blocks, reused while the host services and sends.
    // First, so that it goes last.
    NetKitBlockPool pool;
    // Every transport call and every protocol call hold this lock; no
    // blocking wait does.
    mutable Mutex lock;
    NetKitProtocol protocol;
    ENetHost* host = nullptr;
    // One per start: a thread object runs once.
    std::unique_ptr<Thread> thread;
    int threadSleepMs = 10;
    // When the receiving caller last serviced the transport itself (the
    // kit's clock, 0 for never). Within a sleep time of it the network
    // thread leaves the socket to the caller.
    std::atomic<UInt64> callerServicedAt{0};
    UInt32 timeoutMs = 0;
    SystemAddress ownAddress;
    NetKitPeer::DatagramObserver observer = nullptr;
    void* observerData = nullptr;
    // Per transport slot: the incoming connection in its handshake there,
    // the transport's or the kit's (its connect identifier), since when, and
    // its number in the order the handshakes were first seen, which tells
    // the oldest even among those seen in the same millisecond.
    struct IncomingHandshake
    {
        bool seen = false;
        UInt32 connectID = 0;
        UInt64 since = 0;
        UInt64 number = 0;
    };
    std::vector<IncomingHandshake> incomingHandshakes;
    UInt64 handshakesSeen = 0;
    UInt32 transportHandshakeMs = kDefaultTransportHandshakeMs;
    unsigned connectingPerAddress = kDefaultConnectingPerAddress;
    unsigned connectingInAll = kDefaultConnectingInAll;
};

namespace
{
// The implementation whose host is being serviced on this thread: the
// transport's datagram hook has no user data of its own.
thread_local NetKitPeer::Implementation* t_Servicing = nullptr;
} // namespace

int NetKitPeer::Implementation::Intercept(ENetHost* host, ENetEvent* event)
{
    (void)event;
    Implementation* self = t_Servicing;
    if (self == nullptr || self->host != host)
        return 0;
    if (self->observer != nullptr)
        self->observer(self->observerData, host->receivedData, host->receivedDataLength);
    const UInt64 now = GetNetKitTime();
    UInt32 connectID = 0;
    if (ReadTransportConnectRequest(host->receivedData, host->receivedDataLength, connectID))
        return self->AdmitConnect(host->receivedAddress, connectID, now) ? 0 : 1;
    return self->protocol.OnDatagram(FromEnetAddress(host->receivedAddress), host->receivedData,
                                     host->receivedDataLength, now)
               ? 1
               : 0;
}

void NetKitPeer::Implementation::LogRefusal(const SystemAddress& sender, const std::string& from,
                                            const std::string& kind, const std::string& message, UInt64 now)
{
    NetKitRefusal refusal;
    refusal.sender = sender;
    refusal.from = from;
    refusal.kind = kind;
    refusal.message = message;
    refusal.file = __FILE__;
    refusal.line = __LINE__;
    refusal.mode = kLogEngineLog;
    protocol.LogRefusal(refusal, now);
}

bool NetKitPeer::Implementation::AdmitConnect(const ENetAddress& sender, UInt32 connectID, UInt64 now)
{
    const SystemAddress from = FromEnetAddress(sender);
    FollowIncomingHandshakes(now);
    unsigned fromSender = 0;
    unsigned inAll = 0;
    bool freeSlot = false;
    size_t oldest = host->peerCount;
    for (size_t index = 0; index < host->peerCount; ++index)
    {
        const ENetPeer& peer = host->peers[index];
        if (peer.state == ENET_PEER_STATE_DISCONNECTED)
        {
            freeSlot = true;
            continue;
        }
        if (peer.address.host == sender.host && peer.address.port == sender.port && peer.connectID == connectID)
            return true;
        const IncomingHandshake& handshake = incomingHandshakes[index];
        if (!handshake.seen)
            continue;
        ++inAll;
        fromSender += peer.address.host == sender.host ? 1 : 0;
        if (oldest == host->peerCount || handshake.number < incomingHandshakes[oldest].number)
            oldest = index;
    }
    const std::string text = "Network kit: refused a connection from " + from.ToString() + ": ";
    if (fromSender >= connectingPerAddress)
    {
        const std::string address = from.ToString(false);
        LogRefusal(SystemAddress(from.binaryAddress, 0), address, "connects beyond the per-address cap",
                   text + std::to_string(fromSender) + " connections from " + address + " are in their handshakes.",
                   now);
        return false;
    }
    if (inAll < connectingInAll && freeSlot)
        return true;
    if (oldest == host->peerCount)
    {
        LogRefusal(SystemAddress(), kAnyAddress, "connects without a free slot",
                   text + "all " + std::to_string(host->peerCount) + " connection slots are taken.", now);
        return false;
    }
    const SystemAddress closed = FromEnetAddress(host->peers[oldest].address);
    CloseIncomingHandshake(oldest);
    LogRefusal(SystemAddress(), kAnyAddress, "handshakes closed for newer connects",
               "Network kit: closed " + closed.ToString() + ", the oldest of " + std::to_string(inAll) +
                   " connections in their handshakes, to make room for a newer connect.",
               now);
    return true;
}

void NetKitPeer::Implementation::FollowIncomingHandshakes(UInt64 now)
{
    incomingHandshakes.resize(host->peerCount);
    for (size_t index = 0; index < host->peerCount; ++index)
    {
        ENetPeer& peer = host->peers[index];
        IncomingHandshake& handshake = incomingHandshakes[index];
        if (!IsIncomingHandshake(peer) && !protocol.IsIncomingHandshake(&peer))
            handshake = IncomingHandshake();
        else if (!handshake.seen || handshake.connectID != peer.connectID)
        {
            handshake.seen = true;
            handshake.connectID = peer.connectID;
            handshake.since = now;
            handshake.number = ++handshakesSeen;
        }
    }
}

void NetKitPeer::Implementation::CloseIncomingHandshake(size_t slot)
{
    ENetPeer& peer = host->peers[slot];
    if (IsIncomingHandshake(peer))
    {
        // Nothing is sent to an address that has not answered the
        // transport's verify: it may not be the one that asked.
        enet_peer_reset(&peer);
    }
    else
    {
        // The kit's handshake: the other side is told at once, so that a
        // real client learns its attempt failed.
        protocol.ForgetIncomingHandshake(&peer);
        enet_peer_disconnect_now(&peer, 0);
    }
    incomingHandshakes[slot] = IncomingHandshake();
}

void NetKitPeer::Implementation::ExpireTransportHandshakes(UInt64 now)
{
    FollowIncomingHandshakes(now);
    for (size_t index = 0; index < host->peerCount; ++index)
    {
        ENetPeer& peer = host->peers[index];
        if (!IsIncomingHandshake(peer) || now - incomingHandshakes[index].since < transportHandshakeMs)
            continue;
        const SystemAddress address = FromEnetAddress(peer.address);
        // The transport's own wait would hold the slot for half a minute.
        CloseIncomingHandshake(index);
        LogRefusal(SystemAddress(), kAnyAddress, "transport handshakes not finished",
                   "Network kit: closed " + address.ToString() +
                       ", which did not finish the transport's handshake in " + std::to_string(transportHandshakeMs) +
                       " ms.",
                   now);
    }
}

void NetKitPeer::Implementation::ServiceEvents()
{
    t_Servicing = this;
    NetKitBlockPool::Scope pooled(pool);
    protocol.BeginService();
    ENetEvent event;
    while (host != nullptr && enet_host_service(host, &event, 0) > 0)
    {
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
            ApplyTimeout(event.peer);
            protocol.OnConnected(event.peer, FromEnetAddress(event.peer->address), GetNetKitTime());
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            protocol.OnDisconnected(event.peer, event.data);
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            protocol.OnReceive(event.peer, event.channelID, event.packet->data, event.packet->dataLength);
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
    const UInt64 now = GetNetKitTime();
    if (host != nullptr)
        ExpireTransportHandshakes(now);
    protocol.Tick(now);
    if (host != nullptr)
        enet_host_flush(host);
    protocol.EndService();
    t_Servicing = nullptr;
}

bool NetKitPeer::Implementation::ServiceOnCallersThread()
{
    if (t_Servicing != nullptr || !lock.TryLock())
        return false;
    const bool serviced = host != nullptr;
    if (serviced)
    {
        ServiceEvents();
        callerServicedAt.store(GetNetKitTime(), std::memory_order_relaxed);
    }
    lock.Unlock();
    return serviced;
}

void* NetKitPeer::Implementation::NetworkThread(void* userData)
{
    Implementation& self = *static_cast<Implementation*>(userData);
    const UInt64 sleepMs = static_cast<UInt64>(std::max(1, self.threadSleepMs));
    while (!self.thread->IsQuitSignaled())
    {
        // A caller that polls Receive services the transport itself: while
        // it has done so within the sleep time, the thread stays off the
        // socket, so that the datagrams the caller takes wake no second
        // thread, and looks again a sleep time after the caller's last
        // service. A caller that stops polling leaves the socket to the
        // thread again within the sleep time.
        const UInt64 callerAt = self.callerServicedAt.load(std::memory_order_relaxed);
        const UInt64 now = GetNetKitTime();
        if (callerAt != 0 && now >= callerAt && now - callerAt < sleepMs)
        {
            NetKitSleep(static_cast<unsigned>(sleepMs - (now - callerAt)));
            continue;
        }
        ENetSocket socket;
        bool received;
        {
            MutexAutoLock hold(self.lock);
            const enet_uint32 before = self.host->totalReceivedPackets;
            self.ServiceEvents();
            received = self.host->totalReceivedPackets != before;
            socket = self.host->socket;
        }
        // The socket outlives the thread: Shutdown joins before destroying it.
        // After traffic the thread gives the processor away once and looks
        // again before it sleeps: the datagrams of one flush leave back to
        // back, and each that finds the thread asleep on the socket costs its
        // sender a wake-up of this thread (tens of microseconds on a loaded
        // machine) and this thread a switch. What was received is already
        // queued; an idle processor hands the thread straight back.
        enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
        if (received)
        {
            sched_yield();
            if (enet_socket_wait(socket, &condition, 0) == 0 && (condition & ENET_SOCKET_WAIT_RECEIVE) != 0)
                continue;
        }
        condition = ENET_SOCKET_WAIT_RECEIVE | ENET_SOCKET_WAIT_INTERRUPT;
        enet_socket_wait(socket, &condition, static_cast<enet_uint32>(sleepMs));
    }
    return nullptr;
}

NetKitPeer* NetKitPeer::Create()
{
    return new NetKitPeer();
}

void NetKitPeer::Destroy(NetKitPeer* peer)
{
    delete peer;
}

NetKitPeer::NetKitPeer()
{
    NetGUID guid = 0;
    while (guid == 0)
        NetKitRandomBytes(&guid, sizeof(guid));
    m_Implementation = std::make_unique<Implementation>(guid);
}

NetKitPeer::~NetKitPeer()
{
    Shutdown(0);
    ReleaseTaken();
    for (NetKitPlugin* plugin : m_Plugins)
        plugin->OnDetach(*this);
}

bool NetKitPeer::Startup(unsigned maximumConnections, int threadSleepMs, const NetKitSocketDescriptor& socket,
                         int threadPriority)
{
    Implementation& self = *m_Implementation;
    if (IsActive())
        return true;
    if (!InitializeNetKit())
        return false;
    ENetAddress bind{};
    bind.host = ENET_HOST_ANY;
    bind.port = socket.port;
    if (!socket.bindAddress.empty())
    {
        SystemAddress parsed;
        if (!ParseSystemAddress(socket.bindAddress, socket.port, parsed))
        {
            ErrorString("Network kit: the bind address '" + socket.bindAddress + "' is not an IPv4 address.");
            return false;
        }
        bind = ToEnetAddress(parsed);
    }
    MutexAutoLock hold(self.lock);
    ENetHost* host = enet_host_create(&bind, maximumConnections + kSpareSlots, kChannelCount, 0, 0);
    if (host == nullptr)
    {
        const std::string where = socket.bindAddress.empty() ? "every interface" : socket.bindAddress;
        ErrorString("Network kit: could not open a socket on port " + std::to_string(socket.port) + " at " + where +
                    ": " + BindFailureReason(bind) + ".");
        return false;
    }
    const size_t largest = self.protocol.GetMaximumMessageSize() + kFramingBytes;
    host->maximumPacketSize = largest;
    host->maximumWaitingData = largest * 4;
    host->intercept = &Implementation::Intercept;
    ENetAddress bound{};
    enet_socket_get_address(host->socket, &bound);
    self.ownAddress = FromEnetAddress(bound);
    self.host = host;
    self.threadSleepMs = threadSleepMs;
    self.callerServicedAt.store(0, std::memory_order_relaxed);
    self.protocol.SetMaximumConnections(maximumConnections);
    self.thread = std::make_unique<Thread>();
    self.thread->SetName("Network kit");
    self.thread->SetPriority(threadPriority);
    if (!self.thread->Run(&Implementation::NetworkThread, &self))
    {
        self.thread.reset();
        enet_host_destroy(host);
        self.host = nullptr;
        self.ownAddress = SystemAddress();
        return false;
    }
    return true;
}

void NetKitPeer::Shutdown(unsigned blockingTimeMs, UInt8 orderingChannel, NetKitPriority priority)
{
    (void)orderingChannel;
    (void)priority;
    Implementation& self = *m_Implementation;
    if (!IsActive())
        return;
    self.thread->WaitForExit(true);
    const UInt64 deadline = GetNetKitTime() + blockingTimeMs;
    {
        MutexAutoLock hold(self.lock);
        // With time to wait, the notices follow the data still unacknowledged;
        // without, they go at once (closing at once drops what the transport
        // has not sent: what was sent before goes out first).
        enet_host_flush(self.host);
        self.protocol.CloseAll(true, blockingTimeMs != 0);
        enet_host_flush(self.host);
    }
    while (blockingTimeMs != 0)
    {
        ENetSocket socket;
        {
            MutexAutoLock hold(self.lock);
            self.ServiceEvents();
            bool open = false;
            for (size_t index = 0; index < self.host->peerCount; ++index)
                open = open || self.host->peers[index].state != ENET_PEER_STATE_DISCONNECTED;
            if (!open)
                break;
            socket = self.host->socket;
        }
        const UInt64 now = GetNetKitTime();
        if (now >= deadline)
            break;
        enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE | ENET_SOCKET_WAIT_INTERRUPT;
        enet_socket_wait(socket, &condition, static_cast<enet_uint32>(std::min<UInt64>(deadline - now, 10)));
    }
    // A connection whose data was not acknowledged in time goes without its
    // notice: the other side loses it after the time-out, with the data.
    MutexAutoLock hold(self.lock);
    for (size_t index = 0; index < self.host->peerCount; ++index)
        enet_peer_reset(&self.host->peers[index]);
    enet_host_destroy(self.host);
    self.host = nullptr;
    self.ownAddress = SystemAddress();
    self.protocol.ForgetConnections();
    self.thread.reset();
    ReleaseTaken();
}

bool NetKitPeer::IsActive() const
{
    MutexAutoLock hold(m_Implementation->lock);
    return m_Implementation->host != nullptr;
}

unsigned NetKitPeer::GetNumberOfConnections() const
{
    MutexAutoLock hold(m_Implementation->lock);
    return m_Implementation->protocol.CountConnections();
}

unsigned NetKitPeer::GetMaximumConnections() const
{
    MutexAutoLock hold(m_Implementation->lock);
    return m_Implementation->protocol.GetMaximumConnections();
}

SystemAddress NetKitPeer::GetOwnAddress() const
{
    MutexAutoLock hold(m_Implementation->lock);
    return m_Implementation->ownAddress;
}

NetGUID NetKitPeer::GetGuid() const
{
    MutexAutoLock hold(m_Implementation->lock);
    return m_Implementation->protocol.GetGuid();
}

UInt64 NetKitPeer::GetTime()
{
    return GetNetKitTime();
}

void NetKitPeer::Sleep(unsigned milliseconds)
{
    NetKitSleep(milliseconds);
}

bool NetKitPeer::Connect(const std::string& host, UInt16 port, const char* password, int passwordLength,
                         unsigned attempts, unsigned attemptIntervalMs, UInt32 timeoutMs)
{
    Implementation& self = *m_Implementation;
    if (!IsActive())
        return false;
    // The resolver may block: it runs without the lock.
    const std::string refusal = "Network kit: could not connect to '" + host + "' port " + std::to_string(port) + ": ";
    std::string dotted;
    std::string reason;
    SystemAddress address;
    if (!ResolveHostName(host, dotted, &reason) || !ParseSystemAddress(dotted, port, address))
    {
        ErrorString(refusal + "the host name does not resolve (" + reason + ").");
        return false;
    }
    if (address.binaryAddress == 0 || address.port == 0)
    {
        ErrorString(refusal + "neither the address nor the port may be 0.");
        return false;
    }
    MutexAutoLock hold(self.lock);
    if (self.host == nullptr || self.protocol.HasConnectionTo(address) ||
        self.protocol.CountConnections() >= self.protocol.GetMaximumConnections())
        return false;
    ENetAddress target = ToEnetAddress(address);
    ENetPeer* peer = enet_host_connect(self.host, &target, kChannelCount, 0);
    if (peer == nullptr)
        return false;
    const UInt32 attemptsMs = std::max(1u, attempts) * attemptIntervalMs;
    // The transport must not give up before the attempts are over; after
    // that the kit closes the attempt itself (notice 15).
    enet_peer_timeout(peer, 0, attemptsMs + 1000, attemptsMs + 1000);
    const UInt8* passwordBytes = reinterpret_cast<const UInt8*>(password);
    self.protocol.AddOutgoing(peer, address, passwordBytes,
                              password != nullptr && passwordLength > 0 ? static_cast<size_t>(passwordLength) : 0,
                              GetNetKitTime() + attemptsMs, timeoutMs);
    enet_host_flush(self.host);
    return true;
}

void NetKitPeer::CloseConnection(const SystemAddress& address, bool notify, UInt8 orderingChannel,
                                 NetKitPriority priority)
{
    (void)orderingChannel;
    (void)priority;
    MutexAutoLock hold(m_Implementation->lock);
    if (m_Implementation->host == nullptr)
        return;
    // Closing drops what the transport has not sent yet: what was sent
    // before goes out first.
    enet_host_flush(m_Implementation->host);
    m_Implementation->protocol.CloseConnection(address, notify);
    enet_host_flush(m_Implementation->host);
}

bool NetKitPeer::IsConnected(const SystemAddress& address) const
{
    MutexAutoLock hold(m_Implementation->lock);
    return m_Implementation->protocol.IsConnected(address);
}

bool NetKitPeer::Send(const NetBitStream& stream, NetKitPriority priority, NetKitReliability reliability,
                      int orderingChannel, const SystemAddress& target, bool broadcast)
{
    return Send(stream.GetData(), stream.GetNumberOfBytesUsed(), priority, reliability, orderingChannel, target,
                broadcast);
}

bool NetKitPeer::Send(const UInt8* data, size_t length, NetKitPriority priority, NetKitReliability reliability,
                      int orderingChannel, const SystemAddress& target, bool broadcast)
{
    (void)priority;
    MutexAutoLock hold(m_Implementation->lock);
    if (m_Implementation->host == nullptr)
        return false;
    NetKitBlockPool::Scope pooled(m_Implementation->pool);
    return m_Implementation->protocol.SendEngine(data, length, reliability, orderingChannel, target, broadcast);
}

void NetKitPeer::Flush()
{
    MutexAutoLock hold(m_Implementation->lock);
    NetKitBlockPool::Scope pooled(m_Implementation->pool);
    if (m_Implementation->host != nullptr)
        enet_host_flush(m_Implementation->host);
}

NetKitPacket* NetKitPeer::Receive()
{
    return ReceiveInternal(true);
}

NetKitPacket* NetKitPeer::ReceiveLeavingRpcs()
{
    return ReceiveInternal(false);
}

NetKitPacket* NetKitPeer::ReceiveInternal(bool runRpcs)
{
    Implementation& self = *m_Implementation;
    for (NetKitPlugin* plugin : m_Plugins)
        plugin->Update(*this);
    for (;;)
    {
        // Everything queued is taken under one lock; plug-in frames first, as
        // they came before the packets taken with them.
        if (m_Taken.empty())
        {
            // With nothing queued the caller services the transport itself
            // rather than wait for the network thread to.
            if (!self.protocol.MayHaveQueued() &&
                (!self.ServiceOnCallersThread() || !self.protocol.MayHaveQueued()))
                return nullptr;
            {
                MutexAutoLock hold(self.lock);
                self.protocol.ReturnToPool(m_Released);
                self.protocol.TakePluginFrames(m_TakenFrames);
                self.protocol.TakePackets(m_Taken);
            }
            for (const NetKitPluginFrame& frame : m_TakenFrames)
            {
                for (NetKitPlugin* plugin : m_Plugins)
                {
                    if (frame.punch)
                        plugin->OnPunch(*this, frame.sender, frame.token);
                    else if (plugin->GetPluginId() == frame.pluginId)
                        plugin->OnFrame(*this, frame.sender, frame.guid, frame.bytes.data(), frame.bytes.size());
                }
            }
            m_TakenFrames.clear();
        }
        if (m_Taken.empty())
            return nullptr;
        NetKitPacket* packet = m_Taken.front();
        m_Taken.pop_front();
        bool consumed = false;
        for (NetKitPlugin* plugin : m_Plugins)
            consumed = consumed || plugin->OnPacket(*this, *packet);
        if (consumed)
        {
            ReleasePacket(packet);
            continue;
        }
        bool timestampTooShort = false;
        const int identifier = NetKitPacketIdentifier(packet->data, packet->length, &timestampTooShort);
        if (runRpcs && !timestampTooShort && identifier == kNetIdRemoteProcedureCall)
        {
            std::string error;
            if (!ProcessRpcPacket(packet->data, packet->length, packet->systemAddress, error))
                ErrorString("Network kit: " + error);
            ReleasePacket(packet);
            continue;
        }
        return packet;
    }
}

void NetKitPeer::ReleaseTaken()
{
    for (NetKitPacket* packet : m_Taken)
        NetKitProtocol::ReleasePacket(packet);
    m_Taken.clear();
    m_TakenFrames.clear();
    for (NetKitPacket* packet : m_Released)
        NetKitProtocol::ReleasePacket(packet);
    m_Released.clear();
}

void NetKitPeer::ReleasePacket(NetKitPacket* packet)
{
    // A small one goes back to the protocol's pool with the next batch taken.
    if (packet != nullptr && NetKitProtocol::IsPooled(*packet) &&
        m_Released.size() < NetKitProtocol::kMaximumPooledPackets)
        m_Released.push_back(packet);
    else
        NetKitProtocol::ReleasePacket(packet);
}

void NetKitPeer::InjectPacket(const UInt8* data, size_t length, const SystemAddress& sender, NetGUID guid)
{
    MutexAutoLock hold(m_Implementation->lock);
    m_Implementation->protocol.QueuePacket(data, length, sender, guid);
}

void NetKitPeer::RegisterRpc(const std::string& name, NetKitRpcHandler handler)
{
    m_RpcHandlers[name] = handler;
}

void NetKitPeer::UnregisterRpc(const std::string& name)
{
    m_RpcHandlers.erase(name);
}

bool NetKitPeer::Rpc(const std::string& name, const UInt8* payload, UInt32 bitCount, NetKitPriority priority,
                     NetKitReliability reliability, int orderingChannel, const SystemAddress& target,
                     bool broadcast, const UInt64* timestamp)
{
    if (name.empty())
        return false;
    NetBitStream packet;
    WriteRpcPacket(packet, name, payload, bitCount, timestamp);
    return Send(packet, priority, reliability, orderingChannel, target, broadcast);
}

bool NetKitPeer::Rpc(const std::string& name, const NetBitStream& payload, NetKitPriority priority,
                     NetKitReliability reliability, int orderingChannel, const SystemAddress& target, bool broadcast,
                     const UInt64* timestamp)
{
    return Rpc(name, payload.GetData(), static_cast<UInt32>(payload.GetNumberOfBitsUsed()), priority, reliability,
               orderingChannel, target, broadcast, timestamp);
}

bool NetKitPeer::ProcessRpcPacket(const UInt8* data, size_t length, const SystemAddress& sender,
                                  std::string& error)
{
    NetKitRpcCall call;
    if (!ParseRpcPacket(data, length, call, error))
        return false;
    auto handler = m_RpcHandlers.find(call.name);
    if (handler == m_RpcHandlers.end() || handler->second == nullptr)
    {
        error = "The remote procedure call '" + call.name + "' from " + sender.ToString() + " is not registered.";
        return false;
    }
    NetKitRpcParameters parameters;
    parameters.input = call.payload.data();
    parameters.bitCount = call.bitCount;
    parameters.sender = sender;
    parameters.remoteTimestamp = call.timestamp;
    parameters.hasTimestamp = call.hasTimestamp;
    parameters.functionName = call.name.c_str();
    parameters.recipient = this;
    handler->second(parameters);
    return true;
}

void NetKitPeer::SetIncomingPassword(const char* password, int length)
{
    MutexAutoLock hold(m_Implementation->lock);
    const size_t size = password != nullptr && length > 0 ? static_cast<size_t>(length) : 0;
    m_Implementation->protocol.SetIncomingPassword(reinterpret_cast<const UInt8*>(password), size);
}

bool NetKitPeer::HasIncomingPassword() const
{
    MutexAutoLock hold(m_Implementation->lock);
    return !m_Implementation->protocol.GetIncomingPassword().empty();
}

bool NetKitPeer::CheckIncomingPasswordAnswer(const UInt8* challenge, NetGUID connectorGuid,
                                             const UInt8* answer) const
{
    MutexAutoLock hold(m_Implementation->lock);
    return m_Implementation->protocol.AnswersIncomingPassword(challenge, connectorGuid, answer);
}

bool NetKitPeer::Ping(const SystemAddress& address)
{
    MutexAutoLock hold(m_Implementation->lock);
    if (m_Implementation->host == nullptr || address.binaryAddress == 0 || address.port == 0)
        return false;
    m_Implementation->protocol.Ping(address, GetNetKitTime());
    return true;
}

void NetKitPeer::AttachPlugin(NetKitPlugin* plugin)
{
    if (plugin == nullptr || std::find(m_Plugins.begin(), m_Plugins.end(), plugin) != m_Plugins.end())
        return;
    m_Plugins.push_back(plugin);
    plugin->OnAttach(*this);
}

void NetKitPeer::DetachPlugin(NetKitPlugin* plugin)
{
    auto found = std::find(m_Plugins.begin(), m_Plugins.end(), plugin);
    if (found == m_Plugins.end())
        return;
    m_Plugins.erase(found);
    plugin->OnDetach(*this);
}

bool NetKitPeer::SendPluginFrame(const SystemAddress& address, UInt8 pluginId, const UInt8* data, size_t length)
{
    MutexAutoLock hold(m_Implementation->lock);
    if (m_Implementation->host == nullptr)
        return false;
    const bool sent = m_Implementation->protocol.SendPluginFrame(address, pluginId, data, length);
    enet_host_flush(m_Implementation->host);
    return sent;
}

bool NetKitPeer::SendPunch(const SystemAddress& address, UInt64 token)
{
    MutexAutoLock hold(m_Implementation->lock);
    if (m_Implementation->host == nullptr || address.binaryAddress == 0 || address.port == 0)
        return false;
    m_Implementation->protocol.SendPunch(address, token);
    return true;
}

void NetKitPeer::SetTimeoutTime(UInt32 milliseconds)
{
    MutexAutoLock hold(m_Implementation->lock);
    m_Implementation->timeoutMs = milliseconds;
    if (m_Implementation->host == nullptr)
        return;
    for (size_t index = 0; index < m_Implementation->host->peerCount; ++index)
    {
        ENetPeer& peer = m_Implementation->host->peers[index];
        if (peer.state == ENET_PEER_STATE_CONNECTED)
            m_Implementation->ApplyTimeout(&peer);
    }
}

UInt32 NetKitPeer::GetTimeoutTime() const
{
    MutexAutoLock hold(m_Implementation->lock);
    return m_Implementation->timeoutMs;
}

void NetKitPeer::SetConnectTimeout(UInt32 milliseconds)
{
    MutexAutoLock hold(m_Implementation->lock);
    m_Implementation->protocol.SetConnectTimeout(milliseconds);
}

void NetKitPeer::SetMaximumMessageSize(size_t bytes)
{
    MutexAutoLock hold(m_Implementation->lock);
    m_Implementation->protocol.SetMaximumMessageSize(bytes);
}

size_t NetKitPeer::GetMaximumMessageSize() const
{
    MutexAutoLock hold(m_Implementation->lock);
    return m_Implementation->protocol.GetMaximumMessageSize();
}

size_t NetKitPeer::GetUnacknowledgedBytes(const SystemAddress& address) const
{
    MutexAutoLock hold(m_Implementation->lock);
    ENetPeer* peer = static_cast<ENetPeer*>(m_Implementation->protocol.FindAccepted(address));
    if (peer == nullptr)
        return 0;
    size_t bytes = 0;
    for (ENetList* list : {&peer->outgoingCommands, &peer->sentReliableCommands})
    {
        for (ENetListIterator command = enet_list_begin(list); command != enet_list_end(list);
             command = enet_list_next(command))
            bytes += reinterpret_cast<ENetOutgoingCommand*>(command)->fragmentLength;
    }
    return bytes;
}

NetKitStatistics NetKitPeer::GetStatistics() const
{
    MutexAutoLock hold(m_Implementation->lock);
    return m_Implementation->protocol.GetStatistics();
}

bool NetKitPeer::GetStatistics(const SystemAddress& address, NetKitStatistics& statistics) const
{
    MutexAutoLock hold(m_Implementation->lock);
    return m_Implementation->protocol.GetStatistics(address, statistics);
}

void NetKitPeer::OverrideGuidForTests(NetGUID guid)
{
    MutexAutoLock hold(m_Implementation->lock);
    m_Implementation->protocol.SetGuid(guid);
}

void NetKitPeer::ObserveDatagramsForTests(DatagramObserver observer, void* userData)
{
    MutexAutoLock hold(m_Implementation->lock);
    m_Implementation->observer = observer;
    m_Implementation->observerData = userData;
}
