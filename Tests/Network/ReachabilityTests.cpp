// NAT punch-through through a facilitator of our own, connecting after a
// pong, and the connection tester against a tester of our own, all on
// 127.0.0.1 with the manager of a started player. Each test runs in a fresh
// process.

#include "Runtime/Input/InputManager.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/Kit/NetKitNatPunchthrough.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Network/Support/NetKitTestPeer.h"
#include "Tests/Network/Support/RecordedLog.h"
#include "Tests/Network/Support/RecordedMessages.h"
#include "Tests/Network/Support/TestConnectionTester.h"
#include "Tests/Network/Support/TestFacilitator.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ReachabilityTesting
{
using namespace NetworkTestLog;
using NetworkTestMessages::CountMessages;
using NetworkTestMessages::gMessages;
using NetworkTestMessages::RecordMessage;

// Upper limit in seconds that RunFrames hands to WaitUntil. It is unrelated to gNow: no amount of
// real waiting moves the manager's clock.
constexpr double kWait = 20.0;
// The manager's clock. It moves only where a test adds to it, so a time limit can be approached
// and passed exactly, with no real waiting.
double gNow = 2000000.0;

// Brings the process to the state the tests start from: a started player, the loopback bind
// address, recorded messages and log, and the hand-driven clock. Call it first in each fresh
// process, because the counts and log checks rely on the two recorders. A failed start is reported
// with EXPECT_TRUE, since gtest's ASSERT macros cannot be used in a function that returns a value.
NetworkManager& StartNetwork()
{
    EXPECT_TRUE(StartPlayer(DefaultDataFolder()));
    NetworkManager::SetBindAddress("127.0.0.1");
    NetworkManager::ObserveMessagesForTests(&RecordMessage, nullptr);
    SetLogPreprocessCallback(&RecordLog);
    // The lambda reads gNow at each call, so a later addition to gNow takes effect without
    // installing the clock again.
    GetNetworkManagerSeams().now = [] { return gNow; };
    NetworkManager& network = GetNetworkManager();
    network.SetDebugLevel(2);
    return network;
}

// Runs manager frames and the pumps until done answers true.
bool RunFrames(NetworkManager& network, const std::vector<std::function<void()>>& pumps,
               const std::function<bool()>& done, double seconds = kWait)
{
    // One round is a manager frame, then the pumps in their given order, then done. Because done
    // comes last, it sees what the pumps took in during the same round. The pumps matter: the
    // other systems live in this process and are driven from here.
    return WaitUntil(
        [&]
        {
            network.NetworkUpdate();
            for (const auto& pump : pumps)
                pump();
            return done();
        },
        seconds);
}

// Finds the first kept packet with this identifier, or nullptr if none has arrived. The tests use
// nullptr both as "keep waiting" and as proof of absence. The result points into the peer's kept
// packets, so look it up again after further pumping instead of holding it.
const ReceivedPacket* Kept(NetKitTestPeer& peer, int identifier)
{
    for (const ReceivedPacket& packet : peer.Kept())
    {
        if (packet.Identifier() == identifier)
            return &packet;
    }
    return nullptr;
}

// A system of our own behind the facilitator, with the kit's punch-through
// client attached.
struct NatSystem
{
    // Declared before nat, so it is destroyed after nat. The peer therefore outlives its plugin,
    // which is why the destructor has to detach by hand.
    NetKitTestPeer peer;
    NetKitNatPunchthroughClient nat;

    // Attaches the plugin and names the facilitator before connecting, so the client is in place
    // when the connection comes up. Once constructed without a failed expectation, the system is
    // known to the facilitator and can be a target or a starter.
    explicit NatSystem(TestFacilitator& facilitator)
    {
        // The same value the tests give the manager's own client, so both sides of a punch work
        // with equal attempt times.
        nat.SetAttemptTime(500);
        peer.Peer().AttachPlugin(&nat);
        nat.SetFacilitator(facilitator.Address());
        EXPECT_TRUE(peer.ConnectAndWait(facilitator.TestPeer()));
    }
    // Runs before the members are destroyed. Without it the peer would still hold a pointer to nat
    // after nat is gone.
    ~NatSystem() { peer.Peer().DetachPlugin(&nat); }
};

// The manager as a client that reaches a system of ours through the
// facilitator, in each of the facilitator's ways.
TEST(NatPunchthroughTest, ClientReachesAServerThroughTheFacilitator)
{
    struct Case
    {
        const char* name;
        TestFacilitator::Mode mode;
        // False replaces the server's GUID with 12345, which belongs to no system connected to the
        // facilitator.
        bool knownTarget;
    };
    // The first two rows share a mode and differ only in the target, so the switch below has to
    // split kHonest again by knownTarget. The outcomes are, in order, a join request, then the
    // failure codes 69, 73 and 71.
    const Case cases[] = {
        {"honest", TestFacilitator::kHonest, true},
        {"unknown target", TestFacilitator::kHonest, false},
        {"wrong address", TestFacilitator::kWrongAddress, true},
        {"target dropped", TestFacilitator::kDropTarget, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The manager, gMessages and the log are shared by the whole process. Checks such as
        // "exactly one message" hold only because each case starts with fresh ones.
        RunInFreshProcess(
            [&]
            {
                NetworkManager& network = StartNetwork();
                network.GetNatPunchthroughClient().SetAttemptTime(500);
                TestFacilitator facilitator;
                facilitator.mode = c.mode;
                // Connects to the facilitator before the manager asks for it, so that in the known
                // cases the target is already there when the request arrives.
                NatSystem server(facilitator);
                const NetGUID target = c.knownTarget ? server.peer.Peer().GetGuid() : 12345;
                const std::string targetText = NetGUIDToString(target);
                // The lambdas hold references to facilitator and server, so both must stay alive
                // as long as pumps is used.
                const std::vector<std::function<void()>> pumps = {[&] { facilitator.Pump(); },
                                                                  [&] { server.peer.Pump(); }};
                // A result of 0 means only that the attempt has begun. The real outcome shows up
                // in later frames, as a join request or an OnFailedToConnect message.
                ASSERT_EQ(network.ConnectThroughFacilitator(facilitator.Address(), target, ""), 0);
                // The test never calls SetUseNat here: connecting through a facilitator turns NAT
                // use on and attaches the client by itself.
                EXPECT_TRUE(network.GetUseNat());
                EXPECT_TRUE(network.GetNatPunchthroughClient().IsAttached());

                switch (c.mode)
                {
                case TestFacilitator::kHonest:
                    if (!c.knownTarget)
                    {
                        // An unknown target is refused with 69, unlike a target that was known and
                        // then dropped, which gives 71 below.
                        ASSERT_TRUE(RunFrames(network, pumps,
                                              [&] { return CountMessages("OnFailedToConnect", 69) == 1; }));
                        EXPECT_EQ(CountLog("NAT target 12345 not connected to NAT facilitator " +
                                               facilitator.Address().ToString() + "\n",
                                           kLogEngineError),
                                  1)
                            << LogText();
                        // Leaves the switch, so the success checks below run only for the known
                        // target.
                        break;
                    }
                    // The punch succeeds: the client connects and joins.
                    ASSERT_TRUE(RunFrames(network, pumps,
                                          [&] { return Kept(server.peer, kMsgJoinRequest) != nullptr; }))
                        << LogText();
                    // The join request is the last step of the chain, so once it has arrived the
                    // lines for the earlier steps must already be in the log: facilitator reached,
                    // punch asked for, punch done.
                    EXPECT_TRUE(LogContains("Connected to facilitator at " + facilitator.Address().ToString()));
                    EXPECT_TRUE(LogContains("Doing NAT punch through to " + targetText + " using " +
                                            facilitator.Address().ToString()));
                    EXPECT_TRUE(
                        LogContains("Successfully performed NAT punchthrough to " + server.peer.Address().ToString()))
                        << LogText();
                    // The address is now that of the punched-through server, not that of the
                    // facilitator the connect call was given.
                    EXPECT_EQ(network.GetServerAddress(), server.peer.Address());
                    // The server's side: 74 with the other side as starter.
                    ASSERT_NE(Kept(server.peer, kNetIdNatPunchthroughSucceeded), nullptr);
                    // The second byte tells whether the receiver started the punch. Here the
                    // manager did, so the server gets 0; in the next test the system that calls
                    // OpenNat itself gets 1.
                    EXPECT_EQ(Kept(server.peer, kNetIdNatPunchthroughSucceeded)->bytes,
                              (std::vector<UInt8>{kNetIdNatPunchthroughSucceeded, 0}));
                    // Sending the join request is not yet being connected, so up to this point the
                    // game has been told neither of success nor of failure.
                    EXPECT_TRUE(gMessages.empty());
                    break;
                case TestFacilitator::kWrongAddress:
                    ASSERT_TRUE(RunFrames(network, pumps,
                                          [&]
                                          {
                                              // Each side learns of the failed punch on its own,
                                              // possibly in different frames. Waiting for both
                                              // makes the lookup of the server's packet below sure
                                              // to find one.
                                              return CountMessages("OnFailedToConnect", 73) == 1 &&
                                                     Kept(server.peer, kNetIdNatPunchthroughFailed) != nullptr;
                                          }));
                    EXPECT_EQ(CountLog("Initiating NAT punchthrough attempt to target " + targetText + " failed\n",
                                       kLogEngineError),
                              1)
                        << LogText();
                    EXPECT_EQ(Kept(server.peer, kNetIdNatPunchthroughFailed)->bytes,
                              (std::vector<UInt8>{kNetIdNatPunchthroughFailed, 0x00}));
                    EXPECT_EQ(Kept(server.peer, 17), nullptr);
                    break;
                case TestFacilitator::kDropTarget:
                    // The target was connected when the punch was set up and vanished afterwards,
                    // hence "lost" in the log and 71, not the "not connected" and 69 of the
                    // unknown target.
                    ASSERT_TRUE(
                        RunFrames(network, pumps, [&] { return CountMessages("OnFailedToConnect", 71) == 1; }));
                    EXPECT_EQ(CountLog("Connection to target " + targetText + " lost\n", kLogEngineError), 1);
                    break;
                }
            });
    }
}

// The manager as the server a system of ours punches through to.
TEST(NatPunchthroughTest, ServerAcceptsAndRefusesPunches)
{
    // The honest facilitator leads to an accepted punch, the wrong address to a failed one. The
    // manager has to remain a server in both.
    for (TestFacilitator::Mode mode : {TestFacilitator::kHonest, TestFacilitator::kWrongAddress})
    {
        RunInFreshProcess(
            [&]
            {
                NetworkManager& network = StartNetwork();
                network.GetNatPunchthroughClient().SetAttemptTime(500);
                TestFacilitator facilitator;
                facilitator.mode = mode;
                ASSERT_EQ(network.InitializeServer(8, 0, ""), 0);
                network.SetFacilitatorAddress(facilitator.Address());
                network.SetUseNat(true);
                // A server does not go through ConnectThroughFacilitator: the connection is made
                // directly on its peer, after the facilitator's address and NAT use have been set,
                // so the accepted connection is recognised as the facilitator's.
                ASSERT_TRUE(network.GetPeer().Connect("127.0.0.1", facilitator.Address().port, nullptr, 0));
                const std::vector<std::function<void()>> pumps = {[&] { facilitator.Pump(); }};
                // The manager must be connected to the facilitator before the client names its
                // GUID as target. Otherwise the punch would end like the unknown target of the
                // test above.
                ASSERT_TRUE(RunFrames(network, pumps,
                                      [&] { return LogContains("Connected to facilitator at "); }));
                NatSystem client(facilitator);
                // A second list is needed because client did not exist while the manager was
                // connecting alone.
                const std::vector<std::function<void()>> both = {[&] { facilitator.Pump(); },
                                                                 [&] { client.peer.Pump(); }};
                // The roles are reversed from the first test: our system starts the punch and the
                // manager is the target.
                ASSERT_TRUE(client.nat.OpenNat(network.GetPeer().GetGuid(), facilitator.Address()));
                if (mode == TestFacilitator::kHonest)
                {
                    ASSERT_TRUE(RunFrames(network, both,
                                          [&] { return Kept(client.peer, kNetIdNatPunchthroughSucceeded) != nullptr; }));
                    // This side called OpenNat, so its starter byte is 1.
                    EXPECT_EQ(Kept(client.peer, kNetIdNatPunchthroughSucceeded)->bytes,
                              (std::vector<UInt8>{kNetIdNatPunchthroughSucceeded, 1}));
                    // The client's success packet does not prove that the manager has handled its
                    // own, so the manager's log line gets a separate wait.
                    ASSERT_TRUE(RunFrames(network, both,
                                          [&] { return LogContains("Successfully accepted NAT punchthrough"); }));
                    EXPECT_TRUE(LogContains("Successfully accepted NAT punchthrough connection from " +
                                            client.peer.Address().ToString()));
                }
                else
                {
                    // The manager words the failure by its role: "Receiving ... from target" when
                    // the other side started the punch, "Initiating ... to target" when it did so
                    // itself.
                    const std::string text = "Receiving NAT punchthrough attempt from target " +
                                             NetGUIDToString(client.peer.Peer().GetGuid()) + " failed\n";
                    ASSERT_TRUE(RunFrames(network, both, [&] { return CountLog(text, kLogEngineError) == 1; }))
                        << LogText();
                    // A failed incoming punch is only logged. OnFailedToConnect is for attempts
                    // the manager started, as with code 73 in the first test.
                    EXPECT_TRUE(gMessages.empty());
                }
                EXPECT_TRUE(network.IsServer());
            });
    }
}

// The parts run in order on one manager and build on each other: the pings at the end need the
// peer that the failed facilitator connect leaves running.
TEST(NatPunchthroughTest, PongsTheWaitAndTheClientsAttachment)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartNetwork();
            // Attaching follows changes only.
            network.SetUseNat(true);
            network.SetUseNat(true);
            EXPECT_TRUE(network.GetNatPunchthroughClient().IsAttached());
            network.SetUseNat(false);
            EXPECT_FALSE(network.GetNatPunchthroughClient().IsAttached());
            // Turning it off twice must not detach a client that is no longer attached.
            network.SetUseNat(false);
            EXPECT_FALSE(network.GetNatPunchthroughClient().IsAttached());

            // The wait for NAT targets ends after 5 seconds.
            network.SetNATTarget(0, false, true);
            // 4 seconds in, the limit of 5 is not reached and the wait goes on. The next step
            // makes it 6, and the following frame ends the wait.
            gNow += 4.0;
            network.NetworkUpdate();
            EXPECT_TRUE(network.IsWaitingForNATTargets());
            gNow += 2.0;
            network.NetworkUpdate();
            EXPECT_FALSE(network.IsWaitingForNATTargets());
            EXPECT_EQ(CountLog("Unable to connect internally to NAT target(s), no response.", kLogEngineError), 1);
            // The end of the wait is reported to the game as well as logged, once each.
            EXPECT_EQ(CountMessages("OnFailedToConnect", -5), 1);

            // A started client (its facilitator knows no such target).
            TestFacilitator facilitator;
            // Never connected to the facilitator. The manager reaches it only by pinging its
            // address.
            NetKitTestPeer server;
            const std::vector<std::function<void()>> pumps = {[&] { facilitator.Pump(); }, [&] { server.Pump(); }};
            ASSERT_EQ(network.ConnectThroughFacilitator(facilitator.Address(), 777, ""), 0);
            // The failure ends the attempt but not the peer, which sends the pings below.
            ASSERT_TRUE(RunFrames(network, pumps, [&] { return CountMessages("OnFailedToConnect", 69) == 1; }));

            // Not waiting: a pong only logs.
            gLog.clear();
            ASSERT_TRUE(network.GetPeer().Ping(server.Address()));
            ASSERT_TRUE(RunFrames(network, pumps, [&] { return LogContains("Received pong from"); }));
            EXPECT_EQ(CountLog("Received pong from " + server.Address().ToString(), kLogEngineLog), 1);
            EXPECT_EQ(Kept(server, 17), nullptr);

            // Waiting: the pong's sender is connected to and joined.
            network.SetNATTarget(0, false, true);
            // The same ping as before; only the waiting flag set just above differs, and it turns
            // the pong into a connection.
            ASSERT_TRUE(network.GetPeer().Ping(server.Address()));
            ASSERT_TRUE(RunFrames(network, pumps, [&] { return Kept(server, kMsgJoinRequest) != nullptr; }))
                << LogText();
            // The first pong used ends the wait, so no timeout can follow.
            EXPECT_FALSE(network.IsWaitingForNATTargets());
        });
}

