// The ICMP ping: its request and checksum, the thread's outcomes through a
// socket layer of the test's own, a real ping of 127.0.0.1 where this machine
// lets a process open an ICMP socket, and the manager's queue.

#include "Runtime/Input/InputManager.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPing.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <vector>

namespace NetworkPingTesting
{
// The socket layer of a test: each step succeeds unless told otherwise; the
// receive hands out the scripted datagrams, then times out.
struct Script
{
    bool failOpen = false;
    bool failConnect = false;
    bool shortSend = false;
    bool rawOnly = false;
    std::vector<std::pair<UInt32, std::vector<UInt8>>> replies; // source address (network order), bytes
    size_t next = 0;
    std::vector<UInt8> sent;
    int closes = 0;
    bool zeroReceive = false;
    double timeoutSeconds = 0.0;
};
Script* gScript = nullptr;

int ScriptedOpen(int, int type, int)
{
    if (gScript->failOpen || (gScript->rawOnly && type == SOCK_DGRAM))
    {
        errno = EACCES;
        return -1;
    }
    return 100;
}
int ScriptedSetOption(int, int level, int name, const void* value, unsigned)
{
    if (level == SOL_SOCKET && name == SO_RCVTIMEO)
    {
        const timeval* timeout = static_cast<const timeval*>(value);
        gScript->timeoutSeconds = double(timeout->tv_sec) + double(timeout->tv_usec) / 1e6;
    }
    return 0;
}
int ScriptedConnect(int, const sockaddr*, unsigned)
{
    if (gScript->failConnect)
    {
        errno = ECONNREFUSED;
        return -1;
    }
    return 0;
}
ssize_t ScriptedSend(int, const void* data, size_t length, int)
{
    const UInt8* bytes = static_cast<const UInt8*>(data);
    gScript->sent.assign(bytes, bytes + length);
    return gScript->shortSend ? ssize_t(length / 2) : ssize_t(length);
}
ssize_t ScriptedReceive(int, void* data, size_t length, int, sockaddr* from, unsigned*)
{
    if (gScript->zeroReceive)
        return 0;
    if (gScript->next >= gScript->replies.size())
    {
        // The socket's time-out.
        Thread::Sleep(gScript->timeoutSeconds);
        errno = EAGAIN;
        return -1;
    }
    const auto& reply = gScript->replies[gScript->next++];
    sockaddr_in* address = reinterpret_cast<sockaddr_in*>(from);
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = reply.first;
    const size_t count = std::min(length, reply.second.size());
    std::memcpy(data, reply.second.data(), count);
    return ssize_t(count);
}
int ScriptedClose(int)
{
    ++gScript->closes;
    return 0;
}

void UseScriptedSockets(Script& script)
{
    gScript = &script;
    PingSocketSeams& seams = GetPingSocketSeams();
    seams.open = &ScriptedOpen;
    seams.setOption = &ScriptedSetOption;
    seams.connect = &ScriptedConnect;
    seams.send = &ScriptedSend;
    seams.receive = &ScriptedReceive;
    seams.close = &ScriptedClose;
}

class PingThreadTest : public ::testing::Test
{
protected:
    void SetUp() override { UseScriptedSockets(script); }
    void TearDown() override
    {
        GetPingSocketSeams() = PingSocketSeams();
        gScript = nullptr;
    }

    // Runs the thread's entry on a record of address; answers time and done.
    std::pair<int, bool> Ping(const std::string& address)
    {
        PingTime* record = PingTime::Create(address);
        record->Retain(); // the thread's
        PingThreadMain(record);
        const std::pair<int, bool> result(record->GetTime(), record->IsDone());
        record->Release();
        return result;
    }

    std::vector<UInt8> Reply(UInt8 type = 0)
    {
        UInt8 request[kPingPacketSize];
        BuildEchoRequest(request);
        std::vector<UInt8> reply(request, request + kPingPacketSize);
        reply[0] = type;
        return reply;
    }

