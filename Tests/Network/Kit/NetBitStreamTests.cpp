/*
 * Pins down the bit layout that NetBitStream writes and the rules its reads follow. Expected bytes
 * are worked out by hand first, so a writer and reader that share the same mistake cannot hide it
 * from a plain round trip. Later tests cover reads that run out of bits, mixed fields at eight
 * starting offsets, and raw runs of bits copied between streams. Fields carry no tags or lengths
 * of their own, so the reads in these tests must repeat the order and widths of the writes.
 */
#include "Runtime/Network/Kit/NetBitStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
// Copies the used bytes, with a partly filled last byte counted whole. Comparisons therefore also
// check the unused low bits, which the expected tables give as zero: one written bit of 1 must
// yield exactly 0x80.
std::vector<UInt8> BytesOf(const NetBitStream& stream)
{
    return std::vector<UInt8>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

struct WriteCase
{
    const char* what;
    std::function<void(NetBitStream&)> write;
    std::vector<UInt8> bytes;
    // Checked beside the bytes because padding hides the length: {0x12, 0xC0} would look the same
    // for 10 bits as for 16.
    size_t bits;
};

TEST(NetBitStreamTests, WritesFieldsAsWorkedOutByHand)
{
    // WriteBitsOf sends whole bytes lowest first, then the leftover low bits at the top of the
    // next byte. For 29 bits of 0x1ABCDEF0 that is F0 DE BC, then the low five bits of 0x1A,
    // 11010, padded to 0xD0. Write16, Write32 and Write64 put the highest byte first instead.
    // After a single 1 bit, 0x312 becomes 1 00010010 11, which packs to 0x89 0x60.
    const std::vector<WriteCase> cases = {
        {"bits 1 0 1 1 fill from the top", [](NetBitStream& s) { s.WriteBit(1); s.WriteBit(0); s.WriteBit(1); s.WriteBit(1); }, {0xB0}, 4},
        {"1 bit of 1", [](NetBitStream& s) { s.WriteBitsOf(UInt32(1), 1); }, {0x80}, 1},
        {"3 bits of 5", [](NetBitStream& s) { s.WriteBitsOf(UInt32(5), 3); }, {0xA0}, 3},
        {"8 bits of 0xA5", [](NetBitStream& s) { s.WriteBitsOf(UInt32(0xA5), 8); }, {0xA5}, 8},
        {"10 bits of 0x312: low byte whole, then 2 low bits of the next", [](NetBitStream& s) { s.WriteBitsOf(UInt32(0x312), 10); }, {0x12, 0xC0}, 10},
        {"12 bits of 0xABC", [](NetBitStream& s) { s.WriteBitsOf(UInt32(0xABC), 12); }, {0xBC, 0xA0}, 12},
        {"14 bits of 0x2A5B", [](NetBitStream& s) { s.WriteBitsOf(UInt32(0x2A5B), 14); }, {0x5B, 0xA8}, 14},
        {"29 bits of 0x1ABCDEF0", [](NetBitStream& s) { s.WriteBitsOf(UInt32(0x1ABCDEF0), 29); }, {0xF0, 0xDE, 0xBC, 0xD0}, 29},
        {"32 bits of 0x11223344 in memory order", [](NetBitStream& s) { s.WriteBitsOf(UInt32(0x11223344), 32); }, {0x44, 0x33, 0x22, 0x11}, 32},
        {"a bit, then 10 bits of 0x312", [](NetBitStream& s) { s.WriteBit(1); s.WriteBitsOf(UInt32(0x312), 10); }, {0x89, 0x60}, 11},
        {"16-bit in network order", [](NetBitStream& s) { s.Write16(0x1234); }, {0x12, 0x34}, 16},
        {"32-bit in network order", [](NetBitStream& s) { s.Write32(0x11223344); }, {0x11, 0x22, 0x33, 0x44}, 32},
        {"64-bit in network order", [](NetBitStream& s) { s.Write64(0x0102030405060708ull); }, {1, 2, 3, 4, 5, 6, 7, 8}, 64},
        {"float 1.0", [](NetBitStream& s) { s.WriteFloat(1.0f); }, {0x3F, 0x80, 0x00, 0x00}, 32},
        {"float -2.5", [](NetBitStream& s) { s.WriteFloat(-2.5f); }, {0xC0, 0x20, 0x00, 0x00}, 32},
        {"identifier after a bit", [](NetBitStream& s) { s.WriteBit(0); s.Write8(0xFF); }, {0x7F, 0x80}, 9},
        {"127.0.0.1:7777: complemented address, then the port", [](NetBitStream& s) { s.WriteSystemAddress(SystemAddress(0x7F000001, 7777)); }, {0x80, 0xFF, 0xFF, 0xFE, 0x1E, 0x61}, 48},
    };
    for (const WriteCase& testCase : cases)
    {
        NetBitStream stream;
        testCase.write(stream);
        EXPECT_EQ(BytesOf(stream), testCase.bytes) << testCase.what;
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), testCase.bits) << testCase.what;
    }
}

