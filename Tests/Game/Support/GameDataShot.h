#pragma once

// A picture of the game's own data as the running player draws it: headless
// on the OpenGL ES 2.0 device at a small 3 : 2 screen (240 × 160 at scale 1),
// under a manual clock, with the scripts' generator seeded from a fixed
// calendar time, so that every run draws the same frames. A frame hook drives
// the run (loads, fingers) and queues the shot once (QueueGameDataShot); the
// picture is then compared with the golden image of the game's area.

#include "Classes/AppController.h"

#include <functional>

// Runs the player on the game's own data in this process as the pictures
// are taken, for frames frames with the hook before each, and expects a log
// without error entries.
void RunGameDataHeadless(AppController::FrameHook hook, int frames);
// Queues the screenshot at the end of this frame; call it from the frame
// hook, once.
void QueueGameDataShot();
// Runs the player in a fresh process for frames frames with the hook before
// each; expects a log without error entries, the OpenGL ES 2.0 renderer, one
// 240 × 160 picture matching the golden, and whatever checks expects after
// the run (in that process, so it may read what the hook noted).
void ShootGameData(AppController::FrameHook hook, int frames, const char* golden, const std::function<void()>& checks);
