/*
 * Checks what the player reports about its device and host: processors, model, system version,
 * language, reachability and memory. Tables pair inputs with expected numbers, either for
 * functions that map a name or flag word directly or for a setter followed by its getter. What a
 * setter stores stays in the process after the call, so the order of the steps within a test
 * matters. The processor limits are tried in a child process, which keeps them away from the other
 * tests.
 */
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"

#include "Tests/Support/FreshProcess.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <vector>

namespace
{
// The processors the calling thread may run on.
std::vector<int> AllowedProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> processors;
    // The 0 means the calling thread. A failed call gives an empty list, which the count test
    // refuses before it uses the first entry.
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return processors;
    for (int processor = 0; processor < CPU_SETSIZE; ++processor)
        if (CPU_ISSET(processor, &set))
            processors.push_back(processor);
    return processors;
}

// Limits the calling thread to the given processors and returns false when the system refuses, as
// it does for an empty list.
bool RunOnlyOn(const std::vector<int>& processors)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int processor : processors)
        CPU_SET(processor, &set);
    return sched_setaffinity(0, sizeof(set), &set) == 0;
}

TEST(PlatformInfo, ProcessorCountIsTheCountOfProcessorsTheProcessMayRunOn)
{
    const std::vector<int> allowed = AllowedProcessors();
    ASSERT_FALSE(allowed.empty());
    EXPECT_EQ(GetProcessorCount(), static_cast<int>(allowed.size()));

    // A child process limited to one processor, then to two when it may run
    // on two, as a player started under taskset: the count follows the
    // limit, not the machine.
    RunInFreshProcess(
        [&]
        {
            ASSERT_TRUE(RunOnlyOn({allowed[0]}));
            EXPECT_EQ(1, GetProcessorCount());
            if (allowed.size() >= 2)
            {
                // The list was read before the limit to one processor; read again here it would
                // hold just that one.
                ASSERT_TRUE(RunOnlyOn({allowed[0], allowed.back()}));
                EXPECT_EQ(2, GetProcessorCount());
            }
        });
}

TEST(PlatformInfo, OverrideReplacesTheCountUntilClearedByZeroOrLess)
{
    const int allowed = static_cast<int>(AllowedProcessors().size());
    const struct
    {
        int set;
        int expected;
    } steps[] = {
        {allowed + 5, allowed + 5}, {1, 1}, {0, allowed}, {3, 3}, {-2, allowed},
    };
    // Each step starts from what the one before left: 0 has to clear the 1, and -2 the 3. The
    // first step, five above the allowed count, shows that the override is not capped.
    for (const auto& step : steps)
    {
        SetProcessorCountOverride(step.set);
        EXPECT_EQ(GetProcessorCount(), step.expected) << "after setting " << step.set;
    }
    SetProcessorCountOverride(0);
}
} // namespace

