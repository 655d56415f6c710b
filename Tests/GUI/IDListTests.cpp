// Control IDs: the process-wide counter and the per-list walk of hints.

#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/IDList.h"
#include "Tests/Support/FreshProcess.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// One request of a pass: a hint, or a skip to the ID handed out at an
// earlier step of the case (by its step number).
struct Request
{
    enum Kind
    {
        kHint,
        kSkipTo,
        kReset,
    };
    Kind kind;
    // Its meaning depends on kind: the hint itself for kHint, an earlier step number for kSkipTo,
    // and nothing for kReset. A negative step number asks to skip to an ID no list holds.
    int value;
};

// What each step answered, as IDs relative to the counter at the start of
// the case (1 is the first fresh ID of the case), and the index after it.
struct Step
{
    // Stays 0 for a skip or a reset, since neither hands out an ID.
    int relativeID;
    int index;
};

struct IDListCase
{
    const char* name;
    std::vector<Request> requests;
    std::vector<Step> expected;
};

Request Hint(int hint)
{
    return Request{Request::kHint, hint};
}
Request SkipTo(int step)
{
    return Request{Request::kSkipTo, step};
}
Request Reset()
{
    return Request{Request::kReset, 0};
}

class IDListTest : public testing::TestWithParam<IDListCase>
{
};

TEST_P(IDListTest, HandsOutAndFindsIDsAsTheHintsWalk)
{
    const IDListCase& test = GetParam();
    IDList list;
    // The counter is shared by the whole process and earlier cases have moved it, so answers are
    // compared relative to it. If the next ID is 8, base is 7 and the first fresh ID reads as 1.
    const int base = GetGUIState().m_NextControlID - 1;
    std::vector<int> answered;
    for (size_t step = 0; step < test.requests.size(); ++step)
    {
        const Request& request = test.requests[step];
        int relative = 0;
        // A skip adds base back to turn a relative answer into the real ID, while a negative step
        // sends -1 unchanged.
        if (request.kind == Request::kHint)
            relative = list.CalculateNextFromHintList(request.value) - base;
        else if (request.kind == Request::kSkipTo)
            list.Internal_SkipToControlID(request.value < 0 ? -1 : answered.at(size_t(request.value)) + base);
        else
            list.ResetIdx();
        // Skips and resets push their 0 as well, so that a step number indexes this vector
        // directly.
        answered.push_back(relative);
        ASSERT_LT(step, test.expected.size()) << test.name;
        EXPECT_EQ(relative, test.expected[step].relativeID) << test.name << " step " << step;
        EXPECT_EQ(list.index, test.expected[step].index) << test.name << " step " << step;
    }
}

// In the second case Hint(9) matches none of the three entries, so it is appended as ID 4 and the
// index goes to 4. Hint(2) then searches from there, misses its old entry and gets 5. In the skip
// case SkipTo(1) leaves the index at 1, on the entry and not past it, so Hint(2) still finds ID 2.
INSTANTIATE_TEST_SUITE_P(
    Passes, IDListTest,
    testing::Values(
        IDListCase{"same hints after a reset get the same IDs",
                   {Hint(5), Hint(7), Hint(5), Reset(), Hint(5), Hint(7), Hint(5)},
                   {{1, 1}, {2, 2}, {3, 3}, {0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        IDListCase{"a hint not found appends and moves to the end, so later requests are new too",
                   {Hint(1), Hint(2), Hint(3), Reset(), Hint(9), Hint(2), Hint(3)},
                   {{1, 1}, {2, 2}, {3, 3}, {0, 0}, {4, 4}, {5, 5}, {6, 6}}},
        IDListCase{"the same hint twice without a reset gives two IDs",
                   {Hint(4), Hint(4), Reset(), Hint(4), Hint(4), Hint(4)},
                   {{1, 1}, {2, 2}, {0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        IDListCase{"a found hint further on skips the entries between",
                   {Hint(1), Hint(2), Hint(3), Reset(), Hint(3), Hint(1)},
                   {{1, 1}, {2, 2}, {3, 3}, {0, 0}, {3, 3}, {4, 4}}},
        IDListCase{"skipping moves onto the entry; an unknown ID leaves the index",
                   {Hint(1), Hint(2), Hint(3), Reset(), SkipTo(1), Hint(2), SkipTo(-1), Reset(), SkipTo(-1)},
                   {{1, 1}, {2, 2}, {3, 3}, {0, 0}, {0, 1}, {2, 2}, {0, 2}, {0, 0}, {0, 0}}},
        IDListCase{
            "skipping searches only from the index on", {Hint(1), Hint(2), SkipTo(0)}, {{1, 1}, {2, 2}, {0, 2}}}));

TEST(GUIStateTest, TheFirstIDOfAProcessIsOneAndNoIDIsHandedOutTwiceAcrossLists)
{
    // Other tests in the same process advance the counter, so absolute IDs can only be expected in
    // a fresh one.
    RunInFreshProcess(
        []
        {
            EXPECT_EQ(GetGUIState().m_NextControlID, 1);
            IDList first;
            IDList second;
            EXPECT_EQ(first.CalculateNextFromHintList(3), 1);
            EXPECT_EQ(second.CalculateNextFromHintList(3), 2);
            EXPECT_EQ(GetGUIState().m_InGameWindowsIDList.idList.CalculateNextFromHintList(3), 3);
            first.ResetIdx();
            // After the reset the list finds its own entry again, so the counter stays at 4 after
            // three IDs.
            EXPECT_EQ(first.CalculateNextFromHintList(3), 1);
            EXPECT_EQ(GetGUIState().m_NextControlID, 4);
        });
}

TEST(GUIStateTest, AnEntryWithIDZeroEndsTheSearchWithAFreshID)
{
    IDList list;
    list.entries.push_back(IDList::Entry{6, 0});
    list.entries.push_back(IDList::Entry{6, 42});
    // Read before the call, because handing out an ID advances the counter. Both entries carry
    // hint 6, but the one with ID 0 comes first and ends the search, so 42 is not returned and a
    // third entry is appended.
    const int expected = GetGUIState().m_NextControlID;
    EXPECT_EQ(list.CalculateNextFromHintList(6), expected);
    EXPECT_EQ(list.entries.size(), 3u);
    EXPECT_EQ(list.index, 3);
}
} // namespace
