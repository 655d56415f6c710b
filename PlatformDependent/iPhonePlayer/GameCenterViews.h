#pragma once

// The game service's standard views (achievements, leaderboards), presented
// modally on the shell's main view controller and dismissed when the player
// finishes them. Main thread.

void GameCenterShowAchievementsUI();
void GameCenterShowLeaderboardUI();
