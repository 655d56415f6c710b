#pragma once

// What the game service stand-in knows of a game from its data folder: the
// game's leaderboards with their titles and its achievement descriptions.
// Without the file the stand-in knows nothing of the game (tests script it).
//
// The file is "GameCenter.json" at the top of the player's data folder; its
// format is described with the service (GameCenterService.h).

#include "PlatformDependent/iPhonePlayer/GameCenterService.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct GameCenterLeaderboardConfiguration
{
    std::string identifier;
    std::string title;
};

struct GameCenterConfiguration
{
    std::vector<GameCenterLeaderboardConfiguration> leaderboards;
    std::vector<GameCenterAchievementDescription> achievements;

    // The leaderboard of the identifier, null when the file names none.
    const GameCenterLeaderboardConfiguration* FindLeaderboard(const std::string& identifier) const;
    const GameCenterAchievementDescription* FindAchievement(const std::string& identifier) const;

    // Reads the file form. On failure answers false with the configuration
    // empty and error naming the check that failed and its place.
    static bool Parse(const uint8_t* data, size_t size, GameCenterConfiguration& configuration, std::string& error);
};

// The file's name in the data folder and the largest file read.
constexpr const char kGameCenterConfigurationFileName[] = "GameCenter.json";
constexpr size_t kGameCenterConfigurationMaximumSize = 1024 * 1024;
