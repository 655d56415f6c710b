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
// Writes a call to kTargetID whose single argument is a 32-bit value. The wire order is view ID,
// 3-bit mode, value, and the decoders further down read it back in that order. The default relayTo
// of -1 gives the form a call has once it needs no relaying, so the same helper builds both what
// is sent and what the receiver should get.
NetBitStream IntCall(int mode, SInt32 value, int relayTo = -1)
{
    NetBitStream stream = CallHeader(kTargetID, mode, relayTo);
    stream.Write32(UInt32(value));
    return stream;
}

// Flattens the buffer into "name/playerID" strings in buffer order. Duplicates stay, so two calls
// by player 1 give {"Shared/1", "Shared/1"}, and one comparison checks count, owner and order
// together.
std::vector<std::string> BufferedNames(NetworkManager& network)
{
    std::vector<std::string> names;
    for (const BufferedRPC& entry : network.GetBufferedRPCs())
        names.push_back(entry.name + "/" + std::to_string(entry.playerID));
    return names;
}
} // namespace

// Sends calls from one client and looks at two places: the journal shows what the server ran, and
// the calls kept by the peers show what it relayed.
TEST(RemoteCallRelayTest, TargetsReachTheServerAndTheOtherClientsWithTheirTimestamp)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartServer();
            // Player IDs follow the order of joining, so a is player 1, b is 2 and c is 3. The
            // relay target and the log texts below rely on this.
            std::unique_ptr<NetKitTestPeer> a = Join(network);
            std::unique_ptr<NetKitTestPeer> b = Join(network);
            std::unique_ptr<NetKitTestPeer> c = Join(network);
            MakeTarget("Target", kTargetID, {"Receiver"});
            const SystemAddress server = ServerAddress(network);
            // Borrowed pointers for pumping the peers along with the server's frames; the
            // unique_ptrs above keep ownership and outlive the list.
            std::vector<NetKitTestPeer*> peers = {a.get(), b.get(), c.get()};

            // others tells whether b and c should get a copy. The server itself must run the call
            // in all three modes.
            struct Row
            {
                int mode;
                bool others;
            };
            int value = 0;
            for (const Row& row : {Row{0, false}, Row{1, true}, Row{2, true}})
            {
                // A fresh value per row keeps a late packet of an earlier row from passing for
                // this one: the second row sends 2, expects "Receiver.Shared 2" and carries
                // timestamp 5002.
                ++value;
                for (NetKitTestPeer* peer : peers)
                    peer->ClearKept();
                Journal().clear();
                ASSERT_TRUE(SendCall(*a, server, "Shared", IntCall(row.mode, value), 5000 + UInt64(value)));
                const std::string line = "Receiver.Shared " + std::to_string(value) + "\n";
                // Compares the whole journal rather than searching it, so a call run twice within
                // one frame does not pass.
                ASSERT_TRUE(RunFrames(peers, [&] { return Journal() == line; })) << row.mode;
                // Arrival can be waited for, absence cannot. Where no copy is expected, a few more
                // frames give a wrongly relayed one time to show up.
                if (row.others)
                    ASSERT_TRUE(RunFrames(peers, [&]
                                          { return CallsKept(*b, "Shared").size() + CallsKept(*c, "Shared").size() == 2; }));
                else
                    RunFrameCount(peers, 5);
                for (NetKitTestPeer* other : {b.get(), c.get()})
                {
                    const std::vector<NetKitRpcCall> calls = CallsKept(*other, "Shared");
                    // The wait above adds up both peers' calls, so two copies at b and none at c
                    // would satisfy it. The count is therefore checked again per peer.
                    ASSERT_EQ(calls.size(), row.others ? 1u : 0u) << row.mode;
                    if (row.others)
                    {
                        EXPECT_TRUE(calls[0].hasTimestamp);
                        EXPECT_EQ(calls[0].timestamp, 5000 + UInt64(value));
                        // Compared in bits, not bytes, since the 3-bit mode leaves the payload off
                        // a byte boundary and a change of a few bits could hide in the last byte.
                        EXPECT_EQ(calls[0].bitCount, IntCall(row.mode, value).GetNumberOfBitsUsed());
                    }
                }
                // The sender is not among the others: its own call must not come back to it.
                EXPECT_TRUE(CallsKept(*a, "Shared").empty());
            }

            // One player through the server: only the target gets it, with the
            // relay flag cleared, and the server does not run it.
            for (NetKitTestPeer* peer : peers)
                peer->ClearKept();
            Journal().clear();
            // Mode 3 with relay target 3 asks the server to pass the call on to c.
            ASSERT_TRUE(SendCall(*a, server, "Shared", IntCall(3, 77, 3), 1));
            ASSERT_TRUE(RunFrames(peers, [&] { return CallsKept(*c, "Shared").size() == 1; }));
            // c already has its copy here. The extra frames let a stray copy to b, or a run on the
            // server, happen before the checks that neither did.
            RunFrameCount(peers, 5);
            EXPECT_EQ(Journal(), "");
            EXPECT_TRUE(CallsKept(*b, "Shared").empty());
            const NetKitRpcCall relayed = CallsKept(*c, "Shared")[0];
            // The same call built without a relay target. Both bit count and bytes must match,
            // which shows that the server rewrote the header and left the value 77 intact.
            NetBitStream expected = IntCall(3, 77);
            EXPECT_EQ(relayed.bitCount, expected.GetNumberOfBitsUsed());
            EXPECT_EQ(std::vector<UInt8>(relayed.payload.begin(), relayed.payload.end()),
                      std::vector<UInt8>(expected.GetData(), expected.GetData() + expected.GetNumberOfBytesUsed()));

            // To a player that is gone.
            ClearLogged();
            // The send itself succeeds, because it only has to reach the server. The failure
            // arises there, as none of the three joined peers has ID 42, and it must be logged
            // once.
            ASSERT_TRUE(SendCall(*a, server, "Shared", IntCall(3, 78, 42), 1));
            ASSERT_TRUE(RunFrames(peers, [&]
                                  { return CountLogged("Couldn't relay RPC call 'Shared' because the player 42 is not "
                                                       "connected") == 1; }));
        });
}

