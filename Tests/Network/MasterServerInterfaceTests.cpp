// The master-server interface of a started player against a master server of
// our own on 127.0.0.1. Each test runs in a fresh process. The clock and the
// machine's address list come through seams; no test connects to an address
// read from a host list.

#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Network/Support/FreshProcesses.h"
#include "Tests/Network/Support/NetKitTestPeer.h"
#include "Tests/Network/Support/RecordedLog.h"
#include "Tests/Network/Support/RecordedMessages.h"
#include "Tests/Network/Support/TestMasterServer.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <memory>
#include <string>
#include <vector>

// A named namespace: the test sources of an area are built together.
namespace MasterServerInterfaceTesting
{
using namespace NetworkTestLog;
using NetworkTestMessages::CountMessages;
using NetworkTestMessages::gMessages;
using NetworkTestMessages::RecordMessage;

constexpr UInt32 kLoopback = 0x7F000001;
// Bounds the waits of RunFrames and of the direct WaitUntil calls. It has nothing to do with gNow,
// which stands still however long a wait takes.
constexpr double kWait = 20.0;
const char kGameType[] = "orvex-garden-test";

// The clock the interface reads through its seam once StartMasterServerInterface has run. It moves
// when a test adds to it, so a time rule is crossed exactly where the test says so: adding 1 stays
// inside the 2-second registration rule, adding 3 passes it, and adding 11 makes a periodic update
// due.
double gNow = 1000000.0;

// An interface list of our own making.
struct FakeInterface
{
    std::string name;
    bool up = true;
    // Just the tag the entry reports. The address is stored as IPv4 text whatever the tag says, so
    // an AF_INET6 entry tests that the code under test filters by family and not by what the
    // address looks like.
    int family = AF_INET;
    std::string address;
};
// The three vectors back the list handed out by FakeGetInterfaces: its entries point at the names
// in gInterfaces and at the socket addresses in gAddresses. Replacing gInterfaces therefore leaves
// an earlier list dangling until the next call rebuilds it.
std::vector<FakeInterface> gInterfaces;
std::vector<ifaddrs> gEntries;
std::vector<sockaddr_in> gAddresses;
// Zero-based number of the conversion that CountedConversion fails. The counter starts at 0 and
// goes up, so -1 matches no call.
int gFailConversionAt = -1;
int gConversions = 0;

// Stands in for getifaddrs. It rebuilds the linked list from gInterfaces on each call, so a change
// to gInterfaces shows up at the next call without installing anything again.
int FakeGetInterfaces(ifaddrs** list)
{
    // Both vectors get their full size before any pointer into them is taken. Growing them inside
    // the loop could move the elements and break the ifa_next and ifa_addr links already made.
    gEntries.assign(gInterfaces.size(), ifaddrs());
    gAddresses.assign(gInterfaces.size(), sockaddr_in());
    for (size_t i = 0; i < gInterfaces.size(); ++i)
    {
        gAddresses[i].sin_family = sa_family_t(gInterfaces[i].family);
        inet_pton(AF_INET, gInterfaces[i].address.c_str(), &gAddresses[i].sin_addr);
        // ifa_name is not const in the system structure, hence the cast. The characters still
        // belong to gInterfaces.
        gEntries[i].ifa_name = const_cast<char*>(gInterfaces[i].name.c_str());
        gEntries[i].ifa_flags = gInterfaces[i].up ? IFF_UP : 0;
        gEntries[i].ifa_addr = reinterpret_cast<sockaddr*>(&gAddresses[i]);
        // The last entry ends the list with null. The condition also keeps the index i + 1 from
        // running past the end.
        gEntries[i].ifa_next = i + 1 < gInterfaces.size() ? &gEntries[i + 1] : nullptr;
    }
    *list = gEntries.empty() ? nullptr : gEntries.data();
    // Zero is how getifaddrs reports success, also for an empty list, which is passed on as a null
    // head.
    return 0;
}

// Has to replace freeifaddrs together with the getter: the entries live in vectors, so handing
// them to the system's function would free memory it did not allocate.
void FakeFreeInterfaces(ifaddrs*) {}

// Wraps inet_ntop so that one chosen conversion fails. With gFailConversionAt at 0 and
// gConversions at 0, the first call returns null and the second, numbered 1, converts normally.
const char* CountedConversion(int family, const void* address, char* text, unsigned size)
{
    // The counter goes up on the failing call too, so a single failure is produced and later calls
    // go through.
    if (gConversions++ == gFailConversionAt)
        return nullptr;
    return inet_ntop(family, address, text, socklen_t(size));
}

// Installs the getter and the release function as a pair and sets the list they serve. Calling it
// again just swaps the list; the seams stay in place until the whole seams structure is assigned
// afresh.
void UseInterfaces(std::vector<FakeInterface> interfaces)
{
    gInterfaces = std::move(interfaces);
    GetNetworkUtilitiesSeams().getInterfaces = &FakeGetInterfaces;
    GetNetworkUtilitiesSeams().freeInterfaces = &FakeFreeInterfaces;
}

// Reads one entry of the packed address buffer. Slots have a fixed width, so slot 9 starts at 9 *
// kLocalAddressSlotSize, and the text ends at the first zero byte; an empty slot gives an empty
// string.
std::string Slot(const char* buffer, int index)
{
    return std::string(buffer + index * kLocalAddressSlotSize);
}

// Brings up a player whose network is confined to loopback, with script messages and log lines
// recorded, the clock under test control and a made-up interface list. It uses EXPECT because the
// fatal ASSERT macros cannot be used in a function that returns a value. The reference it returns
// belongs to the player, not to the caller.
MasterServerInterface& StartMasterServerInterface()
{
    EXPECT_TRUE(StartPlayer(DefaultDataFolder()));
    NetworkManager::SetBindAddress("127.0.0.1");
    NetworkManager::ObserveMessagesForTests(&RecordMessage, nullptr);
    SetLogPreprocessCallback(&RecordLog);
    // The lambda reads the global at each call, so a later addition to gNow takes effect without
    // setting the seam again.
    GetMasterServerInterfaceSeams().now = [] { return gNow; };
    UseInterfaces({{"lo", true, AF_INET, "127.0.0.1"}, {"eth0", true, AF_INET, "127.0.0.1"}});
    // The machine's own list is replaced by loopback text nothing but the
    // test connects to; 127.0.0.1 itself is left out, so give one more.
    gInterfaces[1].address = "127.0.0.2";
    GetNetworkManager().SetDebugLevel(2);
    MasterServerInterface* masterServer = GetMasterServerInterfaceIfExists();
    EXPECT_NE(masterServer, nullptr);
    return *masterServer;
}

// Runs both managers' frames and pumps the peers until done answers true.
bool RunFrames(MasterServerInterface& masterServer, std::vector<NetKitTestPeer*> peers,
               std::vector<TestMasterServer*> servers, const std::function<bool()>& done)
{
    // Each round runs the game side first, then the peers, and the master servers last, and asks
    // done after that. A predicate that watches a server's requests thus becomes true in the round
    // the request arrives, before the interface has had another frame in which to read the answer.
    // The refused-connect test depends on this order. The result is false when the wait runs out.
    return WaitUntil(
        [&]
        {
            GetNetworkManager().NetworkUpdate();
            masterServer.NetworkUpdate();
            for (NetKitTestPeer* peer : peers)
                peer->Pump();
            for (TestMasterServer* server : servers)
                server->Pump();
            // Asked once per round, so it may also act: JoinPlayers sends its join requests from
            // here.
            return done();
        },
        kWait);
}

// Indexing creates the game type's table when it does not exist yet, so a server that has never
// seen a registration counts as 0 rows.
size_t RowCount(TestMasterServer& server)
{
    return server.Tables()[kGameType].size();
}

// Gives null for no row and also for more than one, so a test cannot read an arbitrary row by
// mistake. The pointer refers to the server's own storage and goes stale when the row is removed,
// which is why callers ask again each time.
const TestMasterServer::StoredRow* OnlyRow(TestMasterServer& server)
{
    auto& table = server.Tables()[kGameType];
    return table.size() == 1 ? &table.begin()->second : nullptr;
}

// Builds one row of a query reply. Four leading cells come first, so the eight published columns
// sit at indexes 4 to 11 and the tag at 12. Tests that spoil a single cell rely on these
// positions: 5 is the name and 11 the comment. A null tag leaves the last cell without a value,
// which makes the row malformed to the reader.
NetKitTableRow HostRow(const std::string& name, std::vector<UInt8> addresses, double port, const char* tag)
{
    NetKitTableRow row = {NetKitTableCell::Number(1), NetKitTableCell::Text("127.0.0.1"), NetKitTableCell::Number(1),
                          NetKitTableCell::Number(1)};
    row.push_back(NetKitTableCell::Number(1));
    row.push_back(NetKitTableCell::Text(name));
    // A fraction on purpose: the reader is expected to cut it to 3, where rounding would give 4.
    row.push_back(NetKitTableCell::Number(3.9));
    row.push_back(NetKitTableCell::Number(8));
    row.push_back(NetKitTableCell::Number(1));
    row.push_back(NetKitTableCell::Bytes(addresses.data(), addresses.size()));
    row.push_back(NetKitTableCell::Number(port));
    row.push_back(NetKitTableCell::Text("bring a friend"));
    row.push_back(tag != nullptr ? NetKitTableCell::Text(tag) : NetKitTableCell());
    return row;
}

// Packs addresses in the fixed-width slots of the address column. With size 0 the result holds
// exactly one slot per address. Another size sets the byte count directly, to pad the column (48
// bytes with one address) or to give it a size the reader rejects (24). It must be large enough
// for the addresses passed.
std::vector<UInt8> AddressSlots(std::vector<std::string> addresses, size_t size = 0)
{
    // The zero fill ends each text, as the copy below brings no terminator, and it makes the
    // unused slots read as empty.
    std::vector<UInt8> bytes(size != 0 ? size : addresses.size() * kLocalAddressSlotSize, 0);
    for (size_t i = 0; i < addresses.size(); ++i)
        std::memcpy(bytes.data() + i * kLocalAddressSlotSize, addresses[i].data(), addresses[i].size());
    return bytes;
}

// Hands bytes straight to the packet handler as if the current master server had sent them, with
// no connection or frame involved. The effects are therefore visible as soon as it returns. Taking
// the sender from GetAddress keeps this true after a test changes the address.
void Inject(MasterServerInterface& masterServer, const std::vector<UInt8>& bytes)
{
    NetKitPacket packet;
    packet.systemAddress = masterServer.GetAddress();
    // The packet borrows the vector's memory and is valid for this call only. The cast is needed
    // because the packet's data pointer is not const.
    packet.data = const_cast<UInt8*>(bytes.data());
    packet.length = UInt32(bytes.size());
    masterServer.HandlePacket(packet);
}

// Joins count players into the manager's server: each connects and asks to
// join, and the server has registered it once its count reaches the target.
std::vector<std::unique_ptr<NetKitTestPeer>> JoinPlayers(MasterServerInterface& masterServer, TestMasterServer& server,
                                                         int count)
{
    NetworkManager& network = GetNetworkManager();
    const SystemAddress target(kLoopback, UInt16(network.GetPort()));
    std::vector<std::unique_ptr<NetKitTestPeer>> joiners;
    std::vector<NetKitTestPeer*> peers;
    for (int i = 0; i < count; ++i)
    {
        // The peers are held by pointer, so the raw pointers gathered in the second vector stay
        // valid while this one grows.
        joiners.push_back(std::make_unique<NetKitTestPeer>());
        peers.push_back(joiners.back().get());
        EXPECT_TRUE(joiners.back()->Connect(target));
    }
    // One flag per player, as each round walks all the kept packets again. Without it the same
    // acceptance would cause a new join request every round. A send that reports failure leaves
    // the flag false and is tried again in the next round.
    std::vector<bool> joined(count, false);
    EXPECT_TRUE(RunFrames(masterServer, peers, {&server},
                          [&]
                          {
                              for (int i = 0; i < count; ++i)
                              {
                                  for (const ReceivedPacket& packet : joiners[i]->Kept())
                                  {
                                      if (!joined[i] && packet.Identifier() == kNetIdConnectionRequestAccepted)
                                          joined[i] = joiners[i]->SendRaw({kMsgJoinRequest, 0, 0, 0, 1},
                                                                          kNetReliableOrdered, target);
                                  }
                              }
                              // Compares with the total number of connections, so the function
                              // expects a server without players. Called with 1 while a player is
                              // already in, it could finish before the new one has joined.
                              return network.GetConnectionCount() == count;
                          }))
        << network.GetConnectionCount();
    // Ownership goes to the caller. The peers take part in later rounds only if they are passed to
    // RunFrames again.
    return joiners;
}

// Follows one row through its life: registered once the connection is up, left alone while nothing
// changes, updated when a player joins, and removed when the manager disconnects. The count of
// requests the server has seen proves the steps in which nothing may be sent.
TEST(MasterServerInterfaceTest, RegistrationPublishesTheHostCellsAndFollowsChanges)
{
    RunInFreshProcess(
        []
        {
            MasterServerInterface& masterServer = StartMasterServerInterface();
            NetworkManager& network = GetNetworkManager();
            TestMasterServer server;
            // The address has to be set before registering, since RegisterHost starts the
            // connection to it. The game server must be running by then too, or the registration
            // is refused.
            masterServer.SetAddress(server.Address());
            ASSERT_EQ(network.InitializeServer(8, 0, ""), 0);

            // Not connected yet: it connects first and registers on the
            // connection notice.
            masterServer.RegisterHost(kGameType, "Garden", "bring a friend");
            EXPECT_TRUE(masterServer.IsRegistrationPending());
            // No frame has run since the call, so nothing can have reached the server yet.
            EXPECT_EQ(RowCount(server), 0U);
            // A row identifier of -1 means there is no row. It changes when the master server's
            // answer with the identifier arrives, so waiting for it covers connecting, registering
            // and the reply.
            ASSERT_TRUE(RunFrames(masterServer, {}, {&server}, [&] { return masterServer.GetRowID() != -1; }))
                << LogText();
            EXPECT_TRUE(masterServer.IsRegistered());
            EXPECT_EQ(CountMessages("OnMasterServerEvent", kRegistrationSucceeded), 1);
            const TestMasterServer::StoredRow* row = OnlyRow(server);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(UInt32(masterServer.GetRowID()), row->id);

            struct Expected
            {
                const char* name;
                NetKitTableCell cell;
            };
            const std::vector<UInt8> addresses = AddressSlots({"127.0.0.2"});
            // In column order, which the other tests use by index: 2 is the connected players, 3
            // the player limit and 5 the address cell. The server was started for 8 connections
            // and is not dedicated, so it counts itself as a player: 0 + 1 connected and a limit
            // of 8 + 1 = 9.
            const Expected expected[] = {
                {"NAT", NetKitTableCell::Number(0)},
                {"Game name", NetKitTableCell::Text("Garden")},
                {"Connected players", NetKitTableCell::Number(1)},
                {"Player limit", NetKitTableCell::Number(9)},
                {"Password protected", NetKitTableCell::Number(0)},
                {"IP address", NetKitTableCell::Bytes(addresses.data(), addresses.size())},
                {"Port", NetKitTableCell::Number(network.GetPort())},
                {"Comment", NetKitTableCell::Text("bring a friend")},
            };
            ASSERT_EQ(row->columns.size(), 8U);
            for (int i = 0; i < 8; ++i)
            {
                EXPECT_EQ(row->columns[i].name, expected[i].name);
                EXPECT_EQ(row->columns[i].type, expected[i].cell.type) << expected[i].name;
                EXPECT_EQ(row->columns[i].cell, expected[i].cell) << expected[i].name;
            }
            EXPECT_TRUE(LogContains("Sent host registration to master server, registering a non-NAT assisted game "
                                    "as\n \"Garden\", 1, 9, not password protected, \"bring a friend\""))
                << LogText();

            // A second registration within 2 seconds does nothing.
            const size_t requests = server.Requests().size();
            gNow += 1.0;
            masterServer.RegisterHost(kGameType, "Other", "");
            // Several pumps give a request that was wrongly sent time to arrive, so that the
            // comparison below would catch it.
            for (int i = 0; i < 20; ++i)
                server.Pump();
            EXPECT_EQ(server.Requests().size(), requests);

            // Periodic updates: none while nothing changed, one once a player
            // joined.
            gNow += 11.0;
            masterServer.NetworkUpdate();
            server.Pump();
            EXPECT_EQ(server.Requests().size(), requests);
            auto joiners = JoinPlayers(masterServer, server, 1);
            gNow += 11.0;
            // The registration itself counts as the row's first update, so the periodic one makes
            // 2. The null check comes first because OnlyRow has no answer unless there is exactly
            // one row.
            ASSERT_TRUE(RunFrames(masterServer, {joiners[0].get()}, {&server},
                                  [&] { return OnlyRow(server) != nullptr && OnlyRow(server)->updates == 2; }))
                << LogText();
            // The server itself plus the one joiner.
            EXPECT_EQ(OnlyRow(server)->columns[2].cell, NetKitTableCell::Number(2));
            EXPECT_TRUE(LogContains("Sent host update to master server with identifier"));

            // Disconnecting the manager removes the row.
            network.Disconnect(100);
            EXPECT_FALSE(masterServer.IsRegistered());
            EXPECT_EQ(masterServer.GetRowID(), -1);
            ASSERT_TRUE(RunFrames(masterServer, {}, {&server}, [&] { return RowCount(server) == 0; }));
        });
}

// Counts over all requests the server has recorded, not since the last call, so tests compare with
// running totals such as 1 and then 2.
int CountRequests(TestMasterServer& server, NetKitDatabaseRequest::Operation operation)
{
    int count = 0;
    for (const NetKitDatabaseRequest& request : server.Requests())
        count += request.operation == operation ? 1 : 0;
    return count;
}

// Covers two states that could get stuck: a pending flag after a connect that fails at once, and a
// registration dropped before its row identifier is known.
TEST(MasterServerInterfaceTest, ARefusedConnectLetsRegistrationRetryAndNoRowlessRemovalIsSent)
{
    RunInFreshProcess(
        []
        {
            MasterServerInterface& masterServer = StartMasterServerInterface();
            NetworkManager& network = GetNetworkManager();
            TestMasterServer server;
            ASSERT_EQ(network.InitializeServer(8, 0, ""), 0);

            // The peer refuses to connect to port 0: the error and the event,
            // and nothing left pending.
            masterServer.SetAddress(SystemAddress(kLoopback, 0));
            masterServer.RegisterHost(kGameType, "Garden", "");
            EXPECT_EQ(CountLog("Internal error while attempting to connect to master server\n", kLogEngineError), 1)
                << LogText();
            EXPECT_EQ(CountMessages("OnFailedToConnectToMasterServer", -5), 1);
            EXPECT_FALSE(masterServer.IsRegistrationPending());

            // So the next registration goes ahead. The interface is stopped
            // as soon as the master server has the request, before the row's
            // identifier reaches it.
            masterServer.SetAddress(server.Address());
            // The clock has not moved since the failed attempt, so this also shows that a
            // registration that never got out does not start the 2-second rule.
            masterServer.RegisterHost(kGameType, "Garden", "");
            EXPECT_TRUE(masterServer.IsRegistrationPending());
            ASSERT_TRUE(RunFrames(masterServer, {}, {&server},
                                  [&] { return CountRequests(server, NetKitDatabaseRequest::kUpdateRow) == 1; }))
                << LogText();
            // Holds because the wait ended in the very round the server got the request; the
            // interface has had no frame since then to read the reply.
            ASSERT_EQ(masterServer.GetRowID(), -1);

            // Unregistering without a row sends no removal; the registration
            // that follows arrives after where one would have been.
            masterServer.UnregisterHost();
            // The registration before this one did go out, so its 2 seconds have to pass first.
            gNow += 3.0;
            masterServer.RegisterHost(kGameType, "Garden", "");
            ASSERT_TRUE(RunFrames(masterServer, {}, {&server},
                                  [&] { return CountRequests(server, NetKitDatabaseRequest::kUpdateRow) == 2; }))
                << LogText();
            // By now the second registration has arrived on the server, so a removal sent before
            // it would have been counted.
            EXPECT_EQ(CountRequests(server, NetKitDatabaseRequest::kRemoveRow), 0);
        });
}

// Checks how the published counts depend on the dedicated setting, and the cases in which the
// interface refuses to register or stays silent.
TEST(MasterServerInterfaceTest, DedicatedCountsOneCharacterNamesAndRefusals)
{
    RunInFreshProcess(
        []
        {
            MasterServerInterface& masterServer = StartMasterServerInterface();
            NetworkManager& network = GetNetworkManager();
            TestMasterServer server;
            masterServer.SetAddress(server.Address());

            // The three refusals.
            masterServer.RegisterHost("", "Garden", "");
            masterServer.RegisterHost(kGameType, "", "");
            // Both names are given here, so the missing server is the only reason left to refuse.
            masterServer.RegisterHost(kGameType, "Garden", "");
            EXPECT_EQ(CountLog("Empty game type given during host registration, aborting", kLogEngineError), 1);
            EXPECT_EQ(CountLog("Empty game name given during host registration, aborting", kLogEngineError), 1);
            EXPECT_EQ(CountLog("It's not possible to register a host until it is running.", kLogEngineError), 1);
            // Each refusal reports an event of its own, so the values 0, 1 and 2 occur once each.
            for (int event : {0, 1, 2})
                EXPECT_EQ(CountMessages("OnMasterServerEvent", event), 1) << event;

            ASSERT_EQ(network.InitializeServer(8, 0, ""), 0);
            masterServer.SetDedicatedServer(true);
            // Goes through with the clock unmoved since the refusals, so a refused call does not
            // count for the 2-second rule either.
            masterServer.RegisterHost(kGameType, "G", "");
            ASSERT_TRUE(RunFrames(masterServer, {}, {&server}, [&] { return masterServer.GetRowID() != -1; }));
            // A dedicated server leaves itself out: 0 players and a limit of 8, where the same
            // server would publish 1 and 9 if it were not dedicated.
            EXPECT_EQ(OnlyRow(server)->columns[2].cell, NetKitTableCell::Number(0));
            EXPECT_EQ(OnlyRow(server)->columns[3].cell, NetKitTableCell::Number(8));

            // A one-character name never triggers periodic updates, even
            // with a changed cell.
            masterServer.SetDedicatedServer(false);
            const size_t requests = server.Requests().size();
            gNow += 60.0;
            for (int i = 0; i < 20; ++i)
            {
                masterServer.NetworkUpdate();
                server.Pump();
            }
            EXPECT_EQ(server.Requests().size(), requests);

            // No local address: the error and an empty cell.
            UseInterfaces({{"lo", true, AF_INET, "127.0.0.1"}});
            gLog.clear();
            // Returns whether any cell differs from the last time. Here the address cell becomes
            // empty and the counts change, so the answer is true; the repeated call below finds
            // the same values and answers false.
            EXPECT_TRUE(masterServer.UpdateHostCells());
            EXPECT_EQ(CountLog("Could not retrieve internal IP address. Host registration failed.", kLogEngineError),
                      1);
            EXPECT_EQ(masterServer.GetHostCell(5).cell, NetKitTableCell::Bytes(nullptr, 0));
            EXPECT_EQ(masterServer.GetHostCell(2).cell, NetKitTableCell::Number(1));
            EXPECT_FALSE(masterServer.UpdateHostCells());
        });
}

// Takes the counts from dedicated to not dedicated with three real players, then breaks the master
// server connection under a running game server.
TEST(MasterServerInterfaceTest, PlayerCountsOfThreeClientsAndALostConnectionOnAServer)
{
    RunInFreshProcess(
        []
        {
            MasterServerInterface& masterServer = StartMasterServerInterface();
            NetworkManager& network = GetNetworkManager();
            TestMasterServer server;
            masterServer.SetAddress(server.Address());
            ASSERT_EQ(network.InitializeServer(8, 0, ""), 0);
            // Joined before the registration, so the first published row must already hold all
            // three.
            auto joiners = JoinPlayers(masterServer, server, 3);

            // Dedicated: the server itself is not a player.
            masterServer.SetDedicatedServer(true);
            masterServer.RegisterHost(kGameType, "Garden", "");
            ASSERT_TRUE(RunFrames(masterServer, {}, {&server}, [&] { return masterServer.GetRowID() != -1; }));
            EXPECT_EQ(OnlyRow(server)->columns[2].cell, NetKitTableCell::Number(3));
            EXPECT_EQ(OnlyRow(server)->columns[3].cell, NetKitTableCell::Number(8));

            // Not dedicated: the next periodic update publishes 4 and 9.
            masterServer.SetDedicatedServer(false);
            gNow += 11.0;
            ASSERT_TRUE(RunFrames(masterServer, {}, {&server}, [&] { return OnlyRow(server)->updates == 2; }));
            // Three clients plus the server itself, and 8 + 1 for the limit.
            EXPECT_EQ(OnlyRow(server)->columns[2].cell, NetKitTableCell::Number(4));
            EXPECT_EQ(OnlyRow(server)->columns[3].cell, NetKitTableCell::Number(9));

            // The master server goes silent: the server notices the lost
            // connection, reconnects and registers again under a new row.
            const int oldRow = masterServer.GetRowID();
            // The automatic registration after the reconnect falls under the 2-second rule as
            // well, so the clock is moved past it beforehand.
            gNow += 3.0;
            // A shorter timeout lets the silent loss be noticed well before the wait ends.
            network.GetPeer().SetTimeoutTime(500);
            // A registering game server talks to the master server through the manager's own peer,
            // so the connection to close is the one from the game's port. Closing it without a
            // notice leaves the other side to find out by timeout.
            server.TestPeer().Peer().CloseConnection(SystemAddress(kLoopback, UInt16(network.GetPort())), false);
            // Both conditions are needed: the identifier may drop to -1 while the connection is
            // being rebuilt, which already differs from the old row but is no registration.
            ASSERT_TRUE(RunFrames(masterServer, {}, {&server},
                                  [&] { return masterServer.GetRowID() != oldRow && masterServer.IsRegistered(); }))
                << LogText();
            EXPECT_TRUE(LogContains("Lost connection to master server, reconnecting and resending host info"));
            // That line and event 20 are the answer to a lost connection when no game server is
            // running, as the message table in a later test shows. A server reconnects instead and
            // must not report the loss to scripts.
            EXPECT_FALSE(LogContains("Connection with master server lost"));
            EXPECT_EQ(CountMessages("OnDisconnectedFromMasterServer", 20), 0);
            EXPECT_EQ(CountMessages("OnMasterServerEvent", kRegistrationSucceeded), 2);
            // Looked up by the new identifier, as the old row may still be in the table and
            // OnlyRow would then give null. A missing row makes at() throw.
            const auto& stored = server.Tables()[kGameType].at(UInt32(masterServer.GetRowID()));
            EXPECT_EQ(stored.columns[1].cell, NetKitTableCell::Text("Garden"));
            EXPECT_EQ(stored.columns[2].cell, NetKitTableCell::Number(4));
        });
}

// Follows a query from the request to the host list, then feeds replies by hand to reach the rows
// a well-behaved server would not send. Queries use a peer of their own, so no game server has to
// run.
TEST(MasterServerInterfaceTest, QueriesReadRowsAndSkipMalformedOnes)
{
    RunInFreshProcess(
        []
        {
            MasterServerInterface& masterServer = StartMasterServerInterface();
            TestMasterServer server;
            masterServer.SetAddress(server.Address());
            // The server answers with the prepared bytes instead of its own tables, so the rows
            // can hold values that no registration would publish.
            server.replaceQueryReply = true;
            const std::vector<NetKitTableRow> rows = {
                HostRow("Garden", AddressSlots({"127.0.0.1", "10.9.8.7"}), 25000, "row-1"),
                HostRow("Second", AddressSlots({"127.0.0.1"}, 48), 25001, "row-2"),
            };
            WriteNetKitTable(rows, server.queryReply);

            masterServer.QueryHostList(kGameType);
            EXPECT_TRUE(masterServer.IsQueryPending());
            EXPECT_TRUE(masterServer.GetQueryPeer().IsActive());
            // One event comes for each row read, so two events mean that both rows are in the
            // list.
            ASSERT_TRUE(RunFrames(masterServer, {}, {&server},
                                  [&] { return CountMessages("OnMasterServerEvent", kHostListReceived) == 2; }))
                << LogText();
            const std::vector<HostData>& hosts = masterServer.GetHostList();
            ASSERT_EQ(hosts.size(), 2U);
            EXPECT_EQ(hosts[0].gameType, kGameType);
            EXPECT_EQ(hosts[0].gameName, "Garden");
            EXPECT_EQ(hosts[0].IP, (std::vector<std::string>{"127.0.0.1", "10.9.8.7"}));
            EXPECT_EQ(hosts[0].port, 25000);
            EXPECT_EQ(hosts[0].connectedPlayers, 3);
            EXPECT_EQ(hosts[0].playerLimit, 8);
            EXPECT_EQ(hosts[0].useNat, 1);
            EXPECT_TRUE(hosts[0].passwordProtected);
            EXPECT_EQ(hosts[0].comment, "bring a friend");
            EXPECT_EQ(hosts[0].guid, "row-1");
            // The column has room for more addresses, but the slots filled with zeros add no
            // entries.
            EXPECT_EQ(hosts[1].IP, (std::vector<std::string>{"127.0.0.1"}));
            EXPECT_EQ(hosts[1].guid, "row-2");

            // Rows missing each required column are skipped; a 24-byte
            // address column gives the size and no addresses.
            auto reply = [&](const std::vector<NetKitTableRow>& table)
            {
                std::vector<UInt8> bytes = {kNetKitQueryReply};
                WriteNetKitTable(table, bytes);
                gMessages.clear();
                gLog.clear();
                Inject(masterServer, bytes);
            };
            NetKitTableRow noName = HostRow("x", AddressSlots({"127.0.0.1"}), 1, "t");
            noName[5] = NetKitTableCell::Number(5);
            // A comment of the wrong type is tolerated, unlike a name of the wrong type: the host
            // stays in the list with an empty comment.
            NetKitTableRow noCommentText = HostRow("Quiet", AddressSlots({"127.0.0.1"}), 2, "t");
            noCommentText[11] = NetKitTableCell::Number(0);
            // Five of the seven rows are dropped, each for one reason: a name that is not text, no
            // address bytes, port 0, no tag, and a row of only three cells. "Quiet" and "Odd"
            // remain, in that order; the latter logs its bad address size and keeps an empty
            // address list.
            reply({noName, HostRow("x", {}, 1, "t"), HostRow("x", AddressSlots({"127.0.0.1"}), 0, "t"),
                   HostRow("x", AddressSlots({"127.0.0.1"}), 1, nullptr), NetKitTableRow(3), noCommentText,
                   HostRow("Odd", AddressSlots({"127.0.0.1"}, 24), 3, "t")});
            EXPECT_EQ(CountLog("Received malformed data in the host list from the master server\n", kLogEngineError),
                      5)
                << LogText();
            EXPECT_EQ(CountLog("Malformed data inside IP information packet. Size was 24.000000", kLogEngineError),
                      1)
                << LogText();
            ASSERT_EQ(masterServer.GetHostList().size(), 2U);
            EXPECT_EQ(masterServer.GetHostList()[0].comment, "");
            EXPECT_TRUE(masterServer.GetHostList()[1].IP.empty());
            EXPECT_EQ(CountMessages("OnMasterServerEvent", kHostListReceived), 2);

            // An empty reply gives no event; an unreadable one one event
            // and an empty list.
            reply({});
            EXPECT_TRUE(masterServer.GetHostList().empty());
            EXPECT_EQ(CountMessages("OnMasterServerEvent", kHostListReceived), 0);
            // Fills the list with two hosts first, so the empty list below shows that an
            // unreadable reply throws away the previous result. The events it causes are cleared
            // for the same reason.
            reply(rows);
            gMessages.clear();
            // The identifier is right but the bytes after it do not form a table.
            Inject(masterServer, {kNetKitQueryReply, 9, 9, 9, 9, 1});
            EXPECT_TRUE(masterServer.GetHostList().empty());
            EXPECT_EQ(CountMessages("OnMasterServerEvent", kHostListReceived), 1);

            // Refusals from the database.
            gLog.clear();
            server.refuseWith = kNetKitTableNotFound;
            masterServer.QueryHostList(kGameType);
            ASSERT_TRUE(RunFrames(masterServer, {}, {&server},
                                  [&] { return CountLog("Unkown game type", kLogEngineError) == 1; }));
            server.refuseWith = kNetKitWrongPassword;
            masterServer.QueryHostList(kGameType);
            ASSERT_TRUE(RunFrames(masterServer, {}, {&server},
                                  [&] { return CountLog("Incorrect master server password", kLogEngineError) == 1; }));

            // The idle query peer shuts down 20 seconds after the last query.
            gNow += 19.0;
            masterServer.NetworkUpdate();
            EXPECT_TRUE(masterServer.GetQueryPeer().IsActive());
            gNow += 2.0;
            masterServer.NetworkUpdate();
            EXPECT_FALSE(masterServer.GetQueryPeer().IsActive());

            EXPECT_EQ(masterServer.GetHostList().size(), 0U);
            // The refusal comes back at once with a log line, so no frames are needed.
            masterServer.QueryHostList("");
            EXPECT_EQ(CountLog("Empty game type given in QueryHostList(), aborting query.", kLogEngineError), 1);
        });
}

// The same relocation message has two meanings. While a game server runs, it moves the
// registration; otherwise it moves the host list queries. The test sends it in both states, each
// time to the connection that is in use.
TEST(MasterServerInterfaceTest, RelocationMovesRegistrationAndQueries)
{
    RunInFreshProcess(
        []
        {
            MasterServerInterface& masterServer = StartMasterServerInterface();
            NetworkManager& network = GetNetworkManager();
            TestMasterServer first, second;
            masterServer.SetAddress(first.Address());
            ASSERT_EQ(network.InitializeServer(8, 0, ""), 0);
            masterServer.RegisterHost(kGameType, "Garden", "");
            ASSERT_TRUE(RunFrames(masterServer, {}, {&first}, [&] { return masterServer.GetRowID() != -1; }));

            // As server: updates go to the second master server.
            const SystemAddress facilitator(kLoopback, 50005);
            // The relocation must go to the connection that owns the row. The table holds a single
            // row here, so the loop picks that one's owner.
            SystemAddress serverSide;
            for (const auto& entry : first.Tables()[kGameType])
                serverSide = entry.second.owner;
            // The registration is redone on the new connection, past the
            // 2-second rule.
            gNow += 3.0;
            ASSERT_TRUE(first.SendRelocation(serverSide, second.Address(), facilitator));
            ASSERT_TRUE(RunFrames(masterServer, {}, {&first, &second}, [&] { return RowCount(second) == 1; }))
                << LogText();
            EXPECT_EQ(masterServer.GetAddress(), second.Address());
            EXPECT_EQ(network.GetFacilitatorAddress(), facilitator);
            EXPECT_TRUE(LogContains("Redirecting master server host updates to " + second.Address().ToString()));
            EXPECT_TRUE(LogContains("Changing facilitator location to " + facilitator.ToString()));

            // As client (the manager no longer serving): queries follow.
            network.Disconnect(100);
            // The first relocation left the interface pointing at the second server, so it has to
            // be sent back to the first.
            masterServer.SetAddress(first.Address());
            second.replaceQueryReply = true;
            WriteNetKitTable({HostRow("Moved", AddressSlots({"127.0.0.1"}), 5, "r")}, second.queryReply);
            first.replaceQueryReply = true;
            // The first server answers with no rows, so the one host found later can only have
            // come from the second.
            WriteNetKitTable({}, first.queryReply);
            masterServer.QueryHostList(kGameType);
            // Waits until the query has reached the first server, which means the query peer is
            // connected and can be sent a relocation. Looking at the last request skips the
            // registration recorded before.
            ASSERT_TRUE(RunFrames(masterServer, {}, {&first},
                                  [&] { return !first.Requests().empty() && first.Requests().back().operation ==
                                                                            NetKitDatabaseRequest::kQueryTable; }));
            // The query peer's own address as the master server sees it.
            SystemAddress queryPeer(kLoopback, masterServer.GetQueryPeer().GetOwnAddress().port);
            ASSERT_TRUE(first.SendRelocation(queryPeer, second.Address(), facilitator));
            // No second QueryHostList call is made: the relocation itself has to repeat the query
            // at the new address.
            ASSERT_TRUE(RunFrames(masterServer, {}, {&first, &second},
                                  [&] { return masterServer.GetHostList().size() == 1; }))
                << LogText();
            EXPECT_EQ(masterServer.GetHostList()[0].gameName, "Moved");
            EXPECT_TRUE(LogContains("Redirecting master server host list queries to " + second.Address().ToString()));
        });
}

// Goes through the messages the handler knows, with no connection at all: each is injected and its
// log line and script message are checked straight away.
TEST(MasterServerInterfaceTest, MessagesOfTheMasterServer)
{
    RunInFreshProcess(
        []
        {
            MasterServerInterface& masterServer = StartMasterServerInterface();
            masterServer.SetAddress(SystemAddress(kLoopback, 9));
            const std::string sender = masterServer.GetAddress().ToString();
            // The first byte is the message identifier. The log text may be just a part of the
            // line, which allows for an address printed after it. A null message means that
            // scripts must be told nothing.
            struct Case
            {
                std::vector<UInt8> bytes;
                const char* log;
                int mode;
                const char* message;
                int argument;
            };
            // Identifier 200 carries a row number in four bytes, highest first, so 0, 0, 0, 7 is
            // row 7. The last two cases stop short of their full length and must be reported
            // without raising an event.
            const Case cases[] = {
                {{15}, "Failed to connect to master server at ", kLogEngineError, "OnFailedToConnectToMasterServer",
                 15},
                {{16},
                 "Already connected to the master server, the server probably hasn't cleaned up because of an abrupt "
                 "disconnection.",
                 kLogEngineError, "OnFailedToConnectToMasterServer", 16},
                {{19}, "Disconnected from master server", kLogEngineLog, "OnDisconnectedFromMasterServer", 19},
                {{20}, "Connection with master server lost", kLogEngineError, "OnDisconnectedFromMasterServer", 20},
                {{22}, "Temporarily banned from the master server", kLogEngineError,
                 "OnFailedToConnectToMasterServer", 22},
                {{200, 0, 0, 0, 7}, "Received identifier 7 from master server", kLogEngineLog, "OnMasterServerEvent",
                 3},
                {{99}, "Unknown message from master server (", kLogEngineError, nullptr, 0},
                {{200, 1}, "Received a truncated identifier message", kLogEngineError, nullptr, 0},
                {{201, 1, 2}, "Received a truncated relocation message", kLogEngineError, nullptr, 0},
            };
            for (const Case& c : cases)
            {
                gLog.clear();
                gMessages.clear();
                Inject(masterServer, c.bytes);
                EXPECT_TRUE(LogContains(c.log)) << int(c.bytes[0]) << "\n" << LogText();
                if (c.message != nullptr)
                    EXPECT_EQ(CountMessages(c.message, c.argument), 1) << int(c.bytes[0]);
                else
                    EXPECT_TRUE(gMessages.empty()) << int(c.bytes[0]);
            }
            // Set by the complete identifier message. The truncated one that came later in the
            // table has not disturbed it.
            EXPECT_EQ(masterServer.GetRowID(), 7);

            // Notices: control characters replaced; a length past the bytes
            // dropped with a log line; an overlong one capped.
            auto notice = [&](UInt32 length, const std::string& text)
            {
                NetBitStream stream;
                stream.Write8(202);
                stream.Write32(length);
                stream.WriteBytes(text.data(), text.size());
                gLog.clear();
                Inject(masterServer,
                       std::vector<UInt8>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed()));
            };
            // Eleven characters: five letters, a line feed, an escape, and "[2Jx". The two control
            // characters become one question mark each, and the rest is printed as it came.
            notice(11, std::string("hello\n\x1b[2Jx", 11));
            EXPECT_EQ(CountLog("Message from master server: hello??[2Jx"), 1) << LogText();
            // Claims 50 bytes with 5 present. Nothing of the text may be printed, not even the
            // part that did arrive.
            notice(50, "short");
            EXPECT_TRUE(LogContains("truncated notice")) << LogText();
            EXPECT_FALSE(LogContains("Message from master server"));
            notice(5000, std::string(5000, 'a'));
            EXPECT_EQ(CountLog("Message from master server: " + std::string(kMaximumMasterServerNotice, 'a')), 1);
            // An empty notice leaves no line at all, not even the prefix.
            notice(0, "");
            EXPECT_TRUE(gLog.empty());
        });
}

