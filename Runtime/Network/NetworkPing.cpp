/*
 * Measures the round trip to an IPv4 host with one ICMP echo, on a thread of its own.
 * PingThreadMain takes a reference-counted record, opens a socket, sends the request and reads
 * packets until the matching reply arrives or the time runs out, then stores the milliseconds or
 * -1. The record is what the two threads share: its mutex guards the time, the done flag and the
 * count, and the poller reads the time once the record is done. Socket calls go through a
 * replaceable table that falls back to the system's functions.
 */
#include "Runtime/Network/NetworkPing.h"

#include "Runtime/Network/Kit/NetKitClock.h"
#include "Runtime/Utilities/LogAssert.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace
{
// How long the ping waits for its answer.
constexpr UInt64 kPingTimeoutMs = 1000;

// Like the wrappers below, it looks the table up on each call, so a replaced entry takes effect at
// once and a null entry means the system call.
int OpenSocket(int domain, int type, int protocol)
{
    const PingSocketSeams& seams = GetPingSocketSeams();
    return seams.open != nullptr ? seams.open(domain, type, protocol) : ::socket(domain, type, protocol);
}

int SetOption(int socket, int level, int name, const void* value, unsigned length)
{
    const PingSocketSeams& seams = GetPingSocketSeams();
    return seams.setOption != nullptr ? seams.setOption(socket, level, name, value, length)
                                      : ::setsockopt(socket, level, name, value, socklen_t(length));
}

int ConnectSocket(int socket, const sockaddr* address, unsigned length)
{
    const PingSocketSeams& seams = GetPingSocketSeams();
    return seams.connect != nullptr ? seams.connect(socket, address, length)
                                    : ::connect(socket, address, socklen_t(length));
}

ssize_t SendBytes(int socket, const void* data, size_t length)
{
    const PingSocketSeams& seams = GetPingSocketSeams();
    return seams.send != nullptr ? seams.send(socket, data, length, 0) : ::send(socket, data, length, 0);
}

ssize_t ReceiveBytes(int socket, void* data, size_t length, sockaddr_in& from)
{
    const PingSocketSeams& seams = GetPingSocketSeams();
    unsigned fromLength = sizeof from;
    // The table's function takes an unsigned length and the system call a socklen_t, hence the two
    // variables. The returned address length is dropped; the caller uses only the address.
    if (seams.receive != nullptr)
        return seams.receive(socket, data, length, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    socklen_t systemLength = sizeof from;
    return ::recvfrom(socket, data, length, 0, reinterpret_cast<sockaddr*>(&from), &systemLength);
}

int CloseSocket(int socket)
{
    const PingSocketSeams& seams = GetPingSocketSeams();
    return seams.close != nullptr ? seams.close(socket) : ::close(socket);
}

// Splits the time into whole seconds and microseconds: 1000 ms gives 1 s and 0 us, 250 ms gives 0
// s and 250000 us. Zero must not be passed, because a zero SO_RCVTIMEO means no time-out at all.
bool SetReceiveTimeout(int socket, UInt64 milliseconds)
{
    timeval timeout;
    timeout.tv_sec = time_t(milliseconds / 1000);
    timeout.tv_usec = suseconds_t((milliseconds % 1000) * 1000);
    return SetOption(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) == 0;
}

// The ping's outcome: the time stored, the record done, the thread's
// reference released.
void* EndPing(PingTime& record, int time)
{
    // Finish must come before Release, which may delete the record; the caller must not touch the
    // record afterwards.
    record.Finish(time);
    record.Release();
    return nullptr;
}
} // namespace

PingSocketSeams& GetPingSocketSeams()
{
    static PingSocketSeams seams;
    return seams;
}

// The record ----------------------------------------------------------------------

PingTime* PingTime::Create(const std::string& address)
{
    PingTime* record = new PingTime();
    record->m_Address = address;
    return record;
}

void PingTime::Retain()
{
    MutexAutoLock hold(m_Mutex);
    ++m_ReferenceCount;
}

// Drops one reference and deletes the record with the last one, so the caller's pointer is
// finished with after this call.
void PingTime::Release()
{
    bool last;
    {
        // The inner scope unlocks the mutex before the delete. The mutex is a member, and
        // unlocking it after the record is gone would touch freed memory.
        MutexAutoLock hold(m_Mutex);
        last = --m_ReferenceCount == 0;
    }
    if (last)
        delete this;
}

int PingTime::GetTime()
{
    MutexAutoLock hold(m_Mutex);
    return m_Time;
}

bool PingTime::IsDone()
{
    MutexAutoLock hold(m_Mutex);
    return m_Done;
}

// Returns a copy made under the lock, so the caller's string does not depend on the record's
// lifetime.
std::string PingTime::GetAddress()
{
    MutexAutoLock hold(m_Mutex);
    return m_Address;
}

void PingTime::Begin()
{
    MutexAutoLock hold(m_Mutex);
    m_Time = -1;
    m_Done = false;
}

// Time and flag change under one lock, so a thread that sees IsDone return true then reads the
// final time.
void PingTime::Finish(int time)
{
    MutexAutoLock hold(m_Mutex);
    m_Time = time;
    m_Done = true;
}

// The packet ----------------------------------------------------------------------

UInt16 InternetChecksum(const void* data, size_t length)
{
    const UInt8* bytes = static_cast<const UInt8*>(data);
    UInt32 sum = 0;
    while (length > 1)
    {
        UInt16 word;
        // Copied rather than cast, since the data need not be aligned for 16-bit reads.
        std::memcpy(&word, bytes, sizeof word);
        sum += word;
        bytes += 2;
        length -= 2;
    }
    if (length > 0)
        sum += *bytes;
    // Folds the carries back into the low 16 bits. One pass may not do: 0x1FFFF becomes 0x10000,
    // which still has a carry, and then 0x0001, whose complement 0xFFFE is returned.
    while ((sum >> 16) != 0)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return UInt16(~sum);
}

void BuildEchoRequest(UInt8 (&packet)[kPingPacketSize])
{
    std::memset(packet, 0, sizeof packet);
    packet[0] = kIcmpEchoRequest;
    std::memset(packet + kIcmpHeaderSize, 'X', kPingPacketSize - kIcmpHeaderSize - 1);
    packet[kPingPacketSize - 1] = 0;
    // Computed while the checksum field is still zero, as the ICMP checksum requires, and then
    // copied into that field at offset 2. Any later change to the packet would invalidate it.
    const UInt16 checksum = InternetChecksum(packet, sizeof packet);
    std::memcpy(packet + 2, &checksum, sizeof checksum);
}

// Decides whether a received packet answers this request. The sender must be the target, and the
// payload must come back unchanged. The checksum, identifier and sequence fields are not compared:
// the checksum differs with the type, and the system may rewrite the identifier on a datagram
// socket.
bool IsEchoReplyTo(const UInt8* bytes, size_t length, bool withIpHeader, UInt32 source, UInt32 target,
                   const UInt8 (&request)[kPingPacketSize])
{
    if (source != target)
        return false;
    if (withIpHeader)
    {
        if (length < 20 || (bytes[0] >> 4) != 4)
            return false;
        // The low four bits count 32-bit words: a first byte of 0x45 means version 4 and 5 * 4 =
        // 20 header bytes. A count below 20 or beyond the packet is rejected before the pointer
        // moves.
        const size_t header = size_t(bytes[0] & 0x0F) * 4;
        if (header < 20 || header > length)
            return false;
        bytes += header;
        length -= header;
    }
    return length == kPingPacketSize && bytes[0] == kIcmpEchoReply && bytes[1] == 0 &&
           std::memcmp(bytes + kIcmpHeaderSize, request + kIcmpHeaderSize, kPingPacketSize - kIcmpHeaderSize) == 0;
}

// The thread ----------------------------------------------------------------------

void* PingThreadMain(void* pingTime)
{
    // The thread owns one reference to the record, so every way out goes through EndPing.
    PingTime& record = *static_cast<PingTime*>(pingTime);
    record.Begin();
    const std::string address = record.GetAddress();
    if (address.empty())
    {
        LogMessage("No IP present in PingTime structure.", 0, __FILE__, __LINE__, kLogEngineError, 0, 0);
        return EndPing(record, -1);
    }
    sockaddr_in target;
    std::memset(&target, 0, sizeof target);
    target.sin_family = AF_INET;
    if (inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1)
    {
        LogMessage(("Ping: Not an IPv4 address: " + address).c_str(), 0, __FILE__, __LINE__, kLogEngineError, 0, 0);
        return EndPing(record, -1);
    }

    // The datagram socket needs the process's group in the system's ping
    // range; a raw socket (which needs the right to open one) stands in.
    bool raw = false;
    int socket = OpenSocket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (socket < 0)
    {
        const int datagramError = errno;
        socket = OpenSocket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
        raw = socket >= 0;
        // The raw attempt has overwritten errno; this puts back the datagram socket's error, the
        // one perror then reports.
        if (socket < 0)
            errno = datagramError;
    }
    if (socket < 0)
    {
        std::perror("Ping: Error creating socket");
        return EndPing(record, -1);
    }
    if (!SetReceiveTimeout(socket, kPingTimeoutMs))
    {
        // Without a time-out the receive could wait for ever.
        std::perror("Ping: Error setting socket options");
        CloseSocket(socket);
        return EndPing(record, -1);
    }
    // On these sockets connect exchanges no packets. It fixes the peer, which lets SendBytes work
    // without an address.
    if (ConnectSocket(socket, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0)
    {
        std::perror("Ping: Error during connect");
        CloseSocket(socket);
        return EndPing(record, -1);
    }

    UInt8 request[kPingPacketSize];
    BuildEchoRequest(request);
    // Taken before the send, so the measured time includes it.
    const UInt64 start = GetNetKitTime();
    if (SendBytes(socket, request, sizeof request) < ssize_t(sizeof request))
    {
        std::perror("Ping: Error sending ICMP packet");
        CloseSocket(socket);
        return EndPing(record, -1);
    }

    // Only the echo reply counts: a raw socket also sees the request itself
    // on the loopback and other ICMP traffic of the machine.
    int time = -1;
    // The extra 60 bytes hold the largest IPv4 header, 15 * 4, which a raw socket delivers in
    // front of the ICMP packet.
    UInt8 reply[kPingPacketSize + 60];
    for (;;)
    {
        sockaddr_in from;
        std::memset(&from, 0, sizeof from);
        const ssize_t received = ReceiveBytes(socket, reply, raw ? sizeof reply : size_t(kPingPacketSize), from);
        if (received < 0)
        {
            std::perror("Ping: Error receiving ICMP packet response. Possibly a timeout.");
            break;
        }
        if (received == 0)
        {
            std::printf("Ping: Nothing to receive\n");
            break;
        }
        const UInt64 elapsed = GetNetKitTime() - start;
        if (IsEchoReplyTo(reply, size_t(received), raw, from.sin_addr.s_addr, target.sin_addr.s_addr, request))
        {
            time = int(elapsed);
            break;
        }
        // An unrelated packet must not restart the full wait, so the time-out shrinks to what is
        // left: after 300 ms it becomes 700. The first test also keeps the remainder above zero,
        // which would otherwise switch the time-out off or wrap round.
        if (elapsed >= kPingTimeoutMs || !SetReceiveTimeout(socket, kPingTimeoutMs - elapsed))
        {
            // Running out of time here is not a failed call, so errno is set to the value an
            // expired receive gives and perror prints the same text.
            errno = EAGAIN;
            std::perror("Ping: Error receiving ICMP packet response. Possibly a timeout.");
            break;
        }
    }
    // A failed close is only reported; the time already measured still stands.
    if (CloseSocket(socket) != 0)
        std::perror("Ping: Error closing socket");
    return EndPing(record, time);
}
