/*
 * Turns the JSON of the data folder into leaderboard and achievement lists and looks entries up by
 * identifier. Parse empties its output first, reads the two top-level arrays and then each entry
 * through a JsonFieldReader, so that error carries the place of the failed check. The first
 * failure ends the parse and empties the output again, so a caller sees a whole configuration or
 * none.
 */
#include "PlatformDependent/iPhonePlayer/GameCenterConfiguration.h"

#include "PlatformDependent/iPhonePlayer/JsonFieldReader.h"

#include <set>

#include <nlohmann/json.hpp>

namespace
{
constexpr int64_t kMostAchievementPoints = 1000;

bool ReadLeaderboard(const nlohmann::json& entry, const std::string& place, GameCenterLeaderboardConfiguration& board,
                     std::string& error)
{
    // The results of the single reads are not looked at here: Finish gives the verdict for the
    // whole entry.
    JsonFieldReader reader(entry, place, error);
    reader.Text("identifier", board.identifier, true);
    reader.Text("title", board.title, true);
    return reader.Finish();
}

bool ReadAchievementDescription(const nlohmann::json& entry, const std::string& place,
                                GameCenterAchievementDescription& description, std::string& error)
{
    JsonFieldReader reader(entry, place, error);
    int64_t points = 0;
    reader.Text("identifier", description.identifier, true);
    reader.Text("title", description.title, false);
    reader.Text("achievedDescription", description.achievedDescription, false);
    reader.Text("unachievedDescription", description.unachievedDescription, false);
    reader.Flag("hidden", description.hidden, false);
    reader.Integer("maximumPoints", points, 0, kMostAchievementPoints, false);
    // For an accepted entry points lies in 0..1000, so the cast loses nothing; the 0 it starts
    // with stands when the optional member is absent.
    description.maximumPoints = int(points);
    return reader.Finish();
}

// Identifiers are not empty and each names one entry.
bool CheckIdentifier(const std::string& identifier, const std::string& place, std::set<std::string>& seen,
                     std::string& error)
{
    if (identifier.empty())
        error = place + ".identifier is empty";
    else if (!seen.insert(identifier).second)
        error = place + ".identifier names an earlier entry again";
    else
        return true;
    return false;
}

bool RefuseConfiguration(GameCenterConfiguration& configuration)
{
    configuration = GameCenterConfiguration();
    return false;
}
} // namespace

// A linear search; the pointer aims into the vector and is good only until the list is changed or
// the configuration goes.
const GameCenterLeaderboardConfiguration* GameCenterConfiguration::FindLeaderboard(const std::string& identifier) const
{
    for (const GameCenterLeaderboardConfiguration& board : leaderboards)
        if (board.identifier == identifier)
            return &board;
    return nullptr;
}

const GameCenterAchievementDescription* GameCenterConfiguration::FindAchievement(const std::string& identifier) const
{
    for (const GameCenterAchievementDescription& description : achievements)
        if (description.identifier == identifier)
            return &description;
    return nullptr;
}

bool GameCenterConfiguration::Parse(const uint8_t* data, size_t size, GameCenterConfiguration& configuration,
                                    std::string& error)
{
    configuration = GameCenterConfiguration();
    nlohmann::json document;
    // Nothing has been stored yet at this point, so a plain false leaves the configuration empty.
    if (!JsonFieldReader::ParseDocument(reinterpret_cast<const char*>(data), size, document, error))
        return false;
    JsonFieldReader reader(document, "", error);
    const nlohmann::json* leaderboards = nullptr;
    const nlohmann::json* achievements = nullptr;
    reader.Array("leaderboards", leaderboards, false);
    reader.Array("achievements", achievements, false);
    if (!reader.Finish())
        return RefuseConfiguration(configuration);

    std::set<std::string> seen;
    // Both arrays are optional, so a null pointer counts as an empty list and a document with
    // neither parses to an empty configuration.
    for (size_t index = 0; leaderboards != nullptr && index < leaderboards->size(); ++index)
    {
        const std::string place = reader.PlaceOf("leaderboards", index);
        GameCenterLeaderboardConfiguration board;
        if (!ReadLeaderboard((*leaderboards)[index], place, board, error) ||
            !CheckIdentifier(board.identifier, place, seen, error))
            return RefuseConfiguration(configuration);
        configuration.leaderboards.push_back(std::move(board));
    }
    // Duplicates are refused within one list only: a leaderboard and an achievement may share an
    // identifier, which would fail below without the clear.
    seen.clear();
    for (size_t index = 0; achievements != nullptr && index < achievements->size(); ++index)
    {
        const std::string place = reader.PlaceOf("achievements", index);
        GameCenterAchievementDescription description;
        if (!ReadAchievementDescription((*achievements)[index], place, description, error) ||
            !CheckIdentifier(description.identifier, place, seen, error))
            return RefuseConfiguration(configuration);
        configuration.achievements.push_back(std::move(description));
    }
    return true;
}
