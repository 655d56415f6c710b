#pragma once

// The local player's achievements between the scripts' social platform and
// the game service: loading them as GcAchievementData records, reporting
// progress through a cache of what was reported, resetting them, and
// reporting scores. Answers are the replies of GameCenterCallbackQueue.h.

#include <cstdint>
#include <string>

// Answers "AchievementCallbackWrapper" with the records (an empty array on an
// error) and makes the loaded achievements the cache.
void GameCenterLoadAchievements();
// Reports progress (percent) unless the cache shows it reported already; the
// first report of a run fills the cache first. Answers
// "ProgressCallbackWrapper" 1 or 0, or nothing when the cache fill failed.
void GameCenterReportProgress(const std::string& identifier, double progress);
// Answers "TriggerResetAchievementCallback"; the cache is left as it is.
void GameCenterResetAllAchievements();
// The completion banner of later first reports (systems "5.0" and later).
void GameCenterSetShowAchievementBanner(bool show);
// Answers "ScoreCallbackWrapper".
void GameCenterReportScore(int64_t score, const std::string& category);

// Forgets the cache and the banner flag (a test starting afresh).
void GameCenterResetAchievementCache();
// Entries in the cache; -1 while there is none.
int GameCenterGetAchievementCacheCount();
