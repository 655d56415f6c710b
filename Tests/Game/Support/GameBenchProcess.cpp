/*
 * Runs a test body in a child process: the bench starts, the log is checked, the body runs, the
 * log is checked again.
 */
#include "Tests/Game/Support/GameBenchProcess.h"

#include "Tests/Support/FreshProcess.h"

#include <gtest/gtest.h>

void RunInGameBench(const std::function<void(GameBench&)>& body, const GameBenchOptions& options)
{
    RunInFreshProcess(
        [&]
        {
            const bool started = GameBench::Start(options);
            GameBench& bench = GameBench::Get();
            // Comes before the assertion, which leaves the lambda on failure, so a failed start
            // still reports its unexpected log entries.
            bench.Log().CheckNoUnexpectedEntries();
            ASSERT_TRUE(started) << "the game bench did not start";
            body(bench);
            bench.Log().CheckNoUnexpectedEntries();
        });
}

void RunWithUnmixedAudio(const std::function<void(GameBench&)>& body)
{
    GameBenchOptions options;
    options.loopbackAudio = true;
    RunInGameBench(body, options);
}
