/*
 * Runs kit peers against each other over loopback sockets and checks what comes out of them:
 * connection notices, message order, remote calls, pongs, statistics, plugin frames and log lines.
 * A typical test connects a client to a server, sends something, and waits on the receiving peer
 * for a packet identifier; packets it did not wait for stay in Kept and are checked afterwards.
 * Where a well-behaved peer would not do, a raw transport host, a plain UDP socket or a flood of
 * half-open connects takes the client's part. Observers and plugins are handed to a peer as plain
 * pointers and are detached before they go out of scope. Remote calls are recorded in one global,
 * which is reset before each call.
 */
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitClock.h"
#include "Runtime/Network/Kit/NetKitFrame.h"
#include "Runtime/Network/Kit/NetKitPlugin.h"
#include "Runtime/Network/Kit/NetKitTransportHeader.h"
#include "Tests/Network/Support/FreshProcesses.h"
#include "Tests/Network/Support/NetKitTestPeer.h"
#include "Tests/Network/Support/RawEnetHost.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace
{
// Builds a message behind a time prefix: the byte 27, eight bytes of time, then the real
// identifier at index 9. Timestamped(127, {9}) is 11 bytes long and ends in 127, 9.
std::vector<UInt8> Timestamped(UInt8 identifier, std::vector<UInt8> rest = {})
{
    std::vector<UInt8> bytes = {27, 0, 0, 0, 0, 0, 0, 0x12, 0x34, identifier};
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// Looks at packets already kept and neither pumps nor waits. A false result means something only
// after a Pump, or after a packet sent later has arrived.
bool HasIdentifier(const NetKitTestPeer& peer, int identifier)
{
    const auto& kept = peer.Kept();
    return std::any_of(kept.begin(), kept.end(),
                       [identifier](const ReceivedPacket& packet) { return packet.Identifier() == identifier; });
}

TEST(NetKitPeerTests, ConnectAndAcceptNameEachOther)
{
    NetKitTestPeer server;
    NetKitTestPeer client;
    ASSERT_TRUE(server.Started() && client.Started());
    EXPECT_EQ(server.Address().binaryAddress, 0x7F000001u);
    EXPECT_NE(server.Address().port, 0);
    ASSERT_TRUE(client.Connect(server.Address()));
    ReceivedPacket accepted, incoming;
    ASSERT_TRUE(client.WaitForIdentifier(14, &accepted, 10, {&server}));
    ASSERT_TRUE(server.WaitForIdentifier(17, &incoming, 10, {&client}));
    // Each side's notice carries the other side's address and GUID, not its own.
    EXPECT_EQ(accepted.sender, server.Address());
    EXPECT_EQ(accepted.guid, server.Peer().GetGuid());
    EXPECT_EQ(incoming.sender, client.Address());
    EXPECT_EQ(incoming.guid, client.Peer().GetGuid());
    EXPECT_TRUE(client.Peer().IsConnected(server.Address()));
    EXPECT_TRUE(server.Peer().IsConnected(client.Address()));
    EXPECT_EQ(server.Peer().GetNumberOfConnections(), 1u);
    EXPECT_EQ(client.Peer().GetNumberOfConnections(), 1u);
    EXPECT_NE(server.Peer().GetGuid(), client.Peer().GetGuid());
}

TEST(NetKitPeerTests, RefusalsGiveTheirNoticesAndNoIncomingConnection)
{
    struct Case
    {
        const char* what;
        int notice;
    };
    // The expected notice also picks the setup: 18 gives the server a single slot, which the first
    // client holds, 16 gives the second client the first one's GUID, and 23 makes it send a wrong
    // password.
    for (const Case& testCase : {Case{"wrong password", 23}, Case{"full server", 18}, Case{"same GUID twice", 16}})
    {
        SCOPED_TRACE(testCase.what);
        NetKitTestPeer server(testCase.notice == 18 ? 1 : 8, "secret");
        NetKitTestPeer first;
        NetKitTestPeer second;
        ASSERT_TRUE(first.ConnectAndWait(server, "secret"));
        if (testCase.notice == 16)
            second.Peer().OverrideGuidForTests(first.Peer().GetGuid());
        ASSERT_TRUE(second.Connect(server.Address(), testCase.notice == 23 ? "wrong" : "secret"));
        ReceivedPacket refusal;
        // Takes the first packet other than 14, so a different refusal shows up as a wrong number
        // in the comparison below and not as a time-out.
        ASSERT_TRUE(second.WaitFor([](const ReceivedPacket& packet) { return packet.Identifier() != 14; }, &refusal,
                                   10, {&server}));
        EXPECT_EQ(refusal.Identifier(), testCase.notice);
        EXPECT_EQ(refusal.sender, server.Address());
        // A wrongly queued notice would be kept by this pump. The 17 of the first client is not
        // among the kept packets, because ConnectAndWait has already taken it.
        server.Pump();
        EXPECT_FALSE(HasIdentifier(server, 17));
        EXPECT_FALSE(server.Peer().IsConnected(second.Address()));
    }
}

TEST(NetKitPeerTests, NobodyListeningGivesAttemptFailedAfterTheAttempts)
{
    // Borrows the address of a peer that is destroyed at the end of the block, which gives a port
    // that was valid a moment ago and has no listener now.
    SystemAddress nobody;
    {
        NetKitTestPeer gone;
        nobody = gone.Address();
    }
    NetKitTestPeer client;
    // Taken before Connect, so the measured span covers all the attempts.
    const UInt64 start = GetNetKitTime();
    ASSERT_TRUE(client.Connect(nobody, "", 3, 100));
    ReceivedPacket failed;
    ASSERT_TRUE(client.WaitForIdentifier(15, &failed));
    // Three attempts of 100 ms each must have run out before the failure is reported, hence at
    // least 300 ms.
    EXPECT_GE(GetNetKitTime() - start, 300u);
    EXPECT_EQ(failed.sender, nobody);
    EXPECT_EQ(client.Peer().GetNumberOfConnections(), 0u);
}

TEST(NetKitPeerTests, ConnectIsRefusedAtOnceWhenItCannotBeQueued)
{
    NetKitTestPeer server;
    NetKitTestPeer other;
    // One connection at most, so the first connect queued below uses up the whole allowance.
    NetKitTestPeer client(1);
    // A refusal for the host's sake names the host and why.
    struct Refused
    {
        const char* host;
        UInt16 port;
        const char* line;
    };
    // The last line stops at the opening bracket because the resolver's reason follows it, and
    // that text differs between systems.
    const Refused refusals[] = {
        {"0.0.0.0", 1234, "could not connect to '0.0.0.0' port 1234: neither the address nor the port may be 0."},
        {"127.0.0.1", 0, "could not connect to '127.0.0.1' port 0: neither the address nor the port may be 0."},
        {"not a host name.invalid", 1234,
         "could not connect to 'not a host name.invalid' port 1234: the host name "
         "does not resolve ("},
    };
    for (const Refused& refused : refusals)
    {
        SCOPED_TRACE(refused.host);
        LogCapture log;
        EXPECT_FALSE(client.Peer().Connect(refused.host, refused.port, "", 0));
        EXPECT_TRUE(TestLog::LogContains(std::string("Network kit: ") + refused.line)) << TestLog::LogText();
    }
    // This attempt counts at once, though nothing has been pumped and no answer taken. The two
    // calls after it are refused for different reasons: the same address again, and a second
    // address beyond the maximum of one.
    ASSERT_TRUE(client.Connect(server.Address()));
    EXPECT_FALSE(client.Connect(server.Address())) << "already connecting";
    EXPECT_FALSE(client.Connect(other.Address())) << "maximum held";
    // A peer that was never started refuses to connect even to a good address with a listening
    // server.
    NetKitPeer* stopped = NetKitPeer::Create();
    EXPECT_FALSE(stopped->Connect("127.0.0.1", server.Address().port, "", 0));
    NetKitPeer::Destroy(stopped);
}

// The failure names the port, the address and the system's reason: a port
// another socket holds, and an address (TEST-NET-1) that is no interface of
// this machine.
TEST(NetKitPeerTests, StartupFailsOnAPortInUseOrAnAddressNotHere)
{
    NetKitTestPeer first;
    const std::string port = std::to_string(first.Address().port);
    struct Case
    {
        const char* bindAddress;
        int error;
    };
    const Case cases[] = {{"127.0.0.1", EADDRINUSE}, {"192.0.2.1", EADDRNOTAVAIL}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bindAddress);
        LogCapture log;
        NetKitPeer* second = NetKitPeer::Create();
        NetKitSocketDescriptor socket;
        socket.bindAddress = c.bindAddress;
        socket.port = first.Address().port;
        EXPECT_FALSE(second->Startup(4, 1, socket));
        EXPECT_FALSE(second->IsActive());
        NetKitPeer::Destroy(second);
        // The reason is built with strerror, so the expected line follows the system's own
        // wording. The count of exactly 1 also catches a failure that is logged twice.
        EXPECT_EQ(log.Count("Network kit: could not open a socket on port " + port + " at " + c.bindAddress + ": " +
                            std::strerror(c.error) + "."),
                  1)
            << TestLog::LogText();
    }
}

// Keeps a copy of the datagrams a peer reports. The mutex is there because datagrams are reported
// from the thread that services the peer, while the test searches them from its own.
struct DatagramLog
{
    std::mutex mutex;
    std::vector<std::vector<UInt8>> datagrams;

    // The observer is a plain function with a user pointer, so the log to write to travels in
    // userData and must outlive the registration.
    static void Observe(void* userData, const UInt8* data, size_t length)
    {
        DatagramLog& log = *static_cast<DatagramLog*>(userData);
        std::lock_guard<std::mutex> hold(log.mutex);
        log.datagrams.emplace_back(data, data + length);
    }

    // Searches one datagram at a time, so a text split over two datagrams is not found.
    bool Contains(const std::string& text)
    {
        std::lock_guard<std::mutex> hold(mutex);
        for (const auto& datagram : datagrams)
            if (std::search(datagram.begin(), datagram.end(), text.begin(), text.end()) != datagram.end())
                return true;
        return false;
    }
};

TEST(NetKitPeerTests, ThePasswordNeverTravels)
{
    const std::string password = "pa55-w0rd-that-must-stay-home";
    NetKitTestPeer server(8, password);
    NetKitTestPeer client;
    NetKitTestPeer wrong;
    // Declared after the peers and therefore destroyed before them, which is why the observers are
    // taken off again below.
    DatagramLog serverSaw, clientSaw, wrongSaw;
    server.Peer().ObserveDatagramsForTests(&DatagramLog::Observe, &serverSaw);
    client.Peer().ObserveDatagramsForTests(&DatagramLog::Observe, &clientSaw);
    wrong.Peer().ObserveDatagramsForTests(&DatagramLog::Observe, &wrongSaw);
    ASSERT_TRUE(client.ConnectAndWait(server, password));
    // The wrong password contains the right one in full, so the same search finds either of them
    // in what this client exchanged.
    ASSERT_TRUE(wrong.Connect(server.Address(), password + "!"));
    ASSERT_TRUE(wrong.WaitForIdentifier(23, nullptr, 10, {&server}));
    // Once the observers are off, the checks below can read the datagram lists directly, without
    // taking the mutex.
    server.Peer().ObserveDatagramsForTests(nullptr, nullptr);
    client.Peer().ObserveDatagramsForTests(nullptr, nullptr);
    wrong.Peer().ObserveDatagramsForTests(nullptr, nullptr);
    // An observer that saw nothing would let the searches below pass without testing anything.
    EXPECT_FALSE(serverSaw.datagrams.empty());
    EXPECT_FALSE(clientSaw.datagrams.empty());
    EXPECT_FALSE(serverSaw.Contains(password));
    EXPECT_FALSE(clientSaw.Contains(password));
    EXPECT_FALSE(wrongSaw.Contains(password));
}

TEST(NetKitPeerTests, AConnectionSkippingTheHandshakeDeliversNothingAndIsClosed)
{
    NetKitTestPeer server;
    // Shortens the time a connection may stay without a finished handshake to 300 ms, well inside
    // the ten seconds the raw host waits below.
    server.Peer().SetConnectTimeout(300);
    RawEnetHost raw;
    ASSERT_TRUE(raw.Connect(server.Address()));
    // The raw host has connected on the transport alone and sends messages where the kit expects
    // its handshake. Neither may reach the application, whatever its identifier.
    ASSERT_TRUE(raw.Send(1, {131, 0, 0, 0, 1}));
    ASSERT_TRUE(raw.Send(1, {200, 1, 2}));
    EXPECT_TRUE(raw.WaitForDisconnect(10));
    // Anything the server had queued from the raw host would be moved into Kept here, which gives
    // the empty check its meaning.
    server.Pump();
    EXPECT_TRUE(server.Kept().empty());
    EXPECT_EQ(server.Peer().GetNumberOfConnections(), 0u);
}

TEST(NetKitPeerTests, CloseLossAndShutdownNotices)
{
    NetKitTestPeer server;
    NetKitTestPeer closing, silent, staying;
    // Both sides get a time-out of 500 ms, so the two lost connections below are noticed soon.
    server.Peer().SetTimeoutTime(500);
    for (NetKitTestPeer* client : {&closing, &silent, &staying})
    {
        client->Peer().SetTimeoutTime(500);
        ASSERT_TRUE(client->ConnectAndWait(server));
    }
    // Makes a filter that matches any packet from one system, whatever its identifier. The
    // identifier is compared afterwards, so a wrong kind of notice fails with its number. The
    // address is captured by value because the filter outlives the call that made it.
    auto from = [](const SystemAddress& address) {
        return [address](const ReceivedPacket& packet) { return packet.sender == address; };
    };
    ReceivedPacket notice;
    // With notice, the closing side forgets the connection at once and the server is told with 19.
    // Without notice, as below, the server finds out by time-out and reports 20.
    closing.Peer().CloseConnection(server.Address(), true);
    EXPECT_FALSE(closing.Peer().IsConnected(server.Address()));
    ASSERT_TRUE(server.WaitFor(from(closing.Address()), &notice));
    EXPECT_EQ(notice.Identifier(), 19);

    // Closed without notice, and a system that vanishes: both are lost after
    // the lost-connection time-out.
    silent.Peer().CloseConnection(server.Address(), false);
    ASSERT_TRUE(server.WaitFor(from(silent.Address()), &notice));
    EXPECT_EQ(notice.Identifier(), 20);
    auto vanishing = std::make_unique<RawEnetHost>();
    const SystemAddress vanished = vanishing->Address();
    ASSERT_TRUE(vanishing->Connect(server.Address()));
    ASSERT_TRUE(vanishing->Handshake("", 0x5151));
    // Takes the incoming notice out of the way first. The filter below matches any packet from
    // this address and would otherwise return the 17.
    ASSERT_TRUE(server.WaitForIdentifier(17));
    // Destroys the host without a goodbye, so the server has nothing but silence to go by.
    vanishing.reset();
    ASSERT_TRUE(server.WaitFor(from(vanished), &notice));
    EXPECT_EQ(notice.Identifier(), 20);

    NetKitTestPeer second;
    ASSERT_TRUE(second.ConnectAndWait(server));
    // Copied before the shutdown, so the senders are compared with the address the server had
    // while it was running.
    const SystemAddress serverAddress = server.Address();
    // Even with no time to wait, the clients still connected are told with 19. One of them joined
    // after the two losses above, which shows that the server went on working after them.
    server.Peer().Shutdown(0);
    EXPECT_FALSE(server.Peer().IsActive());
    for (NetKitTestPeer* client : {&staying, &second})
    {
        ASSERT_TRUE(client->WaitForIdentifier(19, &notice));
        EXPECT_EQ(notice.sender, serverAddress);
    }
}

// A notice taken with data not yet taken drops the data, so a shutdown with
// time to wait holds its notices until the data is acknowledged. The raw host
// is not serviced while the peer shuts down: both would lie in its socket.
TEST(NetKitPeerTests, ShutdownNoticesNeverOvertakeDataSentBefore)
{
    NetKitTestPeer server;
    RawEnetHost raw;
    ASSERT_TRUE(raw.Connect(server.Address()));
    ASSERT_TRUE(raw.Handshake("", 0x2626));
    ASSERT_TRUE(server.WaitForIdentifier(17));
    const std::vector<UInt8> last = {200, 7, 8, 9};
    ASSERT_TRUE(server.SendRaw(last, kNetReliableOrdered, raw.Address()));
    // Follows the send with no pump or wait between, so the message may still be unacknowledged
    // when the shutdown begins.
    server.Peer().Shutdown(50);
    // The raw host is serviced for the first time since the send here, after Shutdown has
    // returned.
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            raw.Service(1);
            return !raw.OtherPackets().empty();
        },
        NetKitTestPeer::kWaitSeconds));
    const std::vector<UInt8>& packet = raw.OtherPackets().back();
    ASSERT_GE(packet.size(), last.size());
    // Compares the end of the packet, which leaves room for bytes the kit puts in front of the
    // message. The size check above keeps the subtraction inside the packet.
    EXPECT_TRUE(std::equal(last.begin(), last.end(), packet.end() - ptrdiff_t(last.size())));
}

