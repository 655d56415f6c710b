// The player on its default data, headless on the OpenGL ES 2.0 device: once
// a level has run a few frames, no engine thread makes an engine allocation.
// The main thread is measured frame by frame, from the frame hook before a
// frame to the hook before the next one, so the shell's own work between
// frames (input, the run loop, presenting) counts with the frame. A frame in
// which two physics objects meet for the first time in the level (level 0's
// falling crate nears and touches the ground) makes the memory for the new
// pair on the main thread, and one in which a body falls asleep (level 0's
// stacked crate) makes Bullet's broadphase nodes for it among the resting
// objects: neither is a steady frame. Every other thread (the audio mixer,
// the job workers, the loading thread, the runtime's) is measured over each
// level's whole steady stretch, which they run beside.

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Dynamics/BulletPhysicsSDK.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Tests/Player/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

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

// Filled by the hook without allocating: the main thread's count and every
// thread's before each frame, and each thread's own at the start and the end
// of each stretch.
std::array<unsigned long, kSteadyFrames> gCounts{};
std::array<unsigned long, kSteadyFrames> gAllThreadCounts{};
std::array<int, kSteadyFrames> gLevels{};
std::array<int, kSteadyFrames> gObjectPairs{};
std::array<int, kSteadyFrames> gSleepingBodies{};
constexpr size_t kMostThreads = 128;
struct ThreadSnapshot
{
    std::array<ThreadEngineAllocations, kMostThreads> threads{};
    size_t count = 0;
};
std::array<ThreadSnapshot, std::size(kStretches)> gStretchStarts;
std::array<ThreadSnapshot, std::size(kStretches)> gStretchEnds;
// The loaded level's rigid bodies, listed again in the first frame of
// another level (no stretch measures it: the listing allocates).
std::vector<Object*> gBodies;
int gBodiesLevel = -1;

int CountSleepingBodies()
{
    if (gBodiesLevel != GetLoadedLevel())
    {
        gBodiesLevel = GetLoadedLevel();
        gBodies.clear();
        Object::FindAllDerivedObjectPointers(kClassIDRigidbody, &gBodies, false);
    }
    int sleeping = 0;
    for (const Object* body : gBodies)
        sleeping += static_cast<const Rigidbody*>(body)->IsSleeping() ? 1 : 0;
    return sleeping;
}

void RecordFrameCounts(int frame)
{
    if (frame < 0 || frame >= kSteadyFrames)
        return;
    gCounts[size_t(frame)] = GetThreadEngineAllocationCount();
    gAllThreadCounts[size_t(frame)] = GetEngineAllocationCount();
    gLevels[size_t(frame)] = GetLoadedLevel();
    gObjectPairs[size_t(frame)] =
        GetPhysicsScene() != nullptr ? BulletPhysicsSDK::CountObjectPairs(GetPhysicsScene()) : 0;
    gSleepingBodies[size_t(frame)] = CountSleepingBodies();
    for (size_t stretch = 0; stretch < std::size(kStretches); ++stretch)
    {
        ThreadSnapshot* snapshot = frame == kStretches[stretch].firstFrame ? &gStretchStarts[stretch]
                                   : frame == kStretches[stretch].endFrame ? &gStretchEnds[stretch]
                                                                            : nullptr;
        if (snapshot != nullptr)
            snapshot->count = GetEngineAllocationsByThread(snapshot->threads.data(), kMostThreads);
    }
}

// The threads other than the calling one that allocated between two
// snapshots, with their names and counts (a thread that started meanwhile
// from 0).
std::string OtherThreadsThatAllocated(const ThreadSnapshot& start, const ThreadSnapshot& end)
{
    std::ostringstream text;
    const long self = static_cast<long>(gettid());
    for (size_t i = 0; i < std::min(end.count, kMostThreads); ++i)
    {
        const ThreadEngineAllocations& now = end.threads[i];
        if (now.threadID == self)
            continue;
        unsigned long before = 0;
        for (size_t j = 0; j < std::min(start.count, kMostThreads); ++j)
            if (start.threads[j].threadID == now.threadID)
                before = start.threads[j].count;
        if (now.count != before)
            text << " thread " << now.threadID << " \"" << now.name << "\": " << now.count - before << ";";
    }
    return text.str();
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
            AppController::SetFrameHook(&RecordFrameCounts);
            ErrorLog log;
            RunDefaultDataHeadless(kSteadyFrames);
            EXPECT_TRUE(log.Entries().empty()) << log.Text();

            for (const SteadyStretch& stretch : kStretches)
            {
                SCOPED_TRACE(stretch.level);
                std::ostringstream allocating;
                int mostPairs = 0;
                for (int frame = stretch.firstFrame - 10; frame < stretch.firstFrame; ++frame)
                    mostPairs = std::max(mostPairs, gObjectPairs[size_t(frame)]);
                for (int frame = stretch.firstFrame; frame < stretch.endFrame; ++frame)
                {
                    EXPECT_EQ(gLevels[size_t(frame)], stretch.loadedLevel) << "frame " << frame;
                    const bool newPair =
                        gObjectPairs[size_t(frame) + 1] > std::max(mostPairs, gObjectPairs[size_t(frame)]);
                    mostPairs = std::max(mostPairs, gObjectPairs[size_t(frame) + 1]);
                    const bool fellAsleep = gSleepingBodies[size_t(frame) + 1] > gSleepingBodies[size_t(frame)];
                    const unsigned long made = gCounts[size_t(frame) + 1] - gCounts[size_t(frame)];
                    if (made != 0 && !newPair && !fellAsleep)
                        allocating << " frame " << frame << ": " << made << ";";
                }
                EXPECT_EQ(allocating.str(), "");

                // Every other thread over the whole stretch.
                const size_t index = size_t(&stretch - kStretches);
                const unsigned long all =
                    gAllThreadCounts[size_t(stretch.endFrame)] - gAllThreadCounts[size_t(stretch.firstFrame)];
                const unsigned long main = gCounts[size_t(stretch.endFrame)] - gCounts[size_t(stretch.firstFrame)];
                EXPECT_LE(gStretchEnds[index].count, kMostThreads);
                EXPECT_EQ(all - main, 0u) << "other threads:"
                                          << OtherThreadsThatAllocated(gStretchStarts[index], gStretchEnds[index]);
            }
        });
}
