// The level select: slots over the stored best-stars records (their number,
// star frame and lock marks), a press starting the slot's level through the
// loading overlay, and the grid paged by its arrows.
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
// Drives the level select from outside: the tests call helpers of `LevelSelectScenes` by name
// inside a bench run and compare the text those helpers return. Each test first clears the stored
// records, then builds slots or a grid and steps a frame before its first check. `StoreSlotRecord`
// then changes the store that slots are judged by, while `LockedSlotRun` builds the text expected
// of a page with no records. Records outlast a single check, so clearing, storing, refreshing and
// reading must stay in that order.
struct SlotRecord
{
    int tableIndex;
    // Not limited to a valid star count: the cases also store 0, 4 and -1.
    int value;
    bool signedRecord;
};

void StoreSlotRecord(GameBench& bench, const SlotRecord& record)
{
    // `Call` is given the addresses of its arguments, so the fields are copied into locals that
    // live until it returns; the flag travels as a byte of 0 or 1.
    int index = record.tableIndex;
    int value = record.value;
    uint8_t signedRecord = record.signedRecord ? 1 : 0;
    bench.Call("LevelSelectScenes", "StoreRecord", {&index, &value, &signedRecord});
}

TEST(LevelSelectTest, SlotsShowTheStarsAndLockOfTheStoredRecords)
{
    struct SlotRecordCase
    {
        const char* name;
        SlotRecord record;
        // Expected text of slots 1 and 2 alone, ending in a separator so that it fits between the
        // text of slot 0 and `kEnd`.
        const char* slots;
    };
    // Slot 0 is open with nothing stored, as no earlier level could open it.
    const char* const kFirstOpen = "0 '0' stars0 open on lock off | ";
    const char* const kEnd = "25 '25' stars0 open off lock on | 26 hidden";
    // Records of table index 1 (stored by the score book with a digest, or
    // bare); a record of any value opens index 2, and only 1 to 3 show stars.
    const SlotRecordCase cases[] = {
        {"one star", {1, 1, true}, "1 '1' stars1 open on lock off | 2 '2' stars0 open on lock off | "},
        {"two stars", {1, 2, true}, "1 '1' stars2 open on lock off | 2 '2' stars0 open on lock off | "},
        {"three stars", {1, 3, true}, "1 '1' stars3 open on lock off | 2 '2' stars0 open on lock off | "},
        {"zero", {1, 0, true}, "1 '1' stars0 open on lock off | 2 '2' stars0 open on lock off | "},
        {"four", {1, 4, true}, "1 '1' stars0 open on lock off | 2 '2' stars0 open on lock off | "},
        {"negative", {1, -1, true}, "1 '1' stars0 open on lock off | 2 '2' stars0 open on lock off | "},
        {"no digest", {1, 2, false}, "1 '1' stars2 open on lock off | 2 '2' stars0 open on lock off | "},
        {"index 0 only", {0, 3, true}, "1 '1' stars0 open on lock off | 2 '2' stars0 open off lock on | "},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.Call("LevelSelectScenes", "ClearRecords");
            // The first slot, the one whose record varies, the one that record opens, the last of
            // the table (25) and one past it (26).
            bench.Call("LevelSelectScenes", "MakeSlots", {GameBench::String("0 1 2 25 26")});
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("LevelSelectScenes", "Slots"),
                      std::string(kFirstOpen) + "1 '1' stars0 open on lock off | 2 '2' stars0 open off lock on | " +
                          kEnd);
            for (const SlotRecordCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                // Without this the "index 0 only" row would still find the record of index 1 from
                // the row before, and slot 2 would be open.
                bench.Call("LevelSelectScenes", "ClearRecords");
                StoreSlotRecord(bench, row.record);
                // The slots are made once and reused; no frame is stepped here, so the refresh
                // itself must bring them up to date.
                bench.Call("LevelSelectScenes", "RefreshAll");
                // The row that stores 3 at index 0 is the one that changes slot 0, to stars3; the
                // other rows leave it at `kFirstOpen`.
                std::string first = row.record.tableIndex == 0 ? "0 '0' stars3 open on lock off | " : kFirstOpen;
                EXPECT_EQ(bench.Text("LevelSelectScenes", "Slots"), first + row.slots + kEnd);
            }
            // The last level opens with the record of the one before it; an
            // index past the table stays hidden whatever is stored.
            bench.Call("LevelSelectScenes", "ClearRecords");
            // Index 24 has no slot here, so its record shows solely through slot 25 being open;
            // the stars2 there come from slot 25's own record.
            StoreSlotRecord(bench, {24, 1, false});
            StoreSlotRecord(bench, {25, 2, true});
            bench.Call("LevelSelectScenes", "RefreshAll");
            EXPECT_EQ(bench.Text("LevelSelectScenes", "Slots"),
                      std::string(kFirstOpen) + "1 '1' stars0 open on lock off | 2 '2' stars0 open off lock on | " +
                          "25 '25' stars2 open on lock off | 26 hidden");
        });
}