// Tests the helpers beneath the interface: listing local addresses, resolving a default address,
// and moving to another facilitator. The first two run before a player is started.
TEST(MasterServerInterfaceTest, LocalAddressesResolutionAndFacilitatorChange)
{
    RunInFreshProcess(
        []
        {
            char buffer[kLocalAddressBufferSize];
            // This machine's own list never holds 127.0.0.1.
            const int own = GetLocalIPv4Addresses(buffer);
            for (int i = 0; i < own; ++i)
                EXPECT_NE(Slot(buffer, i), "127.0.0.1");

            // Three of the four entries each break one rule: not up, not IPv4, and 127.0.0.1. Only
            // the last one may be returned, and it takes slot 0, so skipped entries leave no gaps.
            UseInterfaces({{"down0", false, AF_INET, "10.0.0.1"},
                           {"v6", true, AF_INET6, "10.0.0.2"},
                           {"lo", true, AF_INET, "127.0.0.1"},
                           {"eth0", true, AF_INET, "10.0.0.3"}});
            EXPECT_EQ(GetLocalIPv4Addresses(buffer), 1);
            EXPECT_EQ(Slot(buffer, 0), "10.0.0.3");
            UseInterfaces({{"lo", true, AF_INET, "127.0.0.1"}});
            EXPECT_EQ(GetLocalIPv4Addresses(buffer), 0);
            std::vector<FakeInterface> eleven;
            for (int i = 0; i < 11; ++i)
                eleven.push_back({"eth" + std::to_string(i), true, AF_INET, "10.0.1." + std::to_string(i + 1)});
            UseInterfaces(eleven);
            // The list stops at ten entries: slot 9 holds the tenth address, and the eleventh is
            // dropped without running past the buffer.
            EXPECT_EQ(GetLocalIPv4Addresses(buffer), 10);
            EXPECT_EQ(Slot(buffer, 9), "10.0.1.10");
            // A failed conversion reuses its slot.
            GetNetworkUtilitiesSeams().addressToText = &CountedConversion;
            // Restarting the counter makes conversion 0, that of the entry "bad", the one to fail.
            gConversions = 0;
            gFailConversionAt = 0;
            UseInterfaces({{"bad", true, AF_INET, "10.0.0.4"}, {"eth0", true, AF_INET, "10.0.0.5"}});
            EXPECT_EQ(GetLocalIPv4Addresses(buffer), 1);
            EXPECT_EQ(Slot(buffer, 0), "10.0.0.5");
            // The previous call left an address in this slot, so an empty text here shows that old
            // content does not survive into a new result.
            EXPECT_EQ(Slot(buffer, 1), "");
            // Puts the real functions back for everything that follows, including the conversion
            // and the interface list.
            GetNetworkUtilitiesSeams() = NetworkUtilitiesSeams();

            // Resolution: a set address stays; "localhost"; the empty
            // default fails without a lookup; a name the resolver does not
            // know fails.
            static int lookups = 0;
            GetNetworkUtilitiesSeams().resolveHostName = [](const std::string& name, std::string& dotted)
            {
                ++lookups;
                if (name != "localhost")
                    return false;
                dotted = "127.0.0.1";
                return true;
            };
            std::vector<std::string> errors;
            SetLogPreprocessCallback(&RecordLog);
            SystemAddress set(0x0A000001, 23466);
            EXPECT_TRUE(ResolveDefaultAddress(set, "", "unused"));
            EXPECT_EQ(set, SystemAddress(0x0A000001, 23466));
            SystemAddress local(0, 23466);
            EXPECT_TRUE(ResolveDefaultAddress(local, "localhost", "unused"));
            EXPECT_EQ(local, SystemAddress(kLoopback, 23466));
            // One lookup after two resolutions: the address that was already set did not cause
            // one.
            EXPECT_EQ(lookups, 1);
            SystemAddress unset(0, 23466);
            gLog.clear();
            EXPECT_FALSE(ResolveDefaultAddress(unset, "", "no default"));
            EXPECT_EQ(lookups, 1);
            EXPECT_FALSE(ResolveDefaultAddress(unset, "master.invalid", "no such name"));
            EXPECT_EQ(lookups, 2);
            EXPECT_EQ(CountLog("no default", kLogEngineError), 1);
            EXPECT_EQ(CountLog("no such name", kLogEngineError), 1);
            // A failed resolution leaves the address and port as they were, so a later attempt
            // starts from the same state.
            EXPECT_EQ(unset, SystemAddress(0, 23466));

            // The facilitator: without a live connection only the addresses
            // move; with one the peer connects to the new one.
            EXPECT_TRUE(StartPlayer(DefaultDataFolder()));
            NetworkManager& network = GetNetworkManager();
            NetworkManager::SetBindAddress("127.0.0.1");
            SetLogPreprocessCallback(&RecordLog);
            NetKitTestPeer oldFacilitator, newFacilitator;
            ASSERT_EQ(network.InitializeServer(4, 0, ""), 0);
            network.SetFacilitatorAddress(SystemAddress(kLoopback, 1));
            network.ChangeFacilitator(newFacilitator.Address());
            EXPECT_EQ(network.GetOldFacilitatorAddress(), SystemAddress(kLoopback, 1));
            EXPECT_EQ(network.GetFacilitatorAddress(), newFacilitator.Address());
            // Checked without running a frame: with no connection to the old facilitator, the
            // change must not open one to the new.
            EXPECT_FALSE(network.GetPeer().IsConnected(newFacilitator.Address()));

            network.SetFacilitatorAddress(oldFacilitator.Address());
            // This time the old facilitator is a live peer, so the change below meets the other
            // case.
            ASSERT_TRUE(network.GetPeer().Connect("127.0.0.1", oldFacilitator.Address().port, nullptr, 0));
            ASSERT_TRUE(WaitUntil(
                [&]
                {
                    network.NetworkUpdate();
                    oldFacilitator.Pump();
                    return network.GetPeer().IsConnected(oldFacilitator.Address());
                },
                kWait));
            network.ChangeFacilitator(newFacilitator.Address());
            EXPECT_EQ(network.GetOldFacilitatorAddress(), oldFacilitator.Address());
            // The test never connects to this peer itself, so the incoming connection must have
            // been started by ChangeFacilitator.
            ASSERT_TRUE(newFacilitator.WaitForIdentifier(kNetIdNewIncomingConnection, nullptr, kWait, {}));
        });
}
// Runs with the scripts of the "Network" data folder, which log what they receive. Seeing names
// such as ConnectionFailed instead of the number 15 shows that the argument reaches them as an
// enumeration value.
TEST(MasterServerInterfaceTest, ScriptsTakeTheEnumerations)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartPlayer(TestDataFolder("Network")));
            SetLogPreprocessCallback(&RecordLog);
            MasterServerInterface* masterServer = GetMasterServerInterfaceIfExists();
            ASSERT_NE(masterServer, nullptr);
            masterServer->SetAddress(SystemAddress(kLoopback, 9));
            Inject(*masterServer, {15});
            // A complete identifier message, here for row 1, is what scripts see as a successful
            // registration.
            Inject(*masterServer, {200, 0, 0, 0, 1});
            EXPECT_EQ(CountLog("Master server connection failed: ConnectionFailed"), 1) << LogText();
            EXPECT_EQ(CountLog("Master server event: RegistrationSucceeded"), 1) << LogText();
        });
}
} // namespace MasterServerInterfaceTesting