namespace
{
TEST(PlatformInfo, DeviceGenerationOfModelNames)
{
    const struct
    {
        const char* model;
        int generation;
    } cases[] = {
        {"iPhone1,1", 1},     {"iPhone1,2", 2},
        {"iPhone2,1", 3},     {"iPhone3,3", 8},
        {"iPhone4,1", 11},    {"iPhone5,2", 13},
        {"iPod1,1", 4},       {"iPod2,1", 5},
        {"iPod3,1", 6},       {"iPod4,1", 9},
        {"iPod5,1", 14},      {"iPad1,1", 7},
        {"iPad2,5", 10},      {"iPad3,4", 12},
        {"iPhone6,1", 10001}, {"iPhone1,3", 10001},
        {"iPad4,1", 10002},   {"iPad1,2", 10002},
        {"iPod6,1", 10003},   {"i386", 0},
        {"x86_64", 0},        {"", 0},
        {"iphone3,1", 0},
    };
    // A model without a number of its own still gets one for its family: iPhone1,3 gives 10001,
    // iPad1,2 gives 10002 and iPod6,1 gives 10003. Other names give 0, and case counts, so
    // iphone3,1 does too.
    for (const auto& entry : cases)
        EXPECT_EQ(DeviceGenerationFromModel(entry.model), entry.generation) << entry.model;
}

TEST(PlatformInfo, GenerationIsKeptUntilTheModelIsSetAgain)
{
    SetDeviceModel("iPad2,1");
    EXPECT_EQ(GetDeviceModel(), "iPad2,1");
    EXPECT_EQ(GetDeviceGeneration(), 10);
    SetDeviceModel("");
    // This machine's own name names no device.
    EXPECT_EQ(GetDeviceGeneration(), 0);
    EXPECT_FALSE(GetDeviceModel().empty());
}

TEST(PlatformInfo, VersionRangeComparesNumerically)
{
    const struct
    {
        const char* system;
        const char* minimum;
        const char* maximum;
        bool inRange;
    } cases[] = {
        {"4.3.5", "4.3", "5.0", true},  {"5.0", "4.3", "5.0", false}, {"4.3", "4.3", "5.0", true},
        {"4.2.9", "4.3", "5.0", false}, {"4.10", "4.9", "5.0", true}, {"6.1", "3.1", "7", true},
    };
    // The minimum belongs to the range and the maximum does not. Parts compare as numbers: 4.10
    // lies above 4.9, where a comparison of texts would put it below.
    for (const auto& entry : cases)
    {
        SetSystemVersion(entry.system);
        EXPECT_EQ(IsIOSVersionInRange(entry.minimum, entry.maximum), entry.inRange)
            << entry.system << " in [" << entry.minimum << ", " << entry.maximum << ")";
    }
    SetSystemVersion("6.1");
    EXPECT_GE(CompareVersions(GetSystemVersion(), "6.0"), 0) << "the default passes every version flag";
}

TEST(PlatformInfo, SystemLanguageOfLanguageNames)
{
    const struct
    {
        const char* name;
        int code;
    } cases[] = {
        {"pt-PT", 28}, {"zh-Hans", 6}, {"sr", 31}, {"hr", 31}, {"EN_us.UTF-8", 10},
        {"iw", 17},    {"in", 20},     {"vi", 39}, {"af", 0},  {"C", 40},
        {"POSIX", 40}, {"", 40},       {"x", 40},  {"xx", 40},
    };
    // Case, country and encoding do not count, so EN_us.UTF-8 gives 10. A name that gives no
    // language yields 40, not 0, because 0 is the code of af.
    for (const auto& entry : cases)
        EXPECT_EQ(SystemLanguageFromName(entry.name), entry.code) << "'" << entry.name << "'";
}

TEST(PlatformInfo, SystemLanguageIsKeptUntilANameIsSet)
{
    SetSystemLanguageName("de_DE.UTF-8");
    EXPECT_EQ(GetSystemLanguage(), 15);
    // The empty name must give 40 as in the table above, not the 15 kept from before.
    SetSystemLanguageName("");
    EXPECT_EQ(GetSystemLanguage(), 40);
}

TEST(PlatformInfo, ReachabilityOfFlagWords)
{
    const struct
    {
        unsigned flags;
        int reachability;
    } cases[] = {
        {0, 0},
        {kReachabilityReachable, 2},                                   // Wi-Fi
        {kReachabilityReachable | kReachabilityIsCarrierNetwork, 1},   // carrier only
        {kReachabilityReachable | kReachabilityConnectionRequired, 0}, // still to set up
        {kReachabilityReachable | kReachabilityConnectionRequired | kReachabilityIsCarrierNetwork, 1},
        {kReachabilityIsCarrierNetwork, 0},
        {kReachabilityConnectionRequired, 0},
    };
    // Without the reachable flag the answer is 0 whatever else is set. A connection still required
    // turns 2 into 0 but leaves the carrier's 1.
    for (const auto& entry : cases)
        EXPECT_EQ(InternetReachabilityFromFlags(entry.flags), entry.reachability) << std::hex << entry.flags;
    unsigned flags = 0;
    ASSERT_TRUE(GetReachabilityFlags(flags));
    // The reachable bit is masked out, so the test passes with or without a network, and any other
    // flag fails it.
    EXPECT_EQ(flags & ~unsigned(kReachabilityReachable), 0u) << "a host only knows local networks";
}

TEST(PlatformInfo, PhysicalMemoryIsReadAndKept)
{
    const int memory = GetPhysicalMemoryMB();
    EXPECT_GT(memory, 0);
    EXPECT_EQ(GetPhysicalMemoryMB(), memory);
}
} // namespace
