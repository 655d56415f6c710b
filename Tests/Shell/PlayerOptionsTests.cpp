// The player's network options on the command line.

#include "Classes/PlayerOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One command line without the program name, and what parsing it must give. The port and address
// columns matter only for accepted rows.
struct OptionCase
{
    std::vector<const char*> arguments;
    bool accepted;
    // -1 means no server was asked for. 0 is a valid value here, though not as a port to connect
    // to.
    int serverPort;
    const char* host;
    int connectPort;
    const char* bind;
    // A part of the sentence a refusal gives; none: not checked.
    const char* errorPart = nullptr;
};

TEST(PlayerOptionsTest, NetworkOptions)
{
    const std::vector<OptionCase> cases = {
        {{"--net-server", "0"}, true, 0, "", -1, ""},
        {{"--net-server", "25000", "--net-bind", "127.0.0.1"}, true, 25000, "", -1, "127.0.0.1"},
        {{"--net-connect", "127.0.0.1:25000"}, true, -1, "127.0.0.1", 25000, ""},
        {{"--net-connect", "host.example:1"}, true, -1, "host.example", 1, ""},
        {{"--net-server", "65536"}, false, -1, "", -1, ""},
        {{"--net-server", "-1"}, false, -1, "", -1, ""},
        {{"--net-server"}, false, -1, "", -1, ""},
        {{"--net-connect", "127.0.0.1"}, false, -1, "", -1, ""},
        {{"--net-connect", "127.0.0.1:0"}, false, -1, "", -1, ""},
        {{"--net-connect", ":25000"}, false, -1, "", -1, ""},
        {{"--net-connect", "localhost:27990"}, true, -1, "localhost", 27990, ""},
        {{"--net-connect", "game-1.example.org.:27990"}, true, -1, "game-1.example.org.", 27990, ""},
        {{"--net-connect", "127.0.0.1:80:90"}, false, -1, "", -1, "", "not '127.0.0.1:80:90'"},
        {{"--net-connect", "[::1]:27990"}, false, -1, "", -1, "", "IPv4 only, and '[::1]' is an IPv6 address"},
        {{"--net-connect", "::1:27990"}, false, -1, "", -1, "", "'::1' is an IPv6 address"},
        {{"--net-connect", "999.1.1.1:27990"}, false, -1, "", -1, "", "not '999.1.1.1:27990'"},
        {{"--net-connect", "1.2.3:27990"}, false, -1, "", -1, ""},
        {{"--net-connect", "-game.example:27990"}, false, -1, "", -1, ""},
        {{"--net-connect", "game_1.example:27990"}, false, -1, "", -1, ""},
        {{"--net-connect", "game..example:27990"}, false, -1, "", -1, ""},
        {{"--net-bind"}, false, -1, "", -1, ""},
        {{"--net-bind", "999.1.1.1", "--net-server", "25000"}, false, -1, "", -1, ""},
        {{"--net-bind", "localhost", "--net-server", "25000"}, false, -1, "", -1, ""},
        {{"--net-bind", "127.0.0.1:25000", "--net-server", "25000"}, false, -1, "", -1, ""},
        {{"--net-bind", "0.0.0.0", "--net-server", "25000"}, true, 25000, "", -1, "0.0.0.0"},
        {{"--net-server", "1", "--net-connect", "127.0.0.1:2"}, false, -1, "", -1, ""},
    };
    for (const OptionCase& row : cases)
    {
        // The first entry stands for the program name, as in a real argv, so the options begin at
        // index 1.
        std::vector<const char*> argv = {"orvex-player"};
        argv.insert(argv.end(), row.arguments.begin(), row.arguments.end());
        // New for each row, so options left out of a row show their defaults and not values from
        // the row before.
        PlayerOptions options;
        std::string error;
        const bool accepted = ParsePlayerOptions(int(argv.size()), argv.data(), options, error);
        // Names the row in failure messages. Some rows hold a lone option without its value, hence
        // the size check; a row with no arguments at all would break the first access.
        SCOPED_TRACE(row.arguments[0] + std::string(" ") + (row.arguments.size() > 1 ? row.arguments[1] : ""));
        EXPECT_EQ(accepted, row.accepted) << error;
        if (!accepted)
        {
            // Each refusal has to explain itself, even where the row names no particular wording.
            EXPECT_FALSE(error.empty());
            if (row.errorPart != nullptr)
            {
                // Looks for a part of the sentence, so the wording around it can change. For
                // "::1:27990" the message must name "::1" as the address, without the port.
                EXPECT_NE(error.find(row.errorPart), std::string::npos) << error;
            }
            // After a refusal the contents of options are not specified by this test.
            continue;
        }
        EXPECT_EQ(options.netServerPort, row.serverPort);
        EXPECT_EQ(options.netConnectHost, row.host);
        EXPECT_EQ(options.netConnectPort, row.connectPort);
        EXPECT_EQ(options.netBindAddress, row.bind);
    }
}
} // namespace
