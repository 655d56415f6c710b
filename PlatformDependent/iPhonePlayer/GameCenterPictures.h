#pragma once

// Pictures the game service hands over, turned into engine textures for
// scripts. Textures reach the graphics device, which belongs to the main
// thread: these run on the main thread only (GameCenterRunOnMainThread moves
// a handler's step there). The answers are the textures' managed wrappers.

#include "Runtime/Mono/ScriptingTypes.h"

#include <functional>

struct GameCenterImage;
struct GameCenterError;

// A 32-bit ARGB texture of the image's size (truncated to whole pixels) with
// the image's PNG bytes loaded, readable; null when the size is refused.
MonoObject* TextureFromUIImage(const GameCenterImage& image);
// A 76 x 76 ARGB texture of transparent black pixels.
MonoObject* CreateEmptyUserImage();
// A player's photo as a texture: the photo when one came (an error only
// logged), else an empty user image. Errors print their description, and a
// missing profile photo says so.
MonoObject* TextureFromPlayerPhoto(const GameCenterImage* photo, const GameCenterError* error);

// A picture load's completion that runs step with the picture and the error
// on the main thread (copies of them, through GameCenterRunOnMainThread).
std::function<void(const GameCenterImage*, const GameCenterError*)>
GameCenterPictureStepOnMainThread(std::function<void(const GameCenterImage* image, const GameCenterError* error)> step);

// Runs step at once on the main thread; from any other thread posts it to the
// main run loop without waiting.
void GameCenterRunOnMainThread(std::function<void()> step);