    Script script;
    const UInt32 kTarget = htonl(0x7F000001);
};

TEST(PingPacketTest, ChecksumOfHandWorkedBuffers)
{
    struct Case
    {
        std::vector<UInt8> bytes;
        UInt8 stored[2];
    };
    const Case cases[] = {
        // RFC 1071's own example: sum ddf2, checksum 220d (in memory order).
        {{0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7}, {0x22, 0x0D}},
        // Odd length: the last byte alone.
        {{0x01}, {0xFE, 0xFF}},
        {{0x00, 0x01, 0xF2}, {0x0D, 0xFE}},
        // Carries folded back in.
        {{0xFF, 0xFF, 0xFF, 0xFF}, {0x00, 0x00}},
        {{0xFF, 0xFF, 0x01, 0x00}, {0xFE, 0xFF}},
        {{}, {0xFF, 0xFF}},
    };
    for (const Case& c : cases)
    {
        const UInt16 checksum = InternetChecksum(c.bytes.data(), c.bytes.size());
        UInt8 stored[2];
        std::memcpy(stored, &checksum, 2);
        EXPECT_EQ(stored[0], c.stored[0]) << c.bytes.size();
        EXPECT_EQ(stored[1], c.stored[1]) << c.bytes.size();
    }
}

TEST(PingPacketTest, EchoRequestLayoutAndChecksumVerify)
{
    UInt8 packet[kPingPacketSize];
    BuildEchoRequest(packet);
    EXPECT_EQ(packet[0], 8);
    EXPECT_EQ(packet[1], 0);
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(packet[i], 0) << i;
    for (int i = 8; i < 63; ++i)
        EXPECT_EQ(packet[i], 'X') << i;
    EXPECT_EQ(packet[63], 0);
    // The stored checksum makes the whole packet sum to zero.
    EXPECT_EQ(InternetChecksum(packet, sizeof packet), 0);
    UInt8 expected[kPingPacketSize];
    std::memcpy(expected, packet, sizeof packet);
    expected[2] = expected[3] = 0;
    const UInt16 checksum = InternetChecksum(expected, sizeof expected);
    EXPECT_EQ(std::memcmp(packet + 2, &checksum, 2), 0);
}

TEST_F(PingThreadTest, FailuresStoreMinusOneAndDone)
{
    struct Case
    {
        const char* name;
        void (*arrange)(Script&);
    };
    const Case cases[] = {
        {"no socket", [](Script& s) { s.failOpen = true; }},
        {"connect refused", [](Script& s) { s.failConnect = true; }},
        {"short send", [](Script& s) { s.shortSend = true; }},
        {"nothing to receive", [](Script& s) { s.zeroReceive = true; }},
    };
    for (const Case& c : cases)
    {
        script = Script();
        c.arrange(script);
        EXPECT_EQ(Ping("127.0.0.1"), std::make_pair(-1, true)) << c.name;
        EXPECT_EQ(script.closes, c.arrange == cases[0].arrange ? 0 : 1) << c.name;
    }
    script = Script();
    EXPECT_EQ(Ping(""), std::make_pair(-1, true));
    EXPECT_TRUE(script.sent.empty());
}

TEST_F(PingThreadTest, OnlyTheEchoReplyFromTheTargetCounts)
{
    // The request itself, a reply from elsewhere and one with other data are
    // read past; the time-out ends the ping after about a second.
    std::vector<UInt8> otherData = Reply();
    otherData[20] = 'Y';
    script.replies = {{kTarget, Reply(8)}, {htonl(0x7F000002), Reply()}, {kTarget, otherData}};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Ping("127.0.0.1"), std::make_pair(-1, true));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 0.9);
    EXPECT_EQ(script.next, 3U);
    // The request went out as laid out.
    UInt8 request[kPingPacketSize];
    BuildEchoRequest(request);
    EXPECT_EQ(script.sent, std::vector<UInt8>(request, request + kPingPacketSize));

    // After them, the reply counts.
    script = Script();
    script.replies = {{kTarget, Reply(8)}, {kTarget, Reply()}};
    const auto answered = Ping("127.0.0.1");
    EXPECT_GE(answered.first, 0);
    EXPECT_TRUE(answered.second);
    EXPECT_EQ(script.closes, 1);
}

