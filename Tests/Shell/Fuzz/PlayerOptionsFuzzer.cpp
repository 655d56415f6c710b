// Feeds bytes as the player's command line: the arguments after the program's
// name, separated by NUL bytes. A refusal must say why; an accepted network
// option must hold what the session starts with: a port from 0 (server) or 1
// (client) to 65535, a client's host without a colon and not empty, a bind
// address of dotted IPv4 text.

#include "Classes/PlayerOptions.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    std::vector<std::string> arguments(1, "orvex-player");
    arguments.emplace_back();
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back().push_back(char(data[i]));
    }
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    PlayerOptions options;
    std::string error;
    if (!ParsePlayerOptions(int(argv.size()), argv.data(), options, error))
    {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (options.netServerPort > 65535 || options.netConnectPort > 65535 || options.netConnectPort == 0)
        std::abort();
    if (options.netConnectPort > 0 &&
        (options.netConnectHost.empty() || options.netConnectHost.find(':') != std::string::npos))
        std::abort();
    in_addr address{};
    if (!options.netBindAddress.empty() && inet_pton(AF_INET, options.netBindAddress.c_str(), &address) != 1)
        std::abort();
    return 0;
}