TEST(NetBitStreamTests, ReadsFieldsBackFromHandWrittenBytes)
{
    const UInt8 tenBits[] = {0x12, 0xC0};
    NetBitStream stream(tenBits, sizeof(tenBits));
    // Starts as all ones so that a read which set just the low 10 bits, leaving the upper 22 as
    // they were, would fail the comparison.
    UInt32 value = 0xFFFFFFFF;
    ASSERT_TRUE(stream.ReadBitsOf(value, 10));
    EXPECT_EQ(value, 0x312u);

    // The address travels complemented: 0x7F000001 becomes 0x80FFFFFE. The port follows
    // uncomplemented, 7777 being 0x1E61.
    const UInt8 address[] = {0x80, 0xFF, 0xFF, 0xFE, 0x1E, 0x61};
    NetBitStream addressStream(address, sizeof(address));
    SystemAddress read;
    ASSERT_TRUE(addressStream.ReadSystemAddress(read));
    EXPECT_EQ(read, SystemAddress(0x7F000001, 7777));
    EXPECT_EQ(read.ToString(), "127.0.0.1:7777");
    EXPECT_EQ(read.ToString(false), "127.0.0.1");
}

TEST(NetBitStreamTests, ReadsPastTheEndFailAndLeaveTheTargetUntouched)
{
    const UInt8 one[] = {0xAB};
    NetBitStream stream(one, sizeof(one));
    // 0xAB is 10101011; skipping three bits leaves 01011, too few for the 16-, 6-, 8- and 48-bit
    // reads tried next.
    ASSERT_TRUE(stream.IgnoreBits(3));
    UInt16 word = 0xBEEF;
    EXPECT_FALSE(stream.Read16(word));
    EXPECT_EQ(word, 0xBEEF);
    UInt32 field = 0xCAFE;
    EXPECT_FALSE(stream.ReadBitsOf(field, 6));
    EXPECT_EQ(field, 0xCAFEu);
    UInt8 byte = 0x11;
    EXPECT_FALSE(stream.Read8(byte));
    EXPECT_EQ(byte, 0x11);
    SystemAddress address(1, 2);
    EXPECT_FALSE(stream.ReadSystemAddress(address));
    EXPECT_EQ(address, SystemAddress(1, 2));
    // The four failed reads must consume nothing, otherwise the five-bit read below would no
    // longer find 01011, which is 0x0B.
    EXPECT_EQ(stream.GetReadOffset(), 3u);
    // What is left still reads.
    ASSERT_TRUE(stream.ReadBitsOf(field, 5));
    EXPECT_EQ(field, 0x0Bu);
    // Preset to true so that a failed read that stored false would be noticed.
    bool bit = true;
    EXPECT_FALSE(stream.ReadBit(bit));
    EXPECT_TRUE(bit);
}

