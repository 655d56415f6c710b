#pragma once

// A proxy server for tests, on 127.0.0.1 with a port the system chooses,
// over the kit. A server that sends the relay setup (136) becomes the
// proxy's server and is answered with the proxy's version and a relay port
// (0 when scripted so). A client's join request (132) starts the relayed
// password proof with the server; once the server accepts it the join goes
// on as 135 with the client's address, 131, the proxy's version and the
// client's protocol version, and a refusal is passed to the client. A
// client's state (its 133 prefix removed), its remote calls and its
// departure (19) go to the server inside 135 with the client's address; the
// server's 134 messages go, unwrapped, to the client they name. The proxy
// can ask a password of those that connect to it, and drop a client or the
// server. Nothing runs unless Pump is called.

#include "Tests/Network/Support/NetKitTestPeer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class TestProxy
{
public:
    static constexpr UInt32 kVersion = 3;

    explicit TestProxy(const std::string& password = "");
    ~TestProxy();

    SystemAddress Address() const { return m_Peer.Address(); }
    NetKitTestPeer& TestPeer() { return m_Peer; }
    // Takes and handles what arrived; pumping TestPeer() does the same.
    void Pump() { m_Peer.Pump(); }

    // Closes the connection with notice; a client's departure is told to the
    // server.
    void DropClient(const SystemAddress& client);
    void DropServer();

    const SystemAddress& Server() const { return m_Server; }
    // Clients that sent a join request, and the server each asked for.
    const std::map<SystemAddress, SystemAddress>& Clients() const { return m_Clients; }
    // Every 134 message from the server and every 135 message to it, whole.
    const std::vector<std::vector<UInt8>>& Downstream() const { return m_Downstream; }
    const std::vector<std::vector<UInt8>>& Forwarded() const { return m_Forwarded; }
    // Join requests taken, whole.
    const std::vector<std::vector<UInt8>>& JoinRequests() const { return m_JoinRequests; }

    // The relay port the proxy reports (0: none free).
    UInt16 relayPort = 41746;

private:
    class Plugin;
    void HandleKept();
    void Handle(const ReceivedPacket& packet);
    void HandleFrame(const SystemAddress& sender, const UInt8* data, size_t length);
    void Forward(const SystemAddress& client, const UInt8* message, size_t length);
    void ForgetClient(const SystemAddress& client);

    NetKitTestPeer m_Peer;
    std::unique_ptr<Plugin> m_Plugin;
    SystemAddress m_Server;
    std::map<SystemAddress, SystemAddress> m_Clients;
    // Each client's protocol version, from its join request, until the join
    // is forwarded.
    std::map<SystemAddress, UInt32> m_PendingJoins;
    std::vector<std::vector<UInt8>> m_Downstream;
    std::vector<std::vector<UInt8>> m_Forwarded;
    std::vector<std::vector<UInt8>> m_JoinRequests;
};
