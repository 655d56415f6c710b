// Press feedback at the bench's fixed frame time of 1/30 s: the highlight and
// the pressed look kept by repeated hold messages and reverting about three
// frames after the last, cleared at once by the relay's cancel, shown for a
// given time, a press look with nothing to show; and the real-time animation
// player at time scale 0: advancing, cross-fading in 0.1 s of real time,
// sampling, its switch-back pending with an infinite delay and run, or
// cancelled.
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>

namespace
{
void Broadcast(GameBench& bench, const char* objectName, const char* message)
{
    bench.Call("PressFeedbackScenes", "Broadcast", {GameBench::String(objectName), GameBench::String(message)});
}

std::string Feedback(GameBench& bench)
{
    return bench.Text("PressFeedbackScenes", "FeedbackState");
}

bool RevertPending(GameBench& bench, const char* objectName, const char* component)
{
    return bench.Value<bool>("PressFeedbackScenes", "RevertPending",
                             {GameBench::String(objectName), GameBench::String(component)});
}

TEST(PressFeedbackTest, HoldMessagesKeepThePressedLookUntilAboutThreeFramesAfterTheLast)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Call("PressFeedbackScenes", "MakeFeedback");
            // The smoothed frame time settles towards 1/30 s.
            bench.StepFrames(30);
            EXPECT_EQ(Feedback(bench), "inactive none");

            Broadcast(bench, "Feedback", "OnFingerPress");
            EXPECT_EQ(Feedback(bench), "active pressed");
            for (int frame = 0; frame < 6; ++frame)
            {
                bench.StepFrames(1);
                EXPECT_EQ(Feedback(bench), "active pressed") << "frame " << frame;
                Broadcast(bench, "Feedback", "OnFingerHold");
            }
            bench.StepFrames(2);
            EXPECT_EQ(Feedback(bench), "active pressed");
            bench.StepFrames(2);
            EXPECT_EQ(Feedback(bench), "inactive normal");

            // The relay's cancel hides the highlight at once; the look keeps
            // its own switch-back.
            Broadcast(bench, "Feedback", "OnFingerHold");
            bench.StepFrames(1);
            Broadcast(bench, "Feedback", "OnPressCancel");
            EXPECT_EQ(Feedback(bench), "inactive pressed");
            EXPECT_FALSE(RevertPending(bench, "Feedback", "PressHighlight"));
            EXPECT_TRUE(RevertPending(bench, "Feedback", "PressLook"));
            bench.StepFrames(4);
            EXPECT_EQ(Feedback(bench), "inactive normal");

            // Shown for one second: 30 frames.
            float seconds = 1.0F;
            bench.Call("PressFeedbackScenes", "ShowPressedFor", {&seconds});
            bench.StepFrames(28);
            EXPECT_EQ(Feedback(bench), "inactive pressed");
            bench.StepFrames(3);
            EXPECT_EQ(Feedback(bench), "inactive normal");

            // Without a sprite the look cross-fades the animation in 0.1 s,
            // every other state stopping.
            bench.Call("PressFeedbackScenes", "MakeAnimatedLook");
            bench.StepFrames(1);
            // About three frames after the hold the switch-back fades the
            // normal state in.
            Broadcast(bench, "Animated", "OnFingerHold");
            const char* const looks[] = {
                "normal=off/0 pressed=on/0.33", "normal=off/0 pressed=on/0.67", "normal=on/0 pressed=on/0.44",
                "normal=on/0.33 pressed=on/0.22", "normal=on/0.67 pressed=off/0", "normal=on/1 pressed=off/0",
            };
            for (size_t frame = 0; frame < std::size(looks); ++frame)
            {
                bench.StepFrames(1);
                EXPECT_EQ(bench.Text("PressFeedbackScenes", "AnimationLook", {GameBench::String("Animated")}), looks[frame])
                    << "frame " << frame;
            }

            // Without sprite or animation the look changes nothing and still
            // schedules its switch-back.
            bench.Call("PressFeedbackScenes", "MakeBareLook");
            bench.StepFrames(1);
            Broadcast(bench, "Bare", "OnFingerHold");
            EXPECT_TRUE(RevertPending(bench, "Bare", "PressLook"));
            bench.StepFrames(4);
            EXPECT_FALSE(RevertPending(bench, "Bare", "PressLook"));
        });
}

TEST(PressFeedbackTest, TheUnscaledPlayerAnimatesByRealTimeWhileTheGameIsPaused)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Call("PressFeedbackScenes", "MakePlayer");
            bench.StepFrames(2);
            float paused = 0.0F;
            bench.Call("PressFeedbackScenes", "SetTimeScale", {&paused});
            EXPECT_EQ(bench.Text("PressFeedbackScenes", "PlayerState"), "none normal=off/0/2 pressed=off/0/0 z=0");
            Broadcast(bench, "Player", "OnFingerPress");
            // Per frame: the switch-back pending, then the state. The press
            // fades in over three frames (0.1 s of real time); three real
            // frames after the press the switch-back runs and the idle state
            // fades in while the pressed one fades out and is disabled.
            const std::pair<bool, const char*> frames[] = {
                {true, "pressed normal=off/0/2 pressed=on/0/0 z=0"},
                {true, "pressed normal=off/0/2 pressed=on/0.333/0.033 z=0"},
                {true, "pressed normal=off/0/2 pressed=on/0.667/0.067 z=-0.001"},
                {true, "pressed normal=off/0/2 pressed=on/1/0.1 z=-0.003"},
                {true, "pressed normal=off/0/2 pressed=on/1/0.133 z=-0.005"},
                {false, "normal normal=on/0/0 pressed=on/1/0.167 z=-0.008"},
                {false, "normal normal=on/0.333/0.033 pressed=on/0.667/0.167 z=-0.005"},
                {false, "normal normal=on/0.667/0.067 pressed=on/0.333/0.167 z=-0.001"},
                {false, "normal normal=on/1/0.1 pressed=off/0/0.167 z=0.005"},
            };
            for (size_t frame = 0; frame < std::size(frames); ++frame)
            {
                SCOPED_TRACE("frame " + std::to_string(frame));
                EXPECT_EQ(RevertPending(bench, "Player", "UnscaledAnimationPlayer"), frames[frame].first);
                EXPECT_EQ(bench.Text("PressFeedbackScenes", "PlayerState"), frames[frame].second);
                bench.StepFrames(1);
            }

            // A cancel during the wait ends it without the call.
            Broadcast(bench, "Player", "OnFingerPress");
            bench.StepFrames(1);
            bench.Call("PressFeedbackScenes", "CancelRevert", {GameBench::String("Player")});
            bench.StepFrames(10);
            EXPECT_FALSE(RevertPending(bench, "Player", "UnscaledAnimationPlayer"));
            EXPECT_EQ(bench.Text("PressFeedbackScenes", "PlayerState").substr(0, 28), "pressed normal=off/0/0.133 p");
        });
}
} // namespace
