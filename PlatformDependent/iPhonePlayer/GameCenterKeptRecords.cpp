/*
 * Keeps each player's best score per leaderboard, ranks the scores on demand and converts scores
 * and achievements to and from JSON. KeepScore and Decode both hold to one score per leaderboard
 * and player, and MakeLeaderboard relies on that for its ranks. Ranks and formatted values are
 * made afresh on a copy for each answer and are not written by Encode. Decode is all or nothing:
 * after a failed check the records are empty.
 */
#include "PlatformDependent/iPhonePlayer/GameCenterKeptRecords.h"

#include "PlatformDependent/iPhonePlayer/JsonFieldReader.h"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

namespace
{
constexpr int64_t kKeptRecordsVersion = 1;
constexpr int kFriendsOnlyScope = 1;

bool SameEntry(const GameCenterScore& left, const GameCenterScore& right)
{
    return left.category == right.category && left.playerID == right.playerID;
}

// Highest first; an equal value: the earlier date, then the player ID.
bool RanksBefore(const GameCenterScore& left, const GameCenterScore& right)
{
    if (left.value != right.value)
        return left.value > right.value;
    if (left.date != right.date)
        return left.date < right.date;
    // A leaderboard holds a player once, so this last step leaves no ties and the order is the
    // same on each sort, though std::sort is not stable.
    return left.playerID < right.playerID;
}

bool ReadKeptScore(const nlohmann::json& entry, const std::string& place, GameCenterScore& score, std::string& error)
{
    JsonFieldReader reader(entry, place, error);
    reader.Text("leaderboard", score.category, true);
    reader.Text("player", score.playerID, true);
    reader.Integer("value", score.value, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                   true);
    reader.Number("date", score.date, true);
    if (!reader.Finish())
        return false;
    if (score.category.empty() || score.playerID.empty())
    {
        error = place + (score.category.empty() ? ".leaderboard" : ".player") + " is empty";
        return false;
    }
    return true;
}

bool ReadKeptAchievement(const nlohmann::json& entry, const std::string& place, GameCenterAchievement& achievement,
                         std::string& error)
{
    JsonFieldReader reader(entry, place, error);
    reader.Text("identifier", achievement.identifier, true);
    reader.Number("percentComplete", achievement.percentComplete, true);
    reader.Flag("hidden", achievement.hidden, true);
    reader.Number("date", achievement.lastReportedDate, true);
    if (!reader.Finish())
        return false;
    if (achievement.identifier.empty())
    {
        error = place + ".identifier is empty";
        return false;
    }
    // The flag is not in the file and is worked out again here: 100.0 gives true, 99.5 false.
    achievement.completed = achievement.percentComplete >= 100.0;
    return true;
}

bool RefuseRecords(GameCenterKeptRecords& records)
{
    records = GameCenterKeptRecords();
    return false;
}
} // namespace

bool GameCenterKeptRecords::KeepScore(const GameCenterScore& score)
{
    for (GameCenterScore& kept : scores)
    {
        if (!SameEntry(kept, score))
            continue;
        // An equal value does not replace the kept one, so the date stays that of the report which
        // set it: with 500 kept, another 500 answers false, while 501 overwrites value and date.
        if (score.value <= kept.value)
            return false;
        kept.value = score.value;
        kept.date = score.date;
        return true;
    }
    // Only the four stored fields are copied; whatever rank or formatted value the caller's score
    // carries is left behind.
    GameCenterScore kept;
    kept.category = score.category;
    kept.playerID = score.playerID;
    kept.value = score.value;
    kept.date = score.date;
    scores.push_back(std::move(kept));
    return true;
}