TEST(NetKitPeerTests, ReliableOrderedMessagesArriveWholeAndInOrder)
{
    NetKitTestPeer server, client;
    ASSERT_TRUE(client.ConnectAndWait(server));
    for (int index = 0; index < 1000; ++index)
    {
        // Bytes 1 and 2 carry the index, high byte first: 700 is stored as 2 and 188, and read
        // back as 2 * 256 + 188.
        std::vector<UInt8> message = {200, static_cast<UInt8>(index >> 8), static_cast<UInt8>(index)};
        // The length runs from 3 to 52 and repeats every 50 messages. It is never below 3, so
        // resizing only adds padding and leaves the index whole.
        message.resize(3 + index % 50, static_cast<UInt8>(index));
        // Even and odd indices go out on two ordering channels, and order is promised within a
        // channel, not between the two.
        ASSERT_TRUE(client.SendRaw(message, kNetReliableOrdered, server.Address(), index % 2));
    }
    ASSERT_TRUE(server.WaitForCount(1000));
    // The next index expected on each channel. After index 3 has arrived on channel 1, next[1] is
    // 5, whatever channel 0 has delivered by then.
    int next[2] = {0, 1};
    for (const ReceivedPacket& packet : server.Kept())
    {
        ASSERT_GE(packet.bytes.size(), 3u);
        const int index = packet.bytes[1] << 8 | packet.bytes[2];
        EXPECT_EQ(index, next[index % 2]);
        next[index % 2] += 2;
        // The length follows from the index, so a message that was cut, or joined with another,
        // fails here even if its first bytes are right.
        EXPECT_EQ(packet.bytes.size(), static_cast<size_t>(3 + index % 50));
        EXPECT_EQ(packet.sender, client.Address());
    }
}

