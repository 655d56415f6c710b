// What the service keeps for a configured game: each player's best, ranked
// into the leaderboard a query asks for, and the file form of the records.
#include "PlatformDependent/iPhonePlayer/GameCenterKeptRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Builds a score as it is handed in. Rank and formatted value are not set here; the leaderboard
// checks below expect them to be filled in by MakeLeaderboard.
GameCenterScore Kept(const char* category, const char* player, int64_t value, double date)
{
    GameCenterScore score;
    score.category = category;
    score.playerID = player;
    score.value = value;
    score.date = date;
    return score;
}

// Asks for the "total" category with a range given as first rank and length, counting from 1:
// Query(2, 2) means ranks 2 and 3. Tests that need named players, friends or another category
// change the returned query.
GameCenterLeaderboardQuery Query(int start, int length)
{
    GameCenterLeaderboardQuery query;
    query.category = "total";
    query.rangeStart = start;
    query.rangeLength = length;
    return query;
}

// "player:value#rank" per listed entry.
std::string Listed(const GameCenterLeaderboardData& leaderboard)
{
    std::string text;
    // Each entry ends with a space, the last one too, so the expected texts do as well. Player
    // names contain a colon themselves: "G:2:900#1 " is player G:2 with 900 at rank 1.
    for (const GameCenterScore& score : leaderboard.scores)
        text += score.playerID + ":" + score.formattedValue + "#" + std::to_string(score.rank) + " ";
    return text;
}

bool Decode(const std::string& text, GameCenterKeptRecords& records, std::string& error)
{
    return GameCenterKeptRecords::Decode(reinterpret_cast<const uint8_t*>(text.data()), text.size(), records, error);
}

// KeepScore answers whether the record changed. For G:1 the values come as 300, 300, 200 and 500:
// the first is kept, the equal and the lower one are turned down, and 500 replaces 300. The kept
// scores are then ranked for a series of queries.
TEST(GameCenterKeptRecordsTest, EachPlayersBestIsKeptAndRankedHighestFirst)
{
    GameCenterKeptRecords records;
    EXPECT_TRUE(records.KeepScore(Kept("total", "G:1", 300, 10.0)));
    // An equal value does not count as better, even with a later date, so the date of the first
    // achievement of that value stays.
    EXPECT_FALSE(records.KeepScore(Kept("total", "G:1", 300, 11.0)));
    EXPECT_FALSE(records.KeepScore(Kept("total", "G:1", 200, 12.0)));
    EXPECT_TRUE(records.KeepScore(Kept("total", "G:1", 500, 13.0)));
    EXPECT_TRUE(records.KeepScore(Kept("total", "G:2", 900, 5.0)));
    // An equal value: the earlier date ranks first.
    EXPECT_TRUE(records.KeepScore(Kept("total", "G:3", 500, 1.0)));
    // A player's first score is kept whatever its value, so a negative one enters the list as
    // well.
    EXPECT_TRUE(records.KeepScore(Kept("total", "G:4", -7, 1.0)));
    EXPECT_TRUE(records.KeepScore(Kept("other", "G:1", 1000000, 1.0)));
    // Eight calls leave five entries: four players in "total" and G:1 once more in "other". The
    // best is kept per player and category, so the million in "other" does not touch G:1's 500.
    ASSERT_EQ(records.scores.size(), 5u);
    // The better score took over the existing entry at index 0, and its date came along with the
    // value.
    EXPECT_EQ(records.scores[0].value, 500);
    EXPECT_EQ(records.scores[0].date, 13.0);

    const GameCenterLeaderboardData board = records.MakeLeaderboard(Query(1, 100), "Total Score", "G:1", {});
    EXPECT_EQ(board.title, "Total Score");
    // Counts the ranked players of the category, not the 100 places asked for.
    EXPECT_EQ(board.maxRange, 4u);
    EXPECT_EQ(Listed(board), "G:2:900#1 G:3:500#2 G:1:500#3 G:4:-7#4 ");
    ASSERT_TRUE(board.hasLocalPlayerScore);
    EXPECT_EQ(board.localPlayerScore.value, 500);
    EXPECT_EQ(board.localPlayerScore.rank, 3);
    EXPECT_EQ(board.localPlayerScore.category, "total");
    EXPECT_EQ(board.localPlayerScore.date, 13.0);

    struct Case
    {
        GameCenterLeaderboardQuery query;
        std::string localPlayer;
        std::vector<std::string> friends;
        const char* listed;
        uint32_t maxRange;
        // 0 stands for no local entry, in which case hasLocalPlayerScore must be false.
        int localRank;
    };
    // The range would allow one entry, but naming players sets it aside. G:9 has no score and
    // drops out. The others come in rank order rather than in the order named, and keep their
    // ranks on the full board, 1 and 4.
    GameCenterLeaderboardQuery named = Query(1, 1);
    named.playerIDs = {"G:4", "G:9", "G:2"};
    GameCenterLeaderboardQuery friendsOnly = Query(1, 100);
    // Unlike naming players, this scope shrinks the board before ranking: with G:4 as the one
    // friend, G:1 moves from rank 3 to 1, G:4 from 4 to 2, and maxRange becomes 2.
    friendsOnly.playerScope = 1;
    GameCenterLeaderboardQuery unknown = Query(1, 100);
    // A category without scores gives an empty board with maxRange 0 and no local entry, although
    // a local player is named.
    unknown.category = "none";
    // The range limits just the list: maxRange stays 4 and the local rank 3 even when nothing is
    // listed. A start of 0 with length 1 still gives rank 1, a range running past the end stops at
    // the last player, and a start behind the last player lists nothing.
    const Case cases[] = {
        {Query(2, 2), "G:1", {}, "G:3:500#2 G:1:500#3 ", 4, 3},
        {Query(0, 1), "G:1", {}, "G:2:900#1 ", 4, 3},
        {Query(4, 10), "G:1", {}, "G:4:-7#4 ", 4, 3},
        {Query(5, 10), "G:1", {}, "", 4, 3},
        {Query(1, 0), "G:1", {}, "", 4, 3},
        // Named players whatever the range, in rank order.
        {named, "G:1", {}, "G:2:900#1 G:4:-7#4 ", 4, 3},
        // Friends only: the local player and the friends, ranked among
        // themselves.
        {friendsOnly, "G:1", {"G:4"}, "G:1:500#1 G:4:-7#2 ", 2, 1},
        // Not signed in: no local entry.
        {Query(1, 100), "", {}, "G:2:900#1 G:3:500#2 G:1:500#3 G:4:-7#4 ", 4, 0},
        {unknown, "G:1", {}, "", 0, 0},
    };
    for (const Case& entry : cases)
    {
        const GameCenterLeaderboardData answer =
            records.MakeLeaderboard(entry.query, "Total Score", entry.localPlayer, entry.friends);
        EXPECT_EQ(Listed(answer), entry.listed) << entry.listed;
        EXPECT_EQ(answer.maxRange, entry.maxRange) << entry.listed;
        EXPECT_EQ(answer.hasLocalPlayerScore, entry.localRank != 0) << entry.listed;
        EXPECT_EQ(answer.localPlayerScore.rank, entry.localRank) << entry.listed;
    }
}

