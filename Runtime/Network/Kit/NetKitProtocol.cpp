/*
 * Runs the handshake, the message checks and the receive queues of one peer on top of a transport
 * that reports events by handle. Each connection is an entry in m_Connections: an outgoing one
 * goes from kTransportConnecting through kAwaitChallenge and kAwaitAccept to kAccepted, an
 * incoming one from kAwaitAnswer to kAccepted, and one that is being shut down waits in kClosing
 * until OnDisconnected removes it. Transport channel 0 carries the kit's frames, and ordering
 * channel n travels on channel n + 1. Arrivals become packets, notices and plug-in frames in
 * queues that the receiver empties. These methods take no lock of their own, so callers must keep
 * threads apart.
 */
#include "Runtime/Network/Kit/NetKitProtocol.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitClock.h"
#include "Runtime/Network/Kit/NetKitFrame.h"
#include "Runtime/Utilities/LogAssert.h"

#include <openssl/crypto.h>

#include <cstring>

namespace
{
// A ping unanswered for this long is forgotten; its pong is then dropped.
constexpr UInt64 kPingLifetimeMs = 10000;
// Pings remembered at once; the oldest goes first.
constexpr size_t kMaximumPendingPings = 64;
// Punch datagrams waiting for the main thread; more are dropped.
constexpr size_t kMaximumQueuedPunches = 64;
} // namespace

NetKitProtocol::NetKitProtocol(NetKitTransport& transport, NetGUID guid) : m_Transport(transport), m_Guid(guid)
{
}

NetKitProtocol::~NetKitProtocol()
{
    ClearQueues();
    for (auto& entry : m_Connections)
        ForgetPassword(entry.second);
    OPENSSL_cleanse(m_IncomingPassword.data(), m_IncomingPassword.size());
}

void NetKitProtocol::SetIncomingPassword(const UInt8* bytes, size_t length)
{
    // The old bytes are wiped before assign, which may free the old buffer with its contents still
    // in it. A length of 0 leaves an empty password, and answers are then checked against that.
    OPENSSL_cleanse(m_IncomingPassword.data(), m_IncomingPassword.size());
    m_IncomingPassword.assign(bytes, bytes + length);
}

void NetKitProtocol::ForgetPassword(Connection& connection)
{
    // Wiping has to come before clear, which only sets the size to 0 and leaves the bytes in the
    // buffer. A second call finds size 0 and changes nothing.
    OPENSSL_cleanse(connection.password.data(), connection.password.size());
    connection.password.clear();
}

// Only logs: the caller discards the input by returning, and the connection stays as it was. The
// kind leaves out the sender, so drops of one sort from different addresses share it.
void NetKitProtocol::Drop(const std::string& what, const SystemAddress& sender)
{
    NetKitRefusal refusal;
    refusal.sender = sender;
    refusal.kind = what;
    refusal.message = "Network kit: dropped " + what + " from " + sender.ToString() + ".";
    refusal.file = __FILE__;
    refusal.line = __LINE__;
    refusal.mode = kLogEngineLog;
    LogRefusal(refusal, GetNetKitTime());
}

void NetKitProtocol::AddOutgoing(NetKitTransport::Handle connection, const SystemAddress& address,
                                 const UInt8* password, size_t passwordLength, UInt64 attemptDeadline,
                                 UInt32 handshakeTimeoutMs)
{
    // The entry must exist before the transport reports the connection, since OnConnected takes a
    // handle without an outgoing entry for an incoming connection.
    Connection& added = m_Connections[connection];
    added.address = address;
    added.outgoing = true;
    added.state = kTransportConnecting;
    added.password.assign(password, password + passwordLength);
    // The first deadline covers the transport's attempts alone. The handshake time-out is kept
    // aside until OnConnected starts the second one.
    added.deadline = attemptDeadline;
    added.handshakeTimeoutMs = handshakeTimeoutMs != 0 ? handshakeTimeoutMs : m_ConnectTimeoutMs;
}

