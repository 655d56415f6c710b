#pragma once

// The scores and achievements the game service stand-in received for a
// configured game (GameCenterConfiguration), as it keeps them between runs:
// each player's best score on each leaderboard, and the local player's
// achievements. Scores of leaderboards the configuration no longer names are
// kept as they are.
//
// The file ("gamecenter.json" beside the player preferences, written through
// StoreFile) is UTF-8 JSON; every member is checked, unknown members are
// errors:
//   { "version": 1,
//     "scores": [ { "leaderboard": "orvex.wells.total", "player": "G:1",
//                   "value": 1234,                 // signed 64-bit
//                   "date": 1797465600.5 } ],      // seconds since 1970
//     "achievements": [ { "identifier": "orvex.wells.signed_in",
//                         "percentComplete": 100.0, "hidden": false,
//                         "date": 1797465600.5 } ] }
// Within a leaderboard a player appears once; an achievement once.

#include "PlatformDependent/iPhonePlayer/GameCenterService.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct GameCenterKeptRecords
{
    // Each player's best: category, playerID, value and date are kept; the
    // other fields are made when a leaderboard is answered.
    std::vector<GameCenterScore> scores;
    // identifier, percentComplete, hidden and lastReportedDate are kept;
    // completed follows the percentage (100 or more).
    std::vector<GameCenterAchievement> achievements;

    // Keeps score when it is the player's first on its leaderboard or higher
    // than the kept one (the date goes with it). Answers whether it was kept.
    bool KeepScore(const GameCenterScore& score);

    // The leaderboard of category as the query asks for it: all its kept
    // scores ranked highest first (an equal value: the earlier date first,
    // then the player ID), ranks from 1 without gaps; "maxRange" counts them
    // all. The answer lists the ranks rangeStart .. rangeStart + rangeLength
    // - 1, or, when the query names players, those players' entries
    // whatever their ranks; a friends-only query (player scope 1) ranks the
    // local player and the friends only. The local player's entry is given
    // whenever the ranking holds it. Values are formatted as decimal
    // numbers. The time scope is not applied: every kept score is a best of
    // all time.
    GameCenterLeaderboardData MakeLeaderboard(const GameCenterLeaderboardQuery& query, const std::string& title,
                                              const std::string& localPlayerID,
                                              const std::vector<std::string>& friendIDs) const;

    // The file form.
    std::vector<uint8_t> Encode() const;
    // Reads the file form. On failure answers false with records empty and
    // error naming the check that failed and its place.
    static bool Decode(const uint8_t* data, size_t size, GameCenterKeptRecords& records, std::string& error);
};

// The file's name beside the preferences and the largest file read.
constexpr const char kGameCenterKeptRecordsFileName[] = "gamecenter.json";
constexpr size_t kGameCenterKeptRecordsMaximumSize = 16 * 1024 * 1024;
