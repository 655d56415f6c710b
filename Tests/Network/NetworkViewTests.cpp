// Network views of a started player (the default data's): their lists and
// scene IDs, and the state messages they send and take, against kit test
// peers on 127.0.0.1. Each test runs in a fresh process.

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitPeer.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Network/Support/ManagerDriving.h"
#include "Tests/Network/Support/NetKitTestPeer.h"
#include "Tests/Network/Support/RecordedLog.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace NetworkTestDriving;
using namespace NetworkTestLog;

namespace view_tests
{
// Common start of the tests here. It uses EXPECT and not ASSERT because gtest's ASSERT macros
// return without a value and so do not compile in a function that returns a reference. A failed
// start is therefore recorded, and the test goes on with whatever manager there is.
NetworkManager& StartViews()
{
    EXPECT_TRUE(StartPlayer(DefaultDataFolder()));
    NetworkManager::SetBindAddress("127.0.0.1");
    // Installed after the player has started, so gLog, which the tests clear and count in, does
    // not get the start-up messages through this callback.
    SetLogPreprocessCallback(&RecordLog);
    NetworkManager& network = GetNetworkManager();
    // Every frame is a send pass.
    network.SetSendRate(1.0e6F);
    return network;
}

// Makes an object with a transform and a view on it. Mode 0 puts the view in the manager's other
// list, while modes 1 (reliable) and 2 (unreliable) put it in the synchronized one. The object
// owns the view, so the reference is good until the object is destroyed.
NetworkView& MakeView(const char* name, int mode, const NetworkViewID& id)
{
    Orvex::GameObject& object = CreateGameObject(name, {"Transform", "NetworkView"});
    NetworkView& view = *static_cast<NetworkView*>(object.FindComponent(kClassIDNetworkView));
    view.SetStateSynchronization(mode);
    // An unassigned ID is not set, so the view keeps the one it got when it was created. The first
    // test needs this: with the world off, such a view is expected to hold a fresh scene ID.
    if (!id.IsUnassigned())
    {
        EXPECT_TRUE(view.SetViewID(id));
    }
    return view;
}

// The view's object must have a Transform, since the component found is dereferenced without a
// test for null. The objects the tests make for their views list one.
Transform& TransformOf(NetworkView& view)
{
    return *static_cast<Transform*>(view.GetGameObject().FindComponent(kClassIDTransform));
}

// Copies the intrusive list into a vector so that two lists can be compared in one check, order
// included. The pointers are borrowed from the list, and a destroyed view's pointer must not be
// used afterwards.
std::vector<NetworkView*> ListOf(NetworkViewList& list)
{
    std::vector<NetworkView*> views;
    for (ListNode<NetworkView>& node : list)
        views.push_back(node.GetData());
    return views;
}

// A state message's view ID (after the timestamp and the identifier).
NetworkViewID ViewOfMessage(const std::vector<UInt8>& bytes)
{
    NetBitStream stream(bytes.data(), bytes.size());
    NetworkViewID id;
    // Ten bytes come before the view ID: one for the timestamp's identifier, eight for the time
    // and one for the message's identifier. The message must begin with a timestamp, which
    // StatesFor tests before it calls this.
    stream.IgnoreBits(8 * 10);
    ReadViewID(stream, id);
    return id;
}

// Copies from the start of the stream whatever the read pointer is, so a stream can be partly read
// and still be compared whole.
std::vector<UInt8> BytesOf(const NetBitStream& stream)
{
    return std::vector<UInt8>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// The state part of a message: everything after the timestamp.
std::vector<UInt8> AfterTimestamp(const std::vector<UInt8>& bytes)
{
    // The time differs between a sent message and one written by a test, so comparisons leave
    // these nine bytes out (one of identifier, eight of time). A shorter message gives an empty
    // result, because begin() + 9 would lie past its end.
    return bytes.size() < 9 ? std::vector<UInt8>() : std::vector<UInt8>(bytes.begin() + 9, bytes.end());
}

// The state messages of one kind for one view a peer kept.
std::vector<std::vector<UInt8>> StatesFor(NetKitTestPeer& peer, int identifier, const NetworkViewID& id)
{
    // Messages keep the order in which the peer kept them: index 0 is the oldest match and back()
    // the newest. The tests rely on this to tell a first delta from a second one.
    std::vector<std::vector<UInt8>> found;
    for (const ReceivedPacket& packet : peer.Kept())
    {
        // The length test has to come first, as the later operands read bytes 0 and 9 and then
        // parse the view ID from byte 10 on. A timestamped message with nothing after its
        // identifier has ten bytes and is skipped.
        if (packet.bytes.size() > 10 && packet.bytes[0] == kNetIdTimestamp && packet.bytes[9] == identifier &&
            ViewOfMessage(packet.bytes) == id)
            found.push_back(packet.bytes);
    }
    return found;
}

// Runs a given number of send passes, where a pass shows as a change of the manager's last send
// time. Counting passes and not frames keeps the tests independent of how many frames a pass
// takes.
void RunPasses(NetworkManager& network, std::vector<NetKitTestPeer*> peers, int passes)
{
    for (int i = 0; i < passes; ++i)
    {
        // Read again for each pass, so that one change of the time cannot count for two passes.
        // The exact comparison of doubles is fine, because it asks only whether the stored value
        // was replaced.
        const double before = network.GetLastSendTime();
        RunFrames(network, peers, [&] { return network.GetLastSendTime() != before; });
    }
}

// Writes float values as a full state carries them: without a stored state
// the receiver's baseline is all zero, so a zero value is one 0 flag bit and
// any other a 1 flag bit and the value.
void WriteFullValues(NetBitStream& stream, std::initializer_list<float> values)
{
    // For {5, 0} this writes a 1 bit, the 32 bits of 5 and a 0 bit, 34 bits in all. Values are not
    // aligned to bytes, so one wrong flag shifts everything after it.
    for (float value : values)
    {
        stream.WriteBit(value != 0.0F);
        if (value != 0.0F)
            stream.WriteFloat(value);
    }
}

// A state message as a peer writes it: timestamp, identifier, view ID and
// the transform's ten values.
std::vector<UInt8> TransformMessage(int identifier, const NetworkViewID& id, const Vector3f& position)
{
    // The ten values are the position, the identity rotation (0, 0, 0, 1) and the scale (1, 1, 1).
    // For position (1, 2, 3) seven of them are not zero, which makes 7 * 33 + 3 = 234 bits after
    // the view ID. The time of 1234 is arbitrary, since comparisons cut it off.
    NetBitStream stream;
    stream.Write8(kNetIdTimestamp);
    stream.Write64(1234);
    stream.Write8(UInt8(identifier));
    WriteViewID(stream, id);
    WriteFullValues(stream, {position.x, position.y, position.z, 0, 0, 0, 1, 1, 1, 1});
    return BytesOf(stream);
}

// The message's bytes after the timestamp, and the message read back to its
// state part.
std::vector<UInt8> PackFull(NetworkView& view, NetBitStream& message)
{
    // Starts empty, so the view packs against the all-zero baseline that WriteFullValues assumes.
    // With a filled state the flags would mark changes, and the expected bytes would not match.
    std::vector<UInt8> state;
    view.PackState(message, &state, nullptr, kMsgViewStateFull);
    // Moves the read pointer to the first state value: 80 bits of timestamp and identifier, then
    // the view ID in its compact form, whose length depends on the ID. UnpackState is then called
    // on this stream directly and must find the values next.
    message.ResetReadPointer();
    message.IgnoreBits(8 * 10 + size_t(ViewIDCompactBitCount(view.GetViewID())));
    return AfterTimestamp(BytesOf(message));
}

// The start of an expected message, without the timestamp. For a scene ID it is 8 + 16 = 24 bits,
// exactly three bytes, so the bytes of a separately written value stream can be appended. An ID
// whose compact form does not end on a byte boundary could not be joined that way.
std::vector<UInt8> FullHeader(const NetworkViewID& id)
{
    NetBitStream stream;
    stream.Write8(kMsgViewStateFull);
    WriteViewID(stream, id);
    return BytesOf(stream);
}
} // namespace view_tests

using namespace view_tests;

// Uses scene IDs with gaps (1, 4, 9) so that a new ID shows where it comes from: one above the
// highest in use, not the first free one. Repairs of IDs are then provoked with the world switched
// off.
TEST(NetworkViewTest, ViewsJoinTheirListsAndSceneIDsAreFixedOnlyWhileTheWorldIsOff)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartViews();
            NetworkView& off = MakeView("off", 0, NetworkViewID::Scene(1, 0));
            NetworkView& reliable = MakeView("reliable", 1, NetworkViewID::Scene(4, 0));
            NetworkView& unreliable = MakeView("unreliable", 2, NetworkViewID::Scene(9, 0));
            // Modes 1 and 2 share this list, in the order the views were made. The mode 0 view is
            // missing from it although it was made first.
            EXPECT_EQ(ListOf(network.GetSynchronizedViews()), (std::vector<NetworkView*>{&reliable, &unreliable}));
            EXPECT_EQ(ListOf(network.GetOtherViews()), (std::vector<NetworkView*>{&off}));
            const std::vector<NetworkView*> all = ListOf(network.GetAllViews());
            ASSERT_EQ(all.size(), 3u);
            // The highest scene ID in use is 9, so the next is 10. Asking does not use the ID up:
            // the duplicate below is still given 10.
            EXPECT_EQ(network.NewSceneViewID(), NetworkViewID::Scene(10, 0));
            // A view that has not been told what to observe takes the transform of its own object.
            // Tests that need another component call SetObserved.
            EXPECT_EQ(off.GetObserved(), &TransformOf(off));
            // The lookup must cover both lists: this view is in the synchronized list and the next
            // one in the other.
            EXPECT_EQ(network.FindView(NetworkViewID::Scene(4, 0)), &reliable);
            EXPECT_EQ(network.FindView(NetworkViewID::Scene(1, 0)), &off);