void NetKitProtocol::OnConnected(NetKitTransport::Handle handle, const SystemAddress& address, UInt64 now)
{
    auto found = m_Connections.find(handle);
    if (found != m_Connections.end() && found->second.outgoing)
    {
        // The transport is up: the accepting side speaks first.
        found->second.state = kAwaitChallenge;
        // The handshake gets its full time from here, however long the transport took. If it came
        // up at 3000 with a time-out of 5000, the new deadline is 8000.
        found->second.deadline = now + found->second.handshakeTimeoutMs;
        return;
    }
    Connection& incoming = m_Connections[handle];
    // Starts from a blank entry even if the handle was already in the table, so no state, GUID or
    // statistics of an earlier connection carry over.
    incoming = Connection();
    incoming.address = address;
    incoming.state = kAwaitAnswer;
    incoming.deadline = now + m_ConnectTimeoutMs;
    // The expected answer is computed from these bytes, so each incoming connection draws its own
    // and an answer given to an earlier challenge does not fit.
    NetKitRandomBytes(incoming.challenge, sizeof(incoming.challenge));
    NetBitStream frame;
    WriteChallengeFrame(frame, incoming.challenge, m_Guid);
    SendFrame(handle, frame.GetData(), frame.GetNumberOfBytesUsed());
}

// What the engine hears depends on how far the connection got. An accepted one gives a
// disconnection or lost notice, an outgoing one still in its handshake gives a failed attempt. An
// unaccepted incoming one was never announced, and a closing one was already reported or closed on
// request, so both go silently.
void NetKitProtocol::OnDisconnected(NetKitTransport::Handle handle, UInt32 word)
{
    auto found = m_Connections.find(handle);
    if (found == m_Connections.end())
        return;
    Connection& connection = found->second;
    switch (connection.state)
    {
    case kAccepted:
        // The word is the one the other side passed to Disconnect. Anything but kCloseWithNotice,
        // a time-out included, counts as a lost connection.
        QueueNotice(word == kCloseWithNotice ? kNetIdDisconnectionNotification : kNetIdConnectionLost,
                    connection.address, connection.guid);
        break;
    case kTransportConnecting:
    case kAwaitChallenge:
    case kAwaitAccept:
        QueueNotice(kNetIdConnectionAttemptFailed, connection.address, 0);
        break;
    case kAwaitAnswer:
    case kClosing:
        break;
    }
    ForgetPassword(connection);
    m_Connections.erase(found);
}

void NetKitProtocol::OnReceive(NetKitTransport::Handle handle, int channel, const UInt8* data, size_t length)
{
    auto found = m_Connections.find(handle);
    if (found == m_Connections.end())
        return;
    Connection& connection = found->second;
    // Kit frames are split off before the state check below, because the handshake itself has to
    // get through on connections that are not accepted yet.
    if (channel == 0)
    {
        HandleKitFrame(handle, connection, data, length);
        return;
    }
    if (connection.state != kAccepted)
    {
        Drop("a message of a connection that has not been accepted", connection.address);
        return;
    }
    if (length > m_MaximumMessageSize)
    {
        Drop("a message over the maximum message size", connection.address);
        return;
    }
    bool timestampTooShort = false;
    const int identifier = NetKitPacketIdentifier(data, length, &timestampTooShort);
    // Identifiers below the engine's are the kit's own notices: a remote
    // system must not be able to forge one as data. Remote calls travel as
    // engine data so that they stay ordered with the messages before them.
    if (!timestampTooShort && identifier != kNetIdRemoteProcedureCall && identifier < kNetFirstUserIdentifier)
    {
        Drop("a message with the kit's identifier " + std::to_string(identifier), connection.address);
        return;
    }
    // Counted only after all checks have passed, so dropped messages do not show in the
    // statistics.
    connection.statistics.messagesReceived++;
    connection.statistics.bytesReceived += length;
    m_Statistics.messagesReceived++;
    m_Statistics.bytesReceived += length;
    QueuePacket(data, length, connection.address, connection.guid);
}

