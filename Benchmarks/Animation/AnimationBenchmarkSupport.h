#pragma once

#include "Benchmarks/Support/BenchmarkObjectModel.h"

#include <mutex>

// The object model for the animation benchmarks, set up once per process:
// the benchmarks of this program share it, and registering the classes a
// second time is an error.
inline void InitializeAnimationBenchmarksOnce()
{
    static std::once_flag once;
    std::call_once(once, &InitializeObjectModelForBenchmarks);
}
