// Remote calls through the proxy relay: test-peer clients relayed by a proxy
// of our own beside a direct one, the server's relaying between them, one
// player's calls and buffered calls for a relayed client joining later; and
// a server, the proxy and two clients through it in processes of their own.

#include "Runtime/Network/Kit/NetKitPeer.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Tests/Network/Rpc/RpcTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Network/NetworkView.h"
#include "Tests/Network/Support/FreshProcesses.h"
#include "Tests/Network/Support/TestProxy.h"
#include "Tests/Support/FreshProcess.h"
#include "Tests/Support/WaitUntil.h"

#include <string>

#include <gtest/gtest.h>

namespace proxy_call_tests
{
using namespace rpc_tests;

NetBitStream IntCall(int mode, SInt32 value, int relayTo = -1)
{
    // Writes the header for the shared target first and the value after it, the order in which the
    // buffered call is read back at the end of the first test. relayTo names a single receiving
    // player, and -1 stands for none.
    NetBitStream stream = CallHeader(kTargetID, mode, relayTo);
    stream.Write32(UInt32(value));
    return stream;
}

// Calls named name the proxy passed on to target inside its 134.
size_t CallsThroughProxy(const TestProxy& proxy, const SystemAddress& target, const std::string& name)
{
    size_t count = 0;
    // Downstream holds what the proxy has passed on since it started. Clearing the peers' kept
    // packets does not empty it, so counts taken from it add up over a test.
    for (const std::vector<UInt8>& message : proxy.Downstream())
    {
        NetBitStream header(message.data(), message.size());
        UInt8 identifier = 0;
        SystemAddress address;
        // Read only to move on to the address behind it.
        header.Read8(identifier);
        header.ReadSystemAddress(address);
        NetKitRpcCall call;
        std::string error;
        // The wrapper is 7 bytes, one for the identifier and six for the address, and the call
        // starts after it. Messages for other targets are not parsed, and those that are no calls
        // fail to parse and count as 0.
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
            // The relay has to stand before the first client joins through the proxy.
            ASSERT_TRUE(NetworkTestDriving::SetUpRelay(network, proxy));
            std::unique_ptr<NetKitTestPeer> direct = Join(network);
            std::unique_ptr<NetKitTestPeer> first = NetworkTestDriving::JoinThroughProxy(network, proxy);
            std::unique_ptr<NetKitTestPeer> second = NetworkTestDriving::JoinThroughProxy(network, proxy);
            MakeTarget("Target", kTargetID, {"Receiver"});
            // The players are listed in the order they joined: the direct client at 0 and the
            // relayed ones at 1 and 2. The indexes below rely on that.
            ASSERT_EQ(network.GetPlayers().size(), 3u);
            const SystemAddress firstAddress = network.GetPlayers()[1].address;
            const SystemAddress secondAddress = network.GetPlayers()[2].address;
            const int secondID = network.GetPlayers()[2].playerID;
            // The proxy's own peer is driven along with the clients, because the relayed ones get
            // nothing unless it passes messages on.
            std::vector<NetKitTestPeer*> peers = {direct.get(), first.get(), second.get(), &proxy.TestPeer()};

            // To all others from the direct client: the relayed ones get it
            // through the proxy, with its timestamp.
            ASSERT_TRUE(SendCall(*direct, ServerAddress(network), "Shared", IntCall(kRPCOthers, 1), 5001));
            // Waits for two copies in total. That each client got one of them is checked through
            // the proxy's messages below.
            ASSERT_TRUE(RunFrames(
                peers, [&] { return CallsKept(*first, "Shared").size() + CallsKept(*second, "Shared").size() == 2; }));
            // The server is one of the others from the direct client's side, so it runs the call
            // as well as relaying it.
            EXPECT_TRUE(JournalHas("Receiver.Shared 1"));
            EXPECT_EQ(CallsThroughProxy(proxy, firstAddress, "Shared"), 1u);
            EXPECT_EQ(CallsThroughProxy(proxy, secondAddress, "Shared"), 1u);
            EXPECT_EQ(CallsKept(*first, "Shared")[0].timestamp, 5001u);

            // From a relayed client: through the proxy as 135 with 11, run on
            // the server and relayed to the others.
            for (NetKitTestPeer* peer : peers)
                peer->ClearKept();
            Journal().clear();
            // Sent to the proxy's address, which is where a relayed client has its server.
            ASSERT_TRUE(SendCall(*first, proxy.Address(), "Shared", IntCall(kRPCOthers, 2), 5002));
            ASSERT_TRUE(RunFrames(
                peers, [&] { return CallsKept(*direct, "Shared").size() + CallsKept(*second, "Shared").size() == 2; }));
            // Compared as a whole, so a second run on the server would fail here.
            EXPECT_EQ(Journal(), "Receiver.Shared 2\n");
            // The server must tell the two relayed clients apart although both are reached through
            // the same proxy. The sender gets no copy back.
            EXPECT_TRUE(CallsKept(*first, "Shared").empty());
            bool forwarded = false;
            // The size is tested first so that bytes 0 and 16 can be read. More than 17 bytes also
            // means that something follows the 11.
            for (const std::vector<UInt8>& message : proxy.Forwarded())
                forwarded = forwarded || (message.size() > 17 && message[0] == 135 && message[16] == 11);
            EXPECT_TRUE(forwarded);

            // One player's call to a relayed player goes through the proxy.
            for (NetKitTestPeer* peer : peers)
                peer->ClearKept();
            Journal().clear();
            // secondID in the header picks the one player who is to get the call; the server only
            // passes it on.
            ASSERT_TRUE(SendCall(*direct, ServerAddress(network), "Shared", IntCall(3, 77, secondID), 1));
            ASSERT_TRUE(RunFrames(peers, [&] { return CallsKept(*second, "Shared").size() == 1; }));
            // Three because the proxy's list was not cleared: one from the direct client's call,
            // one from the first client's, and this one.
            EXPECT_EQ(CallsThroughProxy(proxy, secondAddress, "Shared"), 3u);
            EXPECT_TRUE(CallsKept(*first, "Shared").empty());
            // The call was not meant for the server, so its own receiver must not have run.
            EXPECT_EQ(Journal(), "");

            // Buffered calls reach a relayed client joining later.
            ASSERT_TRUE(SendCall(*direct, ServerAddress(network), "Shared", IntCall(kRPCOthers | kRPCBuffered, 9), 1));
            // The call must be in the buffer before the late client joins. Otherwise it could
            // arrive there as an ordinary relayed call and prove nothing about buffering.
            ASSERT_TRUE(RunFrames(peers, [&] { return network.GetBufferedRPCs().size() == 1; }));
            std::unique_ptr<NetKitTestPeer> late = NetworkTestDriving::JoinThroughProxy(network, proxy);
            // Added to the driven peers, or it would not take in what it is sent.
            peers.push_back(late.get());
            ASSERT_TRUE(RunFrames(peers, [&] { return CallsKept(*late, "Shared").size() == 1; }));
            NetBitStream payload(CallsKept(*late, "Shared")[0].payload.data(),
                                 CallsKept(*late, "Shared")[0].payload.size());
            NetworkViewID id;
            UInt8 mode = 0;
            UInt32 value = 0;
            // Read in the order it was written. The mode takes only 3 bits, so the value has to be
            // read through the bit stream and not as whole bytes.
            ASSERT_TRUE(ReadViewID(payload, id) && payload.ReadBitsOf(mode, 3) && payload.Read32(value));
            EXPECT_EQ(value, 9u);
        });
}

