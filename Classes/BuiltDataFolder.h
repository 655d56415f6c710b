#pragma once

#include <string>

// The default data folder the build made (<build folder>/Data): a player
// started without a data folder runs it, the build folder being its bundle.
// Kept in a source of its own: the one shell source compiled with the build
// folder's path, so that the others compile alike in every checkout.
std::string BuiltDataFolder();
