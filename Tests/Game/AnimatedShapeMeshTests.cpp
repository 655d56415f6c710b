// AnimatedShapeMesh in the bench, driven frame by frame at the bench's 30
// frames a second (ClipChecks, Managed/AnimatedShapeMeshFixtures.cs): the
// frame each wrap mode shows over whole clip times, marked frames reported
// once per showing, the end of a once clip and a listener that plays on from
// it, random first frames, clips that cannot be played, pause, resume and
// stop, the play forms and the start message.
//
// Frame i of a clip shows entry i of set "A" (even i) or "B" (odd i); the
// fixture's text of it is "<set><entry>", in parentheses while idle.
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
enum Wrap
{
    kLoop = 0,
    kLoopFrom = 1,
    kOnce = 2,
    kPingPong = 3,
    kRandomFrame = 4,
    kRandomLoop = 5,
    kSingle = 6,
};

// Slot of the clip a row sets up; 0 and 1 are the fixture's "idle" and
// "walk".
const int kRowClip = 2;
const int kWalk = 1;

// The fixture's sprite, woken and started by one frame: the first frame of a
// bench moves the game time by nothing.
void MakeClipSprite(GameBench& bench)
{
    bench.Call("ClipChecks", "MakeSprite");
    bench.StepFrames(1);
}

void SetRowClip(GameBench& bench, int index, const char* name, int frames, int wrap, float framesPerSecond,
             int loopStart = 0)
{
    bench.Call("ClipChecks", "SetClip",
               {&index, GameBench::String(name), &frames, &wrap, &framesPerSecond, &loopStart});
}

void PlayClip(GameBench& bench, int index, float startTime)
{
    bench.Call("ClipChecks", "Play", {&index, &startTime});
}

std::string ClipShown(GameBench& bench)
{
    return bench.Text("ClipChecks", "Shown");
}

std::string ClipState(GameBench& bench)
{
    return bench.Text("ClipChecks", "State");
}

// At 15 frames a second a bench frame moves the clip time by half a frame;
// from a start of 0.25 the first bench frame reaches 0.75 and every two more
// the next whole time, a quarter frame away from any boundary. The shown
// frames at whole times 0 to 9, then the journal.
std::string ShownOverTenWholeTimes(GameBench& bench, int clip)
{
    PlayClip(bench, clip, 0.25F);
    bench.StepFrames(1);
    std::string shown = ClipShown(bench);
    for (int time = 1; time < 10; ++time)
    {
        bench.StepFrames(2);
        shown += " " + ClipShown(bench);
    }
    return shown + " / " + bench.TakeJournal();
}

struct WrapCase
{
    const char* name;
    int wrap;
    int frames;
    int loopStart;
    const char* shown;
};

TEST(AnimatedShapeMeshTest, EachWrapModeShowsItsFrameAtEveryWholeClipTime)
{
    const WrapCase cases[] = {
        {"loop of 4", kLoop, 4, 0, "A0 B1 A2 B3 A0 B1 A2 B3 A0 B1 / "},
        {"loop from 2 of 6", kLoopFrom, 6, 2, "A0 B1 A2 B3 A4 B5 A2 B3 A4 B5 / "},
        {"loop from 0 is a loop", kLoopFrom, 4, 0, "A0 B1 A2 B3 A0 B1 A2 B3 A0 B1 / "},
        {"once of 4 ends after its last frame, idle when it tells", kOnce, 4, 0,
         "A0 B1 A2 B3 (B3) (B3) (B3) (B3) (B3) (B3) / completed 2 idle"},
        {"ping-pong of 4", kPingPong, 4, 0, "A0 B1 A2 B3 A2 B1 A0 B1 A2 B3 / "},
        {"ping-pong of 2", kPingPong, 2, 0, "A0 B1 A0 B1 A0 B1 A0 B1 A0 B1 / "},
        // The short clips: plain loops.
        {"ping-pong of 1", kPingPong, 1, 0, "A0 A0 A0 A0 A0 A0 A0 A0 A0 A0 / "},
        {"loop from the frame count", kLoopFrom, 4, 4, "A0 B1 A2 B3 A0 B1 A2 B3 A0 B1 / "},
        {"loop from past the frame count", kLoopFrom, 3, 7, "A0 B1 A2 A0 B1 A2 A0 B1 A2 A0 / "},
        {"loop from a negative start", kLoopFrom, 3, -2, "A0 B1 A2 A0 B1 A2 A0 B1 A2 A0 / "},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            MakeClipSprite(bench);
            for (const WrapCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                SetRowClip(bench, kRowClip, "row", row.frames, row.wrap, 15.0F, row.loopStart);
                EXPECT_EQ(ShownOverTenWholeTimes(bench, kRowClip), row.shown);
            }
        });
}

