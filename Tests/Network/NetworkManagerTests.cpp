// The network manager of a started player (the default data's), against kit
// test peers on 127.0.0.1. Each test runs in a fresh process: the engine
// exists once per process.

#include "Runtime/Input/InputManager.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitPeer.h"
#include "Runtime/Network/Kit/NetKitRpcPacket.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Network/Support/ManagerDriving.h"
#include "Tests/Network/Support/NetKitTestPeer.h"
#include "Tests/Network/Support/RecordedLog.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/StoredForms.h"
#include "Tests/Support/TestPaths.h"
#include "Tests/Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace NetworkTestDriving;
using namespace NetworkTestLog;

namespace
{
struct ScriptMessage
{
    std::string name;
    int argument = -1;
    // Players the manager held when the message went out.
    int playersAtSend = 0;

    bool operator==(const ScriptMessage& other) const { return name == other.name && argument == other.argument; }
};

std::vector<ScriptMessage> gMessages;

void RecordMessage(const char* name, int argument, void*)
{
    NetworkManager* network = GetNetworkManagerIfExists();
    gMessages.push_back({name, argument, network != nullptr ? network->GetConnectionCount() : -1});
}

// The started player's manager, with what it logs and tells scripts
// recorded.
NetworkManager& StartNetwork()
{
    EXPECT_TRUE(StartPlayer(DefaultDataFolder()));
    NetworkManager& network = GetNetworkManager();
    NetworkManager::SetBindAddress("127.0.0.1");
    NetworkManager::ObserveMessagesForTests(&RecordMessage, nullptr);
    SetLogPreprocessCallback(&RecordLog);
    return network;
}

int CountMessages(const std::string& name, int argument)
{
    int count = 0;
    for (const ScriptMessage& message : gMessages)
        count += message.name == name && message.argument == argument ? 1 : 0;
    return count;
}

const ReceivedPacket* Kept(NetKitTestPeer& peer, int identifier)
{
    for (const ReceivedPacket& packet : peer.Kept())
    {
        if (packet.Identifier() == identifier)
            return &packet;
    }
    return nullptr;
}

std::vector<UInt8> Welcome(UInt32 serverID, UInt32 ownID, UInt32 batchSize, std::vector<UInt32> batches,
                           UInt32 batchCount = UINT32_MAX)
{
    NetBitStream stream;
    stream.Write8(kMsgWelcomeClient);
    stream.Write32(1);
    stream.Write32(serverID);
    stream.Write32(ownID);
    stream.Write32(batchSize);
    stream.Write32(batchCount != UINT32_MAX ? batchCount : UInt32(batches.size()));
    for (UInt32 batch : batches)
        stream.Write32(batch);
    return std::vector<UInt8>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// An entry names the source file and line of the call that made it: the
// statement that holds the line holds the fixed start of the text (or logs a
// text made elsewhere).
void ExpectNamesItsCallSite(const LogEntry& entry)
{
    SCOPED_TRACE(entry.file + ":" + std::to_string(entry.line) + " " + entry.message);
    std::ifstream source(TestsSourceFolder() + "/../" + entry.file);
    ASSERT_TRUE(source.is_open());
    std::vector<std::string> lines;
    for (std::string line; std::getline(source, line);)
        lines.push_back(line);
    ASSERT_TRUE(entry.line >= 1 && size_t(entry.line) <= lines.size());
    auto endsStatement = [](const std::string& line)
    { return !line.empty() && std::string(";{}").find(line.back()) != std::string::npos; };
    size_t first = size_t(entry.line) - 1;
    while (first > 0 && !endsStatement(lines[first - 1]))
        --first;
    std::string statement;
    for (size_t index = first; index < lines.size() && statement.find(';') == std::string::npos; ++index)
        statement += lines[index];
    const size_t varying = entry.message.find_first_of("%'0123456789");
    const std::string fixedStart = entry.message.substr(0, std::min<size_t>(varying, 12));
    ASSERT_FALSE(fixedStart.empty());
    // A text made elsewhere is logged whole through "%s".
    const bool made = statement.find("(\"%s\",") != std::string::npos;
    EXPECT_TRUE(made || statement.find(fixedStart) != std::string::npos) << statement;
}

// Each injected packet's refusals are logged in full: the refusal log
// forgets what it counted before.
void Inject(NetworkManager& network, const std::vector<UInt8>& bytes, const SystemAddress& sender)
{
    network.GetRefusalLog().Clear();
    network.GetPeer().InjectPacket(bytes.data(), bytes.size(), sender);
    network.NetworkUpdate();
}

// What hostile traffic must leave alone.
struct Snapshot
{
    std::vector<std::pair<int, int>> players;
    std::vector<UInt32> slots;
    int role = 0;
    int playerID = 0;
    std::vector<UInt32> batchOwners;
    std::vector<UInt32> receivedBatches;

    explicit Snapshot(const NetworkManager& network)
        : role(network.GetRole()), playerID(network.GetPlayerID()),
          batchOwners(network.GetViewIDAllocator().GetBatchOwners()),
          receivedBatches(network.GetViewIDAllocator().GetReceivedBatches())
    {
        for (const ConnectedPlayer& player : network.GetPlayers())
            players.emplace_back(player.playerID, player.initIndex);
        const DynamicBitSet& bits = network.GetInitSlots();
        slots.assign(bits.GetWords(), bits.GetWords() + bits.GetWordCount());
    }
    bool operator==(const Snapshot& other) const
    {
        return players == other.players && slots == other.slots && role == other.role && playerID == other.playerID &&
               batchOwners == other.batchOwners && receivedBatches == other.receivedBatches;
    }
};

NetworkViewID Allocated(UInt32 id)
{
    return NetworkViewID::Allocated(id);
}

TEST(NetworkManagerTest, ServerWelcomesJoinersAndReusesSlots)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartNetwork();
            ASSERT_EQ(network.InitializeServer(8, 0, ""), 0);
            EXPECT_TRUE(network.IsServer());
            EXPECT_EQ(network.GetPlayerID(), 0);
            EXPECT_NE(network.GetPort(), 0);
            EXPECT_TRUE(LogContains("Server listening on port " + std::to_string(network.GetPort())));

            auto first = Join(network);
            // Worked out by hand: identifier, 1, server 0, player 1, batch
            // size 50, 2 batches: 0 and 1; numbers most significant byte
            // first.
            const std::vector<UInt8> expected = {129, 0,  0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0,
                                                 0,   50, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1};
            EXPECT_EQ(Kept(*first, kMsgWelcomeClient)->bytes, expected);
            EXPECT_EQ(CountMessages("OnPlayerConnected", 1), 1);

            auto second = Join(network);
            auto third = Join(network);
            ASSERT_EQ(network.GetPlayers().size(), 3u);
            EXPECT_EQ(network.GetPlayers()[1].playerID, 2);
            EXPECT_EQ(network.GetPlayers()[1].initIndex, 1);
            EXPECT_EQ(network.GetPlayers()[2].playerID, 3);
            EXPECT_EQ(network.GetPlayers()[2].initIndex, 2);
            EXPECT_EQ(network.GetOwner(Allocated(120)), 2);
            EXPECT_EQ(network.GetOwner(Allocated(250)), 3);
            EXPECT_EQ(network.GetOwner(Allocated(300)), -1);

            // The second leaves: its slot goes to the next joiner.
            second->Peer().Shutdown(500);
            ASSERT_TRUE(RunFrames(network, {}, [&] { return network.GetPlayers().size() == 2; })) << LogText();
            EXPECT_EQ(CountMessages("OnPlayerDisconnected", 2), 1);
            EXPECT_FALSE(network.GetInitSlots().Test(1));
            auto fourth = Join(network);
            EXPECT_EQ(network.GetPlayers().back().playerID, 4);
            EXPECT_EQ(network.GetPlayers().back().initIndex, 1);

            // After a disconnect the numbering starts over.
            gMessages.clear();
            network.Disconnect(200);
            EXPECT_EQ(CountMessages("OnDisconnectedFromServer", 19), 1);
            EXPECT_EQ(network.GetRole(), 0);
            EXPECT_TRUE(network.GetPlayers().empty());
            ASSERT_EQ(network.InitializeServer(8, 0, ""), 0);
            auto again = Join(network);
            const std::vector<UInt8>& welcome = Kept(*again, kMsgWelcomeClient)->bytes;
            ASSERT_EQ(welcome.size(), expected.size());
            EXPECT_EQ(welcome, expected);
        });
}

