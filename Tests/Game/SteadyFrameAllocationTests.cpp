// The player on the game's own data, run as the game data's pictures are
// taken (GameDataShot.h): once a level of the game has run a while, no engine
// thread makes an engine allocation in a steady frame (SteadyFrameRecord.h
// says how frames are measured and which are not steady). Each level of the
// game runs on a fresh player, loaded by name from the first scene: what a
// level loads as it starts is waited for, and nothing touches it. Some levels'
// own timers make, switch and destroy objects (Level26's chute throws a comet
// every 1.3 s, which meets what it flies into and is destroyed 1.1 s later,
// and its barrier switches its collider on and off every second): those
// frames are not steady ones. The audio mixer mixes a block each frame, asked
// from the frame (a loopback output), so that its thread works in step with
// the frames: on a device it runs by the wall clock, and a starved output
// that starts again allocates in OpenAL Soft whenever a loaded machine makes
// it starve. Halfway through the stretch the runtime collects its nursery and
// the frame waits for the finalizers that collection queued: in play the
// first one comes minutes into a level, further than a stretch reaches, and
// the finalizer thread is measured with the others.
#include "Runtime/Allocator/LeakCheck.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Kit/AudioKitLoopbackOutput.h"
#include "Runtime/Audio/Kit/AudioKitResult.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Tests/Game/Support/GameDataShot.h"
#include "Tests/Game/Support/ManagedAllocationCounter.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Player/SteadyFrameRecord.h"

#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

namespace
{
// Frames from a level's load (the shared scenes its bootstrap adds loaded
// too) to its measured stretch, and the stretch's length: Level26 shows its
// lights one a second and drops one of its weights after two, and in ten
// seconds its chute throws eight comets and its barrier switches ten times.
constexpr int kWarmUpFrames = 150;
constexpr int kStretchFrames = 300;
// The levels of the game's level table.
constexpr int kGameLevels = 26;

struct LevelStretch
{
    std::string level;
    int index = -1;
    int loadedFrame = -1;
    int firstFrame = -1;
    int endFrame = -1;
};
// The stretch's frame that collects the runtime's nursery.
constexpr int kNurseryFrame = kStretchFrames / 2;
// The load takes a frame or two on top.
constexpr int kSteadyRunFrames = kWarmUpFrames + kStretchFrames + 30;
static_assert(kSteadyRunFrames < SteadyFrameRecord::kMostFrames, "the record holds the whole run");

SteadyFrameRecord gRecord;
LevelStretch gStretch;
bool gRequested = false;
// Called in the stretch's end frame, while the level runs.
void (*gAtStretchEnd)() = nullptr;

// What the stretch's nursery collection did: how many nursery collections
// ran, and whether the finalizers they queued were waited for.
int gNurseryCollections = 0;
bool gFinalizersWaitedFor = false;

// A nursery collection, then the managed wait for the finalizer thread to run
// what it queued (the runtime has no native call for that wait).
void CollectTheNursery()
{
    MonoClass* gc = mono_class_from_name(mono_get_corlib(), "System", "GC");
    MonoMethod* wait = gc != nullptr ? mono_class_get_method_from_name(gc, "WaitForPendingFinalizers", 0) : nullptr;
    const int before = mono_gc_collection_count(0);
    mono_gc_collect(0);
    gNurseryCollections = mono_gc_collection_count(0) - before;
    MonoObject* exception = nullptr;
    if (wait != nullptr)
        mono_runtime_invoke(wait, nullptr, nullptr, &exception);
    gFinalizersWaitedFor = wait != nullptr && exception == nullptr;
}

// One block of the mixer, mixed and rendered in the frame; the run fails
// when the mixer cannot (a block of another size, no loopback output).
bool gAudioFailed = false;
int gAudioBlocks = 0;
float gAudioBlock[8192];

void MixABlock()
{
    AudioManager* audio = GetAudioManagerIfExists();
    AudioKitSystem* system = audio != nullptr ? audio->GetSystem() : nullptr;
    if (system == nullptr)
        return;
    unsigned int blockFrames = 0;
    int blockCount = 0;
    int rate = 0;
    int channels = 0;
    int inputs = 0;
    if (system->getDSPBufferSize(&blockFrames, &blockCount) != kAudioKitOK ||
        system->getSoftwareFormat(&rate, &channels, &inputs) != kAudioKitOK ||
        size_t(blockFrames) * size_t(channels) > std::size(gAudioBlock) ||
        system->renderLoopback(gAudioBlock, blockFrames) != kAudioKitOK)
        gAudioFailed = true;
    else
        ++gAudioBlocks;
}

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

// From frame 1 on: loads the level, warms it up and marks its stretch.
// Nothing here allocates between the stretch's first and end frames.
void PlayLevel(int frame)
{
    gRecord.Record(frame);
    MixABlock();
    LevelStretch& stretch = gStretch;
    if (frame < 1 || stretch.endFrame >= 0)
        return;
    if (frame == 1)
    {
        gRequested = RequestLevel(stretch);
        if (!gRequested)
            stretch.endFrame = 0;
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
        gRecord.MarkStretchStart(0);
        if (ManagedAllocationCounter::IsInstalled())
            ManagedAllocationCounter::Start();
    }
    else if (frame == stretch.firstFrame + kNurseryFrame)
    {
        CollectTheNursery();
    }
    else if (frame == stretch.firstFrame + kStretchFrames)
    {
        stretch.endFrame = frame;
        gRecord.MarkStretchEnd(0);
        ManagedAllocationCounter::Stop();
        if (gAtStretchEnd != nullptr)
            gAtStretchEnd();
    }
}

class SteadyFrameTest : public testing::TestWithParam<int>
{
};

std::string LevelName(int number)
{
    return std::string("Level") + (number < 10 ? "0" : "") + std::to_string(number);
}
} // namespace

