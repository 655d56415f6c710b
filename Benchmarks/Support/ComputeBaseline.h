#pragma once

// The machine's own wall-over-CPU ratio, a raw baseline for benchmarks that
// compare a wall time with a CPU time: on a loaded machine even work that
// never waits takes more wall time than CPU time.

#include <chrono>

struct ComputeTimes
{
    double wallSeconds = 0.0;
    double cpuSeconds = 0.0;
};

// Computes on the calling thread, without waiting for anything, until the
// given CPU clock (seconds) has advanced by cpuSeconds; returns the wall and
// CPU time that took.
inline ComputeTimes ComputeForCPUSeconds(double cpuSeconds, double (*cpuClock)())
{
    const std::chrono::steady_clock::time_point wallStart = std::chrono::steady_clock::now();
    const double cpuStart = cpuClock();
    volatile unsigned sink = 0;
    while (cpuClock() - cpuStart < cpuSeconds)
    {
        unsigned value = sink;
        for (int i = 0; i < 10000; ++i)
            value = value * 1664525u + 1013904223u;
        sink = value;
    }
    ComputeTimes times;
    times.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    times.cpuSeconds = cpuClock() - cpuStart;
    return times;
}