            // While the world runs, duplicates and zero IDs stay.
            NetworkView& duplicate = MakeView("duplicate", 1, NetworkViewID::Scene(4, 0));
            // Setting the duplicate ID in MakeView succeeded, and a setup while the world runs
            // must not change it either. The same call with the world off replaces it.
            duplicate.SetupSceneViewID();
            EXPECT_EQ(duplicate.GetViewID(), NetworkViewID::Scene(4, 0));

            SetWorldRunningForTests(false);
            // Cleared so that the count below covers just the repair that follows.
            gLog.clear();
            duplicate.SetupSceneViewID();
            // Of the two views with ID 4, the one being set up moves to 10 and the other keeps its
            // ID, as the check at the end of the test confirms.
            EXPECT_EQ(duplicate.GetViewID(), NetworkViewID::Scene(10, 0));
            EXPECT_EQ(CountLog("Fixing invalid scene view ID SceneID: 4 Level Prefix: 0", kLogEngineLog), 1);
            // Passes an unassigned ID, so MakeView sets none and the ID seen is the one given at
            // creation: 11, as 10 now belongs to the duplicate.
            NetworkView& zero = MakeView("zero", 1, NetworkViewID());
            EXPECT_EQ(zero.GetViewID(), NetworkViewID::Scene(11, 0));
            NetworkView& zeroScene = MakeView("zero scene", 1, NetworkViewID::Scene(0, 0));
            // MakeView has given this view scene ID 0 explicitly, and setting it up again replaces
            // that with 12, since 10 and 11 are taken.
            zeroScene.SetupSceneViewID();
            EXPECT_EQ(zeroScene.GetViewID(), NetworkViewID::Scene(12, 0));
            // The log has not been cleared since the world was switched off, so a count of one
            // also shows that the view made without an ID logged no such repair.
            EXPECT_EQ(CountLog("Fixing invalid scene view ID SceneID: 0 Level Prefix: 0", kLogEngineLog), 1);
            // The repairs apply only with the world off, so the running state is restored before
            // the remaining checks.
            SetWorldRunningForTests(true);