// Follows the buffer through its life: filling up to the cap, replay to a joiner, removal at a
// client's request, and clearing on disconnect.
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
            // Set before the first call arrives, so that the third one meets a full allowance.
            network.SetMaximumBufferedRPCsPerPlayer(2);
            network.SetDebugLevel(1);

            // Three buffered calls to all others: all relayed, two buffered.
            for (int value = 1; value <= 3; ++value)
                ASSERT_TRUE(SendCall(*a, server, "Shared", IntCall(kRPCOthers | kRPCBuffered, value), 100));
            // Once b holds the third call, the server has dealt with all three, and the buffer can
            // be checked without further waiting.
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
                // Decodes the payload in the order IntCall wrote it. The value sits behind the
                // view ID and the 3-bit mode, so both have to be read first.
                NetBitStream payload(calls[i].payload.data(), calls[i].payload.size());
                NetworkViewID id;
                UInt8 mode = 0;
                UInt32 value = 0;
                ASSERT_TRUE(ReadViewID(payload, id) && payload.ReadBitsOf(mode, 3) && payload.Read32(value));
                // The buffered values are 1 and 2, hence i + 1. The refused third call must be
                // missing here although b received it live.
                EXPECT_EQ(value, i + 1);
                EXPECT_TRUE(calls[i].hasTimestamp);
                EXPECT_GE(calls[i].timestamp, before);
                EXPECT_LE(calls[i].timestamp, after);
            }

            // A client's 130 reaches the server and removes only that
            // client's entries, whatever player ID it names.
            ASSERT_TRUE(SendCall(*b, server, "Shared", IntCall(kRPCOthers | kRPCBuffered, 9), 100));
            ASSERT_TRUE(RunFrames({a.get(), b.get(), late.get()}, [&] { return network.GetBufferedRPCs().size() == 3; }));
            // The fields after the identifier mirror the arguments of RemoveBufferedRPCs: player,
            // view, group mask. The empty view ID and the full mask match everything, while the
            // player field names 1 although b, player 2, sends the message.
            NetBitStream drop;
            drop.Write8(kMsgDropBufferedRpcs);
            drop.Write32(UInt32(1));
            WriteViewID(drop, NetworkViewID());
            drop.Write32(0xFFFFFFFFu);
            ASSERT_TRUE(b->SendRaw(std::vector<UInt8>(drop.GetData(), drop.GetData() + drop.GetNumberOfBytesUsed()),
                                   kNetReliableOrdered, server));
            // If the server went by the named player, two entries would go and one would remain,
            // so this wait for a size of two would fail.
            ASSERT_TRUE(RunFrames({a.get(), b.get(), late.get()}, [&] { return network.GetBufferedRPCs().size() == 2; }));
            EXPECT_EQ(BufferedNames(network), (std::vector<std::string>{"Shared/1", "Shared/1"}));

            // Disconnecting empties the buffer.
            network.Disconnect(0);
            EXPECT_TRUE(network.GetBufferedRPCs().empty());
        });
}

