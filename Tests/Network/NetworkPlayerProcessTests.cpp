// Two players on one machine: the player executable run as a server and as a
// client through its command-line options, on test data whose script logs
// the network messages.

#include "Tests/Network/Support/FreshProcesses.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

namespace
{
// Runs the player headless on the network test data with the options; calls
// line for every line it prints until line answers false or the player ends.
// Returns everything it printed.
std::string RunPlayer(const std::string& options, const std::function<bool(const std::string&)>& line = nullptr)
{
    const std::string command = std::string(ORVEX_PLAYER_EXECUTABLE) + " --headless --frames 3000 --data " +
                                TestDataFolder("Network") + " --root " + MakeTemporaryFolder() + " " + options +
                                " 2>&1";
    FILE* player = popen(command.c_str(), "r");
    EXPECT_NE(player, nullptr);
    if (player == nullptr)
        return std::string();
    std::string output;
    char buffer[4096];
    bool listening = line != nullptr;
    while (std::fgets(buffer, sizeof(buffer), player) != nullptr)
    {
        output += buffer;
        if (listening && !line(buffer))
            listening = false;
    }
    EXPECT_EQ(pclose(player), 0) << output;
    return output;
}

TEST(NetworkPlayerTest, TwoPlayersConnectThroughTheirOptions)
{
    RunInFreshProcesses({[]
                         {
                             const std::regex listening("Server listening on port ([0-9]+)");
                             const std::string output = RunPlayer("--net-server 0 --net-bind 127.0.0.1",
                                                                  [&](const std::string& text)
                                                                  {
                                                                      std::smatch match;
                                                                      if (!std::regex_search(text, match, listening))
                                                                          return true;
                                                                      PublishToFreshProcesses("port", match[1]);
                                                                      return false;
                                                                  });
                             EXPECT_NE(output.find("Player connected: 1"), std::string::npos) << output;
                             EXPECT_NE(output.find("Player disconnected: 1"), std::string::npos) << output;
                         },
                         []
                         {
                             std::string port;
                             ASSERT_TRUE(WaitForFreshProcessValue("port", port, 60.0));
                             const std::string output = RunPlayer("--net-connect 127.0.0.1:" + port);
                             EXPECT_NE(output.find("Connected to server"), std::string::npos) << output;
                         }},
                        120);
}

TEST(NetworkPlayerTest, ClientOfAPortWhereNothingListensFails)
{
    RunInFreshProcess(
        []
        {
            // A port just used and closed again.
            FILE* probe = popen("python3 -c \"import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); "
                                "s.bind(('127.0.0.1', 0)); print(s.getsockname()[1])\"",
                                "r");
            ASSERT_NE(probe, nullptr);
            char port[32] = {};
            ASSERT_NE(std::fgets(port, sizeof(port), probe), nullptr);
            pclose(probe);
            const std::string output =
                RunPlayer(std::string("--net-connect 127.0.0.1:") + std::to_string(std::stoi(port)));
            EXPECT_NE(output.find("Failed to connect: 15"), std::string::npos) << output;
        });
}
} // namespace
