// The player on its default data, headless on the OpenGL ES 2.0 device: once
// a level has run a few frames, no engine thread makes an engine allocation
// in a steady frame (SteadyFrameRecord.h says how frames are measured and
// which are not steady: here level 0's falling crate nears and touches the
// ground, and its stacked crate falls asleep).

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/Allocator/LeakCheck.h"
#include "Tests/Player/HeadlessPlayer.h"
#include "Tests/Player/SteadyFrameRecord.h"

#include <gtest/gtest.h>

#include <iterator>

namespace
{
// Level 0 runs until its level switcher asks for level 1 (in frame 28 as
// the hook counts them), which loads in frame 29. Level 0 is warmed up for
// ten frames. Level 1's particle emitter fills for one particle life (1 s,
// 30 frames of the manual clock's display ticks), and the dynamic buffer
// grows with it; level 1 is measured from ten frames after that, for 60
// frames.
struct SteadyStretch
{
    const char* level;
    int loadedLevel;
    int firstFrame;
    int endFrame;
};
constexpr SteadyStretch kStretches[] = {
    {"level 0", 0, 10, 28},
    {"level 1", 1, 71, 131},
};
constexpr int kSteadyFrames = 132;

SteadyFrameRecord gRecord;

void RecordFrame(int frame)
{
    gRecord.Record(frame);
    for (size_t stretch = 0; stretch < std::size(kStretches); ++stretch)
    {
        if (frame == kStretches[stretch].firstFrame)
            gRecord.MarkStretchStart(int(stretch));
        if (frame == kStretches[stretch].endFrame)
            gRecord.MarkStretchEnd(int(stretch));
    }
}
} // namespace

TEST(SteadyFrameTest, TheDefaultDataAllocatesNothingOnAnyEngineThreadOnceALevelRuns)
{
    RunInFreshProcess(
        []
        {
            // Whole display ticks: the emitter's particle count, and so the
            // size of its chunk, stays the same once it is full.
            ManualPlatformClock clock;
            ScopedPlatformClock installed(clock);
            AppController::SetFrameHook(&RecordFrame);
            ErrorLog log;
            RunDefaultDataHeadless(kSteadyFrames);
            EXPECT_TRUE(log.Entries().empty()) << log.Text();

            for (const SteadyStretch& stretch : kStretches)
            {
                SCOPED_TRACE(stretch.level);
                for (int frame = stretch.firstFrame; frame < stretch.endFrame; ++frame)
                    EXPECT_EQ(gRecord.LoadedLevelAt(frame), stretch.loadedLevel) << "frame " << frame;
                const int index = int(&stretch - kStretches);
                EXPECT_LE(gRecord.ThreadsAtStretchEnd(index), SteadyFrameRecord::kMostThreads);
                // Under the leak checker the engine's pools take every block
                // from the heap (LeakCheck.h): the run is checked for leaks
                // instead.
                if (kPoolsBypassed)
                    continue;
                EXPECT_EQ(gRecord.AllocatingFrames(stretch.firstFrame, stretch.endFrame, false), "");
                // Every other thread over the whole stretch.
                EXPECT_EQ(gRecord.OtherThreadAllocations(stretch.firstFrame, stretch.endFrame), 0u)
                    << "other threads:" << gRecord.OtherThreadsThatAllocated(index);
            }
        });
}