// The clip's own rate against the bench's 30 frames a second: a loop of 4
// at 10 frames a second shows frame 3 after 11 bench frames (3.67 clip
// frames) and frame 0 after 14 (4.67).
TEST(AnimatedShapeMeshTest, TheClipTimeAdvancesByTheFrameTimeTimesTheClipsRate)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakeClipSprite(bench);
            SetRowClip(bench, kRowClip, "slow", 4, kLoop, 10.0F);
            PlayClip(bench, kRowClip, 0.0F);
            bench.StepFrames(11);
            EXPECT_EQ(ClipShown(bench), "B3");
            bench.StepFrames(3);
            EXPECT_EQ(ClipShown(bench), "A0");
        });
}

struct RateCase
{
    const char* name;
    float framesPerSecond;
    int frames;
    const char* journal;
};

// Frames 1 and 3 of a loop of 4 are marked. At 10 clip frames a second
// each shows over three bench frames and is reported once; at 45 (1.5 clip
// frames per bench frame: whole times 1, 3, 4, 6, 7, 9, so frames 1, 3, 0,
// 2, 3, 1) the frames skipped are not reported.
TEST(AnimatedShapeMeshTest, AMarkedFrameIsReportedOncePerShowingBelowAndAboveTheBenchRate)
{
    const RateCase cases[] = {
        {"10 a second", 10.0F, 22,
         "event marked 1 mark1 event marked 3 mark3 event marked 1 mark1 event marked 3 mark3"},
        {"45 a second", 45.0F, 6, "event marked 1 mark1 event marked 3 mark3 event marked 3 mark3 "
                                  "event marked 1 mark1"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            MakeClipSprite(bench);
            for (const RateCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                SetRowClip(bench, kRowClip, "marked", 4, kLoop, row.framesPerSecond);
                int index = kRowClip;
                for (int frame : {1, 3})
                    bench.Call("ClipChecks", "Mark", {&index, &frame});
                PlayClip(bench, kRowClip, 0.25F);
                bench.StepFrames(row.frames);
                EXPECT_EQ(bench.TakeJournal(), row.journal);
            }
        });
}

TEST(AnimatedShapeMeshTest, AListenerPlaysTheNextClipFromAOnceClipsCompletion)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakeClipSprite(bench);
            SetRowClip(bench, kRowClip, "once", 4, kOnce, 15.0F);
            int next = kWalk;
            bench.Call("ClipChecks", "ChainOnCompletion", {&next});
            PlayClip(bench, kRowClip, 0.25F);
            bench.StepFrames(7);
            EXPECT_EQ(ClipShown(bench), "B3");
            EXPECT_EQ(bench.TakeJournal(), "");
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), "completed 2 then 1");
            EXPECT_EQ(ClipState(bench), "walk 1 -1");
            bench.StepFrames(1);
            EXPECT_EQ(ClipShown(bench), "A0");
            EXPECT_EQ(ClipState(bench), "walk 1 0");
        });
}

