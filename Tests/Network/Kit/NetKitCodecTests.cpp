/*
 * Checks the text and packet formats built on top of NetBitStream: address texts, length-prefixed
 * strings and RPC packets. Strings and packets are written into a stream and parsed back, then
 * damaged or cut input is fed to the same parsers. Refused addresses and strings must leave the
 * caller's output as it was, while a refused packet must give an error text.
 */
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitAddress.h"
#include "Runtime/Network/Kit/NetKitCompressedString.h"
#include "Runtime/Network/Kit/NetKitRpcPacket.h"

#include <gtest/gtest.h>

namespace
{
TEST(NetKitCodecTests, ParsesAddressTexts)
{
    struct Case
    {
        const char* text;
        bool parses;
        // Compared when the text parses; the {} in refused rows is ignored.
        SystemAddress address;
    };
    // The default port 9000 fills in when the text has no colon. A colon with nothing after it is
    // refused rather than given the default, and 70000 is refused because a port has 16 bits and
    // ends at 65535.
    const Case cases[] = {
        {"127.0.0.1", true, SystemAddress(0x7F000001, 9000)},
        {"localhost", true, SystemAddress(0x7F000001, 9000)},
        {"localhost:25000", true, SystemAddress(0x7F000001, 25000)},
        {"192.168.1.20:50005", true, SystemAddress(0xC0A80114, 50005)},
        {"192.168.1.20:", false, {}},
        {"192.168.1.20:70000", false, {}},
        {"192.168.1", false, {}},
        {"not an address", false, {}},
        {"", false, {}},
    };
    for (const Case& testCase : cases)
    {
        // A value that no row expects, so a refused text that still wrote to the output would
        // show.
        SystemAddress address(1, 1);
        EXPECT_EQ(ParseSystemAddress(testCase.text, 9000, address), testCase.parses) << testCase.text;
        EXPECT_EQ(address, testCase.parses ? testCase.address : SystemAddress(1, 1)) << testCase.text;
    }
    std::string dotted;
    EXPECT_TRUE(ResolveHostName("localhost", dotted));
    EXPECT_EQ(dotted, "127.0.0.1");
    EXPECT_TRUE(ResolveHostName("10.1.2.3", dotted));
    EXPECT_EQ(dotted, "10.1.2.3");
    // The largest 64-bit unsigned value, which would print as -1 if it were treated as signed.
    EXPECT_EQ(NetGUIDToString(18446744073709551615ull), "18446744073709551615");
}

TEST(NetKitCodecTests, CompressedStringsRoundTripAndRefuseOversizedCounts)
{
    for (const std::string& text : {std::string(), std::string("__RPCNetworkInstantiate"), std::string(300, 'x'),
                                   std::string("\xC3\xA9t\xC3\xA9")})
    {
        NetBitStream stream;
        // One leading bit pushes the string off the byte boundary, so count and characters
        // straddle bytes.
        stream.WriteBit(true);
        WriteCompressedString(stream, text);
        stream.ResetReadPointer();
        stream.IgnoreBits(1);
        std::string read = "untouched";
        ASSERT_TRUE(ReadCompressedString(stream, 4096, read));
        EXPECT_EQ(read, text);
        EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
    }
    // A count far beyond the bytes left, one beyond the cap, one that does
    // not end: nothing read, nothing allocated.
    const std::vector<std::vector<UInt8>> malformed = {
        {0xFF, 0xFF, 0xFF, 0x7F, 'a'}, {0x05, 'a', 'b'}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {}};
    // The count 5 in {0x05, 'a', 'b'} is well under the cap of 4096, yet two bytes follow, so the
    // bytes left must be checked as well as the cap.
    for (const std::vector<UInt8>& bytes : malformed)
    {
        NetBitStream stream(bytes.data(), bytes.size());
        std::string read = "untouched";
        EXPECT_FALSE(ReadCompressedString(stream, 4096, read));
        EXPECT_EQ(read, "untouched");
        // A refusal also gives back the count already read.
        EXPECT_EQ(stream.GetReadOffset(), 0u);
    }
    NetBitStream capped;
    // All five characters are present, so the cap of 4 alone causes this refusal.
    WriteCompressedString(capped, std::string(5, 'x'));
    std::string read;
    EXPECT_FALSE(ReadCompressedString(capped, 4, read));
}

TEST(NetKitCodecTests, RpcPacketsCarryTheIdentifierWhereTheEngineLooks)
{
    const UInt8 payload[] = {0xB3, 0xA8};
    const UInt64 timestamp = 0x0102030405060708ull;
    NetBitStream plain;
    WriteRpcPacket(plain, "Fire", payload, 13, nullptr);
    EXPECT_EQ(plain.GetData()[0], 11);
    NetBitStream stamped;
    WriteRpcPacket(stamped, "Fire", payload, 13, &timestamp);
    // A stamped packet starts with 27, holds the eight timestamp bytes at 1 to 8, and carries the
    // RPC identifier 11 at index 9. NetKitPacketIdentifier has to look past the stamp to return
    // 11.
    EXPECT_EQ(stamped.GetData()[0], 27);
    EXPECT_EQ(stamped.GetData()[9], 11);
    EXPECT_EQ(NetKitPacketIdentifier(stamped.GetData(), stamped.GetNumberOfBytesUsed()), 11);
    // The size is known without writing the packet.
    const std::vector<UInt8> padding(300, 0x5A);
    for (const std::string& name : {std::string("Fire"), std::string("__RPCNetworkInstantiate"), std::string(200, 'q')})
    {
        // 2400 bits use up the 300 padding bytes exactly; a larger count here needs a larger
        // buffer.
        for (UInt32 bits : {0u, 13u, 2400u})
        {
            // The cast gives both list elements the same type, without which the braced list would
            // not compile.
            for (const UInt64* stamp : {static_cast<const UInt64*>(nullptr), &timestamp})
            {
                NetBitStream written;
                WriteRpcPacket(written, name, padding.data(), bits, stamp);
                EXPECT_EQ(RpcPacketSize(name, bits, stamp != nullptr), written.GetNumberOfBytesUsed())
                    << name << " " << bits;
            }
        }
    }

    NetKitRpcCall call;
    std::string error;
    ASSERT_TRUE(ParseRpcPacket(stamped.GetData(), stamped.GetNumberOfBytesUsed(), call, error)) << error;
    EXPECT_EQ(call.name, "Fire");
    EXPECT_EQ(call.bitCount, 13u);
    // 13 bits come back as two bytes, with the last five at the top of the second.
    EXPECT_EQ(call.payload, std::vector<UInt8>({0xB3, 0xA8}));
    EXPECT_TRUE(call.hasTimestamp);
    EXPECT_EQ(call.timestamp, timestamp);

    // Every cut of the packet fails with a sentence.
    for (size_t length = 0; length < stamped.GetNumberOfBytesUsed(); ++length)
    {
        // Cleared on each pass, or a message left from the previous length would satisfy the check
        // below.
        error.clear();
        EXPECT_FALSE(ParseRpcPacket(stamped.GetData(), length, call, error)) << length;
        EXPECT_FALSE(error.empty()) << length;
    }
}
} // namespace
