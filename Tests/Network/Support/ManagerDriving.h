#pragma once

// Driving a started player's network manager against kit test peers on
// 127.0.0.1: frames run until a condition holds, and peers joined to a
// server manager. Inline, so that the test support library itself need not
// link the engine's network manager.

#include "Runtime/Network/Kit/NetKitTypes.h"
#include "Runtime/Network/NetworkManager.h"
#include "Tests/Network/Support/NetKitTestPeer.h"
#include "Tests/Network/Support/TestProxy.h"
#include "Tests/Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace NetworkTestDriving
{
constexpr UInt32 kLoopback = 0x7F000001;
constexpr double kWait = 20.0;

// Runs manager frames and pumps the peers until done answers true.
inline bool RunFrames(NetworkManager& network, const std::vector<NetKitTestPeer*>& peers,
                      const std::function<bool()>& done)
{
    return WaitUntil(
        [&]
        {
            network.NetworkUpdate();
            for (NetKitTestPeer* peer : peers)
                peer->Pump();
            return done();
        },
        kWait);
}

inline bool HasKept(const NetKitTestPeer& peer, int identifier)
{
    for (const ReceivedPacket& packet : peer.Kept())
    {
        if (packet.Identifier() == identifier)
            return true;
    }
    return false;
}

inline SystemAddress ServerAddress(const NetworkManager& network)
{
    return SystemAddress(kLoopback, UInt16(network.GetPort()));
}

// A test peer joined to the server manager: connected, join request sent and
// the welcome received.
inline std::unique_ptr<NetKitTestPeer> Join(NetworkManager& network)
{
    auto peer = std::make_unique<NetKitTestPeer>();
    EXPECT_TRUE(peer->Connect(ServerAddress(network)));
    EXPECT_TRUE(RunFrames(network, {peer.get()}, [&] { return HasKept(*peer, kNetIdConnectionRequestAccepted); }));
    EXPECT_TRUE(peer->SendRaw({kMsgJoinRequest, 0, 0, 0, 1}, kNetReliableOrdered, ServerAddress(network)));
    EXPECT_TRUE(RunFrames(network, {peer.get()}, [&] { return HasKept(*peer, kMsgWelcomeClient); }));
    return peer;
}

// A join request for server as a client sends it to the proxy: without a
// password and without NAT.
inline std::vector<UInt8> ProxyJoinRequest(const SystemAddress& server)
{
    NetBitStream request;
    request.Write8(kMsgProxyJoinRequest);
    request.Write32(1);
    request.WriteSystemAddress(server);
    request.WriteBit(false);
    request.WriteBit(false);
    request.Write32(1);
    return std::vector<UInt8>(request.GetData(), request.GetData() + request.GetNumberOfBytesUsed());
}

// A test peer joined to the server manager through the proxy (which the
// server set up its relay with): connected to the proxy, its join request
// sent and the welcome received through the proxy. Its calls are kept as
// packets.
inline std::unique_ptr<NetKitTestPeer> JoinThroughProxy(NetworkManager& network, TestProxy& proxy)
{
    auto peer = std::make_unique<NetKitTestPeer>();
    peer->leaveRpcs = true;
    EXPECT_TRUE(peer->Connect(proxy.Address()));
    EXPECT_TRUE(RunFrames(network, {peer.get(), &proxy.TestPeer()},
                          [&] { return HasKept(*peer, kNetIdConnectionRequestAccepted); }));
    EXPECT_TRUE(peer->SendRaw(ProxyJoinRequest(ServerAddress(network)), kNetReliableOrdered, proxy.Address()));
    EXPECT_TRUE(RunFrames(network, {peer.get(), &proxy.TestPeer()}, [&] { return HasKept(*peer, kMsgWelcomeClient); }));
    return peer;
}

// The server manager's relay set up with the proxy: use proxy on, connected
// to it and its relay port taken.
inline bool SetUpRelay(NetworkManager& network, TestProxy& proxy)
{
    network.SetProxy(true, proxy.Address(), "");
    if (!network.GetPeer().Connect("127.0.0.1", proxy.Address().port, nullptr, 0))
        return false;
    return RunFrames(network, {&proxy.TestPeer()}, [&] { return network.GetRelayPort() != 0; });
}
} // namespace NetworkTestDriving
