// The proxy relay against a proxy of our own on 127.0.0.1: a server's relay
// setup, clients joining through the proxy beside a direct one, state both
// ways, the relayed password proof, departures, losing the proxy, and what
// is refused. Each test runs in a fresh process; the player's manager is one
// system, further managers are made beside it.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitPeer.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtilities.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Network/Support/ManagerDriving.h"
#include "Tests/Network/Support/RecordedLog.h"
#include "Tests/Network/Support/RecordedMessages.h"
#include "Tests/Network/Support/TestProxy.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/FreshProcess.h"
#include "Tests/Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace proxy_tests
{
using namespace NetworkTestDriving;
using namespace NetworkTestLog;
using NetworkTestMessages::CountMessages;
using NetworkTestMessages::RecordMessage;

// The log and message recorders are shared by the whole process, so with several managers in a
// test the counts add up over them. EXPECT is used because gtest's ASSERT macros cannot be used in
// a function that returns a value.
NetworkManager& StartNetwork()
{
    EXPECT_TRUE(StartPlayer(DefaultDataFolder()));
    NetworkManager::SetBindAddress("127.0.0.1");
    NetworkManager::ObserveMessagesForTests(&RecordMessage, nullptr);
    SetLogPreprocessCallback(&RecordLog);
    NetworkManager& network = GetNetworkManager();
    network.SetDebugLevel(2);
    network.SetSendRate(1.0e6F);
    return network;
}

// Another system's manager in this process (its views are the player's
// manager's only).
NetworkManager& MakeManager()
{
    // The tests do not destroy the manager; it lasts until the test's process ends. It keeps its
    // default send rate, unlike the player's manager.
    NetworkManager* manager = static_cast<NetworkManager*>(
        ConstructObjectWithLabel<NetworkManager>(kMemBaseObject, kCreateObjectDefault, __FILE__, __LINE__));
    manager->SetDebugLevel(2);
    return *manager;
}

// Updates the given managers, pumps the given peers and then asks whether the goal is reached,
// until it is or kWait has passed. A manager left out gets no NetworkUpdate here and so does not
// handle its packets, which some tests use to move one side only. A relay needs the proxy's test
// peer in the list.
bool Drive(const std::vector<NetworkManager*>& managers, const std::vector<NetKitTestPeer*>& peers,
           const std::function<bool()>& done)
{
    return WaitUntil(
        [&]
        {
            for (NetworkManager* manager : managers)
                manager->NetworkUpdate();
            for (NetKitTestPeer* peer : peers)
                peer->Pump();
            return done();
        },
        kWait);
}

std::vector<UInt8> Bytes(const NetBitStream& stream)
{
    return std::vector<UInt8>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// A system address as the messages carry it: the complemented IPv4 word and
// the port, most significant bytes first.
std::vector<UInt8> AddressBytes(const SystemAddress& address)
{
    // With binaryAddress 0x7F000001 the complement is 0x80FFFFFE, so the bytes are 80 FF FF FE.
    // Port 41746 is 0xA312 and follows as A3 12, making six bytes in all.
    const UInt32 word = ~address.binaryAddress;
    return {UInt8(word >> 24), UInt8(word >> 16),        UInt8(word >> 8),
            UInt8(word),       UInt8(address.port >> 8), UInt8(address.port)};
}

// Puts byte strings together, so that an expected message can be written as its parts. It hides
// the Join of NetworkTestDriving, which makes a peer join a server and is therefore called by its
// full name in this namespace.
std::vector<UInt8> Join(std::vector<std::vector<UInt8>> parts)
{
    std::vector<UInt8> whole;
    for (const auto& part : parts)
        whole.insert(whole.end(), part.begin(), part.end());
    return whole;
}

// A 32-bit value with its most significant byte first: Word(50) is 00 00 00 32 in hexadecimal.
std::vector<UInt8> Word(UInt32 value)
{
    return {UInt8(value >> 24), UInt8(value >> 16), UInt8(value >> 8), UInt8(value)};
}

// Compares whole messages, so one with extra bytes at the end does not count as found.
bool Contains(const std::vector<std::vector<UInt8>>& messages, const std::vector<UInt8>& message)
{
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

// Uses mode 1, reliable, for each view, so that a full state comes first and deltas follow only on
// changes. The view belongs to the player's manager, whichever role that manager has in the test.
NetworkView& MakeView(const char* name, const NetworkViewID& id)
{
    Orvex::GameObject& object = CreateGameObject(name, {"Transform", "NetworkView"});
    NetworkView& view = *static_cast<NetworkView*>(object.FindComponent(kClassIDNetworkView));
    view.SetStateSynchronization(1);
    EXPECT_TRUE(view.SetViewID(id));
    return view;
}

Vector3f PositionOf(NetworkView& view)
{
    return static_cast<Transform*>(view.GetGameObject().FindComponent(kClassIDTransform))->GetLocalPosition();
}

// A full state of a transform view (timestamped), as a system sends it.
std::vector<UInt8> TransformState(const NetworkViewID& id, const Vector3f& position)
{
    // The timestamp takes nine bytes, which puts the message's identifier at byte 9, where
    // HasState looks for it. The time itself is arbitrary.
    NetBitStream stream;
    stream.Write8(kNetIdTimestamp);
    stream.Write64(1234);
    stream.Write8(kMsgViewStateFull);
    WriteViewID(stream, id);
    for (float value : {position.x, position.y, position.z, 0.0F, 0.0F, 0.0F, 1.0F, 1.0F, 1.0F, 1.0F})
    {
        // A full state is read against an all-zero baseline: a zero is a single 0 bit, and another
        // value a 1 bit and its 32 bits.
        stream.WriteBit(value != 0.0F);
        if (value != 0.0F)
            stream.WriteFloat(value);
    }
    return Bytes(stream);
}

// The message inside a 134 for target, or empty.
std::vector<std::vector<UInt8>> DownstreamFor(const TestProxy& proxy, const SystemAddress& target)
{
    std::vector<std::vector<UInt8>> found;
    // Seven bytes: the identifier, four of address and two of port. The target's address in the
    // header is how the proxy knows which client a message is for.
    const std::vector<UInt8> header = Join({{kMsgProxyDownstream}, AddressBytes(target)});
    for (const std::vector<UInt8>& message : proxy.Downstream())
    {
        // The length test keeps the comparison inside the message and also skips a message that
        // has a header and nothing in it. Cutting the header off leaves the bytes that the client
        // is meant to get.
        if (message.size() > header.size() && std::equal(header.begin(), header.end(), message.begin()))
            found.emplace_back(message.begin() + std::ptrdiff_t(header.size()), message.end());
    }
    return found;
}

// Looks for a timestamped full state of whatever view. More than nine bytes are needed before byte
// 9 can be read.
bool HasState(const std::vector<std::vector<UInt8>>& messages)
{
    for (const std::vector<UInt8>& message : messages)
    {
        if (message.size() > 9 && message[0] == kNetIdTimestamp && message[9] == kMsgViewStateFull)
            return true;
    }
    return false;
}

// Each case runs in its own process, because the manager, the recorded log and the recorded
// messages would otherwise carry over to the next.
TEST(ProxyRelayTest, ServerSetsUpItsRelayWithTheProxy)
{
    struct Case
    {
        const char* name;
        bool useProxy;
        UInt16 port;
        // The argument expected with OnServerInitialized: -2 when the proxy gave a port and -1
        // when it had none. The case with proxy support off returns before this is looked at.
        int outcome;
    };
    for (const Case& c : {Case{"port given", true, 41746, -2}, Case{"no port free", true, 0, -1},
                          Case{"proxy support off", false, 41746, 0}})
    {
        SCOPED_TRACE(c.name);
        RunInFreshProcess(
            [&]
            {
                NetworkManager& network = StartNetwork();
                TestProxy proxy;
                // The port the test proxy will report. Zero stands for having none free, and the
                // server must treat the reply as a failure.
                proxy.relayPort = c.port;
                ASSERT_EQ(network.InitializeServer(8, 0, ""), 0);
                network.SetProxy(c.useProxy, proxy.Address(), "");
                // The server was initialized before the proxy was set, so the connection to the
                // proxy is made here by hand. The relay request follows from the manager handling
                // the accepted connection.
                ASSERT_TRUE(network.GetPeer().Connect("127.0.0.1", proxy.Address().port, nullptr, 0));
                const std::string proxyText = proxy.Address().ToString();
                if (!c.useProxy)
                {
                    ASSERT_TRUE(RunFrames(network, {&proxy.TestPeer()},
                                          [&]
                                          {
                                              return CountLog("Connected to proxy server but proxy support not "
                                                              "enabled.",
                                                              kLogEngineError) == 1;
                                          }));
                    // The condition is true at once, so each call ends as soon as it is tested.
                    // The extra frames give a request that should not be sent the time to reach
                    // the proxy, which would then have recorded the server.
                    for (int frame = 0; frame < 20; ++frame)
                        RunFrames(network, {&proxy.TestPeer()}, [] { return true; });
                    EXPECT_TRUE(proxy.Server().IsUnassigned());
                    EXPECT_FALSE(LogContains("Sending init req."));
                    return;
                }
                // The result of the setup arrives as a message some frames later, after the proxy
                // has been asked and has answered.
                ASSERT_TRUE(RunFrames(network, {&proxy.TestPeer()},
                                      [&] { return CountMessages("OnServerInitialized", c.outcome) == 1; }))
                    << LogText();
                EXPECT_EQ(proxy.Server(), NetworkTestDriving::ServerAddress(network));
                EXPECT_EQ(CountLog("Sending init req. to proxy server at " + proxyText), 1);
                EXPECT_EQ(CountLog("Proxy version 3"), 1);
                // Covers both cases, since a failed setup must leave the relay port at 0.
                EXPECT_EQ(network.GetRelayPort(), c.port);
                if (c.port != 0)
                    EXPECT_EQ(CountLog("Successfully initialized relay service from proxy server. Using port 41746."),
                              1);
                else
                    EXPECT_EQ(CountLog("Failed to initialize relay service from proxy server. No available ports "
                                       "reported."),
                              1);
            });
    }
}

// The player's manager is the server; two managers join it through the
// proxy with ConnectToHost and a test peer joins directly.
TEST(ProxyRelayTest, ClientsJoinThroughTheProxyBesideADirectOneAndStateFlowsBothWays)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartNetwork();
            TestProxy proxy;
            ASSERT_EQ(network.InitializeServer(8, 0, ""), 0);
            NetworkView& mover = MakeView("mover", NetworkViewID::Scene(1, 0));
            // The relay has to be ready before a client connects, because the proxy passes the
            // clients' messages on over the server's connection.
            ASSERT_TRUE(SetUpRelay(network, proxy));

            NetworkManager& first = MakeManager();
            NetworkManager& second = MakeManager();
            // The clients are told of the proxy before they connect, as that decides which way
            // Connect goes. They still name the server's own address, which the proxy is then
            // told.
            for (NetworkManager* client : {&first, &second})
            {
                client->SetProxy(true, proxy.Address(), "");
                ASSERT_EQ(client->Connect("127.0.0.1", network.GetPort(), ""), 0);
            }
            // Connect only starts the attempt. A join needs the client, the proxy and the server
            // in turn, so all of them are driven until both clients are accepted.
            ASSERT_TRUE(Drive({&network, &first, &second}, {&proxy.TestPeer()},
                              [&] { return first.IsClient() && second.IsClient(); }))
                << LogText();
            const std::string proxyText = proxy.Address().ToString();
            EXPECT_EQ(CountLog("Sent connect request to proxy at " + proxyText + "\n"), 2);
            EXPECT_EQ(CountLog("Sending init req. to " + NetworkTestDriving::ServerAddress(network).ToString() +
                               ", relayed through proxy"),
                      2);

            // The join request as the clients send it: version 1, the server,
            // no password, no NAT, then 1 (34 bits from byte 11).
            const std::vector<UInt8> request = Join({{132, 0, 0, 0, 1},
                                                     AddressBytes(NetworkTestDriving::ServerAddress(network)),
                                                     {0x00, 0x00, 0x00, 0x00, 0x40}});
            ASSERT_EQ(proxy.JoinRequests().size(), 2u);
            // Both requests are the same bytes, because a request names the server but not the
            // client. The proxy has to tell clients apart by the connection a request came on.
            EXPECT_EQ(proxy.JoinRequests()[0], request);
            EXPECT_EQ(proxy.JoinRequests()[1], request);

            for (NetworkManager* client : {&first, &second})
            {
                // Despite its name, ServerAddress gives the address of the manager passed in, here
                // the client's own. The server must know the client by this address and not by the
                // proxy's.
                const SystemAddress address = NetworkTestDriving::ServerAddress(*client);
                SCOPED_TRACE(address.ToString());
                // The join reached the server as the proxy's forward.
                EXPECT_TRUE(Contains(proxy.Forwarded(), Join({{135}, AddressBytes(address), {131}, Word(3), Word(1)})));
                const ConnectedPlayer* player = network.FindPlayer(address);
                ASSERT_NE(player, nullptr);
                EXPECT_TRUE(player->relayed);
                // Needed for the expected welcome, as the ID depends on which client's join the
                // server handled first. The client with ID 2 gets batches 2 and 3, that is the
                // allocated IDs 100 to 199.
                const UInt32 id = UInt32(player->playerID);
                EXPECT_EQ(CountLog("Registering new proxied client " + address.ToString()), 1);
                // The welcome through the proxy: player 0's, the new ID, two
                // batches of 50 (the first player's are 0 and 1).
                const std::vector<UInt8> welcome = Join({{134},
                                                         AddressBytes(address),
                                                         {129},
                                                         Word(1),
                                                         Word(0),
                                                         Word(id),
                                                         Word(50),
                                                         Word(2),
                                                         Word(2 * (id - 1)),
                                                         Word(2 * (id - 1) + 1)});
                EXPECT_TRUE(Contains(proxy.Downstream(), welcome));
                EXPECT_EQ(client->GetPlayerID(), int(id));
                // For a relayed client the proxy stands in the server's place, which is why state
                // from the proxy is what it accepts.
                EXPECT_EQ(client->GetServerAddress(), proxy.Address());
            }
            // This peer connects to the server without the proxy, so one server holds both kinds
            // of player at once and has to choose the way for each.
            std::unique_ptr<NetKitTestPeer> direct = NetworkTestDriving::Join(network);
            ASSERT_EQ(network.GetPlayers().size(), 3u);
            // Players are listed in the order they joined, so the direct one comes after the two
            // relayed ones.
            EXPECT_FALSE(network.GetPlayers()[2].relayed);

            // The server's view reaches the relayed clients through the proxy
            // and the direct one directly.
            EXPECT_TRUE(mover.SetViewID(NetworkViewID::Scene(1, 0)));
            std::vector<NetKitTestPeer*> peers = {&proxy.TestPeer(), direct.get()};
            // The two clients' states are looked for in what the proxy passed down, because the
            // managers made here have no views in which the effect could be seen.
            ASSERT_TRUE(Drive({&network, &first, &second}, peers,
                              [&]
                              {
                                  return HasState(DownstreamFor(proxy, NetworkTestDriving::ServerAddress(first))) &&
                                         HasState(DownstreamFor(proxy, NetworkTestDriving::ServerAddress(second)));
                              }));
            // The direct peer must get the state in its plain form, without the downstream header,
            // so it is read from the peer's own packets.
            ASSERT_TRUE(Drive({&network}, peers,
                              [&]
                              {
                                  for (const ReceivedPacket& packet : direct->Kept())
                                  {
                                      if (packet.bytes.size() > 9 && packet.bytes[9] == kMsgViewStateFull)
                                          return true;
                                  }
                                  return false;
                              }));
            EXPECT_TRUE(LogContains("Sending initial state relay message through proxy, destination is " +
                                    NetworkTestDriving::ServerAddress(first).ToString()));

            // A relayed client's own view reaches the server with the
            // client's address as sender and is applied.
            const int firstID = first.GetPlayerID();
            // Each player owns two batches of 50 starting at 2 * (ID - 1) * 50, so this is ID 10
            // for player 1 and 110 for player 2. It is computed because either client may have
            // joined first.
            const NetworkViewID theirs = NetworkViewID::Allocated(UInt32(2 * (firstID - 1) * 50 + 10));
            // The view exists on the server's side and is owned by the client, so an accepted
            // update shows directly in its position.
            NetworkView& owned = MakeView("theirs", theirs);
            ASSERT_EQ(network.GetOwner(theirs), firstID);
            // The client's manager has no views to send, so the test writes the message itself:
            // the upstream identifier 133, then the state as a direct client would send it.
            std::vector<UInt8> upstream = Join({{133}, TransformState(theirs, Vector3f(7, 8, 9))});
            ASSERT_TRUE(first.GetPeer().Send(upstream.data(), upstream.size(), kNetHighPriority, kNetReliableOrdered, 0,
                                             proxy.Address(), false));
            // Only the server and the proxy need updating here, since the message has already been
            // handed to the client's kit peer.
            ASSERT_TRUE(Drive({&network}, peers, [&] { return PositionOf(owned) == Vector3f(7, 8, 9); }));
            EXPECT_EQ(CountLog("State update from client " + NetworkTestDriving::ServerAddress(first).ToString() +
                               ", through proxy"),
                      1);
            // The same from the other relayed client is not its view's owner's.
            upstream = Join({{133}, TransformState(theirs, Vector3f(1, 1, 1))});
            // Goes through the same proxy as the accepted message, so the sender's address alone
            // does not tell the clients apart. The server has to use the client address that the
            // proxy adds.
            ASSERT_TRUE(second.GetPeer().Send(upstream.data(), upstream.size(), kNetHighPriority, kNetReliableOrdered,
                                              0, proxy.Address(), false));
            ASSERT_TRUE(Drive({&network}, peers, [&] { return LogContains("which does not own it"); }));
            EXPECT_EQ(PositionOf(owned), Vector3f(7, 8, 9));

            // Departures: a client leaving, and the proxy dropping one.
            const int secondID = second.GetPlayerID();
            // Read before the client disconnects, because the checks afterwards still need its
            // address.
            const SystemAddress firstAddress = NetworkTestDriving::ServerAddress(first);
            first.Disconnect(200);
            // The client that left is no longer driven. The server must hear of the departure
            // through the proxy.
            ASSERT_TRUE(
                Drive({&network, &second}, peers, [&] { return CountMessages("OnPlayerDisconnected", firstID) == 1; }));
            EXPECT_EQ(CountLog("A proxied client has disconnected from this server. Player ID " +
                               std::to_string(firstID) + ", IP " + firstAddress.ToString()),
                      1)
                << LogText();
            proxy.DropClient(NetworkTestDriving::ServerAddress(second));
            // Dropping one client has two effects to wait for: the server loses the player, and
            // the client loses its session along with the proxy.
            ASSERT_TRUE(Drive({&network, &second}, peers,
                              [&]
                              { return CountMessages("OnPlayerDisconnected", secondID) == 1 && !second.IsClient(); }));
            // One so far, from the second client. The log is shared, so the server's own loss of
            // the proxy below brings the count to two.
            EXPECT_EQ(CountLog("Lost connection to proxy server at " + proxyText), 1);
            // One from the first client's own Disconnect and one from the second client being
            // dropped.
            EXPECT_EQ(CountMessages("OnDisconnectedFromServer", kNetIdDisconnectionNotification), 2);
            // The direct player does not depend on the proxy and must remain.
            ASSERT_EQ(network.GetPlayers().size(), 1u);
            EXPECT_FALSE(network.GetPlayers()[0].relayed);

            // The proxy dropping the server's connection.
            proxy.DropServer();
            ASSERT_TRUE(Drive({&network}, peers,
                              [&] { return CountLog("Lost connection to proxy server at " + proxyText) == 2; }));
            // Losing the proxy ends the relay but not the server, whereas for a relayed client it
            // ends the session.
            EXPECT_TRUE(network.IsServer());
        });
}