GameCenterLeaderboardData GameCenterKeptRecords::MakeLeaderboard(const GameCenterLeaderboardQuery& query,
                                                                 const std::string& title,
                                                                 const std::string& localPlayerID,
                                                                 const std::vector<std::string>& friendIDs) const
{
    const auto contains = [](const std::vector<std::string>& list, const std::string& text)
    { return std::find(list.begin(), list.end(), text) != list.end(); };

    std::vector<GameCenterScore> ranking;
    for (const GameCenterScore& kept : scores)
    {
        if (kept.category != query.category)
            continue;
        // The filter runs before the ranking, so a friends-only query counts ranks among friends:
        // a player fifth overall may be first here, and maxRange shrinks with the list. The local
        // player passes without being in friendIDs.
        if (query.playerScope == kFriendsOnlyScope && kept.playerID != localPlayerID &&
            !contains(friendIDs, kept.playerID))
            continue;
        ranking.push_back(kept);
    }
    std::sort(ranking.begin(), ranking.end(), RanksBefore);

    GameCenterLeaderboardData leaderboard;
    leaderboard.title = title;
    leaderboard.maxRange = uint32_t(std::min<size_t>(ranking.size(), std::numeric_limits<uint32_t>::max()));
    // Ranks are 1-based; a start below 1 lists from the top.
    const int64_t first = std::max<int64_t>(query.rangeStart, 1);
    // Both ends are inclusive and held in 64 bits, so a large start does not wrap. Start 2 and
    // length 3 give ranks 2 to 4; length 0 gives last = first - 1, which lists nothing. Start -5
    // with length 10 becomes 1 to 10: the length is not shortened.
    const int64_t last = first + int64_t(query.rangeLength) - 1;
    for (size_t index = 0; index < ranking.size(); ++index)
    {
        GameCenterScore& entry = ranking[index];
        // The rank follows the position alone, so players with equal values get different ranks:
        // 90, 70, 70 rank 1, 2, 3.
        entry.rank = int(std::min<size_t>(index + 1, size_t(std::numeric_limits<int>::max())));
        entry.formattedValue = std::to_string(entry.value);
        // Done after rank and text are filled in and apart from the range test, so a local player
        // ranked 40th is still given when the query asks for the top ten. An empty ID matches
        // nobody.
        if (!localPlayerID.empty() && entry.playerID == localPlayerID)
        {
            leaderboard.hasLocalPlayerScore = true;
            leaderboard.localPlayerScore = entry;
        }
        // Named players replace the range wholly; their entries come in rank order, not in the
        // order of playerIDs, and a player without a kept score is left out.
        const bool listed = query.playerIDs.empty() ? entry.rank >= first && entry.rank <= last
                                                    : contains(query.playerIDs, entry.playerID);
        if (listed)
            leaderboard.scores.push_back(entry);
    }
    return leaderboard;
}

std::vector<uint8_t> GameCenterKeptRecords::Encode() const
{
    nlohmann::json scoreList = nlohmann::json::array();
    // The library reads a list of pairs that each start with a string as an object, so each push
    // adds one object with these members, not a nested array.
    for (const GameCenterScore& score : scores)
        scoreList.push_back({{"leaderboard", score.category},
                             {"player", score.playerID},
                             {"value", score.value},
                             {"date", score.date}});
    nlohmann::json achievementList = nlohmann::json::array();
    for (const GameCenterAchievement& achievement : achievements)
        achievementList.push_back({{"identifier", achievement.identifier},
                                   {"percentComplete", achievement.percentComplete},
                                   {"hidden", achievement.hidden},
                                   {"date", achievement.lastReportedDate}});
    const nlohmann::json document = {
        {"version", kKeptRecordsVersion}, {"scores", scoreList}, {"achievements", achievementList}};
    // Texts that are not UTF-8 are written with replacement characters
    // rather than refused: the records are written whole or not at all.
    const std::string text = document.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) + "\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

bool GameCenterKeptRecords::Decode(const uint8_t* data, size_t size, GameCenterKeptRecords& records, std::string& error)
{
    records = GameCenterKeptRecords();
    nlohmann::json document;
    if (!JsonFieldReader::ParseDocument(reinterpret_cast<const char*>(data), size, document, error))
        return false;
    JsonFieldReader reader(document, "", error);
    int64_t version = 0;
    const nlohmann::json* scoreList = nullptr;
    const nlohmann::json* achievementList = nullptr;
    // Checked before the other members are read, so a file of another version is refused for its
    // version and not for a list it lacks. The full range lets any 64-bit value reach the test
    // below.
    if (!reader.Integer("version", version, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                        true))
        return RefuseRecords(records);
    if (version != kKeptRecordsVersion)
    {
        error = "version " + std::to_string(version) + " is not known";
        return RefuseRecords(records);
    }
    reader.Array("scores", scoreList, true);
    reader.Array("achievements", achievementList, true);
    if (!reader.Finish())
        return RefuseRecords(records);

    // The pair is the key: one player may appear on several leaderboards, and only a second entry
    // for the same pair fails.
    std::set<std::pair<std::string, std::string>> entries;
    for (size_t index = 0; index < scoreList->size(); ++index)
    {
        const std::string place = reader.PlaceOf("scores", index);
        GameCenterScore score;
        if (!ReadKeptScore((*scoreList)[index], place, score, error))
            return RefuseRecords(records);
        if (!entries.emplace(score.category, score.playerID).second)
        {
            error = place + " names the player of an earlier score of its leaderboard again";
            return RefuseRecords(records);
        }
        records.scores.push_back(std::move(score));
    }
    std::set<std::string> identifiers;
    for (size_t index = 0; index < achievementList->size(); ++index)
    {
        const std::string place = reader.PlaceOf("achievements", index);
        GameCenterAchievement achievement;
        if (!ReadKeptAchievement((*achievementList)[index], place, achievement, error))
            return RefuseRecords(records);
        if (!identifiers.insert(achievement.identifier).second)
        {
            error = place + ".identifier names an earlier achievement again";
            return RefuseRecords(records);
        }
        records.achievements.push_back(std::move(achievement));
    }
    return true;
}
