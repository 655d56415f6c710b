#pragma once

// The ICMP ping of one address on a worker thread. The main thread queues a
// PingTime record; the ping thread fills in the round-trip time and marks it
// done. Both sides hold a reference; the last release frees the record.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Threads/Mutex.h"

#include <cstddef>
#include <string>
#include <sys/types.h>

struct sockaddr;

class PingTime
{
public:
    // A record for address with one reference, the caller's.
    static PingTime* Create(const std::string& address);
    void Retain();
    // The last release destroys the record.
    void Release();

    // Milliseconds, -1 until measured or after a failure.
    int GetTime();
    bool IsDone();
    std::string GetAddress();

    // The ping thread's side.
    void Begin();
    void Finish(int time);

private:
    PingTime() = default;
    ~PingTime() = default;

    Mutex m_Mutex;
    int m_Time = -1;
    bool m_Done = false;
    int m_ReferenceCount = 1;
    std::string m_Address;
};

enum
{
    kPingPacketSize = 64,
    kIcmpHeaderSize = 8,
    kIcmpEchoRequest = 8,
    kIcmpEchoReply = 0,
};

// The 16-bit one's-complement checksum (RFC 1071) of data taken as 16-bit
// words in memory order, an odd last byte added alone; store the result in
// memory order too.
UInt16 InternetChecksum(const void* data, size_t length);

// The echo request the ping sends: type 8, code and identifier 0, 55 bytes
// of 'X', a final 0, the checksum in bytes 2-3.
void BuildEchoRequest(UInt8 (&packet)[kPingPacketSize]);

// Whether bytes received from source answer request sent to target: an echo
// reply from target that carries the request's data back after its header.
// A raw socket's bytes start with the IP header (withIpHeader).
bool IsEchoReplyTo(const UInt8* bytes, size_t length, bool withIpHeader, UInt32 source, UInt32 target,
                   const UInt8 (&request)[kPingPacketSize]);

// The socket calls the ping makes; null members use the system's own. Tests
// replace them to fail one step or deliver bytes of their own.
struct PingSocketSeams
{
    int (*open)(int domain, int type, int protocol) = nullptr;
    int (*setOption)(int socket, int level, int name, const void* value, unsigned length) = nullptr;
    int (*connect)(int socket, const sockaddr* address, unsigned length) = nullptr;
    ssize_t (*send)(int socket, const void* data, size_t length, int flags) = nullptr;
    // from is an IPv4 address (sockaddr_in).
    ssize_t (*receive)(int socket, void* data, size_t length, int flags, sockaddr* from, unsigned* fromLength) =
        nullptr;
    int (*close)(int socket) = nullptr;
};
PingSocketSeams& GetPingSocketSeams();

// The ping thread's entry: pings the record's address once and marks it
// done; releases the thread's reference to the record on every exit. Opens a
// datagram ICMP socket where the system allows it, else a raw one.
void* PingThreadMain(void* pingTime);