// Works on the buffer directly, with no peers: each row refills it with the same five entries,
// removes by one filter and compares what is left.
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
            // The entries differ in player, view and group so that each filter can be told apart
            // by its survivors. Group 0x101 is larger than the 32 bits of a mask; its low five
            // bits are 00001, and the rows expect it to match mask bit 1 just as group 1 does.
            const std::vector<Entry> entries = {
                {"a", 1, v1, 0}, {"b", 1, v2, 0}, {"c", 2, v1, 0}, {"d", 2, v1, 1}, {"e", 1, v2, 0x101},
            };
            // left holds the names of the surviving entries, joined in buffer order.
            struct Row
            {
                int player;
                NetworkViewID view;
                UInt32 mask;
                std::string left;
            };
            // Player -1 and an empty view ID match everything, and an entry goes only if player,
            // view and group all match. For instance {2, v1, 1} removes just "c": "a" has another
            // player, and "d" has the same player and view but group 1. A mask of 0 selects no
            // group and removes nothing.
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
                // Empties the buffer with the widest filter, so that survivors of the previous row
                // cannot leak into this one.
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
                // Appends in buffer order, so the comparison also shows that a removal does not
                // reorder the remaining entries.
                for (const BufferedRPC& entry : network.GetBufferedRPCs())
                    left += entry.name;
                EXPECT_EQ(left, row.left) << row.player << " " << ViewIDToString(row.view) << " " << row.mask;
            }
        });
}

namespace
{
// A buffered call to all others with padding bytes after its value.
NetBitStream PaddedCall(SInt32 value, size_t padding)
{
    // The value comes ahead of the padding, so readers of the usual layout still find it and can
    // ignore the rest. Calls with equal padding have equal size whatever their value, which the
    // byte bounds below depend on.
    NetBitStream stream = IntCall(kRPCOthers | kRPCBuffered, value);
    stream.WriteBytes(std::vector<UInt8>(padding, 0x5A).data(), padding);
    return stream;
}

// The values of a peer's calls named Shared, in arrival order.
std::vector<UInt32> SharedValues(NetKitTestPeer& peer)
{
    std::vector<UInt32> values;
    for (const NetKitRpcCall& call : CallsKept(peer, "Shared"))
    {
        NetBitStream payload(call.payload.data(), call.payload.size());
        NetworkViewID id;
        UInt8 mode = 0;
        UInt32 value = 0;
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void. An
        // unreadable call marks the test as failed and the loop goes on.
        EXPECT_TRUE(ReadViewID(payload, id) && payload.ReadBitsOf(mode, 3) && payload.Read32(value));
        values.push_back(value);
    }
    return values;
}

// Both ends are included: Range(1, 20) gives twenty values. It is empty if first is greater than
// last, and last must be below the largest UInt32, or the counter would wrap around and the loop
// would not end.
std::vector<UInt32> Range(UInt32 first, UInt32 last)
{
    std::vector<UInt32> values;
    for (UInt32 value = first; value <= last; ++value)
        values.push_back(value);
    return values;
}
} // namespace