// Receive services the transport itself while it polls; when it stops, the
// network threads take over again: what is sent without a Flush still leaves,
// arrives, is acknowledged and is queued whole and in order for the next
// Receive.
TEST(NetKitPeerTests, NetworkThreadsServiceWhenReceiveStopsPolling)
{
    // Runs the same exchange with two different sleep times between the peers' polls.
    for (const int sleepMs : {1, 30})
    {
        SCOPED_TRACE(sleepMs);
        NetKitTestPeer server(8, "", sleepMs), client(8, "", sleepMs);
        ASSERT_TRUE(client.ConnectAndWait(server));
        for (int round = 0; round < 3; ++round)
        {
            for (int index = 0; index < 100; ++index)
                ASSERT_TRUE(client.SendRaw({200, static_cast<UInt8>(round), static_cast<UInt8>(index)},
                                           kNetReliableOrdered, server.Address()));
            // Neither peer is pumped while this waits, so the sending, the receiving and the
            // acknowledging must all be done by the network threads.
            ASSERT_TRUE(WaitUntil([&] { return client.Peer().GetUnacknowledgedBytes(server.Address()) == 0; },
                                  NetKitTestPeer::kWaitSeconds));
            // Polling in between makes the next round start with Receive
            // having just serviced the transport.
            if (round == 1)
                server.Pump();
        }
        ASSERT_TRUE(server.WaitForCount(300));
        // Makes sure of exactly 300 packets before the loop indexes them, and so catches a
        // duplicate too.
        ASSERT_EQ(server.Kept().size(), 300u);
        // Position gives the expected content: packet 250 must be message 50 of round 2.
        for (size_t index = 0; index < 300; ++index)
            EXPECT_EQ(server.Kept()[index].bytes,
                      (std::vector<UInt8>{200, static_cast<UInt8>(index / 100), static_cast<UInt8>(index % 100)}));
    }
}

TEST(NetKitPeerTests, UnreliableSequencedMessagesNeverArriveOlderAfterNewer)
{
    NetKitTestPeer server, client;
    ASSERT_TRUE(client.ConnectAndWait(server));
    // The results of these sends are not checked and gaps are fine, because this kind of message
    // may be lost.
    for (int index = 0; index < 300; ++index)
        client.SendRaw({200, static_cast<UInt8>(index >> 8), static_cast<UInt8>(index)}, kNetUnreliableSequenced,
                       server.Address());
    // A reliable message marks the end of the run. The wait takes it out of the queue, so the loop
    // below meets three-byte messages and can read bytes 1 and 2.
    client.SendRaw({201}, kNetReliableOrdered, server.Address());
    ASSERT_TRUE(server.WaitForIdentifier(201));
    int last = -1;
    for (const ReceivedPacket& packet : server.Kept())
    {
        const int index = packet.bytes[1] << 8 | packet.bytes[2];
        // Strictly greater, so a repeated message fails as well as an old one. Starting from -1
        // lets index 0 pass.
        EXPECT_GT(index, last);
        last = index;
    }
}

