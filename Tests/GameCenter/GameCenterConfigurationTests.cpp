// The game's service configuration as the data folder gives it: every member
// read, every fault refused with its place.
#include "PlatformDependent/iPhonePlayer/GameCenterConfiguration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
// Passes the text with its explicit length, so an empty text is handed over as zero bytes and no
// terminator is relied on.
bool Parse(const std::string& text, GameCenterConfiguration& configuration, std::string& error)
{
    return GameCenterConfiguration::Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size(), configuration,
                                          error);
}

// Reads one fully written achievement and one with an identifier alone, whose other members fall
// back to empty, false and 0. A leaderboard's title may be empty, but as the damaged cases show,
// it may not be left out.
TEST(GameCenterConfigurationTest, ReadsTheLeaderboardsAndAchievementsWithTheirDefaults)
{
    GameCenterConfiguration configuration;
    std::string error;
    ASSERT_TRUE(Parse(R"({"leaderboards": [{"identifier": "total", "title": "Total Score"},
                                           {"identifier": "t\u00e9", "title": ""}],
                          "achievements": [{"identifier": "in", "title": "Signed In", "achievedDescription": "Done",
                                            "unachievedDescription": "Sign in", "hidden": true,
                                            "maximumPoints": 1000},
                                           {"identifier": "bare"}]})",
                      configuration, error))
        << error;
    ASSERT_EQ(configuration.leaderboards.size(), 2u);
    EXPECT_EQ(configuration.leaderboards[1].identifier, "t\xC3\xA9");
    ASSERT_NE(configuration.FindLeaderboard("total"), nullptr);
    EXPECT_EQ(configuration.FindLeaderboard("total")->title, "Total Score");
    // The lookup distinguishes upper and lower case, so "Total" does not find "total".
    EXPECT_EQ(configuration.FindLeaderboard("Total"), nullptr);
    ASSERT_EQ(configuration.achievements.size(), 2u);
    const GameCenterAchievementDescription& full = configuration.achievements[0];
    EXPECT_EQ(full.title, "Signed In");
    EXPECT_EQ(full.achievedDescription, "Done");
    EXPECT_EQ(full.unachievedDescription, "Sign in");
    EXPECT_TRUE(full.hidden);
    EXPECT_EQ(full.maximumPoints, 1000);
    const GameCenterAchievementDescription* bare = configuration.FindAchievement("bare");
    // Stops the test here if the entry is missing, since the following lines read through the
    // pointer.
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->title, "");
    EXPECT_FALSE(bare->hidden);
    EXPECT_EQ(bare->maximumPoints, 0);

    // Both lists are optional.
    ASSERT_TRUE(Parse("{}", configuration, error)) << error;
    // The same object still held two leaderboards and two achievements from the first parse, so
    // this also shows that a new parse replaces the contents instead of adding to them.
    EXPECT_TRUE(configuration.leaderboards.empty());
    EXPECT_TRUE(configuration.achievements.empty());
}

struct DamagedConfiguration
{
    const char* text;
    // Compared as the whole message, so changing its wording in the parser breaks these cases.
    const char* error;
};

// Each text has one fault, and the message leads to it by member and by index counted from zero: a
// repeated name in the second entry is reported at leaderboards[1], not at the entry it repeats.
TEST(GameCenterConfigurationTest, DamagedFilesAreRefusedWithTheirPlace)
{
    // The cases go from the outside in: text that is not valid JSON, then a wrong top level, then
    // faulty lists, entries and members. Some sit right at a limit: 1001 and -1 lie just outside 0
    // to 1000. 18446744073709551615 is the largest unsigned 64-bit number and must still count as
    // out of range, while 2.5 gets a message of its own because it is not whole.
    const DamagedConfiguration cases[] = {
        {"", "it is not JSON"},
        {R"({"leaderboards": [)", "it is not JSON"},
        {"{} {}", "it is not JSON"},
        {"\"\xFF\"", "it is not JSON"},
        {"[]", "the top level is not an object"},
        {R"({"leaderboard": []})", "the top level has an unknown member \"leaderboard\""},
        {R"({"leaderboards": {}})", "leaderboards is not a list"},
        {R"({"leaderboards": [7]})", "leaderboards[0] is not an object"},
        {R"({"leaderboards": [{"title": "T"}]})", "leaderboards[0].identifier is missing"},
        {R"({"leaderboards": [{"identifier": "a"}]})", "leaderboards[0].title is missing"},
        {R"({"leaderboards": [{"identifier": "a", "title": 3}]})", "leaderboards[0].title is not a text"},
        {R"({"leaderboards": [{"identifier": "", "title": ""}]})", "leaderboards[0].identifier is empty"},
        {R"({"leaderboards": [{"identifier": "a", "title": "", "format": "time"}]})",
         "leaderboards[0] has an unknown member \"format\""},
        {R"({"leaderboards": [{"identifier": "a", "title": "A"}, {"identifier": "a", "title": "B"}]})",
         "leaderboards[1].identifier names an earlier entry again"},
        {R"({"achievements": [{"identifier": "a", "hidden": 1}]})", "achievements[0].hidden is not true or false"},
        {R"({"achievements": [{"identifier": "a", "maximumPoints": 1001}]})",
         "achievements[0].maximumPoints is out of range (0 to 1000)"},
        {R"({"achievements": [{"identifier": "a", "maximumPoints": -1}]})",
         "achievements[0].maximumPoints is out of range (0 to 1000)"},
        {R"({"achievements": [{"identifier": "a", "maximumPoints": 18446744073709551615}]})",
         "achievements[0].maximumPoints is out of range (0 to 1000)"},
        {R"({"achievements": [{"identifier": "a", "maximumPoints": 2.5}]})",
         "achievements[0].maximumPoints is not a whole number"},
        {R"({"achievements": [{"identifier": "a"}, {"identifier": "a"}]})",
         "achievements[1].identifier names an earlier entry again"},
    };
    for (const DamagedConfiguration& damaged : cases)
    {
        GameCenterConfiguration configuration;
        // Filled beforehand so that the final check means something: with an empty object it would
        // pass even if a refusal cleared nothing.
        configuration.leaderboards.push_back({"left", "over"});
        std::string error;
        EXPECT_FALSE(Parse(damaged.text, configuration, error)) << damaged.text;
        EXPECT_EQ(error, damaged.error) << damaged.text;
        // A refusal leaves nothing half read.
        EXPECT_TRUE(configuration.leaderboards.empty() && configuration.achievements.empty()) << damaged.text;
    }
}
} // namespace