TEST(NetworkManagerTest, ClientJoinsTakesItsWelcomeAndHearsTheServerLeave)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartNetwork();
            NetKitTestPeer server;
            ASSERT_EQ(network.Connect("127.0.0.1", server.Address().port, ""), 0);
            ASSERT_TRUE(RunFrames(network, {&server}, [&] { return Kept(server, kMsgJoinRequest) != nullptr; }));
            const ReceivedPacket join = *Kept(server, kMsgJoinRequest);
            EXPECT_EQ(join.bytes, (std::vector<UInt8>{131, 0, 0, 0, 1}));

            ASSERT_TRUE(server.SendRaw(Welcome(0, 5, 50, {7, 8}), kNetReliableOrdered, join.sender));
            ASSERT_TRUE(RunFrames(network, {&server}, [&] { return network.IsClient(); }));
            EXPECT_EQ(network.GetPlayerID(), 5);
            EXPECT_EQ(CountMessages("OnConnectedToServer", -1), 1);
            EXPECT_TRUE(network.IsMine(Allocated(350)));
            EXPECT_TRUE(network.IsMine(Allocated(449)));
            EXPECT_FALSE(network.IsMine(Allocated(450)));
            EXPECT_EQ(network.GetOwner(Allocated(10)), 0);
            ASSERT_EQ(network.GetPlayers().size(), 1u);
            EXPECT_EQ(network.GetPlayers()[0].playerID, 0);

            // A batch from the server is taken; one from anyone else is not.
            const UInt8 batch[] = {0, 0, 0, 9};
            ASSERT_TRUE(server.Peer().Rpc("__RPCReceiveViewIDBatch", batch, 32, kNetHighPriority, kNetReliableOrdered,
                                          0, join.sender, false, nullptr));
            ASSERT_TRUE(RunFrames(network, {&server},
                                  [&] { return network.GetViewIDAllocator().GetReceivedBatches().size() == 3; }));
            EXPECT_TRUE(network.IsMine(Allocated(470)));
            NetBitStream forged;
            WriteRpcPacket(forged, "__RPCReceiveViewIDBatch", batch + 0, 32, nullptr);
            Inject(network, std::vector<UInt8>(forged.GetData(), forged.GetData() + forged.GetNumberOfBytesUsed()),
                   SystemAddress(kLoopback, 9));
            EXPECT_EQ(CountLog("Failed receiving RPC batch index", kLogEngineError), 1) << LogText();
            EXPECT_EQ(network.GetViewIDAllocator().GetReceivedBatches().size(), 3u);

            // The server closes: 19 once, and the role ends.
            server.Peer().Shutdown(500);
            ASSERT_TRUE(RunFrames(network, {}, [&] { return network.GetRole() == 0; }));
            EXPECT_EQ(CountMessages("OnDisconnectedFromServer", 19), 1);
            EXPECT_EQ(CountLog("The server has disconnected from the client. Most likely the server has shut down.",
                               kLogEngineLog),
                      1);
            network.Disconnect(0);
            EXPECT_EQ(CountMessages("OnDisconnectedFromServer", 19), 1);
        });
}