TEST(LevelSelectTest, APressStartsAnUnlockedLevelThroughTheOverlay)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Call("LevelSelectScenes", "ClearRecords");
            bench.Call("LevelSelectScenes", "MakeSlots", {GameBench::String("0 1 2")});
            bench.StepFrames(1);
            int slot = 2;
            // The locked press has to come first: later presses leave a level pending and the
            // overlay visible, which would hide a wrong start here.
            EXPECT_EQ(bench.Text("LevelSelectScenes", "Press", {&slot}), "pending none visible no");
            // The record of index 1 unlocks slot 2, with no `RefreshAll` before the next press.
            StoreSlotRecord(bench, {1, 1, true});
            EXPECT_EQ(bench.Text("LevelSelectScenes", "Press", {&slot}), "pending Level03 visible yes");
            slot = 1;
            // Slot 1 leads to LevelIntro, not to the Level02 that the numbering of slots 0 and 2
            // suggests. No frame is stepped between presses, and each new request replaces the
            // pending one.
            EXPECT_EQ(bench.Text("LevelSelectScenes", "Press", {&slot}), "pending LevelIntro visible yes");
            slot = 0;
            EXPECT_EQ(bench.Text("LevelSelectScenes", "Press", {&slot}), "pending Level01 visible yes");
        });
}

// Holds for an empty store and a `from` of at least 1, since slot 0 is open without a record. Both
// ends are included.
std::string LockedSlotRun(int from, int to)
{
    std::string text;
    for (int index = from; index <= to; ++index)
    {
        std::string number = std::to_string(index);
        // The table ends at index 25, so a run from 25 to 26 gives "25 '25' stars0 open off lock
        // on | 26 hidden".
        text += (text.empty() ? "" : " | ") +
                (index < 26 ? number + " '" + number + "' stars0 open off lock on" : number + " hidden");
    }
    return text;
}

TEST(LevelSelectTest, ArrowsPageTheGridAndHideAtTheEnds)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Call("LevelSelectScenes", "ClearRecords");
            bench.Call("LevelSelectScenes", "MakeGrid");
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("LevelSelectScenes", "Arrows"), "offset 0 next shown back hidden");
            // The ten slots of the first page carry 0 to 9, one character each, so the two-digit
            // numbers of the next page make a stale label visible.
            EXPECT_EQ(bench.Text("LevelSelectScenes", "DrawnNumberLengths"), "1 1 1 1 1 1 1 1 1 1");
            // `PressArrow` takes 1 for the back arrow and 0 for the next arrow.
            int back = 1;
            int next = 0;
            // A hidden arrow does nothing.
            bench.Call("LevelSelectScenes", "PressArrow", {&back});
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("LevelSelectScenes", "Arrows"), "offset 0 next shown back hidden");
            bench.Call("LevelSelectScenes", "PressArrow", {&next});
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("LevelSelectScenes", "Arrows"), "offset 10 next shown back shown");
            EXPECT_EQ(bench.Text("LevelSelectScenes", "Slots"), LockedSlotRun(10, 19));
            // The labels draw the new numbers, not only hold them.
            EXPECT_EQ(bench.Text("LevelSelectScenes", "DrawnNumberLengths"), "2 2 2 2 2 2 2 2 2 2");
            bench.Call("LevelSelectScenes", "PressArrow", {&next});
            bench.StepFrames(1);
            // A page is ten slots, so offset 20 already covers the last index, 25, and there is
            // nothing further to page to.
            EXPECT_EQ(bench.Text("LevelSelectScenes", "Arrows"), "offset 20 next hidden back shown");
            // Slots 20 to 25 are locked and 26 to 29 hidden.
            EXPECT_EQ(bench.Text("LevelSelectScenes", "Slots"), LockedSlotRun(20, 29));
            // The same check as for the back arrow at offset 0, now at the other end: the offset
            // must stay 20, not become 30.
            bench.Call("LevelSelectScenes", "PressArrow", {&next});
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("LevelSelectScenes", "Arrows"), "offset 20 next hidden back shown");
            // Scrolling back shows the hidden slots again.
            bench.Call("LevelSelectScenes", "PressArrow", {&back});
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("LevelSelectScenes", "Arrows"), "offset 10 next shown back shown");
            // The last four places, hidden as 26 to 29 on the page before, must show again as 16
            // to 19.
            EXPECT_EQ(bench.Text("LevelSelectScenes", "Slots"), LockedSlotRun(10, 19));
        });
}
} // namespace