            // An ID without a compact form is refused and the old one kept.
            EXPECT_FALSE(reliable.SetViewID(NetworkViewID::Allocated(kMaxCompactAllocatedID)));
            EXPECT_EQ(reliable.GetViewID(), NetworkViewID::Scene(4, 0));

            // Destroying a view unlinks it.
            DestroyGameObjectHierarchy(off.GetGameObject());
            EXPECT_TRUE(network.GetOtherViews().empty());
            // Six views were made and one destroyed. The view had to leave the list of all views
            // as well as its mode's list.
            EXPECT_EQ(ListOf(network.GetAllViews()).size(), 5u);
        });
}

// The test peers act as the players and keep what they receive, so both the bytes on the wire and
// the number of messages can be checked. The steps build on each other: delta counts and positions
// carry over from one part to the next.
TEST(NetworkViewTest, ServerSendsFullStatesThenDeltasAndTakesStateOnlyFromOwners)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartViews();
            ASSERT_EQ(network.InitializeServer(8, 0, ""), 0);
            NetworkView& mover = MakeView("mover", 1, NetworkViewID::Scene(1, 0));
            NetworkView& still = MakeView("still", 1, NetworkViewID::Scene(2, 0));
            NetworkView& unreliable = MakeView("unreliable", 2, NetworkViewID::Scene(3, 0));
            NetworkView& mesh = MakeView("mesh", 1, NetworkViewID::Scene(4, 0));
            // The renderer sits on an object of its own, and the view is pointed at it across
            // objects. Its class is one the view cannot pack, which the log check further down
            // needs.
            Orvex::GameObject& meshObject = CreateGameObject("renderer", {"Transform", "MeshRenderer"});
            mesh.SetObserved(meshObject.FindComponent(kClassIDMeshRenderer));
            // On the server a scene ID belongs to the server itself. That makes it the sender of
            // these views, and makes a player's state for them refusable.
            EXPECT_EQ(mover.GetOwnerAddress(), network.GetOwnAddress());
            // Set before the first player joins, so that these values are in the full state and
            // not in a delta after it.
            TransformOf(mover).SetLocalTRS(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));

            // No players: no pass.
            network.NetworkUpdate();
            // A state stored here would show that the view had been packed for nobody.
            EXPECT_TRUE(mover.GetLastSentState().empty());

            auto first = Join(network);
            // The view's per-player bits are indexed by the player's initIndex, which is neither
            // its player ID nor its place in the player list.
            EXPECT_TRUE(mover.IsInScope(size_t(network.GetPlayers()[0].initIndex)));
            ASSERT_TRUE(RunFrames(network, {first.get()},
                                  [&] { return !StatesFor(*first, kMsgViewStateFull, mover.GetViewID()).empty(); }));
            // Worked out by hand: 128, the scene ID's 16-bit form, then the
            // ten values with a 1 flag bit each.
            const std::vector<UInt8> full = StatesFor(*first, kMsgViewStateFull, mover.GetViewID())[0];
            EXPECT_EQ(full[0], kNetIdTimestamp);
            EXPECT_EQ(AfterTimestamp(full),
                      AfterTimestamp(TransformMessage(kMsgViewStateFull, mover.GetViewID(), Vector3f(1, 2, 3))));

            // Moving x alone: its flag and value, then nine 0 flags.
            TransformOf(mover).SetLocalTRS(Vector3f(5, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
            // The server compares with the state it sent last, so x = 5 against 1 is the one value
            // that changed.
            ASSERT_TRUE(RunFrames(network, {first.get()},
                                  [&] { return !StatesFor(*first, kMsgViewStateDelta, mover.GetViewID()).empty(); }));
            // Written bit by bit: 8 bits of identifier, 16 of scene ID, a flag and 32 bits for x,
            // then nine flags, 66 bits together. The trailing flags matter, because the receiver
            // reads one for each of the ten values.
            NetBitStream delta;
            delta.Write8(kMsgViewStateDelta);
            WriteViewID(delta, mover.GetViewID());
            delta.WriteBit(true);
            delta.WriteFloat(5.0F);
            for (int i = 0; i < 9; ++i)
                delta.WriteBit(false);
            const std::vector<UInt8> firstDelta = StatesFor(*first, kMsgViewStateDelta, mover.GetViewID())[0];
            EXPECT_EQ(AfterTimestamp(firstDelta), BytesOf(delta));

            // A late joiner gets one full state, then the same deltas.
            auto second = Join(network);
            // These passes come before the next move so that the second peer gets its full state
            // with x = 5. The move to 6 then has to reach it as a delta.
            RunPasses(network, {first.get(), second.get()}, 3);
            TransformOf(mover).SetLocalTRS(Vector3f(6, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
            ASSERT_TRUE(RunFrames(network, {first.get(), second.get()},
                                  [&]
                                  {
                                      return StatesFor(*first, kMsgViewStateDelta, mover.GetViewID()).size() == 2 &&
                                             StatesFor(*second, kMsgViewStateDelta, mover.GetViewID()).size() == 1;
                                  }));
            // Further passes give a repeated full state the chance to show up before the messages
            // are counted.
            RunPasses(network, {first.get(), second.get()}, 3);
            EXPECT_EQ(StatesFor(*second, kMsgViewStateFull, mover.GetViewID()).size(), 1u);
            // The first peer has seen the moves to 5 and 6, the second just the move to 6, so
            // index 1 of one is compared with index 0 of the other.
            EXPECT_EQ(AfterTimestamp(StatesFor(*first, kMsgViewStateDelta, mover.GetViewID())[1]),
                      AfterTimestamp(StatesFor(*second, kMsgViewStateDelta, mover.GetViewID())[0]));

            // An unmoved reliable view sends its full state only; an
            // unreliable one sends every pass, without flag bits; an
            // unsupported observed class logs every pass and sends no delta.
            EXPECT_EQ(StatesFor(*first, kMsgViewStateFull, still.GetViewID()).size(), 1u);
            EXPECT_TRUE(StatesFor(*first, kMsgViewStateDelta, still.GetViewID()).empty());
            // This view has not moved, so three deltas can come only from sending without regard
            // to changes.
            ASSERT_TRUE(
                RunFrames(network, {first.get(), second.get()},
                          [&] { return StatesFor(*first, kMsgViewStateDelta, unreliable.GetViewID()).size() >= 3; }));
            // Nine bytes of timestamp, one of identifier, two of scene ID and ten floats of four
            // bytes: 52 in all. Flag bits would make the message longer.
            EXPECT_EQ(StatesFor(*first, kMsgViewStateDelta, unreliable.GetViewID()).back().size(), 9u + 1u + 2u + 40u);
            EXPECT_TRUE(StatesFor(*first, kMsgViewStateDelta, mesh.GetViewID()).empty());
            // A lower bound, because the number of passes run so far depends on the frames that
            // the waits took.
            EXPECT_GE(CountLog("Network View synchronization of  MeshRenderer is not supported. Pack the state "
                                   "manually from a script."),
                      3);

            // The server takes state for a view only from its owner.
            NetworkView& theirs = MakeView("theirs", 1, NetworkViewID::Allocated(10));
            // The allocated ID 10 lies in the first player's range, and the next check makes sure
            // of that. Without it the refusals below could have another cause.
            const int firstPlayer = network.GetPlayers()[0].playerID;
            ASSERT_EQ(network.GetOwner(theirs.GetViewID()), firstPlayer);
            EXPECT_EQ(theirs.GetOwnerAddress(), network.GetPlayers()[0].address);
            // The refusals are counted from here, so older entries must not be in the log.
            gLog.clear();
            // Two messages that must be refused are sent before the one that must be taken: a
            // player writing another player's view, then one writing the server's view. The first
            // peer's two messages share an ordered channel, so its refused one is handled before
            // its accepted one.
            ASSERT_TRUE(second->SendRaw(TransformMessage(kMsgViewStateFull, theirs.GetViewID(), Vector3f(7, 7, 7)),
                                        kNetReliableOrdered, ServerAddress(network)));
            ASSERT_TRUE(first->SendRaw(TransformMessage(kMsgViewStateFull, mover.GetViewID(), Vector3f(7, 7, 7)),
                                       kNetReliableOrdered, ServerAddress(network)));
            ASSERT_TRUE(first->SendRaw(TransformMessage(kMsgViewStateFull, theirs.GetViewID(), Vector3f(8, 9, 10)),
                                       kNetReliableOrdered, ServerAddress(network)));
            // Matches on the fixed end of the message because its beginning differs between
            // refusals. Each comparison adds 0 or 1 to the count.
            auto refused = [&]
            {
                int count = 0;
                for (const LogEntry& entry : gLog)
                    count += entry.message.find("which does not own it. Packet was ignored.") != std::string::npos;
                return count;
            };
            // Waits for both refusals as well as the position, since nothing orders the second
            // peer's message against those of the first.
            ASSERT_TRUE(RunFrames(network, {first.get(), second.get()},
                                  [&] {
                                      return TransformOf(theirs).GetLocalPosition() == Vector3f(8, 9, 10) &&
                                             refused() == 2;
                                  }));
            // Still the server's own last value, although the owner of another view sent (7, 7, 7)
            // for this one.
            EXPECT_EQ(TransformOf(mover).GetLocalPosition(), Vector3f(6, 2, 3));
            // The owner is not sent its own view: the other player gets it,
            // and a later delta on the same ordered channel reaches the owner
            // with nothing of that view before it.
            ASSERT_TRUE(RunFrames(network, {first.get(), second.get()},
                                  [&] { return !StatesFor(*second, kMsgViewStateFull, theirs.GetViewID()).empty(); }));
            TransformOf(mover).SetLocalTRS(Vector3f(4, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
            // The third delta for this peer: the moves to 5, 6 and 4.
            ASSERT_TRUE(RunFrames(network, {first.get(), second.get()},
                                  [&]
                                  { return StatesFor(*first, kMsgViewStateDelta, mover.GetViewID()).size() == 3; }));
            EXPECT_TRUE(StatesFor(*first, kMsgViewStateFull, theirs.GetViewID()).empty());
            EXPECT_TRUE(StatesFor(*first, kMsgViewStateDelta, theirs.GetViewID()).empty());
            EXPECT_EQ(StatesFor(*second, kMsgViewStateFull, theirs.GetViewID()).size(), 1u);

            // Disconnect drops every view's per-player bits and owners.
            network.Disconnect(0);
            // Bits left over would make a player who later gets the same index look as if it
            // already had its full state, and it would be sent deltas it cannot use.
            EXPECT_EQ(mover.GetInitialStateBits().GetBitCount(), 0u);
            EXPECT_TRUE(theirs.GetOwnerAddress().IsUnassigned());
        });
}

// The roles are swapped here: the manager is the client and a test peer plays the server, so the
// test can write messages that a real server would not send.
TEST(NetworkViewTest, ClientTakesStateOnlyFromTheServerAndSendsOnlyItsOwnViews)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartViews();
            NetKitTestPeer server;
            ASSERT_EQ(network.Connect("127.0.0.1", server.Address().port, ""), 0);
            ASSERT_TRUE(RunFrames(network, {&server}, [&] { return HasKept(server, kMsgJoinRequest); }));
            // The join request's sender is the address that everything from the server is sent to.
            // HasKept has just been true, so the list is not empty.
            const SystemAddress client = server.Kept().back().sender;
            NetBitStream welcome;
            welcome.Write8(kMsgWelcomeClient);
            // The third word is the new player's ID, 5, followed by the size of an ID batch, 50,
            // the number of batches, 2, and the batches 7 and 8. They give this client the
            // allocated IDs 350 to 449.
            for (UInt32 word : {1u, 0u, 5u, 50u, 2u, 7u, 8u})
                welcome.Write32(word);
            ASSERT_TRUE(server.SendRaw(BytesOf(welcome), kNetReliableOrdered, client));
            ASSERT_TRUE(RunFrames(network, {&server}, [&] { return network.IsClient(); }));

            NetworkView& remote = MakeView("remote", 1, NetworkViewID::Scene(1, 0));
            NetworkView& unreliable = MakeView("unreliable", 2, NetworkViewID::Scene(2, 0));
            // 360 / 50 is 7, one of the batches in the welcome, so this view is the client's own.
            // The scene IDs above are not.
            NetworkView& own = MakeView("own", 1, NetworkViewID::Allocated(360));
            EXPECT_TRUE(remote.GetOwnerAddress().IsUnassigned());
            EXPECT_FALSE(own.GetOwnerAddress().IsUnassigned());

            // A delta before any full state: refused in mode 1, applied in 2.
            ASSERT_TRUE(server.SendRaw(TransformMessage(kMsgViewStateDelta, remote.GetViewID(), Vector3f(1, 1, 1)),
                                       kNetReliableOrdered, client));
            // The form for mode 2: ten plain floats without flag bits, zeros included. It is sent
            // without a timestamp, so the identifier is the first byte.
            NetBitStream bare;
            bare.Write8(kMsgViewStateDelta);
            WriteViewID(bare, unreliable.GetViewID());
            for (float value : {4.0F, 4.0F, 4.0F, 0.0F, 0.0F, 0.0F, 1.0F, 1.0F, 1.0F, 1.0F})
                bare.WriteFloat(value);
            ASSERT_TRUE(server.SendRaw(BytesOf(bare), kNetUnreliableSequenced, client));
            ASSERT_TRUE(RunFrames(network, {&server},
                                  [&] { return TransformOf(unreliable).GetLocalPosition() == Vector3f(4, 4, 4); }));
            EXPECT_EQ(CountLog("Received state update for view ID SceneID: 1 Level Prefix: 0 but no initial state "
                                   "has ever been sent. Ignoring message.\n"),
                      1);
            // The refused delta carried (1, 1, 1), so a position of zero shows that none of it was
            // applied.
            EXPECT_EQ(TransformOf(remote).GetLocalPosition(), Vector3f(0, 0, 0));

            // A full state then a delta from the server are applied.
            ASSERT_TRUE(server.SendRaw(TransformMessage(kMsgViewStateFull, remote.GetViewID(), Vector3f(2, 3, 4)),
                                       kNetReliableOrdered, client));
            ASSERT_TRUE(RunFrames(network, {&server},
                                  [&] { return TransformOf(remote).GetLocalPosition() == Vector3f(2, 3, 4); }));
            // This flag is what lets a reliable view take deltas. It was not yet set when the
            // first delta was refused.
            EXPECT_TRUE(remote.HasReceivedInitialState());

            // State for its own view, or from a system other than the server,
            // is refused.
            ASSERT_TRUE(server.SendRaw(TransformMessage(kMsgViewStateFull, own.GetViewID(), Vector3f(9, 9, 9)),
                                       kNetReliableOrdered, client));
            // A refused state changes nothing that could be waited for, so the log entry is the
            // sign that the message was handled.
            ASSERT_TRUE(RunFrames(network, {&server},
                                  [&]
                                  {
                                      return CountLog("State update for an object this players owns has been "
                                                          "received. Packet was ignored.") == 1;
                                  }));
            const std::vector<UInt8> forged = TransformMessage(kMsgViewStateFull, remote.GetViewID(), Vector3f(9, 9, 9));
            // A system that is not a player fails the group test first.
            network.SetDebugLevel(1);
            // Puts the packet straight into the peer's queue with a sender address of the test's
            // choice, so a single update handles it and there is no need to wait. The bytes are a
            // valid full state, and only the sender is wrong.
            network.GetPeer().InjectPacket(forged.data(), forged.size(), SystemAddress(kLoopback, 9));
            network.NetworkUpdate();
            network.SetDebugLevel(0);
            EXPECT_EQ(CountLog("Received state update for view 'SceneID: 1 Level Prefix: 0' and ignored it because "
                                   "the channel 0 is disabled.\n"),
                      1);
            // The values of the server's full state, not the (9, 9, 9) of the injected one.
            EXPECT_EQ(TransformOf(remote).GetLocalPosition(), Vector3f(2, 3, 4));

            // The client sends its own views only, to the server: a delta of
            // its own view after the full state reaches the server with
            // nothing of the others before it on the same ordered channel.
            ASSERT_TRUE(RunFrames(network, {&server},
                                  [&] { return !StatesFor(server, kMsgViewStateFull, own.GetViewID()).empty(); }));
            // Moved only after the full state has arrived, so that the change is sent as a delta,
            // which marks the end of what the server should have received.
            TransformOf(own).SetLocalTRS(Vector3f(5, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
            ASSERT_TRUE(RunFrames(network, {&server},
                                  [&] { return !StatesFor(server, kMsgViewStateDelta, own.GetViewID()).empty(); }));
            EXPECT_EQ(StatesFor(server, kMsgViewStateFull, own.GetViewID()).size(), 1u);
            EXPECT_TRUE(StatesFor(server, kMsgViewStateFull, remote.GetViewID()).empty());
            EXPECT_TRUE(StatesFor(server, kMsgViewStateDelta, unreliable.GetViewID()).empty());
        });
}

// No session is opened: one view packs, another unpacks the same stream. The bytes are checked
// against values written by hand, because a round trip alone would also pass if both sides used
// the same wrong order.
TEST(NetworkViewTest, RigidBodyAndAnimationStatesTravelInTheirOrder)
{
    RunInFreshProcess(
        []
        {
            StartViews();
            // A rigid body: position, rotation, velocity, angular velocity.
            Orvex::GameObject& body = CreateGameObject("body", {"Transform", "Rigidbody", "NetworkView"});
            Orvex::GameObject& copy = CreateGameObject("copy", {"Transform", "Rigidbody", "NetworkView"});
            Rigidbody& source = *static_cast<Rigidbody*>(body.FindComponent(kClassIDRigidbody));
            Rigidbody& target = *static_cast<Rigidbody*>(copy.FindComponent(kClassIDRigidbody));
            // Gravity would alter the velocities in a physics step, and they are compared exactly.
            for (Rigidbody* rigidbody : {&source, &target})
                rigidbody->SetUseGravity(false);
            source.SetPosition(Vector3f(1, 2, 3));
            source.SetVelocity(Vector3f(4, 5, 6));
            source.SetAngularVelocity(Vector3f(0, 0, 1));
            NetworkView& sender = *static_cast<NetworkView*>(body.FindComponent(kClassIDNetworkView));
            NetworkView& receiver = *static_cast<NetworkView*>(copy.FindComponent(kClassIDNetworkView));
            // By default a view observes its transform, so both sides must be pointed at the body.
            // Sender and receiver have to observe the same class for the values to line up.
            sender.SetObserved(&source);
            receiver.SetObserved(&target);
            // Only the sender needs an ID: the receiver is called directly and starts reading
            // after the ID.
            ASSERT_TRUE(sender.SetViewID(NetworkViewID::Scene(1, 0)));
            NetBitStream message;
            NetBitStream expected;
            // Thirteen values: position, identity rotation, velocity and angular velocity. Eight
            // are not zero, which gives 8 * 33 + 5 = 269 bits.
            WriteFullValues(expected, {1, 2, 3, 0, 0, 0, 1, 4, 5, 6, 0, 0, 1});
            std::vector<UInt8> whole = FullHeader(sender.GetViewID());
            const std::vector<UInt8> values = BytesOf(expected);
            whole.insert(whole.end(), values.begin(), values.end());
            // This call also fills the stream and leaves it positioned at the values, so it has to
            // come before UnpackState.
            EXPECT_EQ(PackFull(sender, message), whole);
            receiver.UnpackState(message, NetworkMessageInfo(), kMsgViewStateFull);
            EXPECT_EQ(target.GetPosition(), Vector3f(1, 2, 3));
            EXPECT_EQ(target.GetVelocity(), Vector3f(4, 5, 6));
            EXPECT_EQ(target.GetAngularVelocity(), Vector3f(0, 0, 1));

            // An animation with two states: enabled, weight, time of each, in
            // list order.
            Orvex::GameObject& walker = CreateGameObject("walker", {"Transform", "Animation", "NetworkView"});
            Orvex::GameObject& mirror = CreateGameObject("mirror", {"Transform", "Animation", "NetworkView"});
            AnimationClip* clip = static_cast<AnimationClip*>(
                Object::Produce(kClassIDAnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
            ASSERT_NE(clip, nullptr);
            clip->AfterLoad(kAfterLoadInstantiateOrCode);
            Animation* animations[] = {static_cast<Animation*>(walker.FindComponent(kClassIDAnimation)),
                                       static_cast<Animation*>(mirror.FindComponent(kClassIDAnimation))};
            for (Animation* animation : animations)
            {
                // Both animations get the same names in the same order. The message holds no
                // names, so values are matched by place in the list, and another order on one side
                // would put walk's values on run.
                for (const char* name : {"walk", "run"})
                    animation->AddClip(*clip, name, Animation::kWholeClipFirstFrame, Animation::kWholeClipLastFrame,
                                       false);
            }
            AnimationState& walk = *animations[0]->FindState("walk");
            walk.SetEnabled(true);
            walk.SetWeight(0.5F);
            // 1.25 is exact as a float, the form in which the time travels, so the received time
            // can be compared for equality.
            walk.SetTime(1.25);
            NetworkView& animationSender = *static_cast<NetworkView*>(walker.FindComponent(kClassIDNetworkView));
            NetworkView& animationReceiver = *static_cast<NetworkView*>(mirror.FindComponent(kClassIDNetworkView));
            animationSender.SetObserved(animations[0]);
            animationReceiver.SetObserved(animations[1]);
            ASSERT_TRUE(animationSender.SetViewID(NetworkViewID::Scene(2, 0)));
            NetBitStream animationExpected;
            // Enabled is a plain bit, while weight and time each have a flag. The walk state takes
            // 1 + 33 + 33 = 67 bits and the untouched run state 3, together 70.
            animationExpected.WriteBit(true);
            WriteFullValues(animationExpected, {0.5F, 1.25F});
            animationExpected.WriteBit(false);
            WriteFullValues(animationExpected, {0.0F, 0.0F});
            whole = FullHeader(animationSender.GetViewID());
            const std::vector<UInt8> animationValues = BytesOf(animationExpected);
            whole.insert(whole.end(), animationValues.begin(), animationValues.end());
            NetBitStream animationMessage;
            // The expected bytes put walk first, so that order is confirmed before the messages
            // are compared.
            ASSERT_EQ(animations[0]->GetStates()[0], &walk);
            EXPECT_EQ(PackFull(animationSender, animationMessage), whole);
            animationReceiver.UnpackState(animationMessage, NetworkMessageInfo(), kMsgViewStateFull);
            AnimationState& mirrored = *animations[1]->FindState("walk");
            EXPECT_TRUE(mirrored.GetEnabled());
            EXPECT_EQ(mirrored.GetWeight(), 0.5F);
            EXPECT_EQ(mirrored.GetTime(), 1.25);
            EXPECT_FALSE(animations[1]->FindState("run")->GetEnabled());
        });
}

// A full state the kit refuses (here: larger than the kit's largest message)
// leaves the player without it: its initial-state bit is cleared again, so
// that the next pass sends the full state instead of deltas the player would
// refuse.
TEST(NetworkViewTest, AFullStateTheKitRefusesIsSentAgainOnTheNextPass)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartViews();
            ASSERT_EQ(network.InitializeServer(8, 0, ""), 0);
            auto player = Join(network);
            // The index of the player's bit in the view's initial-state bits, read through
            // HasInitialState below.
            const size_t slot = size_t(network.GetPlayers()[0].initIndex);
            // Kept so that the normal limit can be put back for the second half. The limit is
            // lowered after the join, so the join itself is not affected.
            const size_t largest = network.GetPeer().GetMaximumMessageSize();
            network.GetPeer().SetMaximumMessageSize(20);
            NetworkView& mover = MakeView("mover", 1, NetworkViewID::Scene(1, 0));
            // The full state takes 80 bits of timestamp and identifier, 16 of scene ID and 234 of
            // values, which fill 42 bytes and so exceed the limit of 20.
            TransformOf(mover).SetLocalTRS(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
            gLog.clear();
            // Exactly one pass, as each further one would try again and log another failure.
            RunPasses(network, {player.get()}, 1);
            EXPECT_EQ(CountLog("Failed to send initial update"), 1) << LogText();
            EXPECT_FALSE(mover.HasInitialState(slot));

            network.GetPeer().SetMaximumMessageSize(largest);
            // The position changes between the refused attempt and the next one. The full state
            // that arrives must hold x = 4, which shows that it is packed anew and not kept from
            // the failed pass.
            TransformOf(mover).SetLocalTRS(Vector3f(4, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
            ASSERT_TRUE(RunFrames(network, {player.get()},
                                  [&] { return !StatesFor(*player, kMsgViewStateFull, mover.GetViewID()).empty(); }));
            EXPECT_TRUE(mover.HasInitialState(slot));
            EXPECT_EQ(AfterTimestamp(StatesFor(*player, kMsgViewStateFull, mover.GetViewID())[0]),
                      AfterTimestamp(TransformMessage(kMsgViewStateFull, mover.GetViewID(), Vector3f(4, 2, 3))));
            // A delta here would mean the server had treated the refused full state as delivered.
            EXPECT_TRUE(StatesFor(*player, kMsgViewStateDelta, mover.GetViewID()).empty());
        });
}