TEST(NetworkManagerTest, ClientLosingTheServerAndDisconnectingItself)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartNetwork();
            network.GetPeer().SetTimeoutTime(500);
            for (bool lose : {true, false})
            {
                gMessages.clear();
                NetKitTestPeer server;
                ASSERT_EQ(network.Connect("127.0.0.1", server.Address().port, ""), 0);
                ASSERT_TRUE(RunFrames(network, {&server}, [&] { return Kept(server, kMsgJoinRequest) != nullptr; }));
                const SystemAddress client = Kept(server, kMsgJoinRequest)->sender;
                ASSERT_TRUE(server.SendRaw(Welcome(0, 1, 50, {0, 1}), kNetReliableOrdered, client));
                ASSERT_TRUE(RunFrames(network, {&server}, [&] { return network.IsClient(); }));
                if (lose)
                {
                    // The server goes silent: the kit's time-out ends it.
                    server.Peer().CloseConnection(client, false);
                    ASSERT_TRUE(RunFrames(network, {}, [&] { return network.GetRole() == 0; }));
                    EXPECT_EQ(CountMessages("OnDisconnectedFromServer", 20), 1);
                    network.Disconnect(0);
                }
                else
                {
                    network.Disconnect(200);
                    ASSERT_EQ(gMessages.size(), 2u);
                    EXPECT_EQ(gMessages[1].name, "OnDisconnectedFromServer");
                    EXPECT_EQ(gMessages[1].argument, 19);
                    // Sent while the server was still among the players.
                    EXPECT_EQ(gMessages[1].playersAtSend, 1);
                    EXPECT_TRUE(network.GetPlayers().empty());
                }
            }
        });
}