TEST_F(PingThreadTest, RawSocketRepliesCarryTheIpHeader)
{
    script.rawOnly = true;
    std::vector<UInt8> withHeader(20, 0);
    withHeader[0] = 0x45;
    const std::vector<UInt8> reply = Reply();
    withHeader.insert(withHeader.end(), reply.begin(), reply.end());
    // Without its header the same bytes are not a reply of a raw socket.
    script.replies = {{kTarget, reply}, {kTarget, withHeader}};
    const auto answered = Ping("127.0.0.1");
    EXPECT_GE(answered.first, 0);
    EXPECT_EQ(script.next, 2U);
}

// Whether this machine lets the process open an ICMP socket of either kind.
bool CanOpenIcmpSocket()
{
    for (int type : {SOCK_DGRAM, SOCK_RAW})
    {
        const int s = socket(AF_INET, type, IPPROTO_ICMP);
        if (s >= 0)
        {
            close(s);
            return true;
        }
    }
    return false;
}

TEST(PingTest, LoopbackAnswers)
{
    if (!CanOpenIcmpSocket())
        GTEST_SKIP() << "this machine lets the process open neither a datagram nor a raw ICMP socket";
    PingTime* record = PingTime::Create("127.0.0.1");
    record->Retain();
    PingThreadMain(record);
    EXPECT_TRUE(record->IsDone());
    EXPECT_GE(record->GetTime(), 0);
    record->Release();
}

TEST(PingTest, TheManagerRunsQueuedPingsOneAfterAnotherAndQuitWaits)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartPlayer(DefaultDataFolder()));
            NetworkManager& network = GetNetworkManager();
            // Each ping waits out its second: nothing answers.
            static Script script;
            UseScriptedSockets(script);
            GetPingSocketSeams().receive = [](int, void*, size_t, int, sockaddr*, unsigned*) -> ssize_t
            {
                Thread::Sleep(0.3);
                errno = EAGAIN;
                return -1;
            };

            PingTime* first = PingTime::Create("127.0.0.1");
            PingTime* second = PingTime::Create("127.0.0.1");
            network.QueuePing(first);
            network.QueuePing(second);
            network.NetworkUpdate();
            EXPECT_TRUE(network.IsPingRunning());
            EXPECT_EQ(network.GetQueuedPingCount(), 1U);
            // One at a time: the second starts only once the first is done.
            ASSERT_TRUE(WaitUntil(
                [&]
                {
                    network.NetworkUpdate();
                    if (!first->IsDone())
                    {
                        EXPECT_EQ(network.GetQueuedPingCount(), 1U);
                    }
                    return network.GetQueuedPingCount() == 0;
                },
                10.0));
            EXPECT_TRUE(first->IsDone());
            EXPECT_EQ(first->GetTime(), -1);
            EXPECT_TRUE(network.IsPingRunning());
            EXPECT_FALSE(second->IsDone());

            // The quit hook returns only once the running ping has ended.
            GetInputManager().SetQuitRequested(true);
            network.NetworkOnApplicationQuit();
            EXPECT_FALSE(network.IsPingRunning());
            EXPECT_TRUE(second->IsDone());
            first->Release();
            second->Release();

            // A record still queued at quit is released by the queue.
            PingTime* third = PingTime::Create("127.0.0.1");
            network.QueuePing(third);
            network.NetworkOnApplicationQuit();
            EXPECT_EQ(network.GetQueuedPingCount(), 0U);
            EXPECT_FALSE(third->IsDone());
            third->Release();
        });
}
} // namespace NetworkPingTesting
