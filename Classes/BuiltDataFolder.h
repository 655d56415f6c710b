#pragma once

#include <string>

// The default data folder the build made, the game's (<build folder>/Game/Data):
// a player started without a data folder runs it, its parent being the bundle.
// Kept in a source of its own: the one shell source compiled with the build
// folder's path, so that the others compile alike in every checkout.
std::string BuiltDataFolder();
