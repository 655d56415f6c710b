#pragma once

// One system connected to this one: a client on the server, the server on a
// client (which holds exactly one).

#include "Runtime/Network/Kit/NetKitTypes.h"

#include <string>

struct ConnectedPlayer
{
    int playerID = -1;
    // The player's bit in the init slots (and in the views' per-player bits).
    int initIndex = 0;
    SystemAddress address;
    // Bit g set: state and remote calls of group g are accepted from it.
    UInt32 receiveGroups = 0xFFFFFFFFu;
    // Bit g set: views of group g are sent to it.
    UInt32 sendGroups = 0xFFFFFFFFu;
    // Set while OnPlayerDisconnected runs for it.
    bool leaving = false;
    // Reached through the proxy server.
    bool relayed = false;
    // The text form of its kit GUID.
    std::string guid;

    // Whether views and calls of the group (0-31; no other matches) go to it.
    bool TakesGroup(int group) const { return group >= 0 && group < 32 && ((sendGroups >> group) & 1u) != 0; }
};