// Each frame type is valid only in certain states. A case that handles its frame returns, while
// one that finds the wrong state breaks out of the switch and reaches the Drop at the end. A
// repeated challenge, for example, arrives in kAwaitAccept and is dropped without a second answer.
void NetKitProtocol::HandleKitFrame(NetKitTransport::Handle handle, Connection& connection, const UInt8* data,
                                    size_t length)
{
    NetKitFrame frame;
    if (!ParseKitFrame(data, length, frame))
    {
        Drop("a malformed kit frame", connection.address);
        return;
    }
    switch (frame.type)
    {
    case kNetFrameChallenge:
        if (connection.state != kAwaitChallenge)
            break;
        {
            UInt8 answer[kNetAnswerBytes];
            // The connecting side's GUID goes first and the accepting side's second.
            // AnswersIncomingPassword must keep the same order, or the two results never match.
            ComputeHandshakeAnswer(connection.password.data(), connection.password.size(), frame.challenge, m_Guid,
                                   frame.guid, answer);
            // The answer is the last use of the password, so it is wiped here and not kept for the
            // life of the connection.
            ForgetPassword(connection);
            // The accept frame is not read for a GUID, so the one from the challenge is kept for
            // the notice that follows it.
            connection.guid = frame.guid;
            connection.state = kAwaitAccept;
            NetBitStream reply;
            WriteAnswerFrame(reply, m_Guid, answer);
            SendFrame(handle, reply.GetData(), reply.GetNumberOfBytesUsed());
        }
        return;
    case kNetFrameAnswer:
        if (connection.state != kAwaitAnswer)
            break;
        HandleAnswer(handle, connection, frame.guid, frame.answer);
        return;
    case kNetFrameAccept:
        if (connection.state != kAwaitAccept)
            break;
        connection.state = kAccepted;
        QueueNotice(kNetIdConnectionRequestAccepted, connection.address, connection.guid);
        return;
    case kNetFrameRefuse:
        if (connection.state != kAwaitAccept && connection.state != kAwaitChallenge)
            break;
        ForgetPassword(connection);
        // Set before disconnecting, so that OnDisconnected does not add a failed-attempt notice to
        // the refusal queued below.
        connection.state = kClosing;
        QueueNotice(frame.notice, connection.address, connection.guid);
        m_Transport.Disconnect(handle, 0, false);
        return;
    case kNetFramePlugin:
        if (connection.state != kAccepted)
            break;
        {
            NetKitPluginFrame pluginFrame;
            pluginFrame.sender = connection.address;
            pluginFrame.guid = connection.guid;
            pluginFrame.pluginId = frame.pluginId;
            pluginFrame.bytes = std::move(frame.pluginBytes);
            m_PluginFrames.push_back(std::move(pluginFrame));
            AnnounceQueued();
        }
        return;
    default:
        break;
    }
    Drop("a kit frame out of turn", connection.address);
}

bool NetKitProtocol::AnswersIncomingPassword(const UInt8* challenge, NetGUID connector, const UInt8* answer) const
{
    UInt8 expected[kNetAnswerBytes];
    ComputeHandshakeAnswer(m_IncomingPassword.data(), m_IncomingPassword.size(), challenge, connector, m_Guid,
                           expected);
    const bool matches = HandshakeAnswersEqual(expected, answer);
    // The expected answer is derived from the password and would otherwise stay on the stack.
    OPENSSL_cleanse(expected, sizeof(expected));
    return matches;
}

