#pragma once

// A connection tester for tests, on 127.0.0.1 with a port the system
// chooses. It answers a NAT-type request with a scripted type, and a port
// probe by connecting to the announced port from its own peer (so from the
// address it listens on) or by answering 254. It can stay silent, or drop
// the connection of whoever asks. Nothing runs unless Pump is called.

#include "Tests/Network/Support/NetKitTestPeer.h"

#include <memory>

class TestConnectionTester
{
public:
    enum Answer
    {
        kAnswer,
        kSilent,
        // The connection closes with notice (19 on the other side).
        kDisconnect,
        // The connection is dropped without notice (20 on the other side).
        kDropSilently,
    };
    enum Probe
    {
        kConnectIn,
        kUnreachable,
    };

    explicit TestConnectionTester(unsigned maximumConnections = 8);
    ~TestConnectionTester();

    SystemAddress Address() const { return m_Peer.Address(); }
    NetKitTestPeer& TestPeer() { return m_Peer; }
    void Pump();

    int natType = 0;
    Answer answer = kAnswer;
    Probe probe = kConnectIn;
    int natRequests = 0;
    int probes = 0;

private:
    class Plugin;
    // Answers a request of sender; false when the answer is to say nothing.
    bool Respond(const SystemAddress& sender);

    NetKitTestPeer m_Peer;
    std::unique_ptr<Plugin> m_Plugin;
};
