/*
 * Pins down how network view IDs are packed into bits, read back, printed and serialized, and how
 * blocks of them are handed to players. A table gives the exact bits expected of each ID; one test
 * writes it and reads it back, another feeds hand-written bits, some of them cut short, to the
 * reader. The allocator tests then follow batches from the server's hand-out to a client's free
 * ranges and ask who owns an ID. The two halves share one limit: an allocated ID must fit in 29
 * bits, so batches that would pass it are refused.
 */
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/NetworkViewIDAllocator.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string Bits(const NetBitStream& stream)
{
    // Takes each byte from its highest bit down, the order in which the stream fills it: bit 0 is
    // the top bit of byte 0, bit 9 the second of byte 1. Only used bits are read, so padding in
    // the last byte never shows.
    std::string bits;
    for (size_t i = 0; i < stream.GetNumberOfBitsUsed(); ++i)
        bits += (stream.GetData()[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    return bits;
}

// One ID with the exact bits it must be written as.
struct FormCase
{
    NetworkViewID id;
    const char* bits; // nullptr: no form
};

// A leading 0 means 16 bits, 10 means 32; the next bit is 0 for a scene ID, 1 for an allocated
// one. Scene IDs put the level prefix first, and numbers wider than a byte go low byte first: 677
// is 0x2A5, so A5 (10100101) comes before the remaining 10. The cases sit on the edges: a scene
// number above 1023 or a prefix above 15 needs 32 bits, and above 16383 or 32767 there is no form.
// Allocated IDs change form at 16384 and end at 536870911.
const FormCase kForms[] = {
    {NetworkViewID::Scene(1023, 15), "00"
                                     "1111"
                                     "11111111"
                                     "11"},
    {NetworkViewID::Scene(677, 3), "00"
                                   "0011"
                                   "10100101"
                                   "10"}, // 0x2A5: high byte not 0
    {NetworkViewID::Scene(1, 0), "00"
                                 "0000"
                                 "00000001"
                                 "00"},
    {NetworkViewID::Scene(1024, 0), "100"
                                    "00000000"
                                    "0000000"
                                    "00000000"
                                    "000100"},
    {NetworkViewID::Scene(5, 16), "100"
                                  "00010000"
                                  "0000000"
                                  "00000101"
                                  "000000"},
    {NetworkViewID::Scene(16383, 32767), "100"
                                         "11111111"
                                         "1111111"
                                         "11111111"
                                         "111111"},
    {NetworkViewID::Scene(0x2A5C, 0), "100"
                                      "00000000"
                                      "0000000"
                                      "01011100"
                                      "101010"},
    {NetworkViewID::Scene(16384, 0), nullptr},
    {NetworkViewID::Scene(3, 32768), nullptr},
    {NetworkViewID::Allocated(16383), "01"
                                      "11111111"
                                      "111111"},
    {NetworkViewID::Allocated(0x2A5C), "01"
                                       "01011100"
                                       "101010"},
    {NetworkViewID::Allocated(16384), "101"
                                      "00000000"
                                      "01000000"
                                      "00000000"
                                      "00000"},
    {NetworkViewID::Allocated(536870911), "101"
                                          "11111111"
                                          "11111111"
                                          "11111111"
                                          "11111"},
    {NetworkViewID::Allocated(536870912), nullptr},
    {NetworkViewID::Allocated(0xFFFFFFFF), nullptr},
};

TEST(NetworkViewID, CompactFormsAndTheirBits)
{
    for (const FormCase& c : kForms)
    {
        // Names the ID in each failure message, since all cases share the same checks.
        SCOPED_TRACE(ViewIDToString(c.id));
        NetBitStream stream;
        EXPECT_EQ(WriteViewID(stream, c.id), c.bits != nullptr);
        if (c.bits == nullptr)
        {
            // A refused ID must leave the stream untouched, or the reader would meet half a form.
            EXPECT_EQ(stream.GetNumberOfBitsUsed(), 0u);
            continue;
        }
        EXPECT_EQ(Bits(stream), c.bits);
        EXPECT_EQ(static_cast<int>(stream.GetNumberOfBitsUsed()), ViewIDCompactBitCount(c.id));
        // At every bit offset the ID reads back whole.
        for (int offset = 0; offset < 8; ++offset)
        {
            // The offset is made of 1 bits, and one more follows the ID. After the read exactly
            // that last bit must be left, which shows that the reader took neither too few bits
            // nor too many.
            NetBitStream shifted;
            for (int i = 0; i < offset; ++i)
                shifted.WriteBit(true);
            ASSERT_TRUE(WriteViewID(shifted, c.id));
            shifted.WriteBit(true);
            ASSERT_TRUE(shifted.IgnoreBits(offset));
            // Starts from an ID that is not in the table, so a read that reports success without
            // storing anything is caught.
            NetworkViewID read = NetworkViewID::Allocated(99);
            ASSERT_TRUE(ReadViewID(shifted, read));
            EXPECT_EQ(read, c.id);
            EXPECT_EQ(shifted.GetNumberOfUnreadBits(), 1u);
        }
    }
}

TEST(NetworkViewID, ShortStreamsFailAndLeaveTheIDUnassigned)
{
    // Each form is tried one bit short and, next to it, complete.
    struct Case
    {
        const char* bits;
        bool ok;
        NetworkViewID expected;
    };
    // The 16-bit success splits into 00, prefix 0001, low byte 00000001 and high bits 00, giving
    // Scene(1, 1). In the 32-bit one the 1 at the very end is the lowest of the top five bits,
    // hence 1 << 24.
    const Case cases[] = {
        {"000000000000000", false, {}}, // 15 bits
        {"0000010000000100", true, NetworkViewID::Scene(1, 1)},
        {"1010000000000000000000000000000", false, {}}, // 32-bit form, 31 bits
        {"10100000000000000000000000000001", true, NetworkViewID::Allocated(1u << 24)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bits);
        NetBitStream stream;
        for (const char* b = c.bits; *b; ++b)
            stream.WriteBit(*b == '1');
        // Begins assigned, so that a failed read has to clear the ID rather than merely leave it
        // alone.
        NetworkViewID id = NetworkViewID::Scene(7, 7);
        EXPECT_EQ(ReadViewID(stream, id), c.ok);
        EXPECT_EQ(id, c.expected);
    }
    // The 64-bit form: 62 more bits needed, and it ends after the type bit.
    for (size_t rest : {61u, 62u})
    {
        NetBitStream stream;
        stream.WriteBit(true);
        stream.WriteBit(true);
        stream.WriteBit(false); // scene
        // Starts at 1 because the type bit already counts towards rest. With 62 the stream holds
        // 64 bits in all, with 61 it holds 63 and the read must fail.
        for (size_t i = 1; i < rest; ++i)
            stream.WriteBit(true);
        NetworkViewID id = NetworkViewID::Allocated(3);
        EXPECT_EQ(ReadViewID(stream, id), rest == 62);
        EXPECT_EQ(id, rest == 62 ? NetworkViewID::Scene(0, 0) : NetworkViewID());
        if (rest == 62)
        {
            // The 1 bits after the type bit do not reach the ID, which reads as Scene(0, 0), and
            // they stay unread.
            EXPECT_EQ(stream.GetReadOffset(), 3u);
        }
    }
}

TEST(NetworkViewID, TextEqualityAndTransfer)
{
    EXPECT_EQ(ViewIDToString(NetworkViewID::Scene(12, 3)), "SceneID: 12 Level Prefix: 3");
    EXPECT_EQ(ViewIDToString(NetworkViewID::Allocated(4000)), "AllocatedID: 4000");
    EXPECT_TRUE(NetworkViewID().IsUnassigned());
    // Number, level prefix and kind all take part in equality: the same number with another prefix
    // or of the other kind is a different ID.
    EXPECT_NE(NetworkViewID::Scene(1, 0), NetworkViewID::Scene(1, 1));
    EXPECT_NE(NetworkViewID::Scene(1, 0), NetworkViewID::Allocated(1));
    EXPECT_EQ(NetworkViewID::Scene(1, 2), NetworkViewID::Scene(1, 2));

    NetworkViewID id = NetworkViewID::Scene(5, 2);
    TypeTree root;
    // Builds only the description of the layout. The names, types and order of the two children
    // are what the checks below hold fixed.
    TypeTreeTransfer transfer(root, 0, nullptr, 0);
    transfer.BeginTransfer("Base", "Holder", nullptr, 0);
    transfer.Transfer(id, "m_ViewID");
    transfer.EndTransfer();
    ASSERT_EQ(root.m_Children.size(), 1u);
    const TypeTree& node = root.m_Children.front();
    EXPECT_EQ(node.m_Type, "NetworkViewID");
    ASSERT_EQ(node.m_Children.size(), 2u);
    EXPECT_EQ(node.m_Children.front().m_Name, "m_ID");
    EXPECT_EQ(node.m_Children.front().m_Type, "UInt32");
    EXPECT_EQ(node.m_Children.back().m_Name, "m_Type");
    EXPECT_EQ(node.m_Children.back().m_Type, "UInt32");
}

// Batch b covers the IDs from b times the batch size up to the next batch, so with the default
// size of 50, ID 99 lies in batch 1 and ID 120 in batch 2.
TEST(NetworkViewIDAllocator, OwnersOnServerAndClient)
{
    NetworkViewIDAllocator server;
    EXPECT_EQ(server.GetBatchSize(), 50u);
    EXPECT_EQ(server.GetMinimumViewIDs(), 100u);
    EXPECT_EQ(server.GetOwnPlayerID(), -1);
    EXPECT_EQ(server.AllocateBatch(7), 0);
    EXPECT_EQ(server.AllocateBatch(8), 1);
    // The expected owner of an ID before and after the third batch is handed out; -1 means nobody.
    struct Case
    {
        NetworkViewID id;
        int twoBatches, threeBatches;
    };
    // ID 120 has no owner until batch 2 goes to player 9, while ID 150 would need a fourth batch.
    // The scene ID belongs to player 0, whatever the batches are.
    const Case serverCases[] = {
        {NetworkViewID::Allocated(0), 7, 7},    {NetworkViewID::Allocated(49), 7, 7},
        {NetworkViewID::Allocated(50), 8, 8},   {NetworkViewID::Allocated(99), 8, 8},
        {NetworkViewID::Allocated(120), -1, 9}, {NetworkViewID::Allocated(150), -1, -1},
        {NetworkViewID::Scene(120, 1), 0, 0},
    };
    for (const Case& c : serverCases)
        EXPECT_EQ(server.FindOwner(c.id), c.twoBatches) << ViewIDToString(c.id);
    EXPECT_EQ(server.AllocateBatch(9), 2);
    for (const Case& c : serverCases)
        EXPECT_EQ(server.FindOwner(c.id), c.threeBatches) << ViewIDToString(c.id);

    NetworkViewIDAllocator client;
    // The arguments are batch size, minimum of view IDs, the server's player ID and the client's
    // own.
    client.Reset(50, 100, 1, 4);
    EXPECT_TRUE(client.FeedBatch(0));
    EXPECT_TRUE(client.FeedBatch(1));
    ASSERT_EQ(client.GetFreeRanges().size(), 2u);
    // A free range is a first ID and a count, so batch 1 gives 50 IDs from 50 on.
    EXPECT_EQ(client.GetFreeRanges()[1], std::make_pair(50u, 50u));
    // A client knows only its own batches: IDs in them are its own (4), and everything else is put
    // down to the server (1).
    const std::pair<NetworkViewID, int> clientCases[] = {
        {NetworkViewID::Allocated(0), 4},   {NetworkViewID::Allocated(75), 4},  {NetworkViewID::Allocated(99), 4},
        {NetworkViewID::Allocated(100), 1}, {NetworkViewID::Allocated(160), 1}, {NetworkViewID::Scene(3, 0), 1},
    };
    for (const auto& c : clientCases)
        EXPECT_EQ(client.FindOwner(c.first), c.second) << ViewIDToString(c.first);

    // Sets a count that is not 0, so that the second Reset can be seen to clear it along with the
    // batches, ranges and owners.
    client.SetPendingBatchRequests(3);
    client.Reset(10, 20, 2, 5);
    EXPECT_TRUE(client.GetReceivedBatches().empty());
    EXPECT_TRUE(client.GetFreeRanges().empty());
    EXPECT_TRUE(client.GetBatchOwners().empty());
    EXPECT_EQ(client.GetPendingBatchRequests(), 0);
    EXPECT_EQ(client.GetBatchSize(), 10u);
    EXPECT_EQ(client.GetServerPlayerID(), 2);
}

TEST(NetworkViewIDAllocator, RefusesWhatCannotBeSent)
{
    NetworkViewIDAllocator zero;
    // With a batch size of 0 no ID can be mapped to a batch, so each call must refuse instead of
    // dividing by it.
    zero.Reset(0, 100, 0, 3);
    EXPECT_EQ(zero.FindOwner(NetworkViewID::Allocated(10)), -1);
    EXPECT_EQ(zero.AllocateBatch(1), -1);
    EXPECT_FALSE(zero.FeedBatch(0));

    // 2^29 / 2^28 = two batches fit exactly.
    NetworkViewIDAllocator server;
    server.Reset(1u << 28, 1, 0, 0);
    EXPECT_EQ(server.AllocateBatch(1), 0);
    EXPECT_EQ(server.AllocateBatch(2), 1);
    // A third batch would begin at 2^29, one past the largest ID that can be written. The refusal
    // also records no owner, as the count below shows.
    EXPECT_EQ(server.AllocateBatch(3), -1);
    EXPECT_EQ(server.GetBatchOwners().size(), 2u);

    NetworkViewIDAllocator client;
    client.Reset(50, 100, 0, 3);
    // 536870912 / 50 is 10737418, so batch 10737417 is the last whole one. The next would run from
    // 536870900 to 536870949, beyond 536870911.
    const UInt32 lastFitting = 536870912u / 50 - 1; // its last ID is 536870899
    EXPECT_TRUE(client.FeedBatch(lastFitting));
    EXPECT_FALSE(client.FeedBatch(lastFitting + 1));
    // Multiplied by 50 this batch number no longer fits in 32 bits, yet it must be refused too.
    EXPECT_FALSE(client.FeedBatch(0xFFFFFFFFu));
    EXPECT_EQ(client.GetReceivedBatches().size(), 1u);
    EXPECT_EQ(client.GetFreeRanges().size(), 1u);
}
} // namespace