// A call past a byte bound is relayed but not buffered, with one error; a
// leaver's calls stay and keep counting, so that joining again under a new
// player ID cannot grow the buffer beyond its bound in all.
TEST(RemoteCallRelayTest, TheBufferIsBoundInBytesPerPlayerAndInAll)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartServer();
            std::unique_ptr<NetKitTestPeer> a = Join(network);
            std::unique_ptr<NetKitTestPeer> b = Join(network);
            MakeTarget("Target", kTargetID, {"Receiver"});
            const SystemAddress server = ServerAddress(network);
            // One call's size against the bounds.
            network.AddBufferedRPC("Shared", 1, kTargetID, 0, PaddedCall(0, 1000));
            const size_t call = network.GetBufferedBytes();
            network.RemoveBufferedRPCs(-1, NetworkViewID(), 0xFFFFFFFFu);
            ASSERT_EQ(network.GetBufferedBytes(), 0u);
            // Exactly three calls fit for one player and five in all, since a total equal to the
            // bound is still accepted.
            network.SetMaximumBufferedBytesPerPlayer(3 * call);
            network.SetMaximumBufferedBytes(5 * call);

            // Five calls from player 1: all relayed, three buffered, one
            // error (the refusals after it are counted).
            for (int value = 1; value <= 5; ++value)
                ASSERT_TRUE(SendCall(*a, server, "Shared", PaddedCall(value, 1000), 100));
            ASSERT_TRUE(RunFrames({a.get(), b.get()}, [&] { return CallsKept(*b, "Shared").size() == 5; }));
            EXPECT_EQ(BufferedNames(network), (std::vector<std::string>{"Shared/1", "Shared/1", "Shared/1"}));
            EXPECT_EQ(network.GetBufferedBytes(), 3 * call);
            // The text gives the total the refused call would have led to: 4 * call against a
            // bound of 3 * call. The fifth call is refused on the same grounds but must not add a
            // second line.
            const std::string perPlayer = "RPC 'Shared' from player 1 was relayed but not buffered: the player's "
                                          "buffered calls would take " +
                                          std::to_string(4 * call) + " bytes, more than " + std::to_string(3 * call);
            EXPECT_EQ(CountLogged(perPlayer), 1);

            // Player 1 leaves: its calls stay. Joining again as player 3, it
            // fills the bound in all and no more.
            a.reset();
            // Waits until the server has noticed the departure and lists b alone, so that the
            // following check is about a player who is really gone.
            ASSERT_TRUE(RunFrames({b.get()}, [&] { return network.GetPlayers().size() == 1; }));
            EXPECT_EQ(network.GetBufferedBytes(), 3 * call);
            std::unique_ptr<NetKitTestPeer> again = Join(network);
            // Three of the five places are still taken by player 1, so 6 and 7 fit and 8 would
            // make 6 * call. Player 3's own bound is not what stops it: a third call would bring
            // it to 3 * call, which is allowed.
            for (int value = 6; value <= 8; ++value)
                ASSERT_TRUE(SendCall(*again, server, "Shared", PaddedCall(value, 1000), 100));
            // b has kept its calls since the start, so five earlier ones plus these three make
            // eight.
            ASSERT_TRUE(RunFrames({b.get(), again.get()}, [&] { return CallsKept(*b, "Shared").size() == 8; }));
            EXPECT_EQ(BufferedNames(network),
                      (std::vector<std::string>{"Shared/1", "Shared/1", "Shared/1", "Shared/3", "Shared/3"}));
            EXPECT_EQ(network.GetBufferedBytes(), 5 * call);
            EXPECT_EQ(CountLogged("RPC 'Shared' from player 3 was relayed but not buffered: the buffer would take " +
                                  std::to_string(6 * call) + " bytes, more than " + std::to_string(5 * call)),
                      1);

            // A call that a replay, with its timestamp, could not send is not
            // buffered: it would stop every later replay.
            network.RemoveBufferedRPCs(-1, NetworkViewID(), 0xFFFFFFFFu);
            network.SetMaximumBufferedBytes(16 * call);
            const NetBitStream large = PaddedCall(9, 1450);
            // Relayed whole (with its timestamp), but not wrapped for a proxy.
            network.GetPeer().SetMaximumMessageSize(RpcPacketSize("Shared", UInt32(large.GetNumberOfBitsUsed()), true) +
                                                    3);
            ClearLogged();
            ASSERT_TRUE(SendCall(*b, server, "Shared", large, 100));
            ASSERT_TRUE(RunFrames({b.get(), again.get()}, [&] { return SharedValues(*again).back() == 9; }));
            EXPECT_TRUE(network.GetBufferedRPCs().empty());
            EXPECT_EQ(CountLogged("RPC 'Shared' from player 2 was relayed but not buffered: with the timestamp of a "
                                  "replay it would be over the maximum message size"),
                      1);
        });
}