// The connection tester against ours: each case starts a test and runs
// frames until it ends.
TEST(ConnectionTesterTest, StatusesByTheTestersAnswers)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartNetwork();
            ASSERT_EQ(network.InitializeServer(8, 0, ""), 0);
            // One run of the tester: what is asked for, how our tester behaves, and what must come
            // out. A state of 1 is counted by the tester in natRequests, a state of 2 in probes. A
            // null log skips the log check.
            struct Case
            {
                const char* name;
                int state;
                int natType;
                TestConnectionTester::Answer answer;
                TestConnectionTester::Probe probe;
                int status;
                const char* log;
            };
            // NAT types 0 to 4 map to statuses 2, 7, 8, 5 and 6, so the order is not kept: type 2
            // gives 8 but type 3 gives 5. Type 9 is outside the range and gives -2, as does losing
            // the tester. State 2 ends in 2 when the port is reached and in 3 when it is not.
            const Case cases[] = {
                {"no NAT", 1, 0, TestConnectionTester::kAnswer, TestConnectionTester::kConnectIn, 2,
                 "Starting NAT connection test."},
                {"full cone", 1, 1, TestConnectionTester::kAnswer, TestConnectionTester::kConnectIn, 7, nullptr},
                {"address restricted", 1, 2, TestConnectionTester::kAnswer, TestConnectionTester::kConnectIn, 8,
                 nullptr},
                {"port restricted", 1, 3, TestConnectionTester::kAnswer, TestConnectionTester::kConnectIn, 5, nullptr},
                {"symmetric", 1, 4, TestConnectionTester::kAnswer, TestConnectionTester::kConnectIn, 6, nullptr},
                {"invalid type", 1, 9, TestConnectionTester::kAnswer, TestConnectionTester::kConnectIn, -2,
                 "Connection Tester returned invalid NAT type."},
                {"port reached", 2, 0, TestConnectionTester::kAnswer, TestConnectionTester::kConnectIn, 2,
                 "Connection Tester requesting test on external IP and port "},
                {"port unreachable", 2, 0, TestConnectionTester::kAnswer, TestConnectionTester::kUnreachable, 3,
                 nullptr},
                {"disconnected", 1, 0, TestConnectionTester::kDisconnect, TestConnectionTester::kConnectIn, -2,
                 "Disconnected from connection tester."},
                {"lost", 2, 0, TestConnectionTester::kDropSilently, TestConnectionTester::kConnectIn, -2,
                 "Lost connection to connection tester."},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                // The cases share one process, so a line left by an earlier case could otherwise
                // satisfy this one's check.
                gLog.clear();
                TestConnectionTester tester;
                tester.natType = c.natType;
                tester.answer = c.answer;
                tester.probe = c.probe;
                network.SetConnectionTesterAddress(tester.Address());
                network.StartConnectionTest(c.state);
                ConnectionTester* test = network.GetConnectionTester();
                ASSERT_NE(test, nullptr);
                // Set after the start, because the tester and its peer exist only from then on.
                // The "lost" case depends on it: a silent drop is noticed only when the connection
                // times out, which has to happen within kWait.
                test->GetPeer().SetTimeoutTime(500);
                // State 0 means that the test is over, whatever its result.
                ASSERT_TRUE(RunFrames(network, {[&] { tester.Pump(); }}, [&] { return test->GetState() == 0; }))
                    << LogText();
                EXPECT_EQ(test->GetStatus(), c.status) << LogText();
                // One more frame after the end shows that the manager reports the tester's result
                // and that a further update does not overwrite it.
                network.NetworkUpdate();
                EXPECT_EQ(network.GetConnectionTestStatus(), c.status);
                EXPECT_FALSE(test->GetPeer().IsActive());
                if (c.log != nullptr)
                {
                    EXPECT_TRUE(LogContains(c.log)) << LogText();
                }
                // Exactly one request of the matching kind must have reached the tester, even in
                // the cases where it hangs up without answering.
                EXPECT_EQ(c.state == 1 ? tester.natRequests : tester.probes, 1);
            }
        });
}