TEST(NetKitPeerTests, BroadcastReachesEveryConnectionButTheExcludedOne)
{
    NetKitTestPeer server, first, excluded, third;
    for (NetKitTestPeer* client : {&first, &excluded, &third})
        ASSERT_TRUE(client->ConnectAndWait(server));
    // With the broadcast flag set, the address names the one connection to leave out and not the
    // receiver.
    ASSERT_TRUE(server.Peer().Send(std::vector<UInt8>{210, 1}.data(), 2, kNetHighPriority, kNetReliableOrdered, 0,
                                   excluded.Address(), true));
    // Sent straight to the excluded client after the broadcast. Once it has arrived, a missing 210
    // can be taken as not sent rather than as still on its way.
    ASSERT_TRUE(server.SendRaw({211}, kNetReliableOrdered, excluded.Address()));
    EXPECT_TRUE(first.WaitForIdentifier(210));
    EXPECT_TRUE(third.WaitForIdentifier(210));
    ASSERT_TRUE(excluded.WaitForIdentifier(211));
    EXPECT_FALSE(HasIdentifier(excluded, 210));
    EXPECT_FALSE(server.SendRaw({212}, kNetReliableOrdered, SystemAddress(0x7F000001, 1))) << "not connected";
}

TEST(NetKitPeerTests, MessagesOverTheSizeSettingAreRefusedAndDropped)
{
    NetKitTestPeer server, client;
    ASSERT_TRUE(client.ConnectAndWait(server));
    // The limit is inclusive: 100 bytes pass and 101 are refused at the sender, before anything
    // travels.
    client.Peer().SetMaximumMessageSize(100);
    EXPECT_FALSE(client.SendRaw(std::vector<UInt8>(101, 200), kNetReliableOrdered, server.Address()));
    EXPECT_TRUE(client.SendRaw(std::vector<UInt8>(100, 200), kNetReliableOrdered, server.Address()));
    ASSERT_TRUE(server.WaitForIdentifier(200));

    // The second half tests the receiving side. The raw host has no such limit, so its 1001 bytes
    // do travel and the server has to drop them.
    server.Peer().SetMaximumMessageSize(1000);
    RawEnetHost raw;
    ASSERT_TRUE(raw.Connect(server.Address()));
    ASSERT_TRUE(raw.Handshake("", 0x1234));
    ASSERT_TRUE(server.WaitForIdentifier(17));
    ASSERT_TRUE(raw.Send(1, std::vector<UInt8>(1001, 220)));
    // Gives the big message a head start, so that it is on its way before the small one is sent.
    raw.Service(20);
    ASSERT_TRUE(raw.Send(2, {221}));
    ReceivedPacket small;
    // The filter accepts 220 as well as 221. Had the oversized message been delivered ahead of the
    // small one, it would be returned here and fail the comparison.
    ASSERT_TRUE(server.WaitFor([](const ReceivedPacket& packet) { return packet.Identifier() >= 220; }, &small, 10,
                               {}));
    EXPECT_EQ(small.Identifier(), 221);
}

TEST(NetKitPeerTests, OnlyEngineIdentifiersAndCallsAreDelivered)
{
    NetKitTestPeer server, client;
    // Keeps remote calls in the queue as packets with identifier 11 instead of running their
    // handlers, so the test can wait for one.
    server.leaveRpcs = true;
    ASSERT_TRUE(client.ConnectAndWait(server));
    // Identifiers such as 14 and 19 are the kit's own notices. A remote system must not be able to
    // fake them, neither directly nor behind a time prefix.
    const std::vector<std::vector<UInt8>> dropped = {{14}, {19, 5}, {28}, Timestamped(14), Timestamped(20, {1})};
    // The last entry starts with 27 but is too short to hold a time and an identifier. It is still
    // delivered, unchanged.
    const std::vector<std::vector<UInt8>> delivered = {{127}, {200, 1, 2, 3}, Timestamped(127, {9}), Timestamped(200),
                                                       {27, 1, 2}};
    // Sending succeeds for these too: the sender does not filter, and the messages are dropped
    // further on.
    for (const auto& bytes : dropped)
        ASSERT_TRUE(client.SendRaw(bytes, kNetReliableOrdered, server.Address()));
    for (const auto& bytes : delivered)
        ASSERT_TRUE(client.SendRaw(bytes, kNetReliableOrdered, server.Address()));
    // A buffered-style sequence: a message, then a call, on one channel.
    ASSERT_TRUE(client.SendRaw({129, 7}, kNetReliableOrdered, server.Address()));
    const UInt8 payload[] = {0x80};
    ASSERT_TRUE(client.Peer().Rpc("Buffered", payload, 1, kNetHighPriority, kNetReliableOrdered, 0, server.Address(),
                                  false, nullptr));
    // The call was sent last, so its arrival means that everything before it has been dealt with.
    // The wait takes it out, which is why it is missing from the expected list.
    ASSERT_TRUE(server.WaitForIdentifier(11));
    std::vector<std::vector<UInt8>> arrived;
    for (const ReceivedPacket& packet : server.Kept())
        arrived.push_back(packet.bytes);
    // Compares the whole list in order, so a dropped message that slipped through fails just like
    // one that is missing or out of place.
    std::vector<std::vector<UInt8>> expected = delivered;
    expected.push_back({129, 7});
    EXPECT_EQ(arrived, expected);
}

// What the handler saw in its last call. The count of calls tells a call that never came from one
// with empty content.
struct RecordedCall
{
    std::string name;
    std::vector<UInt8> payload;
    UInt32 bitCount = 0;
    SystemAddress sender;
    bool hasTimestamp = false;
    UInt64 timestamp = 0;
    int calls = 0;
};
// Global because a handler is a plain function that gets nothing but the call's parameters. Assign
// a fresh RecordedCall before each call, or the counts and the wait below see the previous one.
RecordedCall g_Recorded;

// Pumps the peer on every try, as that is what runs the handler. It returns true at once if an
// earlier call was not cleared.
bool WaitUntilCalled(NetKitTestPeer& peer)
{
    return WaitUntil([&]() {
        peer.Pump();
        return g_Recorded.calls > 0;
    });
}

void RecordCall(const NetKitRpcParameters& call)
{
    g_Recorded.name = call.functionName;
    // Rounds the bits up to whole bytes: 36 bits give (36 + 7) / 8 = 5 bytes.
    g_Recorded.payload.assign(call.input, call.input + (call.bitCount + 7) / 8);
    g_Recorded.bitCount = call.bitCount;
    g_Recorded.sender = call.sender;
    g_Recorded.hasTimestamp = call.hasTimestamp;
    g_Recorded.timestamp = call.remoteTimestamp;
    g_Recorded.calls++;
}