TEST(NetBitStreamTests, MixedFieldsRoundTripAtEveryBitOffset)
{
    // The prefix shifts the fields through the eight possible positions within a byte, so those
    // wider than a few bits get split across bytes in different places.
    for (int offset = 0; offset < 8; ++offset)
    {
        NetBitStream stream;
        for (int bit = 0; bit < offset; ++bit)
            stream.WriteBit(bit % 2 == 0);
        stream.WriteBit(true);
        stream.WriteBitsOf(UInt32(0x3FF), 10);
        stream.WriteBitsOf(UInt32(0x1ABCDEF0), 29);
        stream.Write8(131);
        stream.Write16(0xFEDC);
        stream.Write32(0x89ABCDEF);
        stream.Write64(0x0123456789ABCDEFull);
        // Exactly -5/32, which a float holds without rounding, so the comparison after the read
        // can demand equality.
        stream.WriteFloat(-0.15625f);
        stream.WriteSystemAddress(SystemAddress(0xC0A80102, 50005));
        const UInt8 raw[] = {1, 2, 3};
        stream.WriteBytes(raw, sizeof(raw));

        NetBitStream copy(stream.GetData(), stream.GetNumberOfBytesUsed());
        // Bytes alone cannot say where the last field ends. At offset 3 the stream holds 267 bits
        // in 34 bytes; without this the copy would count the 5 padding bits as unread and fail the
        // final check.
        copy.SetWriteOffset(stream.GetNumberOfBitsUsed());
        for (NetBitStream* reader : {&stream, &copy})
        {
            reader->ResetReadPointer();
            ASSERT_TRUE(reader->IgnoreBits(offset));
            bool flag = false;
            UInt32 ten = 0, twentyNine = 0, thirtyTwo = 0;
            UInt8 identifier = 0, bytes[3] = {};
            UInt16 sixteen = 0;
            UInt64 sixtyFour = 0;
            float number = 0;
            SystemAddress address;
            // ASSERT rather than EXPECT, because a failed read leaves the position behind and the
            // reads after it would pick up the wrong bits.
            ASSERT_TRUE(reader->ReadBit(flag));
            ASSERT_TRUE(reader->ReadBitsOf(ten, 10));
            ASSERT_TRUE(reader->ReadBitsOf(twentyNine, 29));
            ASSERT_TRUE(reader->Read8(identifier));
            ASSERT_TRUE(reader->Read16(sixteen));
            ASSERT_TRUE(reader->Read32(thirtyTwo));
            ASSERT_TRUE(reader->Read64(sixtyFour));
            ASSERT_TRUE(reader->ReadFloat(number));
            ASSERT_TRUE(reader->ReadSystemAddress(address));
            ASSERT_TRUE(reader->ReadBytes(bytes, 3));
            EXPECT_TRUE(flag);
            EXPECT_EQ(ten, 0x3FFu) << offset;
            EXPECT_EQ(twentyNine, 0x1ABCDEF0u) << offset;
            EXPECT_EQ(identifier, 131) << offset;
            EXPECT_EQ(sixteen, 0xFEDC) << offset;
            EXPECT_EQ(thirtyTwo, 0x89ABCDEFu) << offset;
            EXPECT_EQ(sixtyFour, 0x0123456789ABCDEFull) << offset;
            EXPECT_EQ(number, -0.15625f) << offset;
            EXPECT_EQ(address, SystemAddress(0xC0A80102, 50005)) << offset;
            EXPECT_EQ(bytes[2], 3) << offset;
            EXPECT_EQ(reader->GetNumberOfUnreadBits(), 0u) << offset;
        }
    }
}

TEST(NetBitStreamTests, PositionsCopiesAndStreamOrderBits)
{
    NetBitStream source;
    source.Write8(200);
    source.WriteBit(true);
    source.WriteBit(false);
    source.WriteBit(true);
    ASSERT_EQ(source.GetNumberOfBitsUsed(), 11u);
    // Skips the byte 200, so the three bits 101 are what remains to be copied.
    source.SetReadOffset(8);
    NetBitStream rest;
    rest.WriteBit(false);
    // Appends the unread bits at the current bit position and uses them up in the source: 0
    // followed by 101 gives 0101, stored as 0x50.
    rest.WriteRest(source);
    EXPECT_EQ(source.GetNumberOfUnreadBits(), 0u);
    EXPECT_EQ(BytesOf(rest), std::vector<UInt8>({0x50}));
    EXPECT_EQ(rest.GetNumberOfBitsUsed(), 4u);

    // Stream-order bits keep the top bits of a partial byte.
    NetBitStream partial;
    const UInt8 thirteen[] = {0xB3, 0xA8};
    partial.WriteBit(true);
    // The 13 bits are 10110011 and the top five of 0xA8, 10101. Behind the leading 1 they pack to
    // 11011001 110101, so 0xD9 0xD4. WriteBitsOf would have taken the low bits of the partial
    // byte.
    partial.WriteStreamBits(thirteen, 13);
    EXPECT_EQ(BytesOf(partial), std::vector<UInt8>({0xD9, 0xD4}));
    partial.SetReadOffset(1);
    UInt8 back[2] = {};
    ASSERT_TRUE(partial.ReadStreamBits(back, 13));
    EXPECT_EQ(back[0], 0xB3);
    EXPECT_EQ(back[1], 0xA8);

    // Moving the write position back shortens the stream; four bits still occupy one byte.
    partial.SetWriteOffset(4);
    EXPECT_EQ(partial.GetNumberOfBitsUsed(), 4u);
    EXPECT_EQ(partial.GetNumberOfBytesUsed(), 1u);
    // The reads above moved the read position to 14, so this shows that Reset rewinds reading as
    // well as writing.
    partial.Reset();
    EXPECT_EQ(partial.GetNumberOfBitsUsed(), 0u);
    EXPECT_EQ(partial.GetReadOffset(), 0u);
}
} // namespace
