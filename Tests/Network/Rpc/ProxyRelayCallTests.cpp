// Remote calls through the proxy relay: test-peer clients relayed by a proxy
// of our own beside a direct one, the server's relaying between them, one
// player's calls and buffered calls for a relayed client joining later. The
// test runs in a fresh process.

#include "Runtime/Network/Kit/NetKitPeer.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Tests/Network/Rpc/RpcTestSupport.h"
#include "Tests/Network/Support/TestProxy.h"
#include "Tests/Support/FreshProcess.h"

#include <gtest/gtest.h>

namespace proxy_call_tests
{
using namespace rpc_tests;

NetBitStream IntCall(int mode, SInt32 value, int relayTo = -1)
{
    NetBitStream stream = CallHeader(kTargetID, mode, relayTo);
    stream.Write32(UInt32(value));
    return stream;
}

// Calls named name the proxy passed on to target inside its 134.
size_t CallsThroughProxy(const TestProxy& proxy, const SystemAddress& target, const std::string& name)
{
    size_t count = 0;
    for (const std::vector<UInt8>& message : proxy.Downstream())
    {
        NetBitStream header(message.data(), message.size());
        UInt8 identifier = 0;
        SystemAddress address;
        header.Read8(identifier);
        header.ReadSystemAddress(address);
        NetKitRpcCall call;
        std::string error;
        count += address == target && ParseRpcPacket(message.data() + 7, message.size() - 7, call, error) &&
                         call.name == name
                     ? 1
                     : 0;
    }
    return count;
}

TEST(RemoteCallProxyTest, CallsReachRelayedClientsThroughTheProxyAndComeBackFromThem)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartServer();
            TestProxy proxy;
            ASSERT_TRUE(NetworkTestDriving::SetUpRelay(network, proxy));
            std::unique_ptr<NetKitTestPeer> direct = Join(network);
            std::unique_ptr<NetKitTestPeer> first = NetworkTestDriving::JoinThroughProxy(network, proxy);
            std::unique_ptr<NetKitTestPeer> second = NetworkTestDriving::JoinThroughProxy(network, proxy);
            first->leaveRpcs = true;
            second->leaveRpcs = true;
            MakeTarget("Target", kTargetID, {"Receiver"});
            ASSERT_EQ(network.GetPlayers().size(), 3u);
            const SystemAddress firstAddress = network.GetPlayers()[1].address;
            const SystemAddress secondAddress = network.GetPlayers()[2].address;
            const int secondID = network.GetPlayers()[2].playerID;
            std::vector<NetKitTestPeer*> peers = {direct.get(), first.get(), second.get(), &proxy.TestPeer()};

            // To all others from the direct client: the relayed ones get it
            // through the proxy, with its timestamp.
            ASSERT_TRUE(SendCall(*direct, ServerAddress(network), "Shared", IntCall(kRPCOthers, 1), 5001));
            ASSERT_TRUE(RunFrames(peers, [&]
                                  { return CallsKept(*first, "Shared").size() + CallsKept(*second, "Shared").size() == 2; }));
            EXPECT_TRUE(JournalHas("Receiver.Shared 1"));
            EXPECT_EQ(CallsThroughProxy(proxy, firstAddress, "Shared"), 1u);
            EXPECT_EQ(CallsThroughProxy(proxy, secondAddress, "Shared"), 1u);
            EXPECT_EQ(CallsKept(*first, "Shared")[0].timestamp, 5001u);

            // From a relayed client: through the proxy as 135 with 11, run on
            // the server and relayed to the others.
            for (NetKitTestPeer* peer : peers)
                peer->ClearKept();
            Journal().clear();
            ASSERT_TRUE(SendCall(*first, proxy.Address(), "Shared", IntCall(kRPCOthers, 2), 5002));
            ASSERT_TRUE(RunFrames(peers, [&]
                                  { return CallsKept(*direct, "Shared").size() + CallsKept(*second, "Shared").size() == 2; }));
            EXPECT_EQ(Journal(), "Receiver.Shared 2\n");
            EXPECT_TRUE(CallsKept(*first, "Shared").empty());
            bool forwarded = false;
            for (const std::vector<UInt8>& message : proxy.Forwarded())
                forwarded = forwarded || (message.size() > 17 && message[0] == 135 && message[16] == 11);
            EXPECT_TRUE(forwarded);

            // One player's call to a relayed player goes through the proxy.
            for (NetKitTestPeer* peer : peers)
                peer->ClearKept();
            Journal().clear();
            ASSERT_TRUE(SendCall(*direct, ServerAddress(network), "Shared", IntCall(3, 77, secondID), 1));
            ASSERT_TRUE(RunFrames(peers, [&] { return CallsKept(*second, "Shared").size() == 1; }));
            EXPECT_EQ(CallsThroughProxy(proxy, secondAddress, "Shared"), 3u);
            EXPECT_TRUE(CallsKept(*first, "Shared").empty());
            EXPECT_EQ(Journal(), "");

            // Buffered calls reach a relayed client joining later.
            ASSERT_TRUE(SendCall(*direct, ServerAddress(network), "Shared", IntCall(kRPCOthers | kRPCBuffered, 9), 1));
            ASSERT_TRUE(RunFrames(peers, [&] { return network.GetBufferedRPCs().size() == 1; }));
            std::unique_ptr<NetKitTestPeer> late = NetworkTestDriving::JoinThroughProxy(network, proxy);
            late->leaveRpcs = true;
            peers.push_back(late.get());
            ASSERT_TRUE(RunFrames(peers, [&] { return CallsKept(*late, "Shared").size() == 1; }));
            NetBitStream payload(CallsKept(*late, "Shared")[0].payload.data(),
                                 CallsKept(*late, "Shared")[0].payload.size());
            NetworkViewID id;
            UInt8 mode = 0;
            UInt32 value = 0;
            ASSERT_TRUE(ReadViewID(payload, id) && payload.ReadBitsOf(mode, 3) && payload.Read32(value));
            EXPECT_EQ(value, 9u);
        });
}
} // namespace proxy_call_tests
