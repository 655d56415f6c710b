// The server's relaying of remote calls between test-peer clients and its
// buffer of calls for players that join later. Each test runs in a fresh
// process.

#include "Runtime/Network/Kit/NetKitPeer.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/NetworkView.h"
#include "Tests/Network/Rpc/RpcTestSupport.h"
#include "Tests/Support/FreshProcess.h"

#include <gtest/gtest.h>

using namespace rpc_tests;

namespace
{
NetBitStream IntCall(int mode, SInt32 value, int relayTo = -1)
{
    NetBitStream stream = CallHeader(kTargetID, mode, relayTo);
    stream.Write32(UInt32(value));
    return stream;
}

std::vector<std::string> BufferedNames(NetworkManager& network)
{
    std::vector<std::string> names;
    for (const BufferedRPC& entry : network.GetBufferedRPCs())
        names.push_back(entry.name + "/" + std::to_string(entry.playerID));
    return names;
}
} // namespace

TEST(RemoteCallRelayTest, TargetsReachTheServerAndTheOtherClientsWithTheirTimestamp)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartServer();
            std::unique_ptr<NetKitTestPeer> a = Join(network);
            std::unique_ptr<NetKitTestPeer> b = Join(network);
            std::unique_ptr<NetKitTestPeer> c = Join(network);
            MakeTarget("Target", kTargetID, {"Receiver"});
            const SystemAddress server = ServerAddress(network);
            std::vector<NetKitTestPeer*> peers = {a.get(), b.get(), c.get()};

            struct Row
            {
                int mode;
                bool others;
            };
            int value = 0;
            for (const Row& row : {Row{0, false}, Row{1, true}, Row{2, true}})
            {
                ++value;
                for (NetKitTestPeer* peer : peers)
                    peer->ClearKept();
                Journal().clear();
                ASSERT_TRUE(SendCall(*a, server, "Shared", IntCall(row.mode, value), 5000 + UInt64(value)));
                const std::string line = "Receiver.Shared " + std::to_string(value) + "\n";
                ASSERT_TRUE(RunFrames(peers, [&] { return Journal() == line; })) << row.mode;
                if (row.others)
                    ASSERT_TRUE(RunFrames(peers, [&]
                                          { return CallsKept(*b, "Shared").size() + CallsKept(*c, "Shared").size() == 2; }));
                else
                    RunFrameCount(peers, 5);
                for (NetKitTestPeer* other : {b.get(), c.get()})
                {
                    const std::vector<NetKitRpcCall> calls = CallsKept(*other, "Shared");
                    ASSERT_EQ(calls.size(), row.others ? 1u : 0u) << row.mode;
                    if (row.others)
                    {
                        EXPECT_TRUE(calls[0].hasTimestamp);
                        EXPECT_EQ(calls[0].timestamp, 5000 + UInt64(value));
                        EXPECT_EQ(calls[0].bitCount, IntCall(row.mode, value).GetNumberOfBitsUsed());
                    }
                }
                EXPECT_TRUE(CallsKept(*a, "Shared").empty());
            }

            // One player through the server: only the target gets it, with the
            // relay flag cleared, and the server does not run it.
            for (NetKitTestPeer* peer : peers)
                peer->ClearKept();
            Journal().clear();
            ASSERT_TRUE(SendCall(*a, server, "Shared", IntCall(3, 77, 3), 1));
            ASSERT_TRUE(RunFrames(peers, [&] { return CallsKept(*c, "Shared").size() == 1; }));
            RunFrameCount(peers, 5);
            EXPECT_EQ(Journal(), "");
            EXPECT_TRUE(CallsKept(*b, "Shared").empty());
            const NetKitRpcCall relayed = CallsKept(*c, "Shared")[0];
            NetBitStream expected = IntCall(3, 77);
            EXPECT_EQ(relayed.bitCount, expected.GetNumberOfBitsUsed());
            EXPECT_EQ(std::vector<UInt8>(relayed.payload.begin(), relayed.payload.end()),
                      std::vector<UInt8>(expected.GetData(), expected.GetData() + expected.GetNumberOfBytesUsed()));

            // To a player that is gone.
            ClearLogged();
            ASSERT_TRUE(SendCall(*a, server, "Shared", IntCall(3, 78, 42), 1));
            ASSERT_TRUE(RunFrames(peers, [&]
                                  { return CountLogged("Couldn't relay RPC call 'Shared' because the player 42 is not "
                                                       "connected") == 1; }));
        });
}