// Started at or past its end, a once clip shows (and reports) its last
// frame at once and ends at the first update that passes the end: at 2 clip
// frames a second from 3.9, the second bench frame.
TEST(AnimatedShapeMeshTest, AOnceClipStartedAtOrPastItsEndShowsItsLastFrameThenEnds)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakeClipSprite(bench);
            for (float start : {4.0F, 10.0F, 1.0e30F})
            {
                SCOPED_TRACE(start);
                SetRowClip(bench, kRowClip, "once", 4, kOnce, 2.0F);
                int index = kRowClip;
                int last = 3;
                bench.Call("ClipChecks", "Mark", {&index, &last});
                PlayClip(bench, kRowClip, start);
                EXPECT_EQ(ClipShown(bench), "B3");
                EXPECT_EQ(bench.TakeJournal(), "event once 3 mark3");
                bench.StepFrames(1);
                EXPECT_EQ(ClipShown(bench), "B3");
                EXPECT_EQ(bench.TakeJournal(), "");
                bench.StepFrames(1);
                EXPECT_EQ(ClipShown(bench), "(B3)");
                EXPECT_EQ(bench.TakeJournal(), "completed 2 idle");
            }
        });
}

struct RandomCase
{
    const char* name;
    int wrap;
    int frames;
    const char* chosen;
};

// 300 plays each: the frames chosen, then whether the sprite was idle after
// every play. Neither mode completes.
TEST(AnimatedShapeMeshTest, RandomModesNeverChooseTheLastFrame)
{
    const RandomCase cases[] = {
        {"random frame of 4", kRandomFrame, 4, "0 1 2 idle"},
        {"random frame of 2", kRandomFrame, 2, "0 idle"},
        {"random frame of 1", kRandomFrame, 1, "0 idle"},
        {"random loop of 5", kRandomLoop, 5, "0 1 2 3 playing"},
        {"random loop of 1", kRandomLoop, 1, "0 playing"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            MakeClipSprite(bench);
            for (const RandomCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                SetRowClip(bench, kRowClip, "random", row.frames, row.wrap, 15.0F);
                int index = kRowClip;
                int plays = 300;
                EXPECT_EQ(bench.Text("ClipChecks", "RandomFrames", {&index, &plays}), row.chosen);
                bench.StepFrames(3);
                EXPECT_EQ(bench.TakeJournal(), "");
            }
        });
}

// Every frame is marked: the start frame k is shown and reported by Play,
// the next bench frame (clip time k + 0.5) neither shows nor reports it
// again, two more (k + 1.5) go on to k + 1.
TEST(AnimatedShapeMeshTest, ARandomStartLoopGoesOnFromItsStartFrameWithoutReportingItTwice)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakeClipSprite(bench);
            SetRowClip(bench, kRowClip, "wander", 4, kRandomLoop, 15.0F);
            int index = kRowClip;
            bench.Call("ClipChecks", "MarkAll", {&index});
            for (int play = 0; play < 8; ++play)
            {
                PlayClip(bench, kRowClip, 0.0F);
                std::string shown = ClipShown(bench);
                ASSERT_EQ(shown.size(), 2U);
                int start = shown[1] - '0';
                SCOPED_TRACE(start);
                EXPECT_EQ(bench.TakeJournal(), "event wander " + std::to_string(start) + " mark" + std::to_string(start));
                bench.StepFrames(1);
                EXPECT_EQ(ClipShown(bench), shown);
                EXPECT_EQ(bench.TakeJournal(), "");
                bench.StepFrames(2);
                int next = (start + 1) % 4;
                EXPECT_EQ(ClipShown(bench), std::string(next % 2 == 0 ? "A" : "B") + std::to_string(next));
                EXPECT_EQ(bench.TakeJournal(), "event wander " + std::to_string(next) + " mark" + std::to_string(next));
            }
        });
}

struct UnplayableCase
{
    const char* name;
    const char* method;
    int index;
    const char* clipName;
    const char* journal;
    const char* state;
};

