/*
 * Checks the statistics record a device keeps: its constructed values, what a reset clears, what
 * save and restore cover, how a draw call is counted and how frame time adds up. The helpers treat
 * the per-frame fields as one group, filling them with a single value and then comparing them with
 * a single value. Tests hold a reference to the device's own record, so changes made by device
 * calls show up in it directly.
 */
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The per-frame part of a record, as counters and as tick values.
std::vector<int*> FrameCounters(GfxDeviceStats& stats)
{
    // Pointers into the caller's record, valid while that record lives. A per-frame counter left
    // out of this list is neither filled nor checked by the helpers below.
    return {&stats.renderTargetSwitches,
            &stats.vertexBufferUploads,
            &stats.vertexBufferUploadBytes,
            &stats.indexBufferUploads,
            &stats.indexBufferUploadBytes,
            &stats.drawCalls,
            &stats.triangles,
            &stats.primitives,
            &stats.vertices,
            &stats.batches,
            &stats.batchedDrawCalls,
            &stats.batchedTriangles,
            &stats.batchedVertices,
            &stats.unusedCounterA,
            &stats.unusedCounterB,
            &stats.unusedCounterC};
}

std::vector<UInt64*> FrameTicks(GfxDeviceStats& stats)
{
    return {&stats.drawTicks, &stats.batchTicks, &stats.unusedTicks, &stats.clearTicks};
}

void FillFrameFields(GfxDeviceStats& stats, int value)
{
    for (int* field : FrameCounters(stats))
        *field = value;
    for (UInt64* field : FrameTicks(stats))
        *field = UInt64(value);
}

// Takes the record by value because the lists need a non-const reference; the copy lets a const
// record be checked too.
void ExpectFrameFields(GfxDeviceStats stats, int value)
{
    for (int* field : FrameCounters(stats))
        EXPECT_EQ(*field, value);
    for (UInt64* field : FrameTicks(stats))
        EXPECT_EQ(*field, UInt64(value));
}

TEST(GfxDeviceStatsTest, ConstructedScreenValues)
{
    const GfxDeviceStats stats;
    EXPECT_EQ(stats.screenWidth, 64);
    EXPECT_EQ(stats.screenHeight, 64);
    EXPECT_EQ(stats.antialiasing, 0);
    EXPECT_EQ(stats.screenBytes, 49152);
    EXPECT_EQ(stats.renderTextureBytes, 0);
    ExpectFrameFields(stats, 0);
}

TEST(GfxDeviceStatsTest, ResetLeavesScreenRenderTextureAndFrameTime)
{
    GfxDeviceNull device;
    GfxDeviceStats& stats = device.GetFrameStats();
    FillFrameFields(stats, 9);
    // The kept fields get values unlike their constructed ones, so rebuilding the whole record on
    // reset would show: the width would fall back to 64 and the render texture bytes to 0.
    stats.screenWidth = 320;
    stats.renderTextureBytes = 4096;
    stats.accumulatedFrameTime = 2.5F;
    device.ResetFrameStats();
    ExpectFrameFields(stats, 0);
    EXPECT_EQ(stats.screenWidth, 320);
    EXPECT_EQ(stats.screenHeight, 64);
    EXPECT_EQ(stats.screenBytes, 49152);
    EXPECT_EQ(stats.renderTextureBytes, 4096);
    EXPECT_EQ(stats.accumulatedFrameTime, 2.5F);
}

TEST(GfxDeviceStatsTest, SaveDrawRestore)
{
    GfxDeviceNull device;
    GfxDeviceStats& stats = device.GetFrameStats();
    FillFrameFields(stats, 3);
    stats.accumulatedFrameTime = 1.0F;
    stats.unusedWord = 11;
    stats.renderTextureBytes = 100;
    device.SaveStats();
    // Everything from here to RestoreStats changes the live record after the save, so the restore
    // has real differences to undo.
    stats.AddDrawCall(10, 30, 30, false, 50);
    stats.AddDrawCall(2, 4, 0, false, 5);
    FillFrameFields(stats, 8);
    stats.accumulatedFrameTime = 4.0F;
    stats.unusedWord = 12;
    stats.renderTextureBytes = 200;
    device.RestoreStats();
    ExpectFrameFields(stats, 3);
    EXPECT_EQ(stats.accumulatedFrameTime, 1.0F);
    EXPECT_EQ(stats.unusedWord, 11);
    // Not part of the saved fields.
    EXPECT_EQ(stats.renderTextureBytes, 200);
}

TEST(GfxDeviceStatsTest, DrawCallCountsPrimitives)
{
    struct Case
    {
        int triangles;
        int vertices;
        int indices;
        bool strip;
        int primitives;
    };
    // A strip of 6 indices gives 6 - 2 = 4 primitives and a list of 6 gives 6 / 3 = 2. Without
    // indices the triangle argument, 5, is expected for both kinds. A strip of one index must give
    // 0, not a negative count.
    const Case cases[] = {
        {4, 6, 6, true, 4}, {2, 6, 6, false, 2}, {5, 7, 0, false, 5}, {5, 7, 0, true, 5}, {0, 1, 1, true, 0},
    };
    for (const Case& c : cases)
    {
        GfxDeviceStats stats;
        stats.AddDrawCall(c.triangles, c.vertices, c.indices, c.strip, 7);
        EXPECT_EQ(stats.primitives, c.primitives) << c.indices << (c.strip ? " strip" : " list");
        EXPECT_EQ(stats.drawCalls, 1);
        EXPECT_EQ(stats.triangles, c.triangles);
        EXPECT_EQ(stats.vertices, c.vertices);
        EXPECT_EQ(stats.drawTicks, 7u);
    }
    const UInt64 first = GetGfxTicks();
    EXPECT_GE(GetGfxTicks(), first);
}

TEST(GfxDeviceStatsTest, FrameTimeOnTheEngineClock)
{
    ManualPlatformClock clock;
    // The clock is stopped so that the test alone decides how much time passes between begin and
    // end.
    clock.SetStopped(true);
    ScopedPlatformClock scoped(clock);
    GfxDeviceNull device;
    const GfxDeviceStats& stats = device.GetFrameStats();

    clock.SetTime(10.0);
    device.BeginFrameStats();
    EXPECT_TRUE(stats.insideFrame);
    EXPECT_EQ(stats.frameStartTime, 10.0);
    clock.Advance(0.25);
    device.EndFrameStats();
    EXPECT_FALSE(stats.insideFrame);
    EXPECT_FLOAT_EQ(stats.accumulatedFrameTime, 0.25F);

    // No reset lies between the two frames, so the second adds to the first: 0.25 + 0.5 = 0.75.
    device.BeginFrameStats();
    clock.Advance(0.5);
    device.EndFrameStats();
    EXPECT_FLOAT_EQ(stats.accumulatedFrameTime, 0.75F);
}
} // namespace
