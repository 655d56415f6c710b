// Network instantiation and destruction sent by test-peer clients to a
// started player that serves, and the refusal of calls that use IDs, views
// or a role the sender does not have. Each test runs in a fresh process.

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Network/Kit/NetKitPeer.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/NetworkView.h"
#include "Tests/Network/Rpc/RpcTestSupport.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/FreshProcess.h"

#include <gtest/gtest.h>

using namespace rpc_tests;

namespace
{
// Key for the second prefab that the errors table registers. It has to differ from kPrefabAsset,
// kUnresolvedAsset and the {7, 7, 7, 7} that the table uses as an asset nobody registered, or a
// row would find the wrong thing.
const GUID kScriptlessAsset = {{9, 9, 9, 9}};

// Runs the handler as the peer would for a call from sender.
void Deliver(NetworkManager& network, const char* name, const NetBitStream& payload, const SystemAddress& sender,
             UInt64 timestamp = 0)
{
    // The packet goes straight into ProcessRpcPacket, with no peer sending it and no frame run. An
    // instantiation can therefore be checked on the next line, and sender can be an address that
    // no peer in the test has.
    NetBitStream packet;
    // The length is given in bits because a call's payload need not end on a byte boundary. The
    // timestamp is passed by address even when it is the default 0.
    WriteRpcPacket(packet, name, payload.GetData(), UInt32(payload.GetNumberOfBitsUsed()), &timestamp);
    std::string error;
    // This holds for refused calls too: the packet itself was processed. Whether a call was taken
    // has to be read from the log, the scene and the RPC buffer.
    EXPECT_TRUE(network.GetPeer().ProcessRpcPacket(packet.GetData(), packet.GetNumberOfBytesUsed(), sender, error))
        << error;
}

// Shared by the row with an ID too many and the row with an ID too few.
const std::string kNonMatching =
    "Network.Instantiate received non-matching number of view id's as contained in prefab";
} // namespace

TEST(NetworkInstantiationTest, PrefabsAreInstantiatedWithTheirIDsDepthFirstAndRelayedBuffered)
{
    // One scenario whose steps depend on each other: A makes an object, a late joiner is sent it,
    // A destroys it, and a second destroy then finds nothing.
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartServer();
            // The join order matters. A joins first and so is player 1, whose IDs are used below
            // and whose number the buffered call must carry.
            std::unique_ptr<NetKitTestPeer> a = Join(network);
            std::unique_ptr<NetKitTestPeer> b = Join(network);
            MakePrefab(network);
            // Cleared after the prefab is made, so that the journal checks below see only what the
            // clone's scripts write.
            Journal().clear();
            const SystemAddress server = ServerAddress(network);
            const NetworkViewID id0 = IDOfPlayer(network, 1, 1);
            const NetworkViewID id1 = IDOfPlayer(network, 1, 2);

            // This call travels from A's peer, so frames must run before it has an effect. The
            // 2500 is its timestamp in milliseconds, which the scripts later report as 2.5
            // seconds.
            ASSERT_TRUE(SendCall(*a, server, kInstantiate, InstantiateCall(kPrefabAsset, 255, {id0, id1}), 2500));
            // B can only get the call from the server, so its arrival there also tells that the
            // server has handled it.
            ASSERT_TRUE(RunFrames({a.get(), b.get()}, [&] { return CallsKept(*b, kInstantiate).size() == 1; }));
            Orvex::GameObject* clone = FindGameObject("Spawn(Clone)");
            ASSERT_NE(clone, nullptr);
            // The order of the IDs in the call decides who gets which: id0 goes to the root's view
            // and id1 to the child's.
            EXPECT_EQ(ViewIDsOf(*clone), (std::vector<NetworkViewID>{id0, id1}));
            EXPECT_EQ(clone->QueryTransform()->GetPosition(), Vector3f(1, 2, 3));
            // Both views have their IDs by Awake (the deferred awake runs in its
            // own order); OnNetworkInstantiate follows the hierarchy.
            EXPECT_TRUE(JournalHas("Awake Spawn(Clone) " + ViewIDToString(id0))) << Journal();
            EXPECT_TRUE(JournalHas("Awake SpawnChild " + ViewIDToString(id1))) << Journal();
            // Both lines are searched for as one string, so the child's line must follow the
            // root's directly. 2500 ms shows up as 2.5.
            EXPECT_NE(Journal().find("OnNetworkInstantiate Spawn(Clone) 2.5 1\nOnNetworkInstantiate SpawnChild 2.5 1\n"),
                      std::string::npos)
                << Journal();
            // The relay leaves out the sender, which asked for the object in the first place.
            EXPECT_TRUE(CallsKept(*a, kInstantiate).empty());
            // The size is asserted, not just expected, because the next lines index entry 0. The
            // entry keeps the player ID of A, not of the server that stores it.
            ASSERT_EQ(network.GetBufferedRPCs().size(), 1u);
            EXPECT_EQ(network.GetBufferedRPCs()[0].name, kInstantiate);
            EXPECT_EQ(network.GetBufferedRPCs()[0].playerID, 1);

            // A later joiner is sent the instantiation from the buffer.
            std::unique_ptr<NetKitTestPeer> late = Join(network);
            ASSERT_TRUE(RunFrames({a.get(), b.get(), late.get()},
                                  [&] { return CallsKept(*late, kInstantiate).size() == 1; }));
            // The call is rebuilt from the same arguments and only its length in bits is compared.
            // A buffered copy that lost or gained an ID would differ in length.
            const NetBitStream sent = InstantiateCall(kPrefabAsset, 255, {id0, id1});
            EXPECT_EQ(CallsKept(*late, kInstantiate)[0].bitCount, sent.GetNumberOfBitsUsed());

            // Destruction: gone on the server after the frame, sent on to the
            // others.
            ASSERT_TRUE(SendCall(*a, server, kDestroy, DestroyCall(id0), 1));
            // The three conditions may come true in different frames: each peer gets its copy in
            // its own time, and the object goes only at the end of a frame.
            ASSERT_TRUE(RunFrames({a.get(), b.get(), late.get()},
                                  [&]
                                  {
                                      return CallsKept(*b, kDestroy).size() == 1 &&
                                             CallsKept(*late, kDestroy).size() == 1 &&
                                             FindGameObject("Spawn(Clone)") == nullptr;
                                  }));
            EXPECT_TRUE(CallsKept(*a, kDestroy).empty());
            // Emptied so that the count of 1 below can only come from the next call.
            ClearLogged();
            // id1 was the child's view. That it can't be found any more shows that destroying the
            // root by id0 took the child along.
            ASSERT_TRUE(SendCall(*a, server, kDestroy, DestroyCall(id1), 1));
            ASSERT_TRUE(RunFrames({a.get(), b.get(), late.get()},
                                  [&]
                                  {
                                      return CountLogged("Couldn't perform remote Network.Destroy because the network "
                                                         "view '" +
                                                         ViewIDToString(id1) + "' could not be located.") == 1;
                                  }));
        });
}