// Checks run in a fixed order: password, duplicate GUID, free place. A connector that fails the
// first is not told whether its GUID is in use or the peer is full. The GUID is stored only once
// all three have passed.
void NetKitProtocol::HandleAnswer(NetKitTransport::Handle handle, Connection& connection, NetGUID guid,
                                  const UInt8* answer)
{
    if (!AnswersIncomingPassword(connection.challenge, guid, answer))
    {
        LogString("Network kit: refused " + connection.address.ToString() + ": wrong password.");
        Refuse(handle, connection, kNetIdInvalidPassword);
        return;
    }
    for (const auto& entry : m_Connections)
    {
        if (entry.first != handle && entry.second.state == kAccepted && entry.second.guid == guid)
        {
            Refuse(handle, connection, kNetIdAlreadyConnected);
            return;
        }
    }
    // This connection is still in kAwaitAnswer and so not in the count. With a maximum of 2, one
    // accepted connection and one outgoing attempt already make 2, and the newcomer is refused.
    if (CountConnections() >= m_MaximumConnections)
    {
        Refuse(handle, connection, kNetIdNoFreeIncomingConnections);
        return;
    }
    connection.guid = guid;
    connection.state = kAccepted;
    NetBitStream frame;
    WriteAcceptFrame(frame);
    SendFrame(handle, frame.GetData(), frame.GetNumberOfBytesUsed());
    QueueNotice(kNetIdNewIncomingConnection, connection.address, guid);
}

void NetKitProtocol::Refuse(NetKitTransport::Handle handle, Connection& connection, UInt8 notice)
{
    NetBitStream frame;
    WriteRefuseFrame(frame, notice);
    SendFrame(handle, frame.GetData(), frame.GetNumberOfBytesUsed());
    // The entry stays in the table as kClosing, so later frames on it are dropped, until
    // OnDisconnected removes it without a notice.
    connection.state = kClosing;
    // After the refusal has gone out.
    m_Transport.Disconnect(handle, 0, true);
}

// Reliable and ordered on one channel, so handshake frames arrive in the order they were sent. The
// result is ignored: if a challenge or an answer cannot be sent, the handshake runs into its
// deadline in Tick.
void NetKitProtocol::SendFrame(NetKitTransport::Handle handle, const UInt8* data, size_t length)
{
    m_Transport.Send(handle, 0, data, length, kNetReliableOrdered);
}

// False hands the datagram back to the caller as not the kit's. True means it was dealt with here,
// which includes being dropped.
bool NetKitProtocol::OnDatagram(const SystemAddress& sender, const UInt8* data, size_t length, UInt64 now)
{
    NetKitDatagram datagram;
    switch (ParseKitDatagram(data, length, datagram))
    {
    case kNetDatagramNotOurs:
        return false;
    case kNetDatagramMalformed:
        Drop("a malformed kit datagram", sender);
        return true;
    case kNetDatagramValid:
        break;
    }
    if (datagram.type == kNetDatagramPunch)
    {
        // Plug-ins judge punches on the main thread: only the one they
        // expect, from the address they expect, counts.
        if (m_PluginFrames.size() >= kMaximumQueuedPunches)
        {
            Drop("a punch datagram beyond the queue's bound", sender);
            return true;
        }
        NetKitPluginFrame punch;
        punch.sender = sender;
        punch.punch = true;
        punch.token = datagram.token;
        m_PluginFrames.push_back(std::move(punch));
        AnnounceQueued();
        return true;
    }
    if (datagram.type == kNetDatagramPing)
    {
        // The ping is sent back with just its type changed, so the token and time return as they
        // came and this side keeps no record.
        datagram.type = kNetDatagramPong;
        NetBitStream pong;
        WriteKitDatagram(pong, datagram);
        m_Transport.SendDatagram(sender, pong.GetData(), pong.GetNumberOfBytesUsed());
        return true;
    }
    for (auto ping = m_PendingPings.begin(); ping != m_PendingPings.end(); ++ping)
    {
        // Address, token and lifetime must all fit. The entry is then erased, so a second copy of
        // the same pong is dropped. The loop is left at once, as the iterator is no longer valid.
        if (ping->address == sender && ping->token == datagram.token && ping->expires > now)
        {
            m_PendingPings.erase(ping);
            NetBitStream notice;
            notice.Write8(kNetIdPong);
            notice.Write64(datagram.pingTime);
            QueuePacket(notice.GetData(), notice.GetNumberOfBytesUsed(), sender, 0);
            return true;
        }
    }
    Drop("a pong that answers no ping of this peer", sender);
    return true;
}