TEST(NetKitPeerTests, RemoteCallsReachTheirHandlers)
{
    NetKitTestPeer server, client;
    ASSERT_TRUE(client.ConnectAndWait(server));
    server.Peer().RegisterRpc("__RPCReceiveViewIDBatch", &RecordCall);
    // 32 bits for the number 2, then a 1 bit, then 5 in three bits as 101. The last four bits,
    // 1101, fill the upper half of the fifth byte, which gives 0xD0 and 36 bits in all.
    NetBitStream payload;
    payload.Write32(2);
    payload.WriteBit(true);
    payload.WriteBitsOf(UInt32(5), 3);
    ASSERT_EQ(payload.GetNumberOfBitsUsed(), 36u);
    const UInt64 timestamp = 123456789012ull;
    // One round without a timestamp and one with. The cast gives both entries the same pointer
    // type, which the list needs.
    for (const UInt64* stamp : {static_cast<const UInt64*>(nullptr), &timestamp})
    {
        g_Recorded = RecordedCall();
        ASSERT_TRUE(client.Peer().Rpc("__RPCReceiveViewIDBatch", payload, kNetHighPriority, kNetReliableOrdered, 0,
                                      server.Address(), false, stamp));
        ASSERT_TRUE(WaitUntilCalled(server));
        EXPECT_EQ(g_Recorded.name, "__RPCReceiveViewIDBatch");
        EXPECT_EQ(g_Recorded.bitCount, 36u);
        EXPECT_EQ(g_Recorded.payload, std::vector<UInt8>({0, 0, 0, 2, 0xD0}));
        EXPECT_EQ(g_Recorded.sender, client.Address());
        EXPECT_EQ(g_Recorded.hasTimestamp, stamp != nullptr);
        EXPECT_EQ(g_Recorded.timestamp, stamp != nullptr ? timestamp : 0u);
    }

    // Left undispatched, the call comes back as identifier 11 and runs
    // through ProcessRpcPacket.
    server.leaveRpcs = true;
    for (const UInt64* stamp : {static_cast<const UInt64*>(nullptr), &timestamp})
    {
        g_Recorded = RecordedCall();
        ASSERT_TRUE(client.Peer().Rpc("__RPCReceiveViewIDBatch", payload, kNetHighPriority, kNetReliableOrdered, 0,
                                      server.Address(), false, stamp));
        ReceivedPacket call;
        ASSERT_TRUE(server.WaitFor([](const ReceivedPacket&) { return true; }, &call));
        // NetKitPacketIdentifier looks behind the time prefix and finds 11 either way, while the
        // first raw byte is 27 when the call has a timestamp.
        EXPECT_EQ(NetKitPacketIdentifier(call.bytes.data(), call.bytes.size()), 11);
        EXPECT_EQ(call.bytes[0], stamp != nullptr ? 27 : 11);
        // Receiving the packet must not have run the handler; ProcessRpcPacket does that below,
        // before it returns.
        EXPECT_EQ(g_Recorded.calls, 0);
        std::string error;
        ASSERT_TRUE(server.Peer().ProcessRpcPacket(call.bytes.data(), call.bytes.size(), call.sender, error)) << error;
        EXPECT_EQ(g_Recorded.calls, 1);
        EXPECT_EQ(g_Recorded.bitCount, 36u);

        std::string cutError;
        // The same packet one byte shorter no longer holds its 36 bits and must fail with a
        // message that says so.
        EXPECT_FALSE(server.Peer().ProcessRpcPacket(call.bytes.data(), call.bytes.size() - 1, call.sender, cutError));
        EXPECT_NE(cutError.find("cut off"), std::string::npos) << cutError;
    }
    // The sender cannot know which names the other side has registered, so the call goes out. The
    // failure comes from the receiver, whose error must contain the name.
    ASSERT_TRUE(client.Peer().Rpc("NobodyKnowsMe", payload, kNetHighPriority, kNetReliableOrdered, 0,
                                  server.Address(), false, nullptr));
    ReceivedPacket unknown;
    ASSERT_TRUE(server.WaitFor([](const ReceivedPacket&) { return true; }, &unknown));
    std::string error;
    EXPECT_FALSE(server.Peer().ProcessRpcPacket(unknown.bytes.data(), unknown.bytes.size(), unknown.sender, error));
    EXPECT_NE(error.find("NobodyKnowsMe"), std::string::npos) << error;
}

