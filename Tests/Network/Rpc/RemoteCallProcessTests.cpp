// Remote calls across processes: a server and clients, each a player in a
// process of its own, and a test peer joining as one more client that sends
// a buffered call and instantiates and destroys an object with its own IDs.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Network/Kit/NetKitPeer.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/NetworkView.h"
#include "Tests/Network/Rpc/RpcTestSupport.h"
#include "Tests/Network/Support/FreshProcesses.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/WaitUntil.h"

#include <gtest/gtest.h>

using namespace rpc_tests;

namespace
{
constexpr double kProcessWait = 60.0;

std::string IDsText(const std::vector<NetworkViewID>& ids)
{
    std::string text;
    for (const NetworkViewID& id : ids)
        text += ViewIDToString(id) + ";";
    return text;
}

// Frames until the published key has a value (the other processes' step).
bool FramesUntilPublished(const std::string& key, std::string& value)
{
    return WaitUntil(
        [&]
        {
            PlayerLoop();
            GatherJournal();
            return WaitForFreshProcessValue(key, value, 0.0);
        },
        kProcessWait);
}

// The call's target and the prefab, as a level holds them before a session.
void MakeLevel()
{
    MakeTarget("Target", kTargetID, {"Receiver"});
    MakePrefab(GetNetworkManager());
}

// What a player must see: the call (from the relay or the buffer), the
// object with the peer's IDs, its destruction.
void SeeCallObjectAndDestruction(const std::string& name)
{
    PublishToFreshProcesses(name + "-ready", "1");
    ASSERT_TRUE(RunFrames({}, [] { return JournalHas("Receiver.Shared 42"); })) << name << " " << Journal();
    PublishToFreshProcesses(name + "-called", "1");
    std::string ids;
    ASSERT_TRUE(FramesUntilPublished("ids", ids));
    ASSERT_TRUE(RunFrames({}, [] { return FindGameObject("Spawn(Clone)") != nullptr; })) << name;
    EXPECT_EQ(IDsText(ViewIDsOf(*FindGameObject("Spawn(Clone)"))), ids) << name;
    PublishToFreshProcesses(name + "-made", "1");
    ASSERT_TRUE(RunFrames({}, [] { return FindGameObjects("Spawn(Clone)").empty(); })) << name;
    PublishToFreshProcesses(name + "-gone", "1");
    std::string done;
    FramesUntilPublished("done", done);
}

void RunClient(const std::string& name, const std::string& after)
{
    std::string port;
    ASSERT_TRUE(WaitForFreshProcessValue("port", port, kProcessWait));
    std::string ready;
    if (!after.empty())
    {
        ASSERT_TRUE(WaitForFreshProcessValue(after, ready, kProcessWait));
    }
    NetworkManager& network = StartPlayerOnly();
    MakeLevel();
    ASSERT_EQ(network.Connect("127.0.0.1", std::stoi(port), ""), 0);
    ASSERT_TRUE(RunFrames({}, [&] { return network.IsClient(); })) << name;
    SeeCallObjectAndDestruction(name);
}

bool AllPublished(const std::vector<std::string>& keys)
{
    std::string value;
    for (const std::string& key : keys)
    {
        if (!WaitForFreshProcessValue(key, value, kProcessWait))
            return false;
    }
    return true;
}
} // namespace

TEST(RemoteCallProcessTest, APeersBufferedCallAndObjectReachEveryProcess)
{
    RunInFreshProcesses(
        {[]
         {
             NetworkManager& network = StartServer();
             MakeLevel();
             PublishToFreshProcesses("port", std::to_string(network.GetPort()));
             SeeCallObjectAndDestruction("server");
         },
         [] { RunClient("first", ""); }, [] { RunClient("second", ""); },
         // Joins once the call was made: it runs it from the buffer.
         [] { RunClient("late", "first-called"); },
         []
         {
             std::string port;
             ASSERT_TRUE(WaitForFreshProcessValue("port", port, kProcessWait));
             ASSERT_TRUE(AllPublished({"server-ready", "first-ready", "second-ready"}));
             NetKitTestPeer peer;
             peer.leaveRpcs = true;
             const SystemAddress server(kLoopback, UInt16(std::stoi(port)));
             ASSERT_TRUE(peer.Connect(server));
             ASSERT_TRUE(peer.WaitForIdentifier(kNetIdConnectionRequestAccepted));
             ASSERT_TRUE(peer.SendRaw({kMsgJoinRequest, 0, 0, 0, 1}, kNetReliableOrdered, server));
             ReceivedPacket welcome;
             ASSERT_TRUE(peer.WaitForIdentifier(kMsgWelcomeClient, &welcome));
             NetBitStream read(welcome.bytes.data(), welcome.bytes.size());
             UInt8 identifier = 0;
             UInt32 ignored = 0, serverID = 0, playerID = 0, batchSize = 0, batchCount = 0, batch = 0;
             ASSERT_TRUE(read.Read8(identifier) && read.Read32(ignored) && read.Read32(serverID) &&
                         read.Read32(playerID) && read.Read32(batchSize) && read.Read32(batchCount) &&
                         read.Read32(batch));

             // A buffered call to all others.
             NetBitStream call = CallHeader(kTargetID, kRPCOthers | kRPCBuffered);
             call.Write32(42);
             ASSERT_TRUE(SendCall(peer, server, "Shared", call, 1000));
             ASSERT_TRUE(AllPublished({"server-called", "first-called", "second-called", "late-called"}));

             // An object with two of its own IDs, then its destruction.
             const std::vector<NetworkViewID> ids = {NetworkViewID::Allocated(batch * batchSize + 1),
                                                     NetworkViewID::Allocated(batch * batchSize + 2)};
             PublishToFreshProcesses("ids", IDsText(ids));
             ASSERT_TRUE(SendCall(peer, server, kInstantiate, InstantiateCall(kPrefabAsset, 255, ids), 2000));
             ASSERT_TRUE(AllPublished({"server-made", "first-made", "second-made", "late-made"}));
             ASSERT_TRUE(SendCall(peer, server, kDestroy, DestroyCall(ids[0]), 3000));
             ASSERT_TRUE(AllPublished({"server-gone", "first-gone", "second-gone", "late-gone"}));
             PublishToFreshProcesses("done", "1");
         }},
        120);
}
