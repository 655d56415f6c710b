// Feeds bytes to both files the game service stand-in reads: the data
// folder's configuration and the kept records. A refusal leaves nothing
// behind and says why. Accepted records come back unchanged through the
// writer and a second read, and rank into a leaderboard whose ranks run from
// 1 without gaps; an accepted configuration names each entry once.

#include "PlatformDependent/iPhonePlayer/GameCenterConfiguration.h"
#include "PlatformDependent/iPhonePlayer/GameCenterKeptRecords.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace
{
void CheckConfiguration(const uint8_t* data, size_t size)
{
    GameCenterConfiguration configuration;
    std::string error;
    if (!GameCenterConfiguration::Parse(data, size, configuration, error))
    {
        if (error.empty() || !configuration.leaderboards.empty() || !configuration.achievements.empty())
            std::abort();
        return;
    }
    std::set<std::string> names;
    for (const GameCenterLeaderboardConfiguration& board : configuration.leaderboards)
        if (board.identifier.empty() || !names.insert(board.identifier).second ||
            configuration.FindLeaderboard(board.identifier) != &board)
            std::abort();
    names.clear();
    for (const GameCenterAchievementDescription& description : configuration.achievements)
        if (description.identifier.empty() || !names.insert(description.identifier).second ||
            description.maximumPoints < 0)
            std::abort();
}

void CheckRecords(const uint8_t* data, size_t size)
{
    GameCenterKeptRecords records;
    std::string error;
    if (!GameCenterKeptRecords::Decode(data, size, records, error))
    {
        if (error.empty() || !records.scores.empty() || !records.achievements.empty())
            std::abort();
        return;
    }
    const std::vector<uint8_t> bytes = records.Encode();
    GameCenterKeptRecords again;
    if (!GameCenterKeptRecords::Decode(bytes.data(), bytes.size(), again, error) || again.Encode() != bytes)
        std::abort();
    if (records.scores.empty())
        return;
    GameCenterLeaderboardQuery query;
    query.category = records.scores.front().category;
    query.rangeStart = 1;
    query.rangeLength = 100;
    const GameCenterLeaderboardData board =
        records.MakeLeaderboard(query, "title", records.scores.front().playerID, {});
    if (!board.hasLocalPlayerScore || board.maxRange == 0)
        std::abort();
    for (size_t index = 0; index < board.scores.size(); ++index)
    {
        if (board.scores[index].rank != int(index) + 1 ||
            (index > 0 && board.scores[index].value > board.scores[index - 1].value))
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckConfiguration(data, size);
    CheckRecords(data, size);
    return 0;
}