void NetKitProtocol::Tick(UInt64 now)
{
    for (auto entry = m_Connections.begin(); entry != m_Connections.end();)
    {
        Connection& connection = entry->second;
        // Only the handshake states have a deadline that counts. An accepted or closing entry may
        // still hold an old one, which must not end it.
        const bool pending = connection.state != kAccepted && connection.state != kClosing;
        if (!pending || now < connection.deadline)
        {
            ++entry;
            continue;
        }
        if (connection.outgoing)
            QueueNotice(kNetIdConnectionAttemptFailed, connection.address, 0);
        else
            Drop("a connection that did not finish its handshake in time", connection.address);
        ForgetPassword(connection);
        if (connection.state == kTransportConnecting)
        {
            // There is no other side to tell yet, so the attempt is abandoned and the entry erased
            // here. The cases below keep theirs until OnDisconnected.
            m_Transport.Reset(entry->first);
            entry = m_Connections.erase(entry);
            continue;
        }
        // Told at once, so that the other side does not wait for a time-out.
        connection.state = kClosing;
        m_Transport.Disconnect(entry->first, 0, false);
        ++entry;
    }
    // Every ping gets the same lifetime and is added at the back, so the front expires first and
    // the loop can stop at the first one still alive.
    while (!m_PendingPings.empty() && m_PendingPings.front().expires <= now)
        m_PendingPings.erase(m_PendingPings.begin());
    m_Refusals.Flush(now);
}

// Matches entries in any state, closing ones included, so an address counts as taken until its
// entry is gone.
bool NetKitProtocol::HasConnectionTo(const SystemAddress& address) const
{
    for (const auto& entry : m_Connections)
        if (entry.second.address == address)
            return true;
    return false;
}

// Incoming handshakes hold no place until they are accepted, and closing connections have given
// theirs up. Two accepted, one outgoing awaiting its challenge, three incoming awaiting answers
// and one closing make 3.
unsigned NetKitProtocol::CountConnections() const
{
    unsigned count = 0;
    for (const auto& entry : m_Connections)
        if (entry.second.state == kAccepted || (entry.second.outgoing && entry.second.state != kClosing))
            ++count;
    return count;
}

bool NetKitProtocol::IsConnected(const SystemAddress& address) const
{
    return FindAccepted(address) != nullptr;
}

// Looks up the remembered handle first and scans the table only when that fails. Although const,
// it changes m_AcceptedIndex, so even two lookups must not run at the same time.
NetKitTransport::Handle NetKitProtocol::FindAccepted(const SystemAddress& address) const
{
    // The index only hints: what it names is checked against the table.
    const UInt64 key = UInt64(address.binaryAddress) << 16 | address.port;
    // The port fills the low 16 bits and the address lies above it: address 1 with port 7 gives
    // 65536 + 7 = 65543.
    const auto hinted = m_AcceptedIndex.find(key);
    if (hinted != m_AcceptedIndex.end())
    {
        const auto found = m_Connections.find(hinted->second);
        if (found != m_Connections.end() && found->second.state == kAccepted && found->second.address == address)
            return found->first;
        // Entries leave m_Connections without touching the index, so a hint can name a handle that
        // is gone or now belongs to another address. It is removed, and the scan below stores a
        // new one if it finds a match.
        m_AcceptedIndex.erase(hinted);
    }
    for (const auto& entry : m_Connections)
    {
        if (entry.second.state == kAccepted && entry.second.address == address)
        {
            m_AcceptedIndex[key] = entry.first;
            return entry.first;
        }
    }
    return nullptr;
}