TEST(NetworkManagerTest, RefusedConnectionsReachScripts)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartNetwork();
            UInt16 closedPort = 0;
            {
                NetKitTestPeer gone;
                closedPort = gone.Address().port;
            }
            NetKitTestPeer locked(8, "secret");
            ASSERT_EQ(network.Connect("127.0.0.1", locked.Address().port, "guess"), 0);
            ASSERT_TRUE(RunFrames(network, {&locked}, [&] { return CountMessages("OnFailedToConnect", 23) == 1; }));
            EXPECT_EQ(CountLog("The remote system is using a password and has refused our connection because we "
                               "did not set the correct password.",
                               kLogEngineError),
                      1);
            EXPECT_FALSE(LogContains("guess"));
            network.Disconnect(0);
            ASSERT_EQ(network.Connect("127.0.0.1", closedPort, ""), 0);
            ASSERT_TRUE(RunFrames(network, {}, [&] { return CountMessages("OnFailedToConnect", 15) == 1; }));
            EXPECT_EQ(network.GetRole(), 0);
        });
}

struct DispatchCase
{
    const char* name;
    std::vector<UInt8> bytes;
    const char* log;     // the entry's text (%s: the sender), or null for none
    int mode;            // its mode
    int minimumLevel;    // the lowest debug level that writes it (-1: direct)
    const char* message; // the script message, or null
    int argument;
};