// The walk plays first; each request then completes with its index and
// leaves the sprite idle (the last row without a library).
TEST(AnimatedShapeMeshTest, AClipThatCannotBePlayedCompletesWithItsIndexAndLeavesTheSpriteIdle)
{
    const UnplayableCase cases[] = {
        {"an index past the clips", "PlayIndex", 5, nullptr, "completed 5 idle", "none 5 -1"},
        {"a negative index", "PlayIndex", -1, nullptr, "completed -1 idle", "none -1 -1"},
        {"a name no clip has", "PlayName", 0, "run", "completed -1 idle", "none -1 -1"},
        {"a name of another case", "PlayName", 0, "Walk", "completed -1 idle", "none -1 -1"},
        {"a clip without frames", "PlayIndex", kRowClip, nullptr, "completed 2 idle", "none 2 -1"},
        {"no library", "DropLibrary", kWalk, nullptr, "completed 1 idle", "none 1 -1"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            MakeClipSprite(bench);
            SetRowClip(bench, kRowClip, "empty", 0, kLoop, 15.0F);
            for (const UnplayableCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                PlayClip(bench, kWalk, 0.25F);
                bench.StepFrames(3);
                EXPECT_EQ(ClipShown(bench), "B1");
                int index = row.index;
                if (row.clipName != nullptr)
                    bench.Call("ClipChecks", row.method, {GameBench::String(row.clipName)});
                else if (std::string(row.method) == "DropLibrary")
                {
                    bench.Call("ClipChecks", "DropLibrary");
                    bench.Call("ClipChecks", "PlayIndex", {&index});
                }
                else
                    bench.Call("ClipChecks", row.method, {&index});
                EXPECT_EQ(bench.TakeJournal(), row.journal);
                EXPECT_EQ(ClipState(bench), row.state);
                bench.StepFrames(2);
                EXPECT_EQ(ClipShown(bench), "(B1)");
                EXPECT_EQ(bench.TakeJournal(), "");
            }
        });
}

// The sprite is idle when it tells, so a listener's fallback clip plays on.
TEST(AnimatedShapeMeshTest, AListenerPlaysAFallbackFromTheCompletionOfAClipThatCannotBePlayed)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakeClipSprite(bench);
            int next = kWalk;
            bench.Call("ClipChecks", "ChainOnCompletion", {&next});
            bench.Call("ClipChecks", "PlayName", {GameBench::String("run")});
            EXPECT_EQ(bench.TakeJournal(), "completed -1 then 1");
            EXPECT_EQ(ClipState(bench), "walk 1 -1");
            bench.StepFrames(3);
            EXPECT_EQ(ClipShown(bench), "B1");
        });
}

// Single shows the first frame, random frame one of the others but the
// last; both stay idle without a completion call, and the next frames
// change nothing.
TEST(AnimatedShapeMeshTest, SingleAndRandomFrameClipsShowOneFrameAndStayIdleWithoutCompleting)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakeClipSprite(bench);
            PlayClip(bench, kWalk, 0.25F);
            bench.StepFrames(3);
            SetRowClip(bench, kRowClip, "single", 3, kSingle, 15.0F);
            int index = kRowClip;
            bench.Call("ClipChecks", "MarkAll", {&index});
            PlayClip(bench, kRowClip, 1.5F);
            EXPECT_EQ(ClipShown(bench), "(A0)");
            EXPECT_EQ(ClipState(bench), "none 2 -1");
            EXPECT_EQ(bench.TakeJournal(), "event single 0 mark0");
            bench.StepFrames(4);
            EXPECT_EQ(ClipShown(bench), "(A0)");
            EXPECT_EQ(bench.TakeJournal(), "");

            SetRowClip(bench, kRowClip, "random", 2, kRandomFrame, 15.0F);
            PlayClip(bench, kWalk, 0.25F);
            bench.StepFrames(3);
            PlayClip(bench, kRowClip, 0.0F);
            EXPECT_EQ(ClipShown(bench), "(A0)");
            bench.StepFrames(4);
            EXPECT_EQ(ClipShown(bench), "(A0)");
            EXPECT_EQ(bench.TakeJournal(), "");
        });
}

