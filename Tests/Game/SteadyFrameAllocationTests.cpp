// The player on the game's own data, run as the game data's pictures are
// taken (GameDataShot.h): once a level of the game has run a while, no engine
// thread makes an engine allocation in a steady frame (SteadyFrameRecord.h
// says how frames are measured and which are not steady). The levels are
// loaded by name, one after the other, each once the one before has been
// measured; what a level loads as it starts is waited for, and nothing
// touches it. Level26's chute throws a comet every 1.3 s, which meets what it
// flies into and is destroyed 1.1 s later, and its barrier switches its
// collider on and off every second: those frames are not steady ones.
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Tests/Game/Support/GameDataShot.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Player/SteadyFrameRecord.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace
{
// Frames from a level's load (the shared scenes its bootstrap adds loaded
// too) to its measured stretch, and the stretch's length: Level26 shows its
// lights one a second and drops one of its weights after two, and in ten
// seconds its chute throws eight comets and its barrier switches ten times.
constexpr int kWarmUpFrames = 150;
constexpr int kStretchFrames = 300;

struct LevelStretch
{
    const char* level;
    int index = -1;
    int loadedFrame = -1;
    int firstFrame = -1;
    int endFrame = -1;
};
LevelStretch gStretches[] = {{"Level01"}, {"Level10"}, {"Level26"}};
constexpr int kLevelCount = int(std::size(gStretches));
// Each level's load takes a frame or two on top.
constexpr int kSteadyRunFrames = kLevelCount * (kWarmUpFrames + kStretchFrames + 30);
static_assert(kSteadyRunFrames < SteadyFrameRecord::kMostFrames, "the record holds the whole run");

SteadyFrameRecord gRecord;
int gCurrent = 0;

// Asks for the level by name; false when the build has no such level.
bool RequestLevel(LevelStretch& stretch)
{
    std::string path;
    std::string sharedAssets;
    if (!GetLevelPathNames(stretch.level, -1, path, sharedAssets, stretch.index))
        return false;
    if (PreloadLevelOperation* operation = LoadLevelAsync(stretch.level, -1, false, true))
        operation->Release();
    return true;
}

// From frame 1 on: loads the current level, warms it up, marks its stretch,
// then asks for the next level in the stretch's end frame. Nothing here
// allocates between a stretch's first and end frames.
void PlayLevels(int frame)
{
    gRecord.Record(frame);
    if (frame < 1 || gCurrent >= kLevelCount)
        return;
    LevelStretch& stretch = gStretches[gCurrent];
    if (frame == 1)
    {
        if (!RequestLevel(stretch))
            gCurrent = kLevelCount;
    }
    else if (stretch.loadedFrame < 0 || frame < stretch.loadedFrame + kWarmUpFrames)
    {
        // What the level loads as it starts (its bootstrap's shared scenes)
        // is in place in the next frame, however long the loading thread
        // takes.
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        if (stretch.loadedFrame < 0 && GetLoadedLevel() == stretch.index && !IsLoadingLevel())
            stretch.loadedFrame = frame;
    }
    else if (frame == stretch.loadedFrame + kWarmUpFrames)
    {
        stretch.firstFrame = frame;
        gRecord.MarkStretchStart(gCurrent);
    }
    else if (frame == stretch.firstFrame + kStretchFrames)
    {
        stretch.endFrame = frame;
        gRecord.MarkStretchEnd(gCurrent);
        if (++gCurrent < kLevelCount && !RequestLevel(gStretches[gCurrent]))
            gCurrent = kLevelCount;
    }
}
} // namespace

TEST(SteadyFrameTest, TheGamesLevelsAllocateNothingOnAnyEngineThreadOnceTheyRun)
{
    RunInFreshProcess(
        []
        {
            RunGameDataHeadless(&PlayLevels, kSteadyRunFrames);
            for (int index = 0; index < kLevelCount; ++index)
            {
                const LevelStretch& stretch = gStretches[index];
                SCOPED_TRACE(stretch.level);
                ASSERT_GE(stretch.endFrame, 0) << "the level was not measured";
                for (int frame = stretch.firstFrame; frame < stretch.endFrame; ++frame)
                    ASSERT_EQ(gRecord.LoadedLevelAt(frame), stretch.index) << "frame " << frame;
                EXPECT_EQ(gRecord.AllocatingFrames(stretch.firstFrame, stretch.endFrame, true), "");
                EXPECT_LE(gRecord.ThreadsAtStretchEnd(index), SteadyFrameRecord::kMostThreads);
                EXPECT_EQ(gRecord.OtherThreadAllocations(stretch.firstFrame, stretch.endFrame), 0u)
                    << "other threads:" << gRecord.OtherThreadsThatAllocated(index);
            }
        });
}
