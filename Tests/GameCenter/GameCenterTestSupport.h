#pragma once

// Shared by the game service tests; each case runs in a fresh process and
// starts the runtime there (availability and the domain are decided once per
// process).

#include <string>

// The runtime with the recording platform class (its data folder only), the
// system version set, the calling thread marked as the main one, the service
// at its default, the queue and the achievement cache empty.
void StartGameCenterRuntime(const char* systemVersion = "6.1");
// Texture uploads the test device saw since the runtime started, and how
// many of them came from a thread other than the main one.
int GameCenterTextureUploads();
int GameCenterOffMainThreadTextureUploads();
// The service's default photo of the local player (a plain 2 x 2 picture),
// taken through a photo load on the main run loop.
struct GameCenterImage;
GameCenterImage PlainGameCenterPicture();
// The replies the platform class received since the last call:
// "Name(arguments)@main" or "...@other", each followed by ';'.
std::string TakeGameCenterLog();
// Runs what the service posted to the main run loop.
void RunGameCenterMainLoop();
// Delivers the service's completions (main run loop and threads), then every
// queued reply, and answers the log of the replies received.
std::string SettleGameCenter();
// The push that the fixture's "Test_QueueFromAnotherThread" started (once
// armed, from the next "TriggerAchievementDescriptionCallback") on a
// thread of its own: whether it had finished when the call returned, and a
// wait for its end.
void ArmGameCenterOtherThreadPush();
bool GameCenterOtherThreadPushFinishedDuringDelivery();
void JoinGameCenterOtherThreadPush();