TEST(NetworkManagerTest, DispatchTableOnAServer)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartNetwork();
            ASSERT_EQ(network.InitializeServer(8, 0, ""), 0);
            const SystemAddress sender(0x0A000001, 4000);
            const std::string from = sender.ToString();
            const std::vector<DispatchCase> cases = {
                {"Internal", {1}, nullptr, 0, 0, nullptr, 0},
                {"BadCall", {11, 0}, "", kLogEngineError, 0, nullptr, 0},
                {"AttemptFailed",
                 {15},
                 "The connection request to %s failed. Are you sure the server can be connected to?",
                 kLogEngineError,
                 -1,
                 "OnFailedToConnect",
                 15},
                {"AlreadyConnected",
                 {16},
                 "Failed to connect to %s because this system is already connected. This can occur when the network "
                 "connection is disconnected too quickly for the remote system to receive the disconnect "
                 "notification, for example when using Network.Disconnect(0).",
                 kLogEngineError,
                 0,
                 "OnFailedToConnect",
                 16},
                {"NewIncoming", {17}, "New connection established (%s)", kLogEngineLog, 1, nullptr, 0},
                {"NoFreeConnections",
                 {18},
                 "The system we attempted to connect to is not accepting new connections.",
                 kLogEngineError,
                 -1,
                 "OnFailedToConnect",
                 18},
                {"UnknownLeaver",
                 {19},
                 "A client which was not in the connected player list disconnected. ???",
                 kLogEngineError,
                 -1,
                 nullptr,
                 0},
                {"KeyMismatch",
                 {21},
                 "We preset an RSA public key which does not match what the system we connected to is using.",
                 kLogEngineError,
                 -1,
                 "OnFailedToConnect",
                 21},
                {"Banned",
                 {22},
                 "We are banned from the system we attempted to connect to.",
                 kLogEngineError,
                 -1,
                 "OnFailedToConnect",
                 22},
                {"Password",
                 {23},
                 "The remote system is using a password and has refused our connection because we did not set the "
                 "correct password.",
                 kLogEngineError,
                 -1,
                 "OnFailedToConnect",
                 23},
                {"Tampered", {26}, "A packet has been tampered with in transit.", kLogEngineError, -1, nullptr, 0},
                // Not waiting for NAT targets: a pong only logs.
                {"Pong", {28}, "Received pong from %s", kLogEngineLog, -1, nullptr, 0},
                {"StateDelta",
                 {127, 0},
                 "State update from %s dropped: the message is cut short",
                 kLogEngineError,
                 0,
                 nullptr,
                 0},
                {"DropBuffered",
                 {130, 0},
                 "Remove RPCs command from %s dropped: it is cut short",
                 kLogEngineError,
                 0,
                 nullptr,
                 0},
                // The proxy's messages from a system that is not the proxy.
                {"ProxyForward", {135}, "Proxy message 135 from %s dropped: it is not from the proxy server this "
                 "system uses", kLogEngineError, 0, nullptr, 0},
                {"MasterServer", {200}, "Unhandled message 200 from %s", kLogEngineError, 0, nullptr, 0},
                // A timestamp marker in 9 bytes is no timestamp: identifier 27.
                {"ShortTimestamp",
                 {27, 0, 0, 0, 0, 0, 0, 0, 131},
                 "Unhandled message 27 from %s",
                 kLogEngineError,
                 0,
                 nullptr,
                 0},
                {"WelcomeToAServer", Welcome(0, 1, 50, {0, 1}), "Welcome from %s dropped", kLogEngineError, 0, nullptr,
                 0},
                // Accepted by a system it never asked: joins it as a client,
                // over a connection that does not exist.
                {"Accepted", {14}, "Failed to send client init to server.", kLogEngineError, -1, nullptr, 0},
                // NAT punch-through results; without their fields they are
                // dropped.
                {"NatTargetNotConnected",
                 {69, 0, 0, 0, 0, 0, 0, 0, 9},
                 "NAT target 9 not connected to NAT facilitator %s\n",
                 kLogEngineError,
                 -1,
                 "OnFailedToConnect",
                 69},
                {"NatTargetLost", {71, 0, 0, 0, 0, 0, 0, 1, 0}, "Connection to target 256 lost\n", kLogEngineError, -1,
                 "OnFailedToConnect", 71},
                {"NatFailedHere", {73, 0x80}, "Initiating NAT punchthrough attempt to target 0 failed\n",
                 kLogEngineError, -1, "OnFailedToConnect", 73},
                {"NatFailedThere", {73, 0x00}, "Receiving NAT punchthrough attempt from target 0 failed\n",
                 kLogEngineError, -1, nullptr, 0},
                {"NatSucceededThere", {74, 0}, "Successfully accepted NAT punchthrough connection from %s\n",
                 kLogEngineLog, 1, nullptr, 0},
                {"NatTargetNotConnectedShort", {69, 0, 0, 0}, "Dropped NAT punch-through notice 69 from %s",
                 kLogEngineError, 0, nullptr, 0},
                {"NatTargetLostShort", {71}, "Dropped NAT punch-through notice 71 from %s", kLogEngineError, 0,
                 nullptr, 0},
                {"NatFailedShort", {73}, "Dropped NAT punch-through notice 73 from %s", kLogEngineError, 0, nullptr,
                 0},
                {"NatSucceededShort", {74}, "Dropped NAT punch-through notice 74 from %s", kLogEngineError, 0,
                 nullptr, 0},
                {"StateFull",
                 {128, 0},
                 "State update from %s dropped: the message is cut short",
                 kLogEngineError,
                 0,
                 nullptr,
                 0},
                {"RelaySetup", {136}, "Proxy message 136 from %s dropped: it is not from the proxy server this "
                 "system uses", kLogEngineError, 0, nullptr, 0},
            };
            for (int level : {-1, 0, 1, 2})
            {
                network.SetDebugLevel(level);
                for (const DispatchCase& row : cases)
                {
                    SCOPED_TRACE(std::string(row.name) + " at level " + std::to_string(level));
                    gLog.clear();
                    gMessages.clear();
                    Inject(network, row.bytes, sender);
                    const bool written = row.log != nullptr && (row.minimumLevel < 0 || level >= row.minimumLevel);
                    std::string text = row.log != nullptr ? row.log : "";
                    const size_t at = text.find("%s");
                    if (at != std::string::npos)
                        text.replace(at, 2, from);
                    int found = 0;
                    for (const LogEntry& entry : gLog)
                    {
                        if (row.log == nullptr || entry.message.compare(0, text.size(), text) != 0)
                            continue;
                        ++found;
                        EXPECT_EQ(entry.mode, row.mode);
                        ExpectNamesItsCallSite(entry);
                    }
                    EXPECT_EQ(found, written ? 1 : 0) << LogText();
                    if (row.log == nullptr || level < 0)
                    {
                        EXPECT_EQ(int(gLog.size()), found) << LogText();
                    }
                    if (row.message != nullptr)
                        EXPECT_EQ(gMessages, (std::vector<ScriptMessage>{{row.message, row.argument, 0}}));
                    else
                        EXPECT_TRUE(gMessages.empty());
                }
            }
            // The endpoints' notices.
            network.SetDebugLevel(2);
            const SystemAddress facilitator(0x0A000003, 50005), proxy(0x0A000004, 10746),
                oldMasterServer(0x0A000005, 23466);
            network.SetFacilitatorAddress(facilitator);
            network.SetProxyAddress(proxy);
            network.SetOldEndpoints(oldMasterServer, SystemAddress(0x0A000006, 50005));
            struct EndpointCase
            {
                std::vector<UInt8> bytes;
                SystemAddress sender;
                std::string log;
                int mode;
            };
            const std::vector<EndpointCase> endpoints = {
                {{14}, facilitator, "Connected to facilitator at " + facilitator.ToString() + "\n", kLogEngineLog},
                {{19}, facilitator, "Connection lost to NAT facilitator, reconnecting.\n", kLogEngineLog},
                {{14}, proxy, "Connected to proxy server but proxy support not enabled.", kLogEngineError},
                {{23},
                 proxy,
                 "The proxy server is using a password and has refused our connection because we did not set it "
                 "correctly.",
                 kLogEngineError},
                {{20}, proxy, "Lost connection to proxy server at " + proxy.ToString(), kLogEngineLog},
                {{19}, oldMasterServer, "", 0},
            };
            for (const EndpointCase& row : endpoints)
            {
                SCOPED_TRACE(row.log);
                gLog.clear();
                Inject(network, row.bytes, row.sender);
                if (row.log.empty())
                    EXPECT_TRUE(gLog.empty()) << LogText();
                else
                    EXPECT_EQ(CountLog(row.log, row.mode), 1) << LogText();
            }
            EXPECT_TRUE(network.GetPlayers().empty());

            gLog.clear();
            // A marked join long enough for its timestamp is a join.
            Inject(network, {27, 0, 0, 0, 0, 0, 0, 0, 0, 131, 0, 0, 0, 1}, sender);
            EXPECT_EQ(CountMessages("OnPlayerConnected", 1), 1);
            EXPECT_EQ(CountLog("Network protocol version 1 connected", kLogEngineLog), 1) << LogText();
            EXPECT_EQ(CountLog("Allocated 2 batches of size 50 for player 1", kLogEngineLog), 1);
            // The injected sender has no connection to send the welcome over.
            EXPECT_EQ(CountLog("Failed to send initialization message to new client", kLogEngineError), 1);

            // The master server's packets go to its handler, notices too.
            static std::vector<int> routed;
            GetNetworkManagerSeams().routeToMasterServer = [](const NetKitPacket& packet)
            {
                if (packet.systemAddress != SystemAddress(0x0A000002, 23466))
                    return false;
                routed.push_back(packet.data[0]);
                return true;
            };
            gLog.clear();
            Inject(network, {19}, SystemAddress(0x0A000002, 23466));
            Inject(network, {201}, SystemAddress(0x0A000002, 23466));
            EXPECT_EQ(routed, (std::vector<int>{19, 201}));
            EXPECT_TRUE(gLog.empty()) << LogText();
            GetNetworkManagerSeams().routeToMasterServer = nullptr;
        });
}