bool NetKitProtocol::SendEngine(const UInt8* data, size_t length, NetKitReliability reliability,
                                int orderingChannel, const SystemAddress& target, bool broadcast)
{
    // An empty message has no identifier byte, and a channel outside 0 to kNetOrderingChannels - 1
    // would map to the kit's channel 0 or past the last engine channel.
    if (length == 0 || length > m_MaximumMessageSize || orderingChannel < 0 ||
        orderingChannel >= kNetOrderingChannels)
        return false;
    if (!broadcast)
    {
        const NetKitTransport::Handle handle = FindAccepted(target);
        if (handle == nullptr || !m_Transport.Send(handle, orderingChannel + 1, data, length, reliability))
            return false;
        Connection& connection = m_Connections.find(handle)->second;
        connection.statistics.messagesSent++;
        connection.statistics.bytesSent += length;
        m_Statistics.messagesSent++;
        m_Statistics.bytesSent += length;
        return true;
    }
    // One failed send makes the result false, but the others still get the message. With nobody to
    // send to, the result stays true. Each recipient is counted: 100 bytes to three connections
    // add 3 messages and 300 bytes to the totals.
    bool sent = true;
    for (auto& entry : m_Connections)
    {
        Connection& connection = entry.second;
        if (connection.state != kAccepted)
            continue;
        if (connection.address == target)
            continue;
        if (!m_Transport.Send(entry.first, orderingChannel + 1, data, length, reliability))
        {
            sent = false;
            continue;
        }
        connection.statistics.messagesSent++;
        connection.statistics.bytesSent += length;
        m_Statistics.messagesSent++;
        m_Statistics.bytesSent += length;
    }
    return sent;
}

// An accepted connection closed with notice stays as kClosing until the transport reports its end;
// any other match is reset and erased at once. The loop does not stop at the first match, since an
// address can have more than one entry.
void NetKitProtocol::CloseConnection(const SystemAddress& address, bool notify)
{
    for (auto entry = m_Connections.begin(); entry != m_Connections.end();)
    {
        if (entry->second.address != address || entry->second.state == kClosing)
        {
            ++entry;
            continue;
        }
        ForgetPassword(entry->second);
        if (notify && entry->second.state == kAccepted)
        {
            entry->second.state = kClosing;
            m_Transport.Disconnect(entry->first, kCloseWithNotice, false);
            ++entry;
        }
        else
        {
            m_Transport.Reset(entry->first);
            entry = m_Connections.erase(entry);
        }
    }
}

void NetKitProtocol::CloseAll(bool notify, bool afterQueuedData)
{
    for (auto entry = m_Connections.begin(); entry != m_Connections.end();)
    {
        ForgetPassword(entry->second);
        if (notify && entry->second.state == kAccepted)
        {
            entry->second.state = kClosing;
            m_Transport.Disconnect(entry->first, kCloseWithNotice, afterQueuedData);
            // Entries that are closing, from here or from before, are kept so that their
            // disconnects can still finish. What is left when the caller stops waiting goes with
            // ForgetConnections.
            ++entry;
        }
        else if (entry->second.state == kClosing)
        {
            ++entry;
        }
        else
        {
            m_Transport.Reset(entry->first);
            entry = m_Connections.erase(entry);
        }
    }
}

void NetKitProtocol::Ping(const SystemAddress& address, UInt64 now)
{
    // With 64 pings outstanding, a 65th pushes out the first, whose pong is then dropped as
    // unknown.
    if (m_PendingPings.size() >= kMaximumPendingPings)
        m_PendingPings.erase(m_PendingPings.begin());
    PendingPing ping;
    ping.address = address;
    NetKitRandomBytes(&ping.token, sizeof(ping.token));
    // A ping sent at 5000 expires at 15000. OnDatagram wants the expiry later than the current
    // time, so a pong at exactly 15000 is too late.
    ping.expires = now + kPingLifetimeMs;
    m_PendingPings.push_back(ping);
    NetKitDatagram datagram;
    datagram.type = kNetDatagramPing;
    datagram.token = ping.token;
    datagram.pingTime = now;
    NetBitStream bytes;
    WriteKitDatagram(bytes, datagram);
    m_Transport.SendDatagram(address, bytes.GetData(), bytes.GetNumberOfBytesUsed());
}

