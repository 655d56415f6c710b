// The player on its default data, headless on the OpenGL ES 2.0 device: once
// a level has run a few frames, a frame makes no engine allocation on the
// main thread. Each frame is measured from the frame hook before it to the
// hook before the next one, so the shell's own work between frames (input,
// the run loop, presenting) counts with the frame; other threads (the job
// scheduler, the driver's) keep counts of their own.

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Tests/Player/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

namespace
{
// Level 0 runs until its level switcher asks for level 1 (in frame 28 as
// the hook counts them), which loads in frame 29. Each level is warmed up
// for ten frames; level 1 then runs 60 more.
struct SteadyStretch
{
    const char* level;
    int loadedLevel;
    int firstFrame;
    int endFrame;
};
constexpr SteadyStretch kStretches[] = {
    {"level 0", 0, 10, 28},
    {"level 1", 1, 41, 101},
};
constexpr int kSteadyFrames = 102;

// Filled by the hook without allocating: the count before each frame.
std::array<unsigned long, kSteadyFrames> gCounts{};
std::array<int, kSteadyFrames> gLevels{};

void RecordFrameCounts(int frame)
{
    if (frame < 0 || frame >= kSteadyFrames)
        return;
    gCounts[size_t(frame)] = GetThreadEngineAllocationCount();
    gLevels[size_t(frame)] = GetLoadedLevel();
}
} // namespace

TEST(SteadyFrameTest, TheDefaultDataAllocatesNothingOnTheMainThreadOnceALevelRuns)
{
    RunInFreshProcess(
        []
        {
            AppController::SetFrameHook(&RecordFrameCounts);
            ErrorLog log;
            RunDefaultDataHeadless(kSteadyFrames);
            EXPECT_TRUE(log.Entries().empty()) << log.Text();

            for (const SteadyStretch& stretch : kStretches)
            {
                SCOPED_TRACE(stretch.level);
                std::ostringstream allocating;
                for (int frame = stretch.firstFrame; frame < stretch.endFrame; ++frame)
                {
                    EXPECT_EQ(gLevels[size_t(frame)], stretch.loadedLevel) << "frame " << frame;
                    const unsigned long made = gCounts[size_t(frame) + 1] - gCounts[size_t(frame)];
                    if (made != 0)
                        allocating << " frame " << frame << ": " << made << ";";
                }
                EXPECT_EQ(allocating.str(), "");
            }
        });
}
