// Two players on one machine: the player executable run as a server and as a
// client through its command-line options, on test data whose script logs
// the network messages, and on the default data, whose scripts say when
// players join and leave.

#include "Tests/Network/Support/FreshProcesses.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <sys/types.h>

namespace
{
// Answers a printed line: true to go on listening.
using LineListener = std::function<bool(const std::string&)>;

// Runs the player headless with the options (on the network test data unless
// they name a data folder); calls line for every line it prints until line
// answers false or the player ends. Once a printed line contains endAfter
// (when given), the player is ended as the system ends it (SIGTERM, exit
// code 0). Returns everything it printed.
std::string RunPlayer(const std::string& options, const LineListener& line = nullptr, const std::string& endAfter = "")
{
    const std::string data =
        options.find("--data ") == std::string::npos ? " --data " + TestDataFolder("Network") : std::string();
    // The shell prints its process ID, which the player keeps.
    const std::string command = "echo $$; exec " + std::string(ORVEX_PLAYER_EXECUTABLE) + " --headless --frames 3000" +
                                data + " --root " + MakeTemporaryFolder() + " " + options + " 2>&1";
    FILE* player = popen(command.c_str(), "r");
    EXPECT_NE(player, nullptr);
    if (player == nullptr)
        return std::string();
    std::string output;
    char buffer[4096];
    const pid_t pid = std::fgets(buffer, sizeof(buffer), player) != nullptr ? pid_t(std::atoi(buffer)) : 0;
    EXPECT_GT(pid, 0);
    bool listening = line != nullptr;
    bool ending = !endAfter.empty();
    while (std::fgets(buffer, sizeof(buffer), player) != nullptr)
    {
        output += buffer;
        if (listening && !line(buffer))
            listening = false;
        if (ending && pid > 0 && output.find(endAfter) != std::string::npos)
        {
            ending = false;
            kill(pid, SIGTERM);
        }
    }
    EXPECT_EQ(pclose(player), 0) << output;
    return output;
}

// A server's line listener that publishes the port it listens on, then stops.
LineListener PublishPort()
{
    return [](const std::string& text)
    {
        static const std::regex listening("Server listening on port ([0-9]+)");
        std::smatch match;
        if (!std::regex_search(text, match, listening))
            return true;
        PublishToFreshProcesses("port", match[1]);
        return false;
    };
}

TEST(NetworkPlayerTest, TwoPlayersConnectThroughTheirOptions)
{
    RunInFreshProcesses({[]
                         {
                             const std::string output =
                                 RunPlayer("--net-server 0 --net-bind 127.0.0.1", PublishPort());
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

// The default data's scripts: the server says when the client joins and
// leaves (the client's run ends after its frames), the client when it joins
// and when its session ends.
TEST(NetworkPlayerTest, TheDefaultDataSaysWhenAPlayerJoinsAndLeaves)
{
    RunInFreshProcesses({[]
                         {
                             const std::string output =
                                 RunPlayer("--data " + DefaultDataFolder() + " --net-server 0 --net-bind 127.0.0.1",
                                           PublishPort(), "Network: player 1 left\n");
                             const size_t joined = output.find("Network: player 1 joined\n");
                             EXPECT_NE(joined, std::string::npos) << output;
                             EXPECT_LT(joined, output.find("Network: player 1 left\n")) << output;
                         },
                         []
                         {
                             std::string port;
                             ASSERT_TRUE(WaitForFreshProcessValue("port", port, 60.0));
                             const std::string output = RunPlayer("--data " + DefaultDataFolder() +
                                                                  " --frames 45 --net-connect 127.0.0.1:" + port);
                             const size_t joined = output.find("Network: joined the server\n");
                             EXPECT_NE(joined, std::string::npos) << output;
                             EXPECT_LT(joined, output.find("Network: disconnected (Disconnected)\n")) << output;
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