// A join's replay goes out over several updates, all of it before anything
// else the joiner is sent: calls relayed meanwhile and the views' states.
TEST(RemoteCallRelayTest, AJoinsReplayIsSpreadOverUpdatesAndComesFirst)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartServer();
            std::unique_ptr<NetKitTestPeer> a = Join(network);
            MakeTarget("Target", kTargetID, {"Receiver"});
            // A second view with state synchronization turned on, so that the server has a full
            // state to send to the joiner, whose place after the replay can be checked.
            NetworkView& synced = MakeTarget("Synced", NetworkViewID::Scene(2, 0), {});
            synced.SetStateSynchronization(kStateSyncReliableDeltaCompressed);
            const SystemAddress server = ServerAddress(network);
            for (int value = 1; value <= 20; ++value)
                ASSERT_TRUE(SendCall(*a, server, "Shared", PaddedCall(value, 1000), 100));
            ASSERT_TRUE(RunFrames({a.get()}, [&] { return network.GetBufferedRPCs().size() == 20; }));
            // The replay held while a call is relayed, then about one call an
            // update.
            network.SetBufferReplayLimits(0, 1024 * 1024);
            std::unique_ptr<NetKitTestPeer> late = Join(network);
            // The newest player is last in the list, and its address identifies the replay to ask
            // about.
            const SystemAddress joiner = network.GetPlayers().back().address;
            ASSERT_TRUE(network.IsReplayingBufferTo(joiner));
            Journal().clear();
            // Sent without the buffered flag, so it can reach the joiner through the relay alone
            // and the buffer stays at 20. Its run in the server's journal shows that it was
            // handled while the replay was held.
            ASSERT_TRUE(SendCall(*a, server, "Shared", IntCall(kRPCOthers, 99), 100));
            ASSERT_TRUE(RunFrames({a.get(), late.get()}, [&] { return JournalHas("Receiver.Shared 99"); }));
            // The 20 calls are equal in size, so a twentieth of the buffered bytes is the size of
            // one call.
            network.SetBufferReplayLimits(network.GetBufferedBytes() / 20, 1024 * 1024);
            // After a single update the replay must still be going on; had it all gone out at
            // once, the next check would fail.
            RunFrameCount({a.get(), late.get()}, 1);
            EXPECT_TRUE(network.IsReplayingBufferTo(joiner));
            ASSERT_TRUE(RunFrames({a.get(), late.get()}, [&] { return CallsKept(*late, "Shared").size() == 21; }));
            // Arrival order is the point: 99 was relayed before the first buffered call went out,
            // yet it must come after 1 to 20.
            std::vector<UInt32> expected = Range(1, 20);
            expected.push_back(99);
            EXPECT_EQ(SharedValues(*late), expected);
            EXPECT_FALSE(network.IsReplayingBufferTo(joiner));
            // The view's full state came after the replay.
            size_t lastCall = 0, firstState = 0;
            // Scans the whole list anew on each frame, keeping the last remote call and the first
            // full state. A state that overtook the replay would have a lower index than the last
            // call and fail the comparison below.
            auto find = [&]
            {
                for (size_t index = 0; index < late->Kept().size(); ++index)
                {
                    const ReceivedPacket& packet = late->Kept()[index];
                    const int identifier = NetKitPacketIdentifier(packet.bytes.data(), packet.bytes.size());
                    if (identifier == kNetIdRemoteProcedureCall)
                        lastCall = index;
                    else if (identifier == kMsgViewStateFull && firstState == 0)
                        firstState = index;
                }
                return firstState != 0;
            };
            ASSERT_TRUE(RunFrames({a.get(), late.get()}, find));
            EXPECT_GT(firstState, lastCall);
        });
}

// A replay whose player can no longer be reached ends at its first failed
// send, with one error for all the calls it did not send.
TEST(RemoteCallRelayTest, AReplayStopsAtItsFirstFailedSend)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartServer();
            std::unique_ptr<NetKitTestPeer> a = Join(network);
            MakeTarget("Target", kTargetID, {"Receiver"});
            const SystemAddress server = ServerAddress(network);
            for (int value = 1; value <= 10; ++value)
                ASSERT_TRUE(SendCall(*a, server, "Shared", PaddedCall(value, 100), 100));
            ASSERT_TRUE(RunFrames({a.get()}, [&] { return network.GetBufferedRPCs().size() == 10; }));
            // Holds the replay so that the connection can be closed before the first buffered call
            // is sent.
            network.SetBufferReplayLimits(0, 1024 * 1024);
            std::unique_ptr<NetKitTestPeer> late = Join(network);
            const SystemAddress joiner = network.GetPlayers().back().address;
            ASSERT_TRUE(network.IsReplayingBufferTo(joiner));
            // Closed by the server without a word: the player stays listed,
            // every send to it fails.
            ClearLogged();
            network.GetPeer().CloseConnection(joiner, false);
            // Releases the replay. A limit of 1 is far below the size of a call, yet it is enough
            // for an attempt at the first one, whose failure must end the replay.
            network.SetBufferReplayLimits(1, 1024 * 1024);
            ASSERT_TRUE(RunFrames({a.get()}, [&] { return !network.IsReplayingBufferTo(joiner); }));
            // Further updates would reveal a replay that goes on trying: ten unsent calls must
            // still give one error.
            RunFrameCount({a.get()}, 5);
            EXPECT_EQ(CountLogged("Couldn't send buffered RPCs to client"), 1);
            // The failure concerns this joiner alone, so the buffer keeps its ten calls for
            // players who join later.
            EXPECT_EQ(network.GetBufferedRPCs().size(), 10u);
        });
}