TEST(AnimatedShapeMeshTest, PauseFreezesTheClipResumeGoesOnAndStopEndsItSilently)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakeClipSprite(bench);
            PlayClip(bench, kWalk, 0.25F);
            bench.StepFrames(3);
            EXPECT_EQ(ClipShown(bench), "B1");
            bench.Call("ClipChecks", "Pause");
            bench.StepFrames(10);
            EXPECT_EQ(ClipShown(bench), "B1");
            EXPECT_EQ(ClipState(bench), "walk 1 1");
            bench.Call("ClipChecks", "Resume");
            bench.StepFrames(2);
            EXPECT_EQ(ClipShown(bench), "A2");
            bench.Call("ClipChecks", "Stop");
            EXPECT_EQ(ClipState(bench), "none 1 2");
            bench.StepFrames(5);
            EXPECT_EQ(ClipShown(bench), "(A2)");
            EXPECT_EQ(bench.TakeJournal(), "");
        });
}

struct PlayFormCase
{
    const char* name;
    std::function<void(GameBench&)> play;
    const char* shown;
};

// Each form plays the walk from 0 (frame 0 after one bench frame) or from
// the start time 2.25 (frame 2); clipIndex is the walk's throughout.
TEST(AnimatedShapeMeshTest, ThePlayFormsPlayTheirClipFromTheirStartTime)
{
    const PlayFormCase cases[] = {
        {"Play ()", FixtureCall("ClipChecks", "PlayCurrent"), "A0"},
        {"Play (start)",
         [](GameBench& bench)
         {
             float start = 2.25F;
             bench.Call("ClipChecks", "PlayCurrentFrom", {&start});
         },
         "A2"},
        {"Play (index)",
         [](GameBench& bench)
         {
             int index = kWalk;
             bench.Call("ClipChecks", "PlayIndex", {&index});
         },
         "A0"},
        {"Play (name)", [](GameBench& bench) { bench.Call("ClipChecks", "PlayName", {GameBench::String("walk")}); },
         "A0"},
        {"Play (name, start)",
         [](GameBench& bench)
         {
             float start = 2.25F;
             bench.Call("ClipChecks", "PlayNameFrom", {GameBench::String("walk"), &start});
         },
         "A2"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            MakeClipSprite(bench);
            PlayClip(bench, kWalk, 3.25F);
            bench.StepFrames(1);
            for (const PlayFormCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                row.play(bench);
                bench.StepFrames(1);
                EXPECT_EQ(ClipShown(bench), row.shown);
                EXPECT_EQ(ClipState(bench), std::string("walk 1 ") + row.shown[1]);
            }
        });
}

// Start fits the size to the screen (half height 2.5) and plays clipIndex;
// the first frame's update shows frame 0 of the walk. usesBoxCollider gives
// the sprite a box collider for entries without collision geometry.
TEST(AnimatedShapeMeshTest, StartFitsTheSizeToTheScreenAndPlaysTheClipAtClipIndex)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            int clip = kWalk;
            bool fit = true;
            bool usesBox = true;
            bench.Call("ClipChecks", "MakeStartingSprite", {&clip, &fit, &usesBox});
            EXPECT_EQ(ClipState(bench), "none 1 -1");
            EXPECT_TRUE(bench.Value<bool>("ClipChecks", "HasBoxCollider"));
            bench.StepFrames(1);
            EXPECT_EQ(ClipState(bench), "walk 1 0");
            EXPECT_EQ(ClipShown(bench), "A0");
            EXPECT_EQ(bench.Text("ClipChecks", "Size"), "2.5,2.5,2.5");
        });
}

TEST(AnimatedShapeMeshTest, WithoutTheBoxColliderFlagAnEntryWithoutGeometryGetsNoCollider)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            int clip = 0;
            bool fit = false;
            bool usesBox = false;
            bench.Call("ClipChecks", "MakeStartingSprite", {&clip, &fit, &usesBox});
            EXPECT_FALSE(bench.Value<bool>("ClipChecks", "HasBoxCollider"));
            bench.StepFrames(1);
            EXPECT_EQ(ClipState(bench), "idle 0 0");
            EXPECT_EQ(bench.Text("ClipChecks", "Size"), "1,1,1");
        });
}
} // namespace