// The player's manager is a client through the proxy; the server is a
// manager beside it.
TEST(ProxyRelayTest, ClientTakesStateOnlyFromTheProxyAndSendsItsOwnThroughIt)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartNetwork();
            TestProxy proxy;
            NetworkManager& server = MakeManager();
            ASSERT_EQ(server.InitializeServer(8, 0, ""), 0);
            ASSERT_TRUE(SetUpRelay(server, proxy));
            // A scene ID belongs to the server, so on this client the view may only be changed by
            // state coming from the server's side.
            NetworkView& remote = MakeView("remote", NetworkViewID::Scene(1, 0));
            network.SetProxy(true, proxy.Address(), "");
            ASSERT_EQ(network.Connect("127.0.0.1", server.GetPort(), ""), 0);
            std::vector<NetKitTestPeer*> peers = {&proxy.TestPeer()};
            ASSERT_TRUE(Drive({&network, &server}, peers, [&] { return network.IsClient(); })) << LogText();
            EXPECT_EQ(network.GetServerAddress(), proxy.Address());
            EXPECT_EQ(CountMessages("OnConnectedToServer", -1), 1);

            // State from the proxy is applied; from anyone else refused.
            const SystemAddress other(kLoopback, 9);
            // The same bytes are injected twice with different senders, so the sender is the one
            // thing that can account for the different outcome.
            std::vector<UInt8> state = TransformState(remote.GetViewID(), Vector3f(3, 2, 1));
            network.GetPeer().InjectPacket(state.data(), state.size(), other);
            ASSERT_TRUE(Drive({&network}, peers,
                              [&]
                              {
                                  return LogContains("Received state update for view 'SceneID: 1 Level Prefix: 0' and "
                                                     "ignored it");
                              }))
                << LogText();
            // Still at the origin, which shows that the state was refused and not merely logged.
            EXPECT_EQ(PositionOf(remote), Vector3f(0, 0, 0));
            network.GetPeer().InjectPacket(state.data(), state.size(), proxy.Address());
            ASSERT_TRUE(Drive({&network}, peers, [&] { return PositionOf(remote) == Vector3f(3, 2, 1); }));

            // The client's own view goes up with the 133 prefix and reaches
            // the server as the proxy's forward.
            const NetworkViewID own = NetworkViewID::Allocated(UInt32((network.GetPlayerID() - 1) * 2 * 50 + 5));
            // For player 1 the ID is 5, inside its first batch. Making the view is enough, as the
            // client sends its own views in its send passes and no message is written by hand.
            MakeView("own", own);
            // The server's manager has no view with this ID, so the log entry that names the
            // sender is the sign of arrival. At least one is asked for, because the client may
            // send more than once.
            ASSERT_TRUE(Drive({&network, &server}, peers,
                              [&]
                              {
                                  return CountLog("State update from client " +
                                                  NetworkTestDriving::ServerAddress(network).ToString() +
                                                  ", through proxy") >= 1;
                              }));

            // Losing the proxy ends the session.
            proxy.DropClient(NetworkTestDriving::ServerAddress(network));
            ASSERT_TRUE(
                Drive({&network, &server}, peers,
                      [&] { return CountMessages("OnDisconnectedFromServer", kNetIdDisconnectionNotification) == 1; }));
            EXPECT_EQ(CountLog("Lost connection to proxy server at " + proxy.Address().ToString()), 1);
            // The client goes back to having no role, as if the server itself had gone.
            EXPECT_EQ(network.GetRole(), NetworkManager::kRoleNone);
            // The proxy also has to tell the server, which otherwise would keep a player that can
            // no longer be reached.
            ASSERT_TRUE(Drive({&network, &server}, peers, [&] { return server.GetPlayers().empty(); }));
        });
}