TEST(NetworkManagerTest, BatchRequestsAreAnsweredUpToTheCap)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartNetwork();
            ASSERT_EQ(network.InitializeServer(8, 0, ""), 0);
            network.SetMaximumExtraBatches(1);
            auto client = Join(network);
            static std::vector<UInt32> received;
            client->Peer().RegisterRpc("__RPCReceiveViewIDBatch",
                                       [](const NetKitRpcParameters& call)
                                       {
                                           NetBitStream payload;
                                           payload.WriteStreamBits(call.input, call.bitCount);
                                           UInt32 index = 0;
                                           if (payload.Read32(index))
                                               received.push_back(index);
                                       });
            const SystemAddress server = ServerAddress(network);
            ASSERT_TRUE(client->Peer().Rpc("__RPCRequestViewIDBatch", nullptr, 0, kNetHighPriority, kNetReliableOrdered,
                                           0, server, false, nullptr));
            ASSERT_TRUE(RunFrames(network, {client.get()}, [&] { return received.size() == 1; }));
            EXPECT_EQ(received[0], 2u);
            EXPECT_EQ(network.GetOwner(Allocated(120)), 1);

            ASSERT_TRUE(client->Peer().Rpc("__RPCRequestViewIDBatch", nullptr, 0, kNetHighPriority, kNetReliableOrdered,
                                           0, server, false, nullptr));
            ASSERT_TRUE(RunFrames(network, {client.get()}, [&] { return LogContains("refused"); }));
            EXPECT_EQ(
                CountLog("View ID batch request from player 1 refused: it holds 3 batches already", kLogEngineError),
                1);
            EXPECT_EQ(network.GetViewIDAllocator().GetBatchOwners().size(), 3u);

            // A system without a player gets nothing.
            NetBitStream request;
            WriteRpcPacket(request, "__RPCRequestViewIDBatch", nullptr, 0, nullptr);
            Inject(network, std::vector<UInt8>(request.GetData(), request.GetData() + request.GetNumberOfBytesUsed()),
                   SystemAddress(kLoopback, 9));
            EXPECT_EQ(CountLog("Failed to send RPC batch to because he is not in the player list!", kLogEngineError),
                      1);
            EXPECT_EQ(network.GetViewIDAllocator().GetBatchOwners().size(), 3u);
        });
}