TEST(NetworkInstantiationTest, InstantiationErrorsTable)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartServer();
            std::unique_ptr<NetKitTestPeer> a = Join(network);
            Orvex::GameObject& prefab = MakePrefab(network);
            // A prefab whose script behaviour has no script.
            Orvex::GameObject& scriptless = CreateGameObject("Scriptless", {"Transform", "NetworkView"});
            std::string error;
            AddComponentUnchecked(scriptless, kClassIDMonoBehaviour, nullptr, &error);
            // The template is deactivated before it is registered. The row looks for the copy made
            // from it, which has "(Clone)" added to its name.
            scriptless.Deactivate(Orvex::kNormalDeactivate);
            network.SetPrefabForTests(kScriptlessAsset, &scriptless);
            // The rows are delivered as A, who is player 1, so the IDs that the loop takes from
            // player 1 are the sender's own.
            const SystemAddress sender = a->Address();

            // An empty error means that the log is not checked for the row. A null created means
            // that the call must make nothing.
            struct Row
            {
                GUID asset;
                UInt8 component;
                int idCount;
                std::string error;
                const char* created;
            };
            // The prefab has two views, so 3 IDs are one too many and 1 is one too few; both log
            // an error and still create the clone. A missing script is also logged after creation,
            // while a component index of 9 or an unusable asset stops the call before anything is
            // made.
            const std::vector<Row> rows = {
                {kPrefabAsset, 255, 3, kNonMatching, "Spawn(Clone)"},
                {kPrefabAsset, 255, 1, kNonMatching, "Spawn(Clone)"},
                {kPrefabAsset, 2, 2, "", "Spawn(Clone)"},
                {kPrefabAsset, 9, 2, "Network.Instantiate component index is out of bounds.", nullptr},
                {GUID{{7, 7, 7, 7}}, 255, 2,
                 "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project",
                 nullptr},
                {kUnresolvedAsset, 255, 2, "Network.Instantiate sent component but found asset is not a prefab.",
                 nullptr},
                {kScriptlessAsset, 255, 1,
                 "Network instantiated object, Scriptless(Clone), has a missing script component attached",
                 "Scriptless(Clone)"},
            };
            // Runs on across the rows so that no ID is used twice: the first row takes 1 to 3, the
            // second 4, the third 5 and 6. No row then depends on an earlier clone having given
            // its IDs back.
            UInt32 next = 1;
            for (const Row& row : rows)
            {
                std::vector<NetworkViewID> ids;
                for (int i = 0; i < row.idCount; ++i)
                    ids.push_back(IDOfPlayer(network, 1, next++));
                ClearLogged();
                Deliver(network, kInstantiate, InstantiateCall(row.asset, row.component, ids), sender);
                if (!row.error.empty())
                {
                    EXPECT_EQ(CountLogged(row.error), 1) << row.error;
                }
                const std::vector<Orvex::GameObject*> made =
                    row.created != nullptr ? FindGameObjects(row.created) : std::vector<Orvex::GameObject*>{};
                // Nothing may be left from this row or an earlier one, so the search is for any
                // clone of the main prefab.
                if (row.created == nullptr)
                {
                    EXPECT_TRUE(FindGameObjects("Spawn(Clone)").empty());
                    continue;
                }
                // Exactly one also shows that the clone of the row before is gone.
                ASSERT_EQ(made.size(), 1u) << row.error;
                if (row.asset == kPrefabAsset)
                {
                    // With IDs left over or missing, the first are assigned.
                    std::vector<NetworkViewID> expected = ids;
                    // Cuts or pads to the prefab's two views. IDs 1, 2, 3 become 1, 2, with the
                    // third ignored; the lone ID 4 becomes 4 and a default NetworkViewID, so the
                    // second view is expected to stay unassigned.
                    expected.resize(2);
                    EXPECT_EQ(ViewIDsOf(*made[0]), expected);
                }
                // Destroyed at once because this loop runs no frames, and a deferred destruction
                // would leave the clone to be counted in the next row.
                DestroyObjectImmediate(made[0], true);
            }
            (void)prefab;
        });
}

