#include "Runtime/Network/Kit/NetKitRefusalLog.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const SystemAddress kSender(0x0A000001, 4000);
const SystemAddress kOther(0x0A000002, 4000);

NetKitRefusal Refusal(const SystemAddress& sender, const std::string& kind, const std::string& message)
{
    NetKitRefusal refusal;
    refusal.sender = sender;
    refusal.kind = kind;
    refusal.message = message;
    refusal.file = "Runtime/Network/Kit/Refusing.cpp";
    refusal.line = 12;
    refusal.mode = kLogEngineError;
    refusal.instanceID = 34;
    return refusal;
}

std::string Summary(unsigned long long count, const std::string& from, int seconds, const std::string& message)
{
    return std::to_string(count) + " more like this from " + from + " in the last " + std::to_string(seconds) +
           " s: " + message;
}

TEST(NetKitRefusalLogTests, OneKindFromOneSenderIsLoggedOnceThenCountedAndSummedUp)
{
    LogCapture log;
    NetKitRefusalLog refusals(5000);
    // A flood: one line, then nothing until the interval has passed.
    for (UInt64 now = 1000; now < 6000; now += 10)
        refusals.Log(Refusal(kSender, "a", "first a"), now);
    ASSERT_EQ(log.Messages(), (std::vector<std::string>{"first a"}));
    const LoggedEntry entry = log.Entries()[0];
    EXPECT_EQ(entry.file, "Runtime/Network/Kit/Refusing.cpp");
    EXPECT_EQ(entry.line, 12);
    EXPECT_EQ(entry.mode, kLogEngineError);
    EXPECT_EQ(entry.instanceID, 34);

    // The next refusal after the interval sums up the count, itself among it.
    refusals.Log(Refusal(kSender, "a", "later a"), 6000);
    EXPECT_EQ(log.Messages().back(), Summary(500, kSender.ToString(), 5, "first a"));
    EXPECT_EQ(log.Entries().back().mode, kLogEngineError);

    // Other kinds and other senders have lines of their own.
    refusals.Log(Refusal(kSender, "b", "first b"), 6001);
    refusals.Log(Refusal(kOther, "a", "a from other"), 6002);
    EXPECT_EQ(log.Messages().size(), 4u);

    // A count left when the flood stops comes out at the next flush that is
    // due, and nothing before.
    refusals.Log(Refusal(kSender, "a", "again"), 7000);
    refusals.Log(Refusal(kSender, "a", "again"), 7001);
    refusals.Flush(10999);
    EXPECT_EQ(log.Messages().size(), 4u);
    refusals.Flush(11000);
    EXPECT_EQ(log.Messages().back(), Summary(2, kSender.ToString(), 5, "first a"));
    EXPECT_EQ(log.Messages().size(), 5u);

    // Quiet for a whole interval after its last line: forgotten, so that it
    // is logged in full when it comes again.
    refusals.Flush(16000);
    EXPECT_EQ(refusals.GetFollowedKinds(), 0u);
    refusals.Log(Refusal(kSender, "a", "back again"), 16001);
    EXPECT_EQ(log.Messages().back(), "back again");
}

TEST(NetKitRefusalLogTests, KindsBeyondTheTableShareOneCount)
{
    LogCapture log;
    NetKitRefusalLog refusals(5000, 4);
    // Four senders fill the table; a hundred more, as spoofed addresses
    // would, give one line and one count.
    for (UInt32 sender = 0; sender < 104; ++sender)
        refusals.Log(Refusal(SystemAddress(0x0A000000 + sender, 9), "a", "from " + std::to_string(sender)), 100);
    EXPECT_EQ(refusals.GetFollowedKinds(), 4u);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"from 0", "from 1", "from 2", "from 3", "from 4"}));
    refusals.Flush(5100);
    EXPECT_EQ(log.Messages().back(), Summary(99, "other senders", 5, "from 4"));
    // The quiet ones leave and make room.
    refusals.Flush(10100);
    EXPECT_EQ(refusals.GetFollowedKinds(), 0u);
    refusals.Log(Refusal(kOther, "a", "room again"), 10200);
    EXPECT_EQ(log.Messages().back(), "room again");
    EXPECT_EQ(refusals.GetFollowedKinds(), 1u);
}
} // namespace
