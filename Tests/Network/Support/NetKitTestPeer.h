#pragma once

// A kit peer for tests: started on 127.0.0.1 with a port the system chooses,
// sending raw engine bytes, and waiting for packets with a time limit.

#include "Runtime/Network/Kit/NetKitPeer.h"

#include <functional>
#include <string>
#include <vector>

// A copy of one packet taken from a peer.
struct ReceivedPacket
{
    SystemAddress sender;
    NetGUID guid = 0;
    std::vector<UInt8> bytes;

    int Identifier() const { return bytes.empty() ? -1 : bytes[0]; }
};

class NetKitTestPeer
{
public:
    // Seconds a wait lasts at most before it counts as a failure.
    static constexpr double kWaitSeconds = 10.0;

    explicit NetKitTestPeer(unsigned maximumConnections = 8, const std::string& password = "",
                            int threadSleepMs = 1);
    ~NetKitTestPeer();
    NetKitTestPeer(const NetKitTestPeer&) = delete;
    NetKitTestPeer& operator=(const NetKitTestPeer&) = delete;

    NetKitPeer& Peer() { return *m_Peer; }
    SystemAddress Address() const { return m_Peer->GetOwnAddress(); }
    bool Started() const { return m_Started; }

    // Queues a connection to address with password.
    bool Connect(const SystemAddress& address, const std::string& password = "", unsigned attempts = 12,
                 unsigned intervalMs = 500);
    // Connects and waits for notice 14 here and 17 there (the other peer is
    // pumped too).
    bool ConnectAndWait(NetKitTestPeer& server, const std::string& password = "");

    bool SendRaw(const std::vector<UInt8>& bytes, NetKitReliability reliability, const SystemAddress& target,
                 int orderingChannel = 0);

    // Takes packets (Receive, or ReceiveLeavingRpcs when leaveRpcs) until one
    // matches; what does not match is kept for later waits. Also pumps the
    // other peers given, so that both sides of a handshake make progress.
    bool WaitFor(const std::function<bool(const ReceivedPacket&)>& match, ReceivedPacket* found = nullptr,
                 double seconds = kWaitSeconds, std::vector<NetKitTestPeer*> alsoPump = {});
    bool WaitForIdentifier(int identifier, ReceivedPacket* found = nullptr, double seconds = kWaitSeconds,
                           std::vector<NetKitTestPeer*> alsoPump = {});
    // Takes packets until at least count are kept.
    bool WaitForCount(size_t count, double seconds = kWaitSeconds);
    // Takes whatever is queued now into the kept packets.
    void Pump();
    // Packets taken and not yet matched by a wait.
    const std::vector<ReceivedPacket>& Kept() const { return m_Kept; }
    void ClearKept() { m_Kept.clear(); }
    bool leaveRpcs = false;
    // Called at the end of every Pump (a stand-in server handles what it
    // kept).
    std::function<void()> afterPump;

private:
    NetKitPeer* m_Peer;
    bool m_Started = false;
    std::vector<ReceivedPacket> m_Kept;
};