// The values are chosen to fail if the file form loses anything: both ends of the 64-bit range,
// dates with fractions and below zero, and names with quotes and non-ASCII characters.
TEST(GameCenterKeptRecordsTest, TheFileFormRoundTrips)
{
    GameCenterKeptRecords records;
    records.KeepScore(Kept("total", "G:1", INT64_MIN, 1797465600.125));
    // INT64_MAX has no exact double, so reading or writing the value through a double would change
    // it.
    records.KeepScore(Kept("total", "G:2", INT64_MAX, -0.5));
    // The quotes have to be escaped in the file, and 0.1 has no exact binary form, so it must be
    // written with enough digits to read back as the same double.
    records.KeepScore(Kept("t\xC3\xA9", "G:\"1\"", 0, 0.1));
    GameCenterAchievement achievement;
    achievement.identifier = "in";
    achievement.percentComplete = 37.5;
    achievement.hidden = true;
    achievement.lastReportedDate = 1797465600.5;
    records.achievements.push_back(achievement);
    achievement.identifier = "done";
    achievement.percentComplete = 100.0;
    // The same object is used for both records, so the flag set for the first must be taken back.
    // The date is left alone and carries over to "done".
    achievement.hidden = false;
    records.achievements.push_back(achievement);

    const std::vector<uint8_t> bytes = records.Encode();
    GameCenterKeptRecords decoded;
    std::string error;
    ASSERT_TRUE(GameCenterKeptRecords::Decode(bytes.data(), bytes.size(), decoded, error)) << error;
    ASSERT_EQ(decoded.scores.size(), 3u);
    for (size_t index = 0; index < decoded.scores.size(); ++index)
    {
        EXPECT_EQ(decoded.scores[index].category, records.scores[index].category);
        EXPECT_EQ(decoded.scores[index].playerID, records.scores[index].playerID);
        EXPECT_EQ(decoded.scores[index].value, records.scores[index].value);
        // Compared exactly, without a tolerance: the date must be the same double again.
        EXPECT_EQ(decoded.scores[index].date, records.scores[index].date);
    }
    ASSERT_EQ(decoded.achievements.size(), 2u);
    EXPECT_EQ(decoded.achievements[0].percentComplete, 37.5);
    EXPECT_TRUE(decoded.achievements[0].hidden);
    EXPECT_FALSE(decoded.achievements[0].completed);
    EXPECT_EQ(decoded.achievements[0].lastReportedDate, 1797465600.5);
    // The test sets completed on neither record, yet it comes back false at 37.5 and true at 100.
    // Reading derives it from the percentage.
    EXPECT_TRUE(decoded.achievements[1].completed);
    // Writing the decoded records gives the same bytes, so the order of entries and the form of
    // the numbers are stable.
    EXPECT_EQ(decoded.Encode(), bytes);

    // An empty store and its smallest hand-written form.
    ASSERT_TRUE(Decode(R"({"version": 1, "scores": [], "achievements": []})", decoded, error)) << error;
    // The object was still full from the round trip, so reading an empty store must also remove
    // what was there.
    EXPECT_TRUE(decoded.scores.empty() && decoded.achievements.empty());
}