bool NetKitProtocol::SendPluginFrame(const SystemAddress& address, UInt8 pluginId, const UInt8* bytes,
                                     size_t length)
{
    NetKitTransport::Handle handle = FindAccepted(address);
    if (handle == nullptr || length > m_MaximumMessageSize)
        return false;
    NetBitStream frame;
    WritePluginFrame(frame, pluginId, bytes, length);
    // Plug-in frames share channel 0 with the accept frame sent before them, so the other side has
    // already accepted the connection when they arrive. They are not counted in the statistics.
    return m_Transport.Send(handle, 0, frame.GetData(), frame.GetNumberOfBytesUsed(), kNetReliableOrdered);
}

void NetKitProtocol::SendPunch(const SystemAddress& address, UInt64 token)
{
    NetKitDatagram datagram;
    datagram.type = kNetDatagramPunch;
    datagram.token = token;
    NetBitStream bytes;
    WriteKitDatagram(bytes, datagram);
    m_Transport.SendDatagram(address, bytes.GetData(), bytes.GetNumberOfBytesUsed());
}

// Returns a copy, so the caller can go through it while connections open and close.
std::vector<SystemAddress> NetKitProtocol::GetAcceptedAddresses() const
{
    std::vector<SystemAddress> addresses;
    for (const auto& entry : m_Connections)
        if (entry.second.state == kAccepted)
            addresses.push_back(entry.second.address);
    return addresses;
}

bool NetKitProtocol::IsIncomingHandshake(NetKitTransport::Handle connection) const
{
    auto found = m_Connections.find(connection);
    return found != m_Connections.end() && !found->second.outgoing && found->second.state == kAwaitAnswer;
}

// Removes the entry without a notice and without touching the transport. Any later event for the
// handle finds no entry and is ignored. Incoming entries hold no password, so there is nothing to
// wipe.
void NetKitProtocol::ForgetIncomingHandshake(NetKitTransport::Handle connection)
{
    if (IsIncomingHandshake(connection))
        m_Connections.erase(connection);
}

NetKitPacket* NetKitProtocol::AllocatePacket(size_t length)
{
    // Small packets get the pool's size, so that they can go back to it.
    const size_t capacity = length <= kPooledPacketBytes ? kPooledPacketBytes : length;
    // Header and bytes share one block, with the data starting right behind the header, so freeing
    // the packet frees both.
    void* memory = ORVEX_MALLOC(kMemNetwork, sizeof(NetKitPacket) + capacity);
    NetKitPacket* packet = new (memory) NetKitPacket();
    packet->data = reinterpret_cast<UInt8*>(packet + 1);
    packet->length = static_cast<UInt32>(length);
    // Fits 32 bits only for lengths below 512 MiB, since 2^29 bytes times 8 is 2^32.
    packet->bitSize = static_cast<UInt32>(length * 8);
    packet->capacity = static_cast<UInt32>(capacity);
    return packet;
}

bool NetKitProtocol::IsPooled(const NetKitPacket& packet)
{
    // Capacity identifies the pool's packets, because a longer message is allocated with its own
    // length, which is above the pool's size.
    return packet.capacity == kPooledPacketBytes;
}

// Takes ownership of every packet in the list and empties it. Packets that are too large, or that
// find the pool full, are freed. Entries must not be null, since their capacity is read.
void NetKitProtocol::ReturnToPool(std::vector<NetKitPacket*>& packets)
{
    for (NetKitPacket* packet : packets)
    {
        if (m_Pool.size() < kMaximumPooledPackets && IsPooled(*packet))
            m_Pool.push_back(packet);
        else
            ReleasePacket(packet);
    }
    packets.clear();
}

void NetKitProtocol::ReleasePacket(NetKitPacket* packet)
{
    if (packet == nullptr)
        return;
    // The packet was built with placement new, so its destructor is called by hand and the memory
    // goes back to the allocator it came from; delete would not match.
    packet->~NetKitPacket();
    ORVEX_FREE(kMemNetwork, packet);
}