// A plain UDP socket on 127.0.0.1.
class UdpSocket
{
public:
    // Binds to port 0, left by the zeroed structure, so the system picks a free port. The
    // ten-second receive time-out keeps a test from hanging when no datagram comes.
    UdpSocket()
    {
        m_Socket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(0x7F000001);
        bind(m_Socket, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        timeval wait{10, 0};
        setsockopt(m_Socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    }
    ~UdpSocket() { close(m_Socket); }

    // Asks the system for the address, because the port is not known before the bind. Both parts
    // are turned from network into host byte order, as SystemAddress holds them.
    SystemAddress Address() const
    {
        sockaddr_in bound{};
        socklen_t length = sizeof(bound);
        getsockname(m_Socket, reinterpret_cast<sockaddr*>(&bound), &length);
        return SystemAddress(ntohl(bound.sin_addr.s_addr), ntohs(bound.sin_port));
    }

    void Send(const SystemAddress& to, const std::vector<UInt8>& bytes) const
    {
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = htonl(to.binaryAddress);
        target.sin_port = htons(to.port);
        sendto(m_Socket, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof(target));
    }

    // One datagram, or empty after the receive time-out.
    std::vector<UInt8> Receive() const
    {
        // A datagram longer than 2048 bytes would be cut to that length without any sign.
        std::vector<UInt8> bytes(2048);
        const ssize_t length = recv(m_Socket, bytes.data(), bytes.size(), 0);
        // A failed or timed-out recv returns -1 and gives an empty vector, the same as a datagram
        // without content.
        bytes.resize(length > 0 ? static_cast<size_t>(length) : 0);
        return bytes;
    }

private:
    int m_Socket = -1;
};

std::vector<UInt8> DatagramBytes(const NetKitDatagram& datagram)
{
    NetBitStream bytes;
    WriteKitDatagram(bytes, datagram);
    return std::vector<UInt8>(bytes.GetData(), bytes.GetData() + bytes.GetNumberOfBytesUsed());
}

TEST(NetKitPeerTests, PingsAreAnsweredAndOnlyAskedForPongsArrive)
{
    NetKitTestPeer pinger, pinged;
    ASSERT_TRUE(pinger.Peer().Ping(pinged.Address()));
    ReceivedPacket pong;
    ASSERT_TRUE(pinger.WaitForIdentifier(28, &pong));
    EXPECT_EQ(pong.sender, pinged.Address());
    // One identifier byte and eight more, nine in all.
    EXPECT_EQ(pong.bytes.size(), 9u);

    // A ping to a socket of the test, which sees its token.
    UdpSocket target, other;
    ASSERT_TRUE(pinger.Peer().Ping(target.Address()));
    NetKitDatagram ping;
    const std::vector<UInt8> pingBytes = target.Receive();
    ASSERT_EQ(ParseKitDatagram(pingBytes.data(), pingBytes.size(), ping), kNetDatagramValid);
    ASSERT_EQ(ping.type, kNetDatagramPing);
    // Copying the ping keeps its token, which is what the pinger checks the pong against.
    NetKitDatagram answer = ping;
    answer.type = kNetDatagramPong;
    NetKitDatagram wrongToken = answer;
    // Flipping one bit makes a token that is certain to differ from the right one.
    wrongToken.token ^= 1;
    // The right token from another address, a wrong token from the pinged
    // address, stray bytes and a malformed kit datagram: none arrives.
    other.Send(pinger.Address(), DatagramBytes(answer));
    target.Send(pinger.Address(), DatagramBytes(wrongToken));
    target.Send(pinger.Address(), {1, 2, 3, 4, 5, 6, 7, 8, 9});
    target.Send(pinger.Address(), {0xFF, 0xFF, 'O', 'N', 'K', 2});
    target.Send(pinger.Address(), DatagramBytes(answer));
    // The datagrams that must be dropped were sent first. If the right token were accepted from
    // the other socket, the sender check after this wait would fail.
    ASSERT_TRUE(pinger.WaitForIdentifier(28, &pong));
    EXPECT_EQ(pong.sender, target.Address());
    // Answered once only.
    target.Send(pinger.Address(), DatagramBytes(answer));
    // This second round trip is a marker: by the time its pong has arrived, the repeated answer
    // sent before it should have been handled. The empty queue at the end then shows that it was
    // dropped.
    ASSERT_TRUE(pinger.Peer().Ping(pinged.Address()));
    ASSERT_TRUE(pinger.WaitForIdentifier(28, &pong));
    EXPECT_EQ(pong.sender, pinged.Address());
    pinger.Pump();
    EXPECT_TRUE(pinger.Kept().empty());
}

TEST(NetKitPeerTests, StatisticsCountWhatMoved)
{
    NetKitTestPeer server, client;
    ASSERT_TRUE(client.ConnectAndWait(server));
    struct Send
    {
        size_t bytes;
        NetKitReliability reliability;
    };
    // The sizes add up to 10 + 10 + 25 + 5 = 50 bytes. The one-byte message sent after them makes
    // it 51 bytes and 5 messages.
    const Send sends[] = {{10, kNetReliableOrdered}, {10, kNetReliable}, {25, kNetReliableOrdered},
                          {5, kNetUnreliableSequenced}};
    size_t total = 0;
    for (const Send& send : sends)
    {
        ASSERT_TRUE(client.SendRaw(std::vector<UInt8>(send.bytes, 200), send.reliability, server.Address()));
        total += send.bytes;
    }
    client.SendRaw({201}, kNetReliableOrdered, server.Address());
    ASSERT_TRUE(server.WaitForIdentifier(201));
    // The kept messages plus the 201 that the wait has taken out.
    const size_t messages = server.Kept().size() + 1;
    // One of the messages is unreliable. If it was lost, the test stops here with the cause
    // instead of failing on the counts below.
    ASSERT_EQ(messages, 5u) << "loopback lost an unreliable message";
    NetKitStatistics sent = client.Peer().GetStatistics();
    EXPECT_EQ(sent.messagesSent, 5u);
    EXPECT_EQ(sent.bytesSent, total + 1);
    NetKitStatistics received;
    ASSERT_TRUE(server.Peer().GetStatistics(client.Address(), received));
    EXPECT_EQ(received.messagesReceived, 5u);
    EXPECT_EQ(received.bytesReceived, total + 1);
    // Without an address the statistics cover the whole peer, and its one connection makes the two
    // counts equal.
    EXPECT_EQ(server.Peer().GetStatistics().messagesReceived, 5u);
    EXPECT_FALSE(server.Peer().GetStatistics(SystemAddress(0x7F000001, 1), received));
}

TEST(NetKitPeerTests, InjectedNoticesComeOutAsGiven)
{
    NetKitTestPeer peer;
    const UInt8 notice[] = {71, 1, 2, 3, 4, 5, 6, 7, 8};
    peer.Peer().InjectPacket(notice, sizeof(notice), SystemAddress(0x0A000001, 50005), 77);
    NetKitPacket* packet = peer.Peer().Receive();
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(std::vector<UInt8>(packet->data, packet->data + packet->length),
              std::vector<UInt8>(notice, notice + sizeof(notice)));
    EXPECT_EQ(packet->systemAddress, SystemAddress(0x0A000001, 50005));
    EXPECT_EQ(packet->guid, 77u);
    // Nine bytes of notice give 72 bits.
    EXPECT_EQ(packet->bitSize, sizeof(notice) * 8);
    // A received packet goes back to its peer once it has been read; the copy compared above was
    // made before that.
    peer.Peer().ReleasePacket(packet);
    EXPECT_EQ(peer.Peer().Receive(), nullptr);
}

// Consumes packets starting with 250 and answers them with a frame of its
// own; turns frames it receives into a notice with fields.
class EchoPlugin : public NetKitPlugin
{
public:
    // Server and client attach plugins with the same number, and that number is what leads a frame
    // to its counterpart on the other side.
    UInt8 GetPluginId() const override { return 7; }
    // Returning true consumes the packet, so the application does not see it; false lets it
    // through. The length is tested before the first byte is read.
    bool OnPacket(NetKitPeer& peer, const NetKitPacket& packet) override
    {
        if (packet.length == 0 || packet.data[0] != 250)
            return false;
        const UInt8 frame[] = {0xAB, 0xCD};
        sentFrame = peer.SendPluginFrame(packet.systemAddress, GetPluginId(), frame, sizeof(frame));
        return true;
    }
    // Turns the frame into an ordinary packet: 73 followed by the frame's bytes, with the sender
    // and GUID of the peer that sent it. The application then meets it through Receive.
    void OnFrame(NetKitPeer& peer, const SystemAddress& sender, NetGUID guid, const UInt8* data,
                 size_t length) override
    {
        std::vector<UInt8> notice = {73};
        notice.insert(notice.end(), data, data + length);
        peer.InjectPacket(notice.data(), notice.size(), sender, guid);
    }
    bool sentFrame = false;
};

TEST(NetKitPeerTests, PluginsSeePacketsFirstAndTalkOnTheKitChannel)
{
    NetKitTestPeer server, client;
    ASSERT_TRUE(client.ConnectAndWait(server));
    EchoPlugin serverPlugin, clientPlugin;
    server.Peer().AttachPlugin(&serverPlugin);
    client.Peer().AttachPlugin(&clientPlugin);
    ASSERT_TRUE(client.SendRaw({250, 1}, kNetReliableOrdered, server.Address()));
    ASSERT_TRUE(client.SendRaw({251, 2}, kNetReliableOrdered, server.Address()));
    // The 251 was sent after the 250, in order, so once it is here the 250 has already been
    // offered to the plugin and its absence is final.
    ASSERT_TRUE(server.WaitForIdentifier(251));
    EXPECT_FALSE(HasIdentifier(server, 250));
    EXPECT_TRUE(serverPlugin.sentFrame);
    ReceivedPacket notice;
    ASSERT_TRUE(client.WaitForIdentifier(73, &notice));
    EXPECT_EQ(notice.bytes, std::vector<UInt8>({73, 0xAB, 0xCD}));
    EXPECT_EQ(notice.sender, server.Address());
    EXPECT_EQ(notice.guid, server.Peer().GetGuid());
    // Without the plugin the same kind of message reaches the application again.
    server.Peer().DetachPlugin(&serverPlugin);
    ASSERT_TRUE(client.SendRaw({250, 3}, kNetReliableOrdered, server.Address()));
    EXPECT_TRUE(server.WaitForIdentifier(250));
    // The plugin is declared after the peer and destroyed before it, so the peer must let go of
    // the pointer first.
    client.Peer().DetachPlugin(&clientPlugin);
}

// Connect requests to the transport from sockets on loopback addresses that
// never answer the transport's verify, as the cheapest flood of a server's
// connection slots does it.
class HalfOpenFlood
{
public:
    // One request from each of count sockets on each address, socket by
    // socket in that order.
    HalfOpenFlood(const std::vector<std::string>& addresses, int count, const SystemAddress& target)
    {
        m_Target.sin_family = AF_INET;
        m_Target.sin_port = htons(target.port);
        m_Target.sin_addr.s_addr = htonl(target.binaryAddress);
        for (const std::string& address : addresses)
        {
            for (int index = 0; index < count; ++index)
            {
                // The variable hides the function of the same name from its own initializer on,
                // hence the leading colons.
                const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
                EXPECT_GE(socket, 0);
                sockaddr_in from{};
                from.sin_family = AF_INET;
                inet_pton(AF_INET, address.c_str(), &from.sin_addr);
                EXPECT_EQ(bind(socket, reinterpret_cast<sockaddr*>(&from), sizeof(from)), 0) << address;
                // The sockets stay open but are never read, so the server's replies go unanswered.
                m_Sockets.push_back(socket);
                SendFrom(m_Sockets.size() - 1);
            }
        }
    }
    ~HalfOpenFlood()
    {
        for (int socket : m_Sockets)
            close(socket);
    }

    size_t Sockets() const { return m_Sockets.size(); }
    // Requests sent so far.
    size_t Sent() const { return m_Sent; }
    // A new request (a new connect identifier) from the socket.
    void SendFrom(size_t socket)
    {
        // Adding the running count gives each request its own identifier: the first has 0x5EED0000
        // and the third 0x5EED0002. The socket's index serves as the outgoing peer number.
        const std::vector<UInt8> request = Request(UInt16(socket), UInt32(0x5EED0000 + m_Sent));
        EXPECT_EQ(sendto(m_Sockets[socket], request.data(), request.size(), 0,
                         reinterpret_cast<const sockaddr*>(&m_Target), sizeof(m_Target)),
                  ssize_t(request.size()));
        ++m_Sent;
    }
    // The socket's address and port as the log writes it.
    std::string SocketAddress(size_t socket) const
    {
        sockaddr_in bound{};
        socklen_t length = sizeof(bound);
        getsockname(m_Sockets[socket], reinterpret_cast<sockaddr*>(&bound), &length);
        return SystemAddress(ntohl(bound.sin_addr.s_addr), ntohs(bound.sin_port)).ToString();
    }

private:
    // The transport's header to no peer yet with its sent time, then a
    // connect command (acknowledge flag, channel 0xFF, sequence 1).
    static std::vector<UInt8> Request(UInt16 outgoingPeerID, UInt32 connectID)
    {
        // Comes to 52 bytes, 4 of header and 48 of command. The bit stream writes the high byte
        // first, as the transport expects its numbers.
        NetBitStream bytes;
        bytes.Write16(0x8FFF);
        bytes.Write16(0);
        bytes.Write8(0x82);
        bytes.Write8(0xFF);
        bytes.Write16(1);
        bytes.Write16(outgoingPeerID);
        bytes.Write16(0);
        for (UInt32 word : {1400u, 65536u, 3u, 0u, 0u, 5000u, 2u, 2u, connectID, 0u})
            bytes.Write32(word);
        return std::vector<UInt8>(bytes.GetData(), bytes.GetData() + bytes.GetNumberOfBytesUsed());
    }

    sockaddr_in m_Target{};
    std::vector<int> m_Sockets;
    size_t m_Sent = 0;
};

// Counts the transport's connect requests a peer's socket received, on the
// thread that services it; a test waits for the count to learn that the
// connects it sent were handled.
class ConnectCount
{
public:
    // The peer keeps a pointer to this object, so it must not be copied or moved. Declare it after
    // the peer, so that it is destroyed, and the observer removed, while the peer still exists.
    explicit ConnectCount(NetKitPeer& peer) : m_Peer(peer) { peer.ObserveDatagramsForTests(&Observe, this); }
    ~ConnectCount() { m_Peer.ObserveDatagramsForTests(nullptr, nullptr); }
    ConnectCount(const ConnectCount&) = delete;
    ConnectCount& operator=(const ConnectCount&) = delete;

    size_t Count() const { return m_Count.load(); }
    // Waits until at least count were received and the service that took
    // the last of them has ended (it holds the peer's lock, which the
    // peer's getters take).
    bool WaitFor(size_t count)
    {
        // A true result can come early if other clients connect as well, since their requests are
        // counted too.
        const bool reached = WaitUntil([&] { return m_Count.load() >= count; });
        // Called for the lock it takes, not for its result.
        m_Peer.GetNumberOfConnections();
        return reached;
    }

private:
    static void Observe(void* self, const UInt8* data, size_t length)
    {
        UInt32 connectID = 0;
        // The identifier is read but not used. Other datagrams leave the count as it is.
        if (ReadTransportConnectRequest(data, length, connectID))
            ++static_cast<ConnectCount*>(self)->m_Count;
    }

    NetKitPeer& m_Peer;
    std::atomic<size_t> m_Count{0};
};

std::vector<std::string> LoopbackAddresses(const std::string& prefix, int count)
{
    std::vector<std::string> addresses;
    for (int host = 1; host <= count; ++host)
        addresses.push_back(prefix + std::to_string(host));
    return addresses;
}

int CountStartingWith(const LogCapture& log, const std::string& start)
{
    int count = 0;
    // Comparing at position 0 is fine for a message shorter than the start; it just does not
    // match.
    for (const std::string& message : log.Messages())
        count += message.compare(0, start.size(), start) == 0 ? 1 : 0;
    return count;
}

// These must match the peer's log wording exactly. If that wording changes, the checks that expect
// 0 lines would pass without testing anything, so change both together.
const char kRefused[] = "Network kit: refused a connection from ";
const char kClosed[] = "Network kit: closed ";
const char kClosedOldest[] = " connections in their handshakes, to make room for a newer connect.";

TEST(NetKitPeerTests, HalfOpenConnectsKeepNoRealClientOut)
{
    LogCapture log;
    NetKitTestPeer server(4);
    const std::string refused = kRefused;
    // Forty from one address: four take slots, the others are refused with
    // one line, and a client from another address gets in at once.
    HalfOpenFlood oneAddress({"127.0.0.2"}, 40, server.Address());
    // Waits for the first refusal, so the real client asks only after the flood has used up what
    // one address may have.
    ASSERT_TRUE(WaitUntil([&] { return CountStartingWith(log, refused + "127.0.0.2:") > 0; }));
    NetKitTestPeer first;
    ASSERT_TRUE(first.ConnectAndWait(server));
    EXPECT_EQ(CountStartingWith(log, refused + "127.0.0.2:"), 1) << TestLog::LogText();
    EXPECT_TRUE(TestLog::LogContains("4 connections from 127.0.0.2 are in their handshakes."));

    // One from each of forty addresses: those beyond the free slots close
    // the oldest handshakes rather than being refused (one line for all), a
    // client gets in the same way, and what is left of the flood is closed
    // once the transport's handshake time has passed.
    HalfOpenFlood manyAddresses(LoopbackAddresses("127.0.1.", 40), 1, server.Address());
    NetKitTestPeer second;
    ASSERT_TRUE(second.ConnectAndWait(server));
    ASSERT_TRUE(WaitUntil([&] { return TestLog::LogContains("did not finish the transport's handshake in"); }));
    // The two real clients remain, and no half-open connect is counted as a connection.
    EXPECT_EQ(server.Peer().GetNumberOfConnections(), 2u);
    EXPECT_EQ(CountStartingWith(log, refused + "127.0.1."), 0) << TestLog::LogText();
    EXPECT_FALSE(TestLog::LogContains("connection slots are taken.")) << TestLog::LogText();
    EXPECT_TRUE(TestLog::LogContains(kClosedOldest)) << TestLog::LogText();
    EXPECT_EQ(CountStartingWith(log, kClosed), 2) << TestLog::LogText();
}

TEST(NetKitPeerTests, HandshakesBeyondTheBoundInAllCloseTheOldest)
{
    // With slots to spare only the bound of 32 handshakes in all holds. Four
    // half-open connects from each of eight addresses (the most one address
    // may have) fill it; the next connect closes the oldest handshake, once
    // the first of the flood and once, ahead of the flood, a connection
    // through the transport's handshake that never answers the kit's
    // challenge (which is told).
    for (const bool parkedFirst : {false, true})
    {
        SCOPED_TRACE(parkedFirst ? "a connection parked in the kit's handshake first" : "the flood alone");
        LogCapture log;
        NetKitTestPeer server(64);
        // Counts from before the first connect, so the raw host's own request is included in the
        // count taken below.
        ConnectCount received(server.Peer());
        RawEnetHost parked;
        if (parkedFirst)
        {
            ASSERT_TRUE(parked.Connect(server.Address()));
            // A kit frame reaches the raw host once the transport's handshake is through. It is
            // left unanswered, which parks the connection in the kit's handshake.
            ASSERT_TRUE(WaitUntil(
                [&]
                {
                    parked.Service(1);
                    return !parked.KitFrames().empty();
                }));
        }
        // Leaves out the parked host's request, so the wait below asks for the 32 requests of the
        // flood on top of it.
        const size_t before = received.Count();
        HalfOpenFlood flood(LoopbackAddresses("127.0.2.", 8), 4, server.Address());
        ASSERT_TRUE(received.WaitFor(before + flood.Sent()));
        if (!parkedFirst)
        {
            // The flood alone is just within the bound.
            EXPECT_FALSE(TestLog::LogContains(kClosed)) << TestLog::LogText();
            // The 33rd handshake, from a ninth address so that the limit of four for one address
            // plays no part. With the parked host, the flood's own last request is already the
            // 33rd.
            HalfOpenFlood newer({"127.0.2.9"}, 1, server.Address());
            ASSERT_TRUE(received.WaitFor(before + flood.Sent() + newer.Sent()));
        }
        const std::string oldest = parkedFirst ? parked.Address().ToString() : flood.SocketAddress(0);
        EXPECT_TRUE(log.Contains(kClosed + oldest + ", the oldest of 32" + kClosedOldest)) << TestLog::LogText();
        EXPECT_EQ(CountStartingWith(log, kClosed), 1) << TestLog::LogText();
        EXPECT_EQ(CountStartingWith(log, kRefused), 0) << TestLog::LogText();
        if (parkedFirst)
        {
            // The parked host has finished the transport's handshake, so it can be told that it
            // was closed.
            EXPECT_TRUE(parked.WaitForDisconnect(NetKitTestPeer::kWaitSeconds));
        }
    }
}

TEST(NetKitPeerTests, AFloodRenewedFromManyAddressesLetsARealClientJoin)
{
    LogCapture log;
    // Half-open connects from forty addresses fill every slot, then one more
    // comes each round while the client tries to join. Rounds are paced by
    // the server: each waits until the server has handled what was sent, and
    // then gives the client's side a moment (its network thread answers the
    // server's reply; on a loaded machine that thread may lag a few rounds
    // behind). A slot freed only when a handshake times out would be taken
    // again by the flood long before the client asked again.
    // About fifty flood connects a second at most, beside the client.
    constexpr double kClientMomentSeconds = 0.02;
    NetKitTestPeer server(16);
    ConnectCount received(server.Peer());
    HalfOpenFlood flood(LoopbackAddresses("127.0.3.", 40), 1, server.Address());
    ASSERT_TRUE(received.WaitFor(flood.Sent()));
    NetKitTestPeer client;
    ASSERT_TRUE(client.Connect(server.Address()));
    // Any final answer ends the rounds, be it acceptance, a failed attempt or a refusal. A client
    // that was turned away is then reported by its notice and not as a time-out.
    const auto finished = [&](const ReceivedPacket& packet)
    {
        return packet.Identifier() == 14 || packet.Identifier() == 15 || packet.Identifier() == 16 ||
               packet.Identifier() == 18;
    };
    ReceivedPacket outcome;
    size_t rounds = 0;
    const bool ended = WaitUntil(
        [&]
        {
            // Goes round the forty sockets, so round 40 uses the first one again, with a new
            // connect identifier.
            flood.SendFrom(rounds++ % flood.Sockets());
            // The client's connects count too: the wait may end a little early.
            received.WaitFor(flood.Sent());
            return client.WaitFor(finished, &outcome, kClientMomentSeconds, {&server});
        });
    // Tells two failures apart: no answer at all within the wait, and, in the next check, an
    // answer other than acceptance.
    ASSERT_TRUE(ended) << rounds << " rounds";
    ASSERT_EQ(outcome.Identifier(), 14) << "after " << rounds << " rounds\n" << TestLog::LogText();
    EXPECT_TRUE(server.WaitForIdentifier(17));
    EXPECT_EQ(server.Peer().GetNumberOfConnections(), 1u);
    EXPECT_EQ(CountStartingWith(log, kRefused), 0) << TestLog::LogText();
    // Forty connects on sixteen slots close many handshakes, yet the log must hold a single line
    // about it.
    EXPECT_EQ(CountStartingWith(log, kClosed), 1) << TestLog::LogText();
}

TEST(NetKitPeerTests, PeersInSeparateProcessesTalk)
{
    // The two functions run as separate processes and share no memory, so the port the system
    // picked is handed over by name. The server publishes it only after it has started.
    RunInFreshProcesses(
        {[] {
             NetKitTestPeer server(4, "between processes");
             ASSERT_TRUE(server.Started());
             PublishToFreshProcesses("port", std::to_string(server.Address().port));
             ASSERT_TRUE(server.WaitForIdentifier(17));
             ReceivedPacket message;
             ASSERT_TRUE(server.WaitForIdentifier(200, &message));
             EXPECT_EQ(message.bytes, std::vector<UInt8>({200, 4, 2}));
             ASSERT_TRUE(server.SendRaw({201}, kNetReliableOrdered, message.sender));
             // Waits for the client's farewell, so the server does not go away while its answer is
             // still on the way.
             ASSERT_TRUE(server.WaitForIdentifier(19));
         },
         [] {
             std::string port;
             ASSERT_TRUE(WaitForFreshProcessValue("port", port));
             NetKitTestPeer client;
             const SystemAddress server(0x7F000001, static_cast<UInt16>(std::stoi(port)));
             ASSERT_TRUE(client.Connect(server, "between processes"));
             ASSERT_TRUE(client.WaitForIdentifier(14));
             ASSERT_TRUE(client.SendRaw({200, 4, 2}, kNetReliableOrdered, server));
             ASSERT_TRUE(client.WaitForIdentifier(201));
             // Sends the notice the server is waiting for, with up to a second for what is still
             // unacknowledged.
             client.Peer().Shutdown(1000);
         }},
        60);
}
} // namespace
