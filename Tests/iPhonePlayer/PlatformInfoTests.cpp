#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
TEST(PlatformInfo, ProcessorCountIsTheOnlineCount)
{
    EXPECT_GE(GetProcessorCount(), 1);
    EXPECT_EQ(GetProcessorCount(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
}

TEST(PlatformInfo, OverrideReplacesTheCountUntilClearedByZeroOrLess)
{
    const int online = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    const struct
    {
        int set;
        int expected;
    } steps[] = {
        {online + 5, online + 5}, {1, 1}, {0, online}, {3, 3}, {-2, online},
    };
    for (const auto& step : steps)
    {
        SetProcessorCountOverride(step.set);
        EXPECT_EQ(GetProcessorCount(), step.expected) << "after setting " << step.set;
    }
    SetProcessorCountOverride(0);
}
} // namespace
