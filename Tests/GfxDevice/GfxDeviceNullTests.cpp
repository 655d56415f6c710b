/*
 * Exercises the null device through its public calls: the call log, the lost state, frame nesting,
 * the process-wide device pointer, the present hook and the statistics reset. Each test builds its
 * own device on the stack. The log callback and the present hook take no context, so they report
 * through file-level counters that a test must zero before use.
 */
#include "Runtime/GfxDevice/GfxDeviceNull.h"

#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
int gAssertCount = 0;

void CountAsserts(const char*, const char*, LogType type)
{
    if (type == kLogTypeAssert)
        ++gAssertCount;
}

TEST(GfxDeviceNullTest, RecordsEveryCallInOrderWhileALogIsSet)
{
    GfxDeviceNull device;
    device.BeginFrame();
    device.EndFrame();

    // The frame above ran before a log was set, so its two calls must be missing from the list, as
    // must the PresentFrame made after the log is cleared.
    std::vector<std::string> calls;
    device.SetCallLog(&calls);
    device.PresentFrame();
    device.ResetFrameStats();
    device.BeginFrame();
    EXPECT_TRUE(device.IsValidState());
    device.EndFrame();
    device.InvalidateState();
    device.FinishRendering();
    device.SetCallLog(nullptr);
    device.PresentFrame();

    const std::vector<std::string> expected = {
        "GfxDevice::PresentFrame",    "GfxDevice::ResetFrameStats", "GfxDevice::BeginFrame",
        "GfxDevice::IsValidState",    "GfxDevice::EndFrame",        "GfxDevice::InvalidateState",
        "GfxDevice::FinishRendering",
    };
    EXPECT_EQ(calls, expected);
}

TEST(GfxDeviceNullTest, StaysLostUntilGivenBack)
{
    GfxDeviceNull device;
    device.SetValidState(false);
    EXPECT_FALSE(device.IsValidState());
    // Handling the loss reports failure and leaves the device lost; it recovers here once
    // SetValidState(true) is called.
    EXPECT_FALSE(device.HandleInvalidState());
    EXPECT_FALSE(device.IsValidState());
    device.SetValidState(true);
    EXPECT_TRUE(device.HandleInvalidState());
    EXPECT_TRUE(device.IsValidState());
}

TEST(GfxDeviceNullTest, NestedOrUnopenedFramesAreReported)
{
    GfxDeviceNull device;
    SetLogCallback(&CountAsserts, true);
    gAssertCount = 0;
    device.BeginFrame();
    EXPECT_TRUE(device.IsInsideFrame());
    device.EndFrame();
    EXPECT_FALSE(device.IsInsideFrame());
    EXPECT_EQ(gAssertCount, 0);

    // Two of these three calls assert: the end without an open frame and the second begin in a
    // row.
    device.EndFrame();
    device.BeginFrame();
    device.BeginFrame();
    EXPECT_EQ(gAssertCount, 2);
    SetLogCallback(nullptr, true);
}

TEST(GfxDeviceTest, OneProcessWideDevice)
{
    GfxDeviceNull first;
    GfxDeviceNull second;
    // The earlier pointer is kept and put back last, since both devices here die with the test.
    GfxDevice* const before = SetGfxDevice(&first);
    EXPECT_EQ(GetGfxDevicePtr(), &first);
    EXPECT_EQ(&GetGfxDevice(), &first);
    EXPECT_EQ(SetGfxDevice(&second), &first);
    EXPECT_EQ(&GetGfxDevice(), &second);
    EXPECT_EQ(SetGfxDevice(before), &second);
    EXPECT_EQ(GetGfxDevicePtr(), before);
}
} // namespace

namespace
{
int gPresentCount = 0;

TEST(GfxDeviceNullTest, PresentRunsThePresentHook)
{
    GfxDeviceNull device;
    std::vector<std::string> calls;
    device.SetCallLog(&calls);
    gPresentCount = 0;
    device.PresentFrame();
    // The hook is set after the first present, so it counts two while the log holds three.
    device.SetPresentHook([] { ++gPresentCount; });
    device.PresentFrame();
    device.PresentFrame();
    EXPECT_EQ(gPresentCount, 2);
    EXPECT_EQ(calls.size(), 3u);
}

TEST(GfxDeviceNullTest, ResetFrameStatsRecordsAndZeroes)
{
    GfxDeviceNull device;
    std::vector<std::string> calls;
    device.SetCallLog(&calls);
    device.GetFrameStats().AddDrawCall(2, 6, 6, false, 1);
    device.ResetFrameStats();
    EXPECT_EQ(device.GetFrameStats().drawCalls, 0);
    EXPECT_EQ(calls, std::vector<std::string>{"GfxDevice::ResetFrameStats"});
}
} // namespace
