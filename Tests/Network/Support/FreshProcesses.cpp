/*
 * Starts the test binary again once for each body, filtered to the current test, and turns every
 * child that fails, hangs or cannot start into a failure of that test. An environment variable
 * holding the body's index tells a child which body to run, and a second one names a temporary
 * folder shared by the run. The children's output goes to files in that folder, as do the values
 * that bodies publish to each other.
 */
#include "Tests/Network/Support/FreshProcesses.h"

#include "Tests/Support/FreshProcess.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
const char* const kBodyVariable = "ORVEX_FRESH_PROCESS_BODY";
const char* const kExchangeVariable = "ORVEX_FRESH_PROCESS_EXCHANGE";

// A file that cannot be opened gives an empty string.
std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
} // namespace

void RunInFreshProcesses(const std::vector<std::function<void()>>& bodies, double timeLimitSeconds)
{
    // Must come before the spawning below, or each child would start children of its own. An index
    // past the end exits with 2, which the parent reports as a failed body.
    if (const char* index = std::getenv(kBodyVariable))
    {
        const size_t body = std::strtoul(index, nullptr, 10);
        if (body < bodies.size())
            RunAndExitWithResult(bodies[body]);
        std::_Exit(2);
    }
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const std::string exchangePath = MakeTemporaryFolder("fresh-processes");
    // -1 marks a body whose child did not start; the loops below skip it, as its failure is
    // already reported.
    std::vector<pid_t> children(bodies.size(), -1);
    for (size_t index = 0; index < bodies.size(); ++index)
    {
        const std::string output = exchangePath + "/output-" + std::to_string(index);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The actions run in order, so standard error joins the output file only because standard
        // output was redirected first. Sharing one descriptor also keeps the two from overwriting
        // each other.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> environment;
        for (char** variable = environ; *variable != nullptr; ++variable)
            environment.emplace_back(*variable);
        environment.push_back(std::string(kBodyVariable) + "=" + std::to_string(index));
        environment.push_back(std::string(kExchangeVariable) + "=" + exchangePath);
        // Pointers are taken only once all strings are in place, since a growing vector may move
        // them and leave earlier pointers dangling.
        std::vector<char*> environmentPointers;
        for (std::string& variable : environment)
            environmentPointers.push_back(variable.data());
        environmentPointers.push_back(nullptr);
        // Linux resolves this to the running binary, whatever the working directory or the name it
        // was started by.
        std::string program = "/proc/self/exe";
        std::string filterArgument = filter;
        char* arguments[] = {program.data(), filterArgument.data(), nullptr};
        pid_t child = -1;
        // posix_spawn returns an error number, with 0 for success. After a failure the other
        // bodies still run.
        if (posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environmentPointers.data()) == 0)
            children[index] = child;
        else
            ADD_FAILURE() << "Could not start a child process for body " << index << ".";
        posix_spawn_file_actions_destroy(&actions);
    }
    std::vector<int> statuses(bodies.size(), -1);
    std::vector<bool> done(bodies.size(), false);
    WaitUntil(
        [&]() {
            bool all = true;
            for (size_t index = 0; index < children.size(); ++index)
            {
                // A child may be reaped only once; its process ID means nothing after that, so
                // finished ones are left out of later polls.
                if (done[index] || children[index] < 0)
                    continue;
                int status = 0;
                // WNOHANG gives 0 while the child still runs, so one slow body does not hold up
                // the polling of the others.
                if (waitpid(children[index], &status, WNOHANG) == children[index])
                {
                    done[index] = true;
                    statuses[index] = status;
                }
                else
                    all = false;
            }
            return all;
        },
        timeLimitSeconds);
    for (size_t index = 0; index < children.size(); ++index)
    {
        if (children[index] < 0)
            continue;
        if (!done[index])
        {
            kill(children[index], SIGKILL);
            // Reaps the killed child, and also makes sure it has stopped writing before its output
            // is read.
            waitpid(children[index], nullptr, 0);
            ADD_FAILURE() << "Body " << index << " did not end within " << timeLimitSeconds << " s; its output:\n"
                          << ReadWhole(exchangePath + "/output-" + std::to_string(index));
            continue;
        }
        const int status = statuses[index];
        // A child ended by a signal, such as an abort, has no exit code, so WIFEXITED is tested
        // first and counts as a failure when false.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ADD_FAILURE() << "Body " << index << " failed; its output:\n"
                          << ReadWhole(exchangePath + "/output-" + std::to_string(index));
    }
}

void PublishToFreshProcesses(const std::string& key, const std::string& value)
{
    const char* folder = std::getenv(kExchangeVariable);
    // Outside a child of RunInFreshProcesses there is normally no folder, and publishing does
    // nothing.
    if (folder == nullptr)
        return;
    const std::string path = std::string(folder) + "/value-" + key;
    {
        // The inner scope closes the file, and so flushes it, before the rename. Renaming within
        // one folder is atomic, so a waiting body sees either no file or the whole value.
        std::ofstream file(path + ".partial");
        file << value;
    }
    std::rename((path + ".partial").c_str(), path.c_str());
}

bool WaitForFreshProcessValue(const std::string& key, std::string& value, double seconds)
{
    const char* folder = std::getenv(kExchangeVariable);
    if (folder == nullptr)
        return false;
    const std::string path = std::string(folder) + "/value-" + key;
    return WaitUntil(
        [&]() {
            // The file has its final name only once complete, so being readable is enough, and an
            // empty value counts as arrived too. When the wait fails, value is left as it was.
            if (access(path.c_str(), R_OK) != 0)
                return false;
            value = ReadWhole(path);
            return true;
        },
        seconds);
}