TEST(NetworkManagerTest, HostilePacketsChangeNothing)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartNetwork();
            // A client waiting for its welcome.
            NetKitTestPeer server;
            ASSERT_EQ(network.Connect("127.0.0.1", server.Address().port, ""), 0);
            ASSERT_TRUE(RunFrames(network, {&server}, [&] { return Kept(server, kMsgJoinRequest) != nullptr; }));
            const SystemAddress serverAddress = network.GetServerAddress();
            const SystemAddress stranger(kLoopback, 9);
            struct Hostile
            {
                const char* name;
                std::vector<UInt8> bytes;
                SystemAddress sender;
            };
            std::vector<UInt8> shortWelcome = Welcome(0, 1, 50, {0, 1});
            shortWelcome.resize(12);
            std::vector<Hostile> cases = {
                {"WelcomeFromAStranger", Welcome(0, 1, 50, {0, 1}), stranger},
                {"ShortWelcome", shortWelcome, serverAddress},
                {"HugeBatchCount", Welcome(0, 1, 50, {0, 1}, 0x40000000), serverAddress},
                {"BatchSizeZero", Welcome(0, 1, 0, {0, 1}), serverAddress},
                {"BatchOutOfRange", Welcome(0, 1, 50, {0, 20000000}), serverAddress},
                {"JoinToAClient", {131, 0, 0, 0, 1}, serverAddress},
            };
            for (int identifier = 127; identifier <= 136; ++identifier)
                cases.push_back({"CutShort", {UInt8(identifier)}, serverAddress});
            cases.push_back({"CutShortCall", {11}, serverAddress});
            for (const Hostile& row : cases)
            {
                SCOPED_TRACE(row.name);
                const Snapshot before(network);
                gLog.clear();
                Inject(network, row.bytes, row.sender);
                EXPECT_TRUE(Snapshot(network) == before);
                EXPECT_FALSE(gLog.empty());
            }
            // The wait survived: the real welcome is taken.
            Inject(network, Welcome(0, 1, 50, {0, 1}), serverAddress);
            EXPECT_TRUE(network.IsClient());

            // A server: a second join from a registered system, a join
            // without a version, a welcome, and everything cut short.
            network.Disconnect(0);
            ASSERT_EQ(network.InitializeServer(8, 0, ""), 0);
            auto joined = Join(network);
            const SystemAddress player = network.GetPlayers()[0].address;
            std::vector<Hostile> serverCases = {
                {"SecondJoin", {131, 0, 0, 0, 1}, player},
                {"JoinWithoutVersion", {131, 0, 1}, stranger},
                {"Welcome", Welcome(0, 1, 50, {0, 1}), player},
            };
            for (int identifier = 127; identifier <= 136; ++identifier)
                serverCases.push_back({"CutShort", {UInt8(identifier)}, player});
            for (const Hostile& row : serverCases)
            {
                SCOPED_TRACE(row.name);
                const Snapshot before(network);
                gLog.clear();
                Inject(network, row.bytes, row.sender);
                EXPECT_TRUE(Snapshot(network) == before);
                EXPECT_FALSE(gLog.empty());
            }
        });
}

// State for views that do not exist, as fast as a hostile client can send
// it: each refusal's two entries are logged once per sender and then
// counted, and the counts come out as one summary line each.
TEST(NetworkManagerTest, RepeatedRefusalsFromASenderAreLoggedOnceAndCounted)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartNetwork();
            ASSERT_EQ(network.InitializeServer(8, 0, ""), 0);
            auto joined = Join(network);
            const SystemAddress flooder = network.GetPlayers()[0].address;
            const SystemAddress other(kLoopback, 9);
            std::vector<UInt8> state = {kMsgViewStateDelta};
            NetBitStream id;
            WriteViewID(id, NetworkViewID::Scene(77, 0));
            state.insert(state.end(), id.GetData(), id.GetData() + id.GetNumberOfBytesUsed());
            const std::string lookup = "View ID SceneID: 77 Level Prefix: 0 not found during lookup. Strange "
                                       "behaviour may occur";
            const std::string refused = "Received state update for view id' SceneID: 77 Level Prefix: 0' but the "
                                        "NetworkView doesn't exist";
            gLog.clear();
            for (int packet = 0; packet < 1000; ++packet)
                network.GetPeer().InjectPacket(state.data(), state.size(), flooder);
            network.NetworkUpdate();
            EXPECT_EQ(CountLog(lookup), 1);
            EXPECT_EQ(CountLog(refused), 1);
            EXPECT_EQ(gLog.size(), 2u) << LogText();
            // Another sender's refusals are its own.
            network.GetPeer().InjectPacket(state.data(), state.size(), other);
            network.NetworkUpdate();
            EXPECT_EQ(CountLog(lookup), 2);
            EXPECT_EQ(CountLog(refused), 2);
            // The counts, once the interval has passed.
            gLog.clear();
            network.GetRefusalLog().Flush(NetKitPeer::GetTime() + NetKitRefusalLog::kDefaultIntervalMs);
            EXPECT_EQ(gLog.size(), 2u) << LogText();
            for (const std::string& text : {lookup, refused})
                EXPECT_TRUE(LogContains("999 more like this from " + flooder.ToString() + " in the last ") &&
                            LogContains(text))
                    << LogText();
        });
}