struct DamagedRecords
{
    const char* text;
    const char* error;
};

// Unlike the configuration, this format wants its members written out: a missing version, scores
// or date is a fault, not a default. Each message names the first place at fault by list and
// index.
TEST(GameCenterKeptRecordsTest, DamagedFilesAreRefusedWithTheirPlace)
{
    // Near misses are included: version "1" as a text is not the number 1, and 9223372036854775808
    // is one more than the largest 64-bit value. In the case with three scores, G:1 may appear
    // under both "t" and "u"; the third entry repeats it under "t" and is therefore reported as
    // scores[2], even though its value is higher.
    const DamagedRecords cases[] = {
        {"", "it is not JSON"},
        {R"({"version": 1, "scores": [], "achievements": [)", "it is not JSON"},
        {"null", "the top level is not an object"},
        {R"({"scores": [], "achievements": []})", "version is missing"},
        {R"({"version": 2, "scores": [], "achievements": []})", "version 2 is not known"},
        {R"({"version": "1", "scores": [], "achievements": []})", "version is not a whole number"},
        {R"({"version": 1, "achievements": []})", "scores is missing"},
        {R"({"version": 1, "scores": [], "achievements": [], "more": 0})",
         "the top level has an unknown member \"more\""},
        {R"({"version": 1, "scores": [{"leaderboard": "t", "player": "G:1", "value": 1.5, "date": 0}],
             "achievements": []})",
         "scores[0].value is not a whole number"},
        {R"({"version": 1, "scores": [{"leaderboard": "t", "player": "G:1", "value": 9223372036854775808,
             "date": 0}], "achievements": []})",
         "scores[0].value is out of range (-9223372036854775808 to 9223372036854775807)"},
        // A number beyond the double range is no JSON number to the parser.
        {R"({"version": 1, "scores": [{"leaderboard": "t", "player": "G:1", "value": 1, "date": 1e999}],
             "achievements": []})",
         "it is not JSON"},
        {R"({"version": 1, "scores": [{"leaderboard": "t", "player": "G:1", "value": 1, "date": "now"}],
             "achievements": []})",
         "scores[0].date is not a number"},
        {R"({"version": 1, "scores": [{"leaderboard": "t", "player": "G:1", "value": 1}], "achievements": []})",
         "scores[0].date is missing"},
        {R"({"version": 1, "scores": [{"leaderboard": "", "player": "G:1", "value": 1, "date": 0}],
             "achievements": []})",
         "scores[0].leaderboard is empty"},
        {R"({"version": 1, "scores": [{"leaderboard": "t", "player": "", "value": 1, "date": 0}],
             "achievements": []})",
         "scores[0].player is empty"},
        {R"({"version": 1, "scores": [{"leaderboard": "t", "player": "G:1", "value": 1, "date": 0},
                                      {"leaderboard": "u", "player": "G:1", "value": 1, "date": 0},
                                      {"leaderboard": "t", "player": "G:1", "value": 2, "date": 0}],
             "achievements": []})",
         "scores[2] names the player of an earlier score of its leaderboard again"},
        {R"({"version": 1, "scores": [], "achievements": [{"identifier": "a", "percentComplete": 5,
             "hidden": false}]})",
         "achievements[0].date is missing"},
        {R"({"version": 1, "scores": [], "achievements": [{"identifier": "a", "percentComplete": null,
             "hidden": false, "date": 0}]})",
         "achievements[0].percentComplete is not a number"},
        {R"({"version": 1, "scores": [], "achievements": [
             {"identifier": "a", "percentComplete": 5, "hidden": false, "date": 0},
             {"identifier": "a", "percentComplete": 6, "hidden": false, "date": 0}]})",
         "achievements[1].identifier names an earlier achievement again"},
    };
    for (const DamagedRecords& damaged : cases)
    {
        GameCenterKeptRecords records;
        // Gives the object a score beforehand, so the last check fails if a refused file leaves
        // old records in place.
        records.KeepScore(Kept("left", "over", 1, 0.0));
        std::string error;
        EXPECT_FALSE(Decode(damaged.text, records, error)) << damaged.text;
        EXPECT_EQ(error, damaged.error) << damaged.text;
        EXPECT_TRUE(records.scores.empty() && records.achievements.empty()) << damaged.text;
    }
}
} // namespace
