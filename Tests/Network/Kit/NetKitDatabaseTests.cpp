// The kit database's table bytes and request frames: round trips, and every
// cut or inflated count refused without reading past the bytes.

#include "Runtime/Network/Kit/NetKitDatabase.h"

#include <gtest/gtest.h>

namespace
{
// Mixes cells that are easy to lose in a round trip: bytes with zeros and 0xFF among them, a
// default cell, a row without cells, and text and bytes of length 0.
std::vector<NetKitTableRow> SampleRows()
{
    const UInt8 bytes[] = {'1', '0', '.', '0', 0, 0, 0xFF};
    return {
        {NetKitTableCell::Number(3.5), NetKitTableCell::Text("Garden"), NetKitTableCell::Bytes(bytes, sizeof bytes),
         NetKitTableCell()},
        {},
        {NetKitTableCell::Text(""), NetKitTableCell::Bytes(bytes, 0)},
    };
}
} // namespace

TEST(NetKitDatabaseTest, TablesRoundTripAndEveryCutIsRefused)
{
    const std::vector<NetKitTableRow> rows = SampleRows();
    std::vector<UInt8> bytes;
    WriteNetKitTable(rows, bytes);
    std::vector<NetKitTableRow> read;
    ASSERT_TRUE(ReadNetKitTable(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read, rows);

    // Cuts run from 0 bytes to one short of the whole. The vector still holds the three rows of
    // the good read when the first cut is tried, so the empty check also shows that a refused read
    // clears its output.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        EXPECT_FALSE(ReadNetKitTable(bytes.data(), cut, read)) << cut;
        EXPECT_TRUE(read.empty());
    }
    // One byte too many is refused as well: the table must use up the given length exactly.
    std::vector<UInt8> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(ReadNetKitTable(longer.data(), longer.size(), read));

    // An empty table still has bytes of its own, since the loop above refuses a length of 0.
    std::vector<UInt8> empty;
    WriteNetKitTable({}, empty);
    EXPECT_TRUE(ReadNetKitTable(empty.data(), empty.size(), read));
    EXPECT_TRUE(read.empty());
}

TEST(NetKitDatabaseTest, InflatedCountsAndUnknownTypesAreRefused)
{
    struct Case
    {
        const char* what;
        std::vector<UInt8> bytes;
    };
    // The cases spell out the layout: a four-byte row count and a two-byte column count, low byte
    // first, then for a cell its type byte and, for text and bytes, a four-byte length. The third
    // case claims 0x7FFFFFFF bytes of text and holds one.
    const Case cases[] = {
        {"row count past the bytes", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0}},
        {"column count past the bytes", {1, 0, 0, 0, 0xFF, 0xFF, 0}},
        {"text length past the bytes", {1, 0, 0, 0, 1, 0, 1, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
        {"bytes length past the bytes", {1, 0, 0, 0, 1, 0, 2, 5, 0, 0, 0, 'a', 'b'}},
        {"short number", {1, 0, 0, 0, 1, 0, 0, 1, 2, 3}},
        {"unknown cell type", {1, 0, 0, 0, 1, 0, 7}},
    };
    for (const Case& c : cases)
    {
        std::vector<NetKitTableRow> read;
        EXPECT_FALSE(ReadNetKitTable(c.bytes.data(), c.bytes.size(), read)) << c.what;
        EXPECT_TRUE(read.empty()) << c.what;
    }
}

TEST(NetKitDatabaseTest, RequestsRoundTripAndBadFramesAreRefused)
{
    NetKitDatabaseRequest update;
    update.operation = NetKitDatabaseRequest::kUpdateRow;
    update.table = "orvex";
    update.newRow = true;
    // The 80-character name is longer than a frame keeps, and its default cell checks that the
    // empty flag survives.
    update.columns = {{"NAT", kNetKitCellNumber, NetKitTableCell::Number(1)},
                      {"Game name", kNetKitCellText, NetKitTableCell::Text("Garden")},
                      {std::string(80, 'n'), kNetKitCellBytes, NetKitTableCell()}};
    std::vector<UInt8> frame;
    WriteNetKitDatabaseRequest(update, frame);
    NetKitDatabaseRequest read;
    ASSERT_TRUE(ReadNetKitDatabaseRequest(frame.data(), frame.size(), read));
    EXPECT_EQ(read.operation, update.operation);
    EXPECT_EQ(read.table, "orvex");
    EXPECT_TRUE(read.newRow);
    ASSERT_EQ(read.columns.size(), 3U);
    EXPECT_EQ(read.columns[1].name, "Game name");
    EXPECT_EQ(read.columns[1].cell, NetKitTableCell::Text("Garden"));
    // Column names keep at most 63 characters.
    EXPECT_EQ(read.columns[2].name, std::string(63, 'n'));
    EXPECT_TRUE(read.columns[2].cell.isEmpty);
    for (size_t cut = 0; cut < frame.size(); ++cut)
        EXPECT_FALSE(ReadNetKitDatabaseRequest(frame.data(), cut, read)) << cut;

    NetKitDatabaseRequest remove;
    remove.operation = NetKitDatabaseRequest::kRemoveRow;
    remove.table = "orvex";
    remove.password = "secret";
    remove.rowID = 42;
    frame.clear();
    WriteNetKitDatabaseRequest(remove, frame);
    ASSERT_TRUE(ReadNetKitDatabaseRequest(frame.data(), frame.size(), read));
    EXPECT_EQ(read.rowID, 42U);
    EXPECT_EQ(read.password, "secret");
    // The rest is still the frame just accepted, so the refusal comes from the first byte alone.
    frame[0] = 9;
    EXPECT_FALSE(ReadNetKitDatabaseRequest(frame.data(), frame.size(), read));
}