bool Published(const std::string& key)
{
    std::string value;
    // With a wait of 0.0 this only looks whether the key is there. It can be asked in a frame loop
    // without holding up the frames.
    return WaitForFreshProcessValue(key, value, 0.0);
}

int PublishedPort(const std::string& key)
{
    std::string value;
    // Blocks until the other process has published the port, and no frames run meanwhile. After a
    // timeout the value is empty and 0 is returned, since std::stoi throws on an empty string.
    EXPECT_TRUE(WaitForFreshProcessValue(key, value, 60.0)) << key;
    return value.empty() ? 0 : std::stoi(value);
}

Transform& TransformOf(NetworkView& view)
{
    // The cast fits because the component is looked up by the Transform class ID. The view's
    // object must have one, as the result is dereferenced directly.
    return *static_cast<Transform*>(view.GetGameObject().FindComponent(kClassIDTransform));
}

// A client body: joins through the proxy, follows the server's moving
// object, and (the first) calls everyone or (the second) takes that call.
void RunClient(int index)
{
    NetworkManager& network = StartPlayerOnly();
    const UInt16 proxyPort = UInt16(PublishedPort("proxy"));
    // The server publishes its port only once its relay is up, so having this value means that
    // joining through the proxy can work.
    const int serverPort = PublishedPort("server");
    // Each process makes its own target, and the shared kTargetID is what ties them together for
    // state and calls.
    NetworkView& view = MakeTarget("Target", kTargetID, {"Receiver"});
    view.SetStateSynchronization(1);
    view.SetObserved(&TransformOf(view));
    // Set before Connect, which is given the server's port but then goes through the proxy. That
    // is why the server's address is the proxy's below.
    network.SetProxy(true, SystemAddress(kLoopback, proxyPort), "");
    ASSERT_EQ(network.Connect("127.0.0.1", serverPort, ""), 0);
    ASSERT_TRUE(RunFrames({}, [&] { return network.IsClient(); }));
    EXPECT_EQ(network.GetServerAddress(), SystemAddress(kLoopback, proxyPort));
    // The server moves its object by positive steps in x, so any x above 0 has come over the
    // network.
    ASSERT_TRUE(RunFrames({}, [&] { return TransformOf(view).GetLocalPosition().x > 0.0F; }));
    PublishToFreshProcesses("moving-" + std::to_string(index), "1");
    // The server stops at this position, and 5, 6 and 7 are exact as floats, so the comparison can
    // be exact.
    ASSERT_TRUE(RunFrames({}, [&] { return TransformOf(view).GetLocalPosition() == Vector3f(5, 6, 7); }))
        << TransformOf(view).GetLocalPosition().x << " " << TransformOf(view).GetLocalPosition().y << " "
        << TransformOf(view).GetLocalPosition().z;
    if (index == 1)
    {
        const UInt64 now = NetKitPeer::GetTime();
        // Goes to everyone, the server included, which waits for it in its own journal. It is sent
        // only after the final position has arrived, so state and calls are tested one after the
        // other.
        ASSERT_TRUE(network.GetPeer().Rpc("Shared", IntCall(kRPCAll, 42), kNetHighPriority, kNetReliableOrdered, 0,
                                          network.GetServerAddress(), false, &now));
    }
    else
        ASSERT_TRUE(RunFrames({}, [&] { return JournalHas("Receiver.Shared 42"); }));
    PublishToFreshProcesses("done-" + std::to_string(index), "1");
    // Frames keep running after the work is done. The first client's call still has to go out, and
    // the server must not lose a client before it has seen both finish.
    ASSERT_TRUE(RunFrames({}, [&] { return Published("server-done"); }));
}

