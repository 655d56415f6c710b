#pragma once

#include <string>

// What the player's command line asks for.
struct PlayerOptions
{
    std::string dataFolder; // empty: the default data the build makes
    std::string rootFolder; // empty: ORVEX_ROOT or the user's data home
    int frames = -1;        // -1: run until asked to quit
    bool headless = false;
    bool showHelp = false;
    // A network session started once the first level has loaded: a server
    // on a port (0: one the system chooses) or a client of host:port.
    int netServerPort = -1;
    std::string netConnectHost;
    int netConnectPort = -1;
    // Where a server binds (dotted IPv4); empty for every interface.
    std::string netBindAddress;
};

// Parses argv. Returns false and fills error with a sentence on bad input.
bool ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options, std::string& error);
// The usage line (printed after a bad option).
const char* PlayerUsageText();
// The usage line and one line per option (printed for --help).
const char* PlayerHelpText();
