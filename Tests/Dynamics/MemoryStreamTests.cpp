/*
 * Pins down a byte stream with separate read and write positions over one buffer, either its own
 * or one borrowed from the caller. The tests write or seek, then compare positions, capacity and
 * bytes with exact numbers, covering growth, byte order, refused reads and who keeps a borrowed
 * buffer.
 */
#include "Runtime/Dynamics/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

TEST(MemoryStream, GrowsByAPageOrTwiceTheWrite)
{
    struct Case
    {
        std::vector<UInt32> writes;
        std::vector<UInt32> capacities;
    };
    // A write grows the buffer as soon as position plus size reaches the capacity: 4095 + 1 = 4096
    // turns 4096 into 8192. Up to 4096 bytes add 4096, larger writes add twice their size, so
    // 20000 on top of 16388 gives 56388.
    const Case cases[] = {
        {{4095, 1}, {4096, 8192}},
        {{5000}, {10000}},
        {{4096}, {4096}},
        {{1, 4094, 1}, {4096, 4096, 8192}},
        {{4097, 4097, 20000}, {8194, 16388, 56388}},
    };
    for (const Case& c : cases)
    {
        MemoryStream stream(nullptr, 0);
        EXPECT_EQ(stream.GetCapacity(), 0u);
        std::vector<UInt8> bytes(20000, 0x5A);
        UInt32 written = 0;
        for (std::size_t i = 0; i < c.writes.size(); ++i)
        {
            stream.WriteBytes(bytes.data(), c.writes[i]);
            written += c.writes[i];
            EXPECT_EQ(stream.GetCapacity(), c.capacities[i]) << "write " << i;
            EXPECT_EQ(stream.GetWritePosition(), written);
            EXPECT_EQ(std::uintptr_t(stream.GetBuffer()) % 16, 0u);
        }
        EXPECT_EQ(stream.GetBuffer()[written - 1], 0x5A) << "the written bytes move with the buffer";
    }
}

TEST(MemoryStream, TypedValuesTravelLittleEndianThroughTheBytes)
{
    MemoryStream stream(nullptr, 0);
    stream.WriteUInt8(0xAB).WriteUInt16(0x1234).WriteUInt32(0xDEADBEEF).WriteFloat32(1.5F).WriteFloat64(-2.25);
    ASSERT_EQ(stream.GetWritePosition(), 1u + 2 + 4 + 4 + 8);
    const UInt8 expected[] = {0xAB, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE};
    EXPECT_EQ(std::memcmp(stream.GetBuffer(), expected, sizeof(expected)), 0);
    EXPECT_EQ(stream.ReadUInt8(), 0xAB);
    EXPECT_EQ(stream.ReadUInt16(), 0x1234);
    EXPECT_EQ(stream.ReadUInt32(), 0xDEADBEEFu);
    EXPECT_EQ(stream.ReadFloat32(), 1.5F);
    EXPECT_EQ(stream.ReadFloat64(), -2.25);
}

TEST(MemoryStream, ReadPastTheCapacityCopiesNothing)
{
    MemoryStream stream(nullptr, 6);
    EXPECT_EQ(stream.GetCapacity(), 6u);
    stream.SetReadPosition(4);
    EXPECT_EQ(stream.ReadUInt32(), 0u);
    EXPECT_EQ(stream.GetReadPosition(), 4u) << "the position stays";
    EXPECT_EQ(stream.ReadUInt16(), 0u) << "the last two bytes still read";
    EXPECT_EQ(stream.GetReadPosition(), 6u);
    EXPECT_EQ(stream.ReadUInt8(), 0u);
    EXPECT_EQ(stream.ReadFloat64(), 0.0);
    UInt8 untouched[4] = {1, 2, 3, 4};
    // Position and size add up to more than 32 bits hold, and the destination has only four bytes,
    // so a copy here would overrun it.
    stream.SetReadPosition(0xFFFFFFF0u);
    stream.ReadBytes(untouched, 0xFFFFFFFFu);
    EXPECT_EQ(untouched[0], 1);
}

TEST(MemoryStream, BorrowedBufferIsReadAndLeftToItsOwner)
{
    alignas(16) UInt8 buffer[8] = {7, 0, 0, 0, 9, 0, 0, 0};
    {
        MemoryStream stream(buffer, sizeof(buffer));
        EXPECT_EQ(stream.ReadUInt32(), 7u);
        EXPECT_EQ(stream.ReadUInt32(), 9u);
        // Growing moves the data into a buffer the stream owns.
        stream.WriteUInt32(5);
        // The 5 fitted into bytes 0 to 3. This write ends at 4 + 4 = 8, which reaches the capacity
        // and so triggers the growth.
        stream.WriteUInt32(6);
        EXPECT_NE(stream.GetBuffer(), buffer);
        EXPECT_EQ(stream.GetCapacity(), 8u + 4096);
    }
    EXPECT_EQ(buffer[0], 5);
}
