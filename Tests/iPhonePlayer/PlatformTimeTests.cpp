/*
 * Checks that GetTimeSinceStartup never falls between calls and that threads read it against one
 * common start.
 */
#include "PlatformDependent/iPhonePlayer/PlatformTime.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
TEST(PlatformTime, TimeSinceStartupNeverGoesBackwards)
{
    double previous = GetTimeSinceStartup();
    EXPECT_GE(previous, 0.0);
    for (int i = 0; i < 100000; ++i)
    {
        double now = GetTimeSinceStartup();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(PlatformTime, AllThreadsShareOneStart)
{
    double before = GetTimeSinceStartup();
    // A slot that no thread fills keeps -1 and fails the check against before. Joining ahead of
    // the last reading puts it after those of the threads.
    std::vector<double> seen(4, -1.0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = GetTimeSinceStartup(); });
    for (std::thread& thread : threads)
        thread.join();
    double after = GetTimeSinceStartup();
    for (double value : seen)
    {
        EXPECT_GE(value, before);
        EXPECT_LE(value, after);
    }
}
} // namespace