TEST(RemoteCallRelayTest, BufferedCallsReachLaterJoinersInOrderAndTheBufferHasACap)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartServer();
            std::unique_ptr<NetKitTestPeer> a = Join(network);
            std::unique_ptr<NetKitTestPeer> b = Join(network);
            MakeTarget("Target", kTargetID, {"Receiver"});
            const SystemAddress server = ServerAddress(network);
            network.SetMaximumBufferedRPCsPerPlayer(2);
            network.SetDebugLevel(1);

            // Three buffered calls to all others: all relayed, two buffered.
            for (int value = 1; value <= 3; ++value)
                ASSERT_TRUE(SendCall(*a, server, "Shared", IntCall(kRPCOthers | kRPCBuffered, value), 100));
            ASSERT_TRUE(RunFrames({a.get(), b.get()}, [&] { return CallsKept(*b, "Shared").size() == 3; }));
            EXPECT_EQ(BufferedNames(network), (std::vector<std::string>{"Shared/1", "Shared/1"}));
            EXPECT_EQ(CountLogged("RPC 'Shared' from player 1 was relayed but not buffered: the player has 2 buffered "
                                  "calls already"),
                      1);

            // A later joiner gets the buffer in order, stamped with its join
            // time.
            const UInt64 before = NetKitPeer::GetTime();
            std::unique_ptr<NetKitTestPeer> late = Join(network);
            ASSERT_TRUE(RunFrames({a.get(), b.get(), late.get()}, [&] { return CallsKept(*late, "Shared").size() == 2; }));
            const UInt64 after = NetKitPeer::GetTime();
            const std::vector<NetKitRpcCall> calls = CallsKept(*late, "Shared");
            for (size_t i = 0; i < calls.size(); ++i)
            {
                NetBitStream payload(calls[i].payload.data(), calls[i].payload.size());
                NetworkViewID id;
                UInt8 mode = 0;
                UInt32 value = 0;
                ASSERT_TRUE(ReadViewID(payload, id) && payload.ReadBitsOf(mode, 3) && payload.Read32(value));
                EXPECT_EQ(value, i + 1);
                EXPECT_TRUE(calls[i].hasTimestamp);
                EXPECT_GE(calls[i].timestamp, before);
                EXPECT_LE(calls[i].timestamp, after);
            }

            // A client's 130 reaches the server and removes only that
            // client's entries, whatever player ID it names.
            ASSERT_TRUE(SendCall(*b, server, "Shared", IntCall(kRPCOthers | kRPCBuffered, 9), 100));
            ASSERT_TRUE(RunFrames({a.get(), b.get(), late.get()}, [&] { return network.GetBufferedRPCs().size() == 3; }));
            NetBitStream drop;
            drop.Write8(kMsgDropBufferedRpcs);
            drop.Write32(UInt32(1));
            WriteViewID(drop, NetworkViewID());
            drop.Write32(0xFFFFFFFFu);
            ASSERT_TRUE(b->SendRaw(std::vector<UInt8>(drop.GetData(), drop.GetData() + drop.GetNumberOfBytesUsed()),
                                   kNetReliableOrdered, server));
            ASSERT_TRUE(RunFrames({a.get(), b.get(), late.get()}, [&] { return network.GetBufferedRPCs().size() == 2; }));
            EXPECT_EQ(BufferedNames(network), (std::vector<std::string>{"Shared/1", "Shared/1"}));

            // Disconnecting empties the buffer.
            network.Disconnect(0);
            EXPECT_TRUE(network.GetBufferedRPCs().empty());
        });
}

TEST(RemoteCallRelayTest, RemovingBufferedCallsMatchesPlayerViewAndGroup)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartServer();
            const NetworkViewID v1 = NetworkViewID::Allocated(10);
            const NetworkViewID v2 = NetworkViewID::Allocated(11);
            struct Entry
            {
                const char* name;
                int player;
                NetworkViewID view;
                UInt32 group;
            };
            const std::vector<Entry> entries = {
                {"a", 1, v1, 0}, {"b", 1, v2, 0}, {"c", 2, v1, 0}, {"d", 2, v1, 1}, {"e", 1, v2, 0x101},
            };
            struct Row
            {
                int player;
                NetworkViewID view;
                UInt32 mask;
                std::string left;
            };
            const std::vector<Row> rows = {
                {-1, NetworkViewID(), 1, "de"},
                {-1, NetworkViewID(), 2, "abc"},
                {-1, NetworkViewID(), 0xFFFFFFFFu, ""},
                {1, NetworkViewID(), 0xFFFFFFFFu, "cd"},
                {-1, v1, 0xFFFFFFFFu, "be"},
                {2, v1, 1, "abde"},
                {3, NetworkViewID(), 0xFFFFFFFFu, "abcde"},
                {-1, NetworkViewID(), 0, "abcde"},
            };
            for (const Row& row : rows)
            {
                network.RemoveBufferedRPCs(-1, NetworkViewID(), 0xFFFFFFFFu);
                ASSERT_TRUE(network.GetBufferedRPCs().empty());
                for (const Entry& entry : entries)
                {
                    NetBitStream stream;
                    stream.Write32(7);
                    network.AddBufferedRPC(entry.name, entry.player, entry.view, entry.group, stream);
                }
                network.RemoveBufferedRPCs(row.player, row.view, row.mask);
                std::string left;
                for (const BufferedRPC& entry : network.GetBufferedRPCs())
                    left += entry.name;
                EXPECT_EQ(left, row.left) << row.player << " " << ViewIDToString(row.view) << " " << row.mask;
            }
        });
}