TEST_P(SteadyFrameTest, TheLevelAllocatesNothingOnAnyEngineThreadOnceItRuns)
{
    RunInFreshProcess(
        [&]
        {
            gStretch.level = LevelName(GetParam());
            AudioKitOutput::SetDeviceFactory([] { return std::make_unique<AudioKitLoopbackOutput>(); });
            RunGameDataHeadless(&PlayLevel, kSteadyRunFrames);
            EXPECT_FALSE(gAudioFailed);
            EXPECT_GE(gAudioBlocks, kWarmUpFrames + kStretchFrames);
            const LevelStretch& stretch = gStretch;
            ASSERT_TRUE(gRequested) << "the game has no level " << stretch.level;
            ASSERT_GT(stretch.endFrame, 0) << "the level was not measured";
            for (int frame = stretch.firstFrame; frame < stretch.endFrame; ++frame)
                ASSERT_EQ(gRecord.LoadedLevelAt(frame), stretch.index) << "frame " << frame;
            EXPECT_GE(gNurseryCollections, 1);
            EXPECT_TRUE(gFinalizersWaitedFor);
            EXPECT_LE(gRecord.ThreadsAtStretchEnd(0), SteadyFrameRecord::kMostThreads);
            // Under the leak checker the engine's pools take every block from
            // the heap (LeakCheck.h): the run is checked for leaks instead.
            if (kPoolsBypassed)
                return;
            EXPECT_EQ(gRecord.AllocatingFrames(stretch.firstFrame, stretch.endFrame, true), "");
            EXPECT_EQ(gRecord.OtherThreadAllocations(stretch.firstFrame, stretch.endFrame), 0u)
                << "other threads:" << gRecord.OtherThreadsThatAllocated(0);
        });
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, SteadyFrameTest, testing::Range(1, kGameLevels + 1),
                         [](const testing::TestParamInfo<int>& info) { return LevelName(info.param); });

// The managed side of the same stretch on Level14, whose barrier fades its
// particles in and out by coroutines, and whose bar's body-type selector is
// nudged every five seconds (it switches its sprite's shape then): a
// coroutine step boxes no result, and the sprite's new shape reuses the
// arrays of the shape it showed. (Counting managed allocations makes engine
// ones: this run checks no engine allocation.)
TEST(SteadyFrameManagedTest, CoroutineStepsBoxNothingAndTheBarsNudgeReusesItsShapeArrays)
{
    RunInFreshProcess(
        []
        {
            gStretch.level = "Level14";
            ASSERT_TRUE(ManagedAllocationCounter::Install());
            static std::uint64_t boxed, vectorArrays, colorArrays, floats, total;
            static std::string made;
            gAtStretchEnd = []
            {
                boxed = ManagedAllocationCounter::CountOf(mono_get_boolean_class());
                vectorArrays = ManagedAllocationCounter::CountOf(
                    ManagedAllocationCounter::ArrayClassOf("OrvexEngine.dll", "OrvexEngine", "Vector3"));
                colorArrays = ManagedAllocationCounter::CountOf(
                    ManagedAllocationCounter::ArrayClassOf("OrvexEngine.dll", "OrvexEngine", "Color"));
                floats = ManagedAllocationCounter::CountOf(mono_get_single_class());
                total = ManagedAllocationCounter::Total();
                made = ManagedAllocationCounter::Describe();
            };
            RunGameDataHeadless(&PlayLevel, kSteadyRunFrames);
            ASSERT_GT(gStretch.endFrame, 0) << "the level was not measured";
            EXPECT_EQ(boxed, 0u) << made;
            EXPECT_EQ(vectorArrays, 0u) << made;
            EXPECT_EQ(colorArrays, 0u) << made;
            // The stretch did nudge the bar (its message boxes the value)
            // and step coroutines (each fade starts one).
            EXPECT_GT(floats, 0u) << made;
            EXPECT_GT(total, floats) << made;
        });
}
