/*
 * Turns service records into the rows of the leaderboard and achievements views, keeping no state
 * between calls. The leaderboard part first settles who the local player is, then shapes listed
 * scores and the board's own entry alike through ScoreRow. The achievements part pairs each
 * description with the player's progress by identifier and words it with the help of WholePercent.
 */
#include "PlatformDependent/iPhonePlayer/GameCenterViewContent.h"

#include <algorithm>
#include <cmath>

namespace
{
GameCenterViewRow ScoreRow(const GameCenterScore& score, const std::string& alias, bool local)
{
    GameCenterViewRow row;
    row.lead = std::to_string(score.rank);
    row.label = alias;
    row.detail = score.formattedValue.empty() ? std::to_string(score.value) : score.formattedValue;
    row.marked = local;
    return row;
}

// A percentage as a whole number within 0 .. 100; not a number counts as 0.
int WholePercent(double percent)
{
    // Written as a negation so that NaN, which fails every comparison, also ends here and never
    // reaches the cast to int.
    if (!(percent > 0.0))
        return 0;
    // The cap comes before the cast, so infinity cannot overflow int. Rounding down shows 99.9 as
    // 99, not as a premature 100.
    return int(std::floor(std::min(percent, 100.0)));
}
} // namespace

std::vector<GameCenterViewRow> MakeLeaderboardViewRows(const GameCenterLeaderboardData& board,
                                                       const GameCenterLocalPlayer& localPlayer,
                                                       const std::map<std::string, GameCenterPlayer>& players)
{
    const bool signedIn = localPlayer.authenticated && !localPlayer.playerID.empty();
    // Signed out, the board's own entry still says who the local player is.
    const std::string localID = signedIn                    ? localPlayer.playerID
                                : board.hasLocalPlayerScore ? board.localPlayerScore.playerID
                                                            : std::string();
    const auto aliasOf = [&](const std::string& playerID) -> std::string
    {
        if (signedIn && playerID == localID)
            return localPlayer.alias;
        auto known = players.find(playerID);
        return known != players.end() ? known->second.alias : playerID;
    };

    std::vector<GameCenterViewRow> rows;
    bool localListed = false;
    for (const GameCenterScore& score : board.scores)
    {
        // Without the check for an empty ID, an entry lacking a player ID would be marked when no
        // local player is known.
        const bool local = !localID.empty() && score.playerID == localID;
        localListed = localListed || local;
        rows.push_back(ScoreRow(score, aliasOf(score.playerID), local));
    }
    if (board.hasLocalPlayerScore && !localListed)
        rows.push_back(ScoreRow(board.localPlayerScore, aliasOf(board.localPlayerScore.playerID), true));
    return rows;
}

std::vector<GameCenterViewRow>
MakeAchievementViewRows(const std::vector<GameCenterAchievementDescription>& descriptions,
                        const std::vector<GameCenterAchievement>& achievements)
{
    std::vector<GameCenterViewRow> rows;
    for (const GameCenterAchievementDescription& description : descriptions)
    {
        // If an identifier occurs twice among the achievements, the first one counts.
        const auto reached = std::find_if(achievements.begin(), achievements.end(),
                                          [&](const GameCenterAchievement& achievement)
                                          { return achievement.identifier == description.identifier; });
        const bool completed = reached != achievements.end() && reached->completed;
        const int percent = reached != achievements.end() ? WholePercent(reached->percentComplete) : 0;
        // The test uses the rounded percentage: a hidden achievement at 0.6 percent gives 0 and
        // stays out, while a completed one is listed whatever its percentage.
        if (description.hidden && !completed && percent == 0)
            continue;
        GameCenterViewRow row;
        row.lead = std::to_string(description.maximumPoints);
        row.label = description.title;
        row.detail = completed ? "Completed" : std::to_string(percent) + "%";
        row.marked = completed;
        rows.push_back(std::move(row));
    }
    return rows;
}