// Copies the bytes, so the caller's buffer may go at once, as the local byte in QueueNotice does.
void NetKitProtocol::QueuePacket(const UInt8* data, size_t length, const SystemAddress& sender, NetGUID guid)
{
    NetKitPacket* packet;
    if (length <= kPooledPacketBytes && !m_Pool.empty())
    {
        packet = m_Pool.back();
        m_Pool.pop_back();
        // A reused packet keeps its data pointer and capacity; everything else must be set again
        // here or below. A field added to NetKitPacket would otherwise keep its value from the
        // packet's last use.
        packet->length = static_cast<UInt32>(length);
        packet->bitSize = static_cast<UInt32>(length * 8);
    }
    else
        packet = AllocatePacket(length);
    // memcpy must not be given a null pointer even for 0 bytes, and an empty message may come with
    // one.
    if (length != 0)
        std::memcpy(packet->data, data, length);
    packet->systemAddress = sender;
    packet->guid = guid;
    m_Packets.push_back(packet);
    AnnounceQueued();
}

void NetKitProtocol::QueueNotice(UInt8 identifier, const SystemAddress& sender, NetGUID guid)
{
    QueuePacket(&identifier, 1, sender, guid);
}

// The packet now belongs to the caller, to be handed to ReturnToPool or ReleasePacket.
NetKitPacket* NetKitProtocol::PopPacket()
{
    if (m_Packets.empty())
        return nullptr;
    NetKitPacket* packet = m_Packets.front();
    m_Packets.pop_front();
    return packet;
}

void NetKitProtocol::TakePackets(std::deque<NetKitPacket*>& packets)
{
    // All packets are about to be taken, so only waiting plug-in frames keep the flag set. Relaxed
    // order makes it no more than a hint: it does not publish the queues' contents to another
    // thread.
    m_Queued.store(!m_PluginFrames.empty(), std::memory_order_relaxed);
    // An empty target simply trades places with the queue. Otherwise the new packets go behind
    // those not yet handed out, which keeps the order of arrival. The clear below drops pointers
    // only, as the packets now belong to the caller.
    if (packets.empty())
        packets.swap(m_Packets);
    else
        packets.insert(packets.end(), m_Packets.begin(), m_Packets.end());
    m_Packets.clear();
}

void NetKitProtocol::TakePluginFrames(std::vector<NetKitPluginFrame>& frames)
{
    m_Queued.store(!m_Packets.empty(), std::memory_order_relaxed);
    // Appends to what the caller still holds, moving each frame so that its bytes are not copied.
    for (NetKitPluginFrame& frame : m_PluginFrames)
        frames.push_back(std::move(frame));
    m_PluginFrames.clear();
}

bool NetKitProtocol::PopPluginFrame(NetKitPluginFrame& frame)
{
    if (m_PluginFrames.empty())
        return false;
    frame = std::move(m_PluginFrames.front());
    m_PluginFrames.pop_front();
    return true;
}

// Frees waiting and pooled packets alike. Those already handed out by TakePackets or PopPacket are
// not touched and stay their holder's to release.
void NetKitProtocol::ClearQueues()
{
    for (NetKitPacket* packet : m_Packets)
        ReleasePacket(packet);
    m_Packets.clear();
    m_PluginFrames.clear();
    for (NetKitPacket* packet : m_Pool)
        ReleasePacket(packet);
    m_Pool.clear();
}

// Leaves statistics unchanged when it returns false. The counters live in the connection's entry,
// so they start from 0 after a reconnect, while the peer's totals go on.
bool NetKitProtocol::GetStatistics(const SystemAddress& address, NetKitStatistics& statistics) const
{
    for (const auto& entry : m_Connections)
    {
        if (entry.second.state == kAccepted && entry.second.address == address)
        {
            statistics = entry.second.statistics;
            return true;
        }
    }
    return false;
}

// Empties the tables without telling the transport or queuing notices, and packets not yet taken
// are lost. The incoming password and the peer's totals stay. Leftover hints in m_AcceptedIndex do
// no harm, as FindAccepted checks them against the table.
void NetKitProtocol::ForgetConnections()
{
    for (auto& entry : m_Connections)
        ForgetPassword(entry.second);
    m_Connections.clear();
    m_PendingPings.clear();
    ClearQueues();
}
