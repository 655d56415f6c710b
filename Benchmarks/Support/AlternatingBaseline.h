#pragma once

// A measured pass beside its raw baseline, both timed in every iteration of
// one benchmark: the two swap order from one iteration to the next, so that
// neither always runs on caches the other warmed, and a burst of load on a
// shared machine falls on both. Times are the calling thread's CPU time, or
// wall time for passes whose work runs on other threads too (job workers, a
// driver's threads); the ratio is the median of the per-iteration ratios.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

class AlternatingBaseline
{
public:
    enum Clock
    {
        kThreadCPUTime,
        kWallTime,
    };
    explicit AlternatingBaseline(Clock clock = kThreadCPUTime) : m_Clock(clock) {}

    // Runs one iteration: the measured pass and the baseline pass, each
    // timed on its own.
    template <class Measured, class Baseline> void Run(Measured&& measured, Baseline&& baseline)
    {
        RunSelfTimed(
            [&]
            {
                const double start = Now();
                measured();
                return Now() - start;
            },
            [&]
            {
                const double start = Now();
                baseline();
                return Now() - start;
            });
    }

    // The same for passes that time themselves (a script timing its own
    // work, leaving the frame around it out): each returns its seconds.
    template <class Measured, class Baseline> void RunSelfTimed(Measured&& measured, Baseline&& baseline)
    {
        double times[2] = {};
        for (int half = 0; half < 2; ++half)
        {
            const bool measuredHalf = (half == 0) == m_MeasuredFirst;
            times[measuredHalf ? 0 : 1] = measuredHalf ? measured() : baseline();
        }
        m_MeasuredFirst = !m_MeasuredFirst;
        m_Measured.push_back(times[0]);
        m_Baseline.push_back(times[1]);
        m_Ratios.push_back(times[1] > 0.0 ? times[0] / times[1] : 0.0);
    }

    // Counters measuredName and baselineName (median nanoseconds per item of
    // a pass of itemsPerPass items) and "ratio_to_baseline".
    void Report(benchmark::State& state, int itemsPerPass, const char* measuredName, const char* baselineName) const
    {
        state.counters[measuredName] = Median(m_Measured) * 1e9 / itemsPerPass;
        state.counters[baselineName] = Median(m_Baseline) * 1e9 / itemsPerPass;
        state.counters["ratio_to_baseline"] = Median(m_Ratios);
    }

    // The median ratio of the measured passes to the baseline's.
    double MedianRatio() const { return Median(m_Ratios); }

    static double ThreadCPUSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    }

    static double WallSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    }

private:
    double Now() const { return m_Clock == kThreadCPUTime ? ThreadCPUSeconds() : WallSeconds(); }

    static double Median(std::vector<double> values)
    {
        if (values.empty())
            return 0.0;
        std::sort(values.begin(), values.end());
        const size_t middle = values.size() / 2;
        return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
    }

    Clock m_Clock;
    bool m_MeasuredFirst = true;
    std::vector<double> m_Measured;
    std::vector<double> m_Baseline;
    std::vector<double> m_Ratios;
};