void Flatten(const TypeTree& node, int depth, std::vector<std::string>& rows)
{
    rows.push_back(std::string(size_t(depth) * 2, ' ') + node.m_Type + " " + node.m_Name);
    for (const TypeTree& child : node.m_Children)
        Flatten(child, depth + 1, rows);
}

TEST(NetworkManagerTest, StoredFormAndDefaults)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartNetwork();
            EXPECT_EQ(network.GetClassID(), 149);
            EXPECT_TRUE(network.SkipReferencesInAssetGC());
            EXPECT_EQ(network.GetDebugLevel(), 0);
            EXPECT_EQ(network.GetSendRate(), 15.0F);
            EXPECT_EQ(network.GetRole(), 0);
            EXPECT_EQ(network.GetPlayerID(), -1);
            EXPECT_EQ(network.GetFacilitatorAddress(), SystemAddress(0, 50005));
            EXPECT_EQ(network.GetConnectionTesterAddress(), SystemAddress(0, 10737));
            EXPECT_EQ(network.GetProxyAddress(), SystemAddress(0, 10746));
            EXPECT_EQ(network.GetViewIDAllocator().GetBatchSize(), 50u);

            TypeTree tree;
            GenerateTypeTree(network, tree);
            std::vector<std::string> rows;
            Flatten(tree, 0, rows);
            const std::vector<std::string> expected = {
                "NetworkManager Base",
                "  SInt32 m_DebugLevel",
                "  float m_Sendrate",
                "  map m_AssetToPrefab",
                "    Array Array",
                "      SInt32 size",
                "      pair data",
                "        GUID first",
                "          UInt32 data[0]",
                "          UInt32 data[1]",
                "          UInt32 data[2]",
                "          UInt32 data[3]",
                "        PPtr<GameObject> second",
                "          SInt32 m_FileID",
                "          SInt32 m_PathID",
            };
            EXPECT_EQ(rows, expected);

            network.SetDebugLevel(2);
            network.SetSendRate(30.0F);
            const std::vector<UInt8> form = WriteStoredForm(network);
            network.SetDebugLevel(0);
            network.SetSendRate(15.0F);
            ReadStoredForm(network, form);
            EXPECT_EQ(network.GetDebugLevel(), 2);
            EXPECT_EQ(network.GetSendRate(), 30.0F);
            EXPECT_TRUE(network.GetPrefabToAsset().empty());
        });
}

TEST(NetworkManagerTest, QuitHookNeedsTheQuitFlag)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartNetwork();
            ASSERT_EQ(network.InitializeServer(8, 0, ""), 0);
            network.SetUseNat(true);
            network.NetworkOnApplicationQuit();
            EXPECT_TRUE(network.IsServer());
            EXPECT_EQ(network.GetMaximumConnections(), 8);
            GetInputManager().SetQuitRequested(true);
            network.NetworkOnApplicationQuit();
            EXPECT_EQ(network.GetRole(), 0);
            EXPECT_EQ(network.GetPort(), 0);
            EXPECT_EQ(network.GetMaximumConnections(), 0);
            EXPECT_FALSE(network.GetUseNat());
            EXPECT_EQ(network.GetProxyAddress(), SystemAddress(0, 10746));
            EXPECT_EQ(network.GetFacilitatorAddress(), SystemAddress(0, 50005));
            EXPECT_EQ(CountMessages("OnDisconnectedFromServer", 19), 1);
        });
}
} // namespace
