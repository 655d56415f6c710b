#pragma once

// Player lists for the scripts' social platform: the local player's friends
// and any users by ID. Each player arrives as a GcUserProfileData record
// ("SetFriends" / "SetUser"), on systems "5.0" and later followed by its photo
// ("SetFriendImage" / "SetUserImage"); the load ends with a queued trigger
// once every photo arrived. Each load counts its own photos, so loads that
// overlap each trigger once.

#include "Runtime/Mono/ScriptingTypes.h"

#include <string>
#include <vector>

// The friends' IDs, then their players (condition true: the friends'
// replies). A failed ID list still ends with the friends' trigger. The caller
// checked authentication.
void GameCenterLoadFriendPlayers();
// The players of the managed array of ID strings (the users' replies); a
// null array queues the users' trigger without a request.
void GameCenterLoadUsers(MonoArray* playerIDs);
// The same with the IDs given; null for no list.
void GameCenterLoadPlayers(const std::vector<std::string>* playerIDs, bool friends);