// What the peers of a test see on the wire, searched for a password.
struct Wire
{
    // Must be set before observing starts and must not be empty, since an empty string is found in
    // any datagram.
    std::string password;
    // Atomic because the observed peers share one counter, and a count made on another thread than
    // the test's must not be lost.
    std::atomic<int> seen{0};
    // Static, as the kit takes a plain function and a pointer; the pointer carries the object.
    static void Observe(void* self, const UInt8* data, size_t length)
    {
        Wire& wire = *static_cast<Wire*>(self);
        // Built with its length, because a datagram may contain zero bytes and a string made from
        // the pointer alone would end at the first one.
        const std::string bytes(reinterpret_cast<const char*>(data), length);
        if (bytes.find(wire.password) != std::string::npos)
            ++wire.seen;
    }
};

// Three clients with different passwords connect at the same time while the server, the proxy and
// the clients are all observed. A password sent in the clear on one of these ways would be
// counted.
TEST(ProxyRelayTest, ServerPasswordIsProvenThroughTheProxyWithoutTravelling)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartNetwork();
            TestProxy proxy;
            Wire wire;
            // Fifteen characters long. A join request without a password is 16 bytes (5 of
            // identifier and version, 6 of address, 5 of flags and the rest), so one that also
            // held this text would exceed the 20 bytes allowed below.
            wire.password = "relay-Secret-42";
            ASSERT_EQ(network.InitializeServer(8, 0, wire.password), 0);
            ASSERT_TRUE(SetUpRelay(network, proxy));
            // Observing begins before a client exists, and each client is observed from before its
            // Connect, so the whole proof of the password is covered.
            network.GetPeer().ObserveDatagramsForTests(&Wire::Observe, &wire);
            proxy.TestPeer().Peer().ObserveDatagramsForTests(&Wire::Observe, &wire);

            struct Case
            {
                const char* password;
                bool joins;
            };
            // The right password, one that differs only in its last character, and none. The near
            // miss would pass if just the length or the beginning were compared.
            const Case cases[] = {{"relay-Secret-42", true}, {"relay-Secret-41", false}, {"", false}};
            std::vector<NetworkManager*> clients;
            for (const Case& c : cases)
            {
                NetworkManager& client = MakeManager();
                client.GetPeer().ObserveDatagramsForTests(&Wire::Observe, &wire);
                client.SetProxy(true, proxy.Address(), "");
                ASSERT_EQ(client.Connect("127.0.0.1", network.GetPort(), c.password), 0);
                clients.push_back(&client);
            }
            std::vector<NetworkManager*> all = clients;
            all.push_back(&network);
            // Waits for the good join and both failures together. The failure count has to come
            // from the two wrong clients, as the message recorder does not separate managers.
            ASSERT_TRUE(Drive(all, {&proxy.TestPeer()},
                              [&] {
                                  return clients[0]->IsClient() &&
                                         CountMessages("OnFailedToConnect", kNetIdInvalidPassword) == 2;
                              }))
                << LogText();
            // This text speaks of the remote system, so it is the server's password that failed. A
            // wrong password for the proxy gives a different text, checked in the next test.
            EXPECT_EQ(CountLog("The remote system is using a password and has refused our connection because we did "
                               "not set the correct password.",
                               kLogEngineError),
                      2);
            ASSERT_EQ(network.GetPlayers().size(), 1u);
            // The player is known by the client's own address even though its proof came through
            // the proxy.
            EXPECT_EQ(network.GetPlayers()[0].address, NetworkTestDriving::ServerAddress(*clients[0]));
            EXPECT_FALSE(clients[1]->IsClient());
            EXPECT_FALSE(clients[2]->IsClient());
            // The join requests say a password is set and carry none.
            for (const std::vector<UInt8>& request : proxy.JoinRequests())
                EXPECT_LE(request.size(), 20u);
            // Counts over all observed peers, and the next check makes sure that the password was
            // not logged either.
            EXPECT_EQ(wire.seen.load(), 0);
            EXPECT_FALSE(LogContains(wire.password));
            // The peers hold a pointer to wire, a local variable, so observing has to stop before
            // it goes out of scope.
            network.GetPeer().ObserveDatagramsForTests(nullptr, nullptr);
            proxy.TestPeer().Peer().ObserveDatagramsForTests(nullptr, nullptr);
            for (NetworkManager* client : clients)
                client->GetPeer().ObserveDatagramsForTests(nullptr, nullptr);
        });
}