TEST(RemoteCallProxyTest, ServerProxyAndTwoClientsInTheirOwnProcessesStayInStep)
{
    // The four bodies run side by side and keep in step through published keys: proxy, server,
    // moving-1 and moving-2, done-1 and done-2, and last server-done. Each wait depends on a key
    // or message from another process, so moving a publish can leave the others waiting.
    RunInFreshProcesses({[]
                         {
                             TestProxy proxy;
                             PublishToFreshProcesses("proxy", std::to_string(proxy.Address().port));
                             EXPECT_TRUE(WaitUntil(
                                 [&]
                                 {
                                     // Pumped on each try until the server is done, because all
                                     // traffic between the server and the clients passes through
                                     // here.
                                     proxy.Pump();
                                     return Published("server-done");
                                 },
                                 100.0));
                             // The clients joined through it, and their joins were forwarded.
                             EXPECT_EQ(proxy.JoinRequests().size(), 2u);
                         },
                         []
                         {
                             NetworkManager& network = StartServer();
                             NetworkView& view = MakeTarget("Target", kTargetID, {"Receiver"});
                             view.SetStateSynchronization(1);
                             view.SetObserved(&TransformOf(view));
                             network.SetProxy(true, SystemAddress(kLoopback, UInt16(PublishedPort("proxy"))), "");
                             // The connection to the proxy is made on the peer itself, since the
                             // network manager is already serving.
                             ASSERT_TRUE(
                                 network.GetPeer().Connect("127.0.0.1", network.GetProxyAddress().port, nullptr, 0));
                             // The relay port is 0 until the proxy has given one. Publishing the
                             // server's port earlier would let clients join before they can be
                             // relayed.
                             ASSERT_TRUE(RunFrames({}, [&] { return network.GetRelayPort() != 0; }));
                             PublishToFreshProcesses("server", std::to_string(network.GetPort()));
                             ASSERT_TRUE(RunFrames({}, [&] { return network.GetPlayers().size() == 2; }));
                             for (const ConnectedPlayer& player : network.GetPlayers())
                                 EXPECT_TRUE(player.relayed);
                             float x = 0.0F;
                             ASSERT_TRUE(RunFrames({},
                                                   [&]
                                                   {
                                                       // The object moves a little each frame, 1.0 after
                                                       // four, until both clients have seen it move. x
                                                       // passes 5 on the twentieth frame, but y and z stay
                                                       // at 2 and 3, so no client can take that for the
                                                       // final position.
                                                       x += 0.25F;
                                                       TransformOf(view).SetLocalPosition(Vector3f(x, 2, 3));
                                                       return Published("moving-1") && Published("moving-2");
                                                   }));
                             TransformOf(view).SetLocalPosition(Vector3f(5, 6, 7));
                             ASSERT_TRUE(RunFrames({}, [&] { return JournalHas("Receiver.Shared 42"); }));
                             ASSERT_TRUE(RunFrames({}, [&] { return Published("done-1") && Published("done-2"); }));
                             // Comes last, because it ends the proxy's pumping and lets the
                             // clients leave.
                             PublishToFreshProcesses("server-done", "1");
                         },
                         [] { RunClient(1); }, [] { RunClient(2); }},
                        120);
}
} // namespace proxy_call_tests
