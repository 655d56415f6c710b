#pragma once

// What the stand-in's standard views show: their rows, made from the
// service's records when a view is made (GameCenterService).

#include "PlatformDependent/iPhonePlayer/GameCenterService.h"

#include <map>
#include <string>
#include <vector>

// The rows of a leaderboard view: the board's listed entries in its order,
// each with its player's alias (the signed-in local player's, a known
// player's, else the player ID) and its formatted score (the value in
// decimal when the entry has none). The local player's entries (the
// signed-in player's, else the board's own entry's player) are marked; the
// board's own entry is added last, marked, when none of the listed ones is
// the local player's.
std::vector<GameCenterViewRow> MakeLeaderboardViewRows(const GameCenterLeaderboardData& board,
                                                       const GameCenterLocalPlayer& localPlayer,
                                                       const std::map<std::string, GameCenterPlayer>& players);

// The rows of an achievements view: the described achievements in the
// descriptions' order with their points, titles and the local player's
// completion ("Completed", marked, or the whole percentage reached, 0 for
// none), leaving out hidden ones the player has made no progress on.
std::vector<GameCenterViewRow>
MakeAchievementViewRows(const std::vector<GameCenterAchievementDescription>& descriptions,
                        const std::vector<GameCenterAchievement>& achievements);