// One manager goes through all the failures in turn. The part with unset addresses has to come
// first, since every later part sets a tester address.
TEST(ConnectionTesterTest, TimeOutRefusalBanAndARepeatedRequest)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartNetwork();
            // Unset endpoints with the empty default host names fail at once,
            // asking no resolver.
            static int lookups = 0;
            // Replaces the resolver with one that counts its calls and fails. The counter is
            // static so that the lambda can reach it without a capture.
            GetNetworkUtilitiesSeams().resolveHostName = [](const std::string&, std::string&)
            {
                ++lookups;
                return false;
            };
            network.StartConnectionTest(1);
            EXPECT_EQ(network.GetConnectionTester(), nullptr);
            // The failure has its own status even though no tester object was created to hold it.
            EXPECT_EQ(network.GetConnectionTestStatus(), -2);
            EXPECT_TRUE(LogContains("Cannot resolve connection tester address"));
            // A port alone does not make the endpoint usable: with address 0 the host name is
            // needed, and it is empty. The -3 is both returned and sent to the game.
            EXPECT_EQ(network.ConnectThroughFacilitator(SystemAddress(0, 50005), 1, ""), -3);
            EXPECT_TRUE(LogContains("Cannot resolve facilitator address"));
            EXPECT_EQ(CountMessages("OnFailedToConnect", -3), 1);
            EXPECT_EQ(lookups, 0);
            // The failed attempts must not leave the manager with a port in use.
            EXPECT_EQ(network.GetPort(), 0);

            // A tester that never answers: -2 after 60 seconds, kept.
            TestConnectionTester silent;
            silent.answer = TestConnectionTester::kSilent;
            network.SetConnectionTesterAddress(silent.Address());
            network.StartConnectionTest(1);
            ConnectionTester* test = network.GetConnectionTester();
            // The request must have arrived before the notice is injected, so that the second one
            // can be told from the first by the count.
            ASSERT_TRUE(RunFrames(network, {[&] { silent.Pump(); }}, [&] { return silent.natRequests == 1; }));
            // Already connected: the test is asked for again.
            test->GetPeer().InjectPacket(std::vector<UInt8>{kNetIdAlreadyConnected}.data(), 1, silent.Address());
            ASSERT_TRUE(RunFrames(network, {[&] { silent.Pump(); }}, [&] { return silent.natRequests == 2; }));
            EXPECT_TRUE(LogContains("Already connected to connection tester, attempting to trigger new test."));
            // gNow has stood still since the start, so this is exactly 59 seconds into the test:
            // still state 1 and the undecided status -1. Two more make it 61, past the limit of
            // 60.
            gNow += 59.0;
            network.NetworkUpdate();
            EXPECT_EQ(test->GetState(), 1);
            EXPECT_EQ(network.GetConnectionTestStatus(), -1);
            gNow += 2.0;
            network.NetworkUpdate();
            EXPECT_EQ(network.GetConnectionTestStatus(), -2);
            EXPECT_EQ(CountLog("Timeout during connection test", kLogEngineLog), 1);
            // Long after the timeout the result must stay -2 and the line must not be logged
            // again.
            gNow += 100.0;
            network.NetworkUpdate();
            EXPECT_EQ(network.GetConnectionTestStatus(), -2);
            EXPECT_EQ(CountLog("Timeout during connection test"), 1);

            // A full tester refuses.
            TestConnectionTester full(1);
            NetKitTestPeer filler;
            // Takes the only place of a tester built for one connection, so the manager's attempt
            // is turned away.
            ASSERT_TRUE(filler.ConnectAndWait(full.TestPeer()));
            network.SetConnectionTesterAddress(full.Address());
            network.StartConnectionTest(1);
            // Fetched again after each start instead of relying on the pointer from the previous
            // test.
            test = network.GetConnectionTester();
            ASSERT_TRUE(RunFrames(network, {[&] { full.Pump(); }, [&] { filler.Pump(); }},
                                  [&] { return test->GetState() == 0; }));
            EXPECT_EQ(network.GetConnectionTestStatus(), -2);
            EXPECT_TRUE(LogContains("The connection tester is not accepting new connections, test finished."));

            // Banned (the kit's notice, injected); a 254 from another
            // address is not the tester's.
            TestConnectionTester banning;
            // Silent, so the test stays open until one of the injected packets decides it.
            banning.answer = TestConnectionTester::kSilent;
            network.SetConnectionTesterAddress(banning.Address());
            network.StartConnectionTest(2);
            test = network.GetConnectionTester();
            ASSERT_TRUE(RunFrames(network, {[&] { banning.Pump(); }}, [&] { return banning.probes == 1; }));
            const UInt8 unreachable = kMsgTesterUnreachable, banned = kNetIdConnectionBanned;
            test->GetPeer().InjectPacket(&unreachable, 1, SystemAddress(0x7F000001, 9));
            network.NetworkUpdate();
            // The stray packet is logged and dropped; the test is still running.
            EXPECT_EQ(test->GetState(), 2);
            EXPECT_TRUE(LogContains("Received invalid message type 254 from connection tester at 127.0.0.1:9"));
            // Sent from the tester's real address, so this one counts and ends the test.
            test->GetPeer().InjectPacket(&banned, 1, banning.Address());
            network.NetworkUpdate();
            EXPECT_EQ(network.GetConnectionTestStatus(), -2);
            EXPECT_TRUE(LogContains("The connection tester has banned this connection."));

            // Quitting destroys the tester.
            GetInputManager().SetQuitRequested(true);
            network.NetworkOnApplicationQuit();
            EXPECT_EQ(network.GetConnectionTester(), nullptr);
            // With the tester gone its -2 is gone too, and the status is back to the undecided -1.
            EXPECT_EQ(network.GetConnectionTestStatus(), -1);
        });
}
} // namespace ReachabilityTesting
