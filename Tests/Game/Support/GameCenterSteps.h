#pragma once

// Frames of the game bench while the stand-in game service answers
// (GameCenterService): its completions reach the main run loop, which the
// shell runs between display ticks, and the platform's replies reach the
// scripts one per frame.

#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "Tests/Game/Support/GameBench.h"

#include <cstdint>
#include <string>

// Runs frames, each after what the service posted to the main run loop (and
// after the service's threads), until two frames in a row had nothing posted
// and no reply queued for the scripts. Held completions stay held.
void SettleGameCenter(GameBench& bench);

// A leaderboard entry as the service keeps it.
GameCenterScore BoardScore(const std::string& category, int64_t value, int rank);