TEST(NetworkInstantiationTest, CallsWithIDsViewsOrARoleTheSenderLacksAreRefused)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartServer();
            // A must join before B: the IDs below are taken from player 1 as A's and from player 2
            // as B's.
            std::unique_ptr<NetKitTestPeer> a = Join(network);
            std::unique_ptr<NetKitTestPeer> b = Join(network);
            MakePrefab(network);
            const NetworkViewID own0 = IDOfPlayer(network, 1, 1);
            const NetworkViewID own1 = IDOfPlayer(network, 1, 2);
            const NetworkViewID others0 = IDOfPlayer(network, 2, 1);
            const NetworkViewID others1 = IDOfPlayer(network, 2, 2);
            // B's object, made from B.
            Deliver(network, kInstantiate, InstantiateCall(kPrefabAsset, 255, {others0, others1}), b->Address());
            // B's object is the baseline. It holds others0 and others1, and the count must stay at
            // one through all the refused rows.
            ASSERT_EQ(FindGameObjects("Spawn(Clone)").size(), 1u);
            NetBitStream hugeCount = InstantiateCall(kPrefabAsset, 255, {});
            // With no IDs in the call its last 32 bits are the ID count. Stepping back over them
            // and writing 0x7FFFFFFF announces 2147483647 IDs with no data behind them, which must
            // be dropped before anyone tries to read that many.
            hugeCount.SetWriteOffset(hugeCount.GetWriteOffset() - 32);
            hugeCount.Write32(0x7FFFFFFF);

            struct Row
            {
                const char* name;
                NetBitStream payload;
                std::string error;
            };
            // One ID of B's is enough to refuse a whole call, even beside an ID of A's own. The
            // row that gives own0 twice has no log text to check, only that nothing is made or
            // buffered.
            const std::vector<Row> rows = {
                {kInstantiate, InstantiateCall(kPrefabAsset, 255, {others0, own1}),
                 "Network.Instantiate from " + a->Address().ToString() + " refused: view ID '" +
                     ViewIDToString(others0) + "' is not the sender's to use"},
                {kInstantiate, InstantiateCall(kPrefabAsset, 255, {own0, own0}), ""},
                {kDestroy, DestroyCall(others0),
                 "Network.Destroy from " + a->Address().ToString() + " refused: view '" + ViewIDToString(others0) +
                     "' is not the sender's"},
                {kInstantiate, hugeCount,
                 "Network.Instantiate from " + a->Address().ToString() + " dropped: its view IDs do not fit the call"},
            };
            for (const Row& row : rows)
            {
                ClearLogged();
                // Measured anew for each row, since only the change matters and the buffer need
                // not be empty after B's call.
                const size_t buffered = network.GetBufferedRPCs().size();
                Deliver(network, row.name, row.payload, a->Address());
                if (!row.error.empty())
                {
                    EXPECT_EQ(CountLogged(row.error), 1) << row.error;
                }
                EXPECT_EQ(FindGameObjects("Spawn(Clone)").size(), 1u) << row.error;
                // A refused call left in the buffer would be sent to clients that join later, so
                // it must not be added even though the server made nothing.
                EXPECT_EQ(network.GetBufferedRPCs().size(), buffered) << row.error;
            }
            // An ID already in use, even the sender's own.
            Deliver(network, kInstantiate, InstantiateCall(kPrefabAsset, 255, {own0, own1}), a->Address());
            // B's object and A's make two. This also shows that the refused rows did not use up
            // own0 and own1, which both appeared in them.
            ASSERT_EQ(FindGameObjects("Spawn(Clone)").size(), 2u);
            ClearLogged();
            // The same call again. Both IDs are in use now, and the message names own0, the first
            // of them.
            Deliver(network, kInstantiate, InstantiateCall(kPrefabAsset, 255, {own0, own1}), a->Address());
            EXPECT_EQ(FindGameObjects("Spawn(Clone)").size(), 2u);
            EXPECT_EQ(CountLogged("Network.Instantiate from " + a->Address().ToString() + " refused: view ID '" +
                                  ViewIDToString(own0) + "' is not the sender's to use"),
                      1);
        });
}