// Goes through the ways a connection by proxy can fail before the server is reached. Connect
// returning 0 means only that the attempt began, so the first failure arrives later as a message,
// while the other two are returned at once.
TEST(ProxyRelayTest, WrongProxyPasswordAndUnresolvedProxyFail)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartNetwork();
            TestProxy proxy("proxy-pass");
            network.SetProxy(true, proxy.Address(), "not-it");
            // No server is needed at this address: the proxy refuses the client first.
            ASSERT_EQ(network.Connect("127.0.0.1", 9, ""), 0);
            ASSERT_TRUE(RunFrames(network, {&proxy.TestPeer()},
                                  [&] { return CountMessages("OnFailedToConnect", kNetIdInvalidPassword) == 1; }));
            // Names the proxy, so that the user can tell which of the two passwords is wrong.
            EXPECT_EQ(CountLog("The proxy server is using a password and has refused our connection because we did "
                               "not set it correctly.",
                               kLogEngineError),
                      1);

            // A proxy host name that does not resolve (no lookup leaves the
            // machine): the resolver's error, and the kit refuses the unset
            // address.
            network.Disconnect(0);
            // Replaces the name lookup for the whole process with one that fails. It stays in
            // place, which does not matter to the next attempt, since that one is given the
            // proxy's address.
            GetNetworkUtilitiesSeams().resolveHostName = [](const std::string&, std::string&) { return false; };
            NetworkManager::SetProxyHostName("proxy.unresolved.test");
            // An address of 0 means that none is set, which makes Connect resolve the host name
            // first.
            network.SetProxy(true, SystemAddress(0, 10746), "");
            EXPECT_EQ(network.Connect("127.0.0.1", 9, ""), -2);
            EXPECT_EQ(CountLog("Cannot resolve proxy address, make sure you are connected to the internet before "
                               "connecting to a server.",
                               kLogEngineError),
                      1);
            // The failure is both returned and sent as a message, and with the same number.
            EXPECT_EQ(CountMessages("OnFailedToConnect", -2), 1);

            // A server named by anything but its address: the proxy cannot
            // be told where to relay.
            network.Disconnect(0);
            // The proxy's password is right this time, so the server's name is the one thing left
            // that can fail.
            network.SetProxy(true, proxy.Address(), "proxy-pass");
            // Unlike the proxy's name, the server's is not looked up: the join request carries the
            // server as four address bytes, so only an IPv4 address in text form will do.
            EXPECT_EQ(network.Connect("server.example", 9, ""), -3);
            EXPECT_EQ(CountLog("Failed to connect. The server address server.example is not an IPv4 address.",
                               kLogEngineError),
                      1);
        });
}

