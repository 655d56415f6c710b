// The main thread's CPU time of the game's levels, each played by its stored
// solution on the game's own data (headless, null graphics device, the
// bench's fixed frame time), with script methods that can throw keeping their
// own frames (so that what one throws is logged at its own line with every
// script frame in the trace), timed alternately in the same run with its raw
// baseline: the same replays with the runtime inlining script methods as it
// chooses. The goal is at most 1.02 times the baseline.
//
// The engine exists once per process: the two kinds of replay run in two
// processes forked from this one (which never starts the engine), taking
// turns level by level. Each plays every level twice: the first round
// includes compiling the scripts' methods at their first calls, the second
// runs compiled code only; both are reported.
#include "Benchmarks/Support/AlternatingBaseline.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Game/Support/GameBench.h"
#include "Tests/Game/Support/LevelSolution.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
// A process that plays the levels on its own engine, one level each time
// this process asks, so that two of them can take turns level by level: a
// load on the machine that comes and goes then falls on both alike.
class LevelPlayerProcess
{
public:
    // Forks the process; it starts the game bench on the game's data, with
    // script methods that can throw kept out of line or (as the runtime
    // chooses) inlined.
    explicit LevelPlayerProcess(bool keepScriptFrames)
    {
        int requests[2];
        int replies[2];
        if (pipe(requests) != 0 || pipe(replies) != 0)
            return;
        std::fflush(nullptr);
        m_Child = fork();
        if (m_Child == 0)
        {
            close(requests[1]);
            close(replies[0]);
            Serve(keepScriptFrames, requests[0], replies[1]);
        }
        close(requests[0]);
        close(replies[1]);
        m_Requests = requests[1];
        m_Replies = replies[0];
    }

    ~LevelPlayerProcess()
    {
        if (m_Requests >= 0)
            close(m_Requests);
        if (m_Replies >= 0)
            close(m_Replies);
        int status = 0;
        if (m_Child > 0)
            waitpid(m_Child, &status, 0);
    }

    // The main thread's CPU seconds of the next level, from its load to its
    // finish (the levels in order, then again from the first); negative when
    // it did not load, its solution did not apply, it did not finish with its
    // stars or the process is gone.
    double PlayNext()
    {
        const char request = 'p';
        double seconds = -1.0;
        if (m_Child <= 0 || write(m_Requests, &request, 1) != 1 ||
            read(m_Replies, &seconds, sizeof(seconds)) != ssize_t(sizeof(seconds)))
            return -1.0;
        return seconds;
    }

private:
    [[noreturn]] static void Serve(bool keepScriptFrames, int requests, int replies)
    {
        GameBenchOptions options;
        options.dataFolder = GameDataFolder();
        if (!keepScriptFrames)
            options.afterAssembliesLoad = [] { SetScriptImages({}); };
        const bool started = GameBench::Start(options);
        if (started)
            GameBench::Get().FollowTheClock();
        const std::vector<std::string> levels = SolvedLevels();
        char request = 0;
        for (size_t index = 0; read(requests, &request, 1) == 1; ++index)
        {
            const double seconds = started ? PlayLevel(levels[index % levels.size()]) : -1.0;
            if (write(replies, &seconds, sizeof(seconds)) != ssize_t(sizeof(seconds)))
                break;
        }
        _exit(0);
    }

    static double PlayLevel(const std::string& level)
    {
        GameBench& bench = GameBench::Get();
        LevelSolution solution;
        std::string error;
        if (!ReadLevelSolution(LevelSolutionsFolder() + "/" + level + ".json", solution, error))
            return -1.0;
        const double start = AlternatingBaseline::ThreadCPUSeconds();
        if (!StartTableLevel(bench, level))
            return -1.0;
        SolutionPlayer player(bench);
        for (const SolutionAction& action : solution.actions)
        {
            if (!player.Apply(action, error))
                return -1.0;
        }
        if (!player.RunUntilFinished(kSolutionFinishFrames))
            return -1.0;
        const double seconds = AlternatingBaseline::ThreadCPUSeconds() - start;
        return bench.GameStatic<int>("LevelStats", "stars") == solution.stars ? seconds : -1.0;
    }

    pid_t m_Child = -1;
    int m_Requests = -1;
    int m_Replies = -1;
};

// Two rounds over every level, the two processes taking turns level by level
// (which of them goes first swaps each time). In the first round each level's
// scripts are compiled at their first calls; the second runs compiled code.
void BM_LevelReplaysBesideInlinedScripts(benchmark::State& state)
{
    const int levels = int(SolvedLevels().size());
    if (levels == 0)
    {
        state.SkipWithError("no level has a solution");
        return;
    }
    AlternatingBaseline rounds[2];
    double totals[2][2] = {};
    bool failed = false;
    for (auto _ : state)
    {
        LevelPlayerProcess kept(true);
        LevelPlayerProcess inlined(false);
        for (int round = 0; round < 2; ++round)
        {
            for (int level = 0; level < levels; ++level)
            {
                rounds[round].RunSelfTimed(
                    [&]
                    {
                        const double seconds = kept.PlayNext();
                        failed = failed || seconds < 0.0;
                        totals[round][0] += seconds;
                        return seconds;
                    },
                    [&]
                    {
                        const double seconds = inlined.PlayNext();
                        failed = failed || seconds < 0.0;
                        totals[round][1] += seconds;
                        return seconds;
                    });
            }
        }
    }
    if (failed)
    {
        state.SkipWithError("a replay failed");
        return;
    }
    // Per level, the medians of the levels' times and of their ratios, and
    // the ratio of the rounds' total times.
    rounds[1].Report(state, 1, "compiled_kept_ns", "compiled_inlined_ns");
    const double compiledMedianRatio = state.counters["ratio_to_baseline"];
    rounds[0].Report(state, 1, "first_kept_ns", "first_inlined_ns");
    state.counters["compiled_ratio_to_baseline"] = compiledMedianRatio;
    state.counters["first_total_ratio"] = totals[0][0] / totals[0][1];
    state.counters["compiled_total_ratio"] = totals[1][0] / totals[1][1];
}
} // namespace

BENCHMARK(BM_LevelReplaysBesideInlinedScripts)->Iterations(4)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