TEST(NetworkInstantiationTest, AClientTakesObjectCallsFromTheServerOnly)
{
    RunInFreshProcess(
        []
        {
            // The roles are turned round here: the started player is the client, and the test peer
            // plays the server by hand.
            NetworkManager& network = StartPlayerOnly();
            NetKitTestPeer server;
            ASSERT_EQ(network.Connect("127.0.0.1", server.Address().port, ""), 0);
            ASSERT_TRUE(RunFrames({&server},
                                  [&]
                                  {
                                      // The join request need not be the first or only packet
                                      // kept, so all of them are searched.
                                      for (const ReceivedPacket& packet : server.Kept())
                                          if (packet.Identifier() == kMsgJoinRequest)
                                              return true;
                                      return false;
                                  }));
            // The wait above found a packet, so the list is not empty. The client is the only one
            // that talks to this peer, so the last sender is its address.
            const SystemAddress client = server.Kept().back().sender;
            NetBitStream welcome;
            // The welcome is built by hand as one identifier byte and seven 32-bit words, 29 bytes
            // in all. The player counts as a client only once it has taken this message.
            welcome.Write8(kMsgWelcomeClient);
            for (UInt32 word : {1u, 0u, 5u, 50u, 2u, 7u, 8u})
                welcome.Write32(word);
            ASSERT_TRUE(server.SendRaw(std::vector<UInt8>(welcome.GetData(), welcome.GetData() + welcome.GetNumberOfBytesUsed()),
                                       kNetReliableOrdered, client));
            ASSERT_TRUE(RunFrames({&server}, [&] { return network.IsClient(); }));
            MakePrefab(network);
            // The target has ID 360 for the destroy calls, while 400 and 401 are free for the
            // instantiation. The stranger and the server send the same payloads, so the sender is
            // all that differs.
            MakeTarget("Target", NetworkViewID::Allocated(360), {});
            // Same host as the server with another port, so a check of the host alone would let it
            // through. Nothing needs to listen there, as Deliver only passes the address on.
            const SystemAddress stranger(kLoopback, 9);
            const NetworkViewID id0 = NetworkViewID::Allocated(400);
            const NetworkViewID id1 = NetworkViewID::Allocated(401);

            Deliver(network, kInstantiate, InstantiateCall(kPrefabAsset, 255, {id0, id1}), stranger);
            Deliver(network, kDestroy, DestroyCall(NetworkViewID::Allocated(360)), stranger);
            EXPECT_TRUE(FindGameObjects("Spawn(Clone)").empty());
            // Destruction takes effect after a frame. Without these frames the target would still
            // be found even if the stranger's call had been taken.
            RunFrameCount({&server}, 2);
            EXPECT_NE(FindGameObject("Target"), nullptr);

            // From the server both are taken.
            const SystemAddress serverAddress(kLoopback, server.Address().port);
            Deliver(network, kInstantiate, InstantiateCall(kPrefabAsset, 255, {id0, id1}), serverAddress);
            EXPECT_EQ(FindGameObjects("Spawn(Clone)").size(), 1u);
            Deliver(network, kDestroy, DestroyCall(NetworkViewID::Allocated(360)), serverAddress);
            // The same two frames as for the stranger, which shows that they are enough for a
            // destruction to be seen.
            RunFrameCount({&server}, 2);
            EXPECT_EQ(FindGameObject("Target"), nullptr);
        });
}