// Packets are injected with made-up senders, so no proxy runs and each refusal can be caused by
// itself. The same join packet is refused for different reasons and accepted at the end, which
// shows that its bytes were not the cause.
TEST(ProxyRelayTest, ProxyMessagesFromElsewhereOrMalformedAreDropped)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartNetwork();
            ASSERT_EQ(network.InitializeServer(8, 0, ""), 0);
            const SystemAddress proxy(kLoopback, 14);
            const SystemAddress client(kLoopback, 15);
            const SystemAddress direct(kLoopback, 16);
            const std::vector<UInt8> clientBytes = AddressBytes(client);
            // Each packet's refusals are logged in full.
            auto inject = [&](const std::vector<UInt8>& bytes, const SystemAddress& sender)
            {
                // Cleared each time so that repeated refusals from the same sender are not held
                // back, as the counts below expect one entry for each packet.
                network.GetRefusalLog().Clear();
                network.GetPeer().InjectPacket(bytes.data(), bytes.size(), sender);
                network.NetworkUpdate();
            };
            // What a proxy forwards for a joining client: identifier 135, the client's address,
            // then the client's own join request, which begins with 131.
            const std::vector<UInt8> join = Join({{135}, clientBytes, {131}, Word(3), Word(1)});

            // Proxy support off: nothing from the proxy is taken.
            network.SetProxy(false, proxy, "");
            // Comes from the very address set as the proxy, so the refusal is due to proxy support
            // being off.
            inject(join, proxy);
            // A relay setup reply with version 3 and port 9. If it were taken, GetRelayPort would
            // give 9 and not the 0 checked below.
            inject({136, 0, 0, 0, 3, 0, 9}, proxy);
            EXPECT_EQ(CountLog("Proxy message 135 from " + proxy.ToString() +
                               " dropped: it is not from the proxy server this system uses"),
                      1);
            // On, from a system other than the proxy.
            network.SetProxy(true, proxy, "");
            inject(join, direct);
            inject({136, 0, 0, 0, 3, 0, 9}, direct);
            // Each kind of message has its own entry, so both are checked for the sender that is
            // not the proxy.
            for (int identifier : {135, 136})
                EXPECT_EQ(CountLog("Proxy message " + std::to_string(identifier) + " from " + direct.ToString() +
                                   " dropped: it is not from the proxy server this system uses"),
                          1);
            EXPECT_TRUE(network.GetPlayers().empty());
            EXPECT_EQ(network.GetRelayPort(), 0);

            struct Case
            {
                std::vector<UInt8> bytes;
                std::string log;
            };
            const std::string cut = "Relayed message from " + proxy.ToString() + " dropped: it is cut short";
            // The forwards are cut at successive places: before the address, within it, after it,
            // and within the eight bytes of time that follow a 27. The other cases are complete up
            // to the relayed identifier, which is read after the time if there is one, so 201 is
            // reported and not 27.
            const Case cases[] = {
                {{135}, cut},
                {{135, 1, 2, 3}, cut},
                {Join({{135}, clientBytes}), cut},
                {Join({{135}, clientBytes, {27, 1, 2, 3}}), cut},
                {{136, 0, 0}, "Relay setup reply from " + proxy.ToString() + " dropped: it is cut short"},
                {Join({{135}, clientBytes, {131, 0, 0}}),
                 "Relayed join request for " + client.ToString() + " dropped: it is cut short"},
                {Join({{135}, clientBytes, {200, 1}}), "Unhandled relayed message 200 from " + proxy.ToString()},
                {Join({{135}, clientBytes, {27, 0, 0, 0, 0, 0, 0, 0, 0, 201}}),
                 "Unhandled relayed message 201 from " + proxy.ToString()},
                {Join({{135}, clientBytes, {19}}),
                 "Relayed message 19 for " + client.ToString() + " dropped: it is not a relayed player of this server"},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.log);
                // Several cases expect the same text, so without clearing the log their counts
                // would add up.
                gLog.clear();
                inject(c.bytes, proxy);
                EXPECT_EQ(CountLog(c.log), 1) << LogText();
            }
            // None of the malformed packets may leave a half-registered player behind.
            EXPECT_TRUE(network.GetPlayers().empty());

            // A server with a password registers no relayed client whose
            // proof it has not accepted.
            network.GetPeer().SetIncomingPassword("pw", 2);
            // The same complete join as before, now from the right sender and with proxy support
            // on, so the missing proof is what stops it.
            inject(join, proxy);
            EXPECT_EQ(CountLog("Relayed join request for " + client.ToString() +
                               " dropped: the client has not proven the password"),
                      1);
            EXPECT_TRUE(network.GetPlayers().empty());
            // Without one the join registers the relayed player.
            network.GetPeer().SetIncomingPassword("", 0);
            // With the password removed, the identical packet is accepted.
            inject(join, proxy);
            ASSERT_EQ(network.GetPlayers().size(), 1u);
            EXPECT_TRUE(network.GetPlayers()[0].relayed);
            // The packet's sender was the proxy, but the player is registered under the client
            // address inside the message, which is what later forwards are matched against.
            EXPECT_EQ(network.GetPlayers()[0].address, client);
            // The log was last cleared before the refused join, so a count of one also shows that
            // the refused attempt did not get as far as this entry.
            EXPECT_EQ(CountLog("Network protocol version 1 connected"), 1);
        });
}
} // namespace proxy_tests
