// The small scene utilities in the bench: the jingle player ducking the
// music, sounds scaled by the volume settings when they start, the active
// state mirror, the self-destruct timer and the reference size holder's
// presets. Sources are read natively, mixed on the loopback output.
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Mono/Objects/AudioScriptTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
const char kUtilityClass[] = "UtilityScenes";
const char kMusicScenes[] = "MusicScenes";

// Gets the object's instance ID from the managed side and resolves it to the native source. The
// result can be null, so callers test it before use.
AudioSource* SourceNamed(GameBench& bench, const char* objectName)
{
    const int id = bench.Value<int>(kMusicScenes, "SourceID", {GameBench::String(objectName)});
    return ObjectAsClass<AudioSource>(Object::IDToPointer(id));
}

// -1 lies outside the volume range, so a missing source fails even where the expected volume is 0.
float SourceVolume(GameBench& bench, const char* objectName)
{
    AudioSource* source = SourceNamed(bench, objectName);
    return source != nullptr ? source->GetVolume() : -1.0F;
}

// A missing source counts as not playing. A false result alone therefore does not show that the
// source exists; the later checks for true do.
bool SourcePlays(GameBench& bench, const char* objectName)
{
    AudioSource* source = SourceNamed(bench, objectName);
    return source != nullptr && source->IsPlaying();
}

TEST(SmallSceneUtilityTest, AJingleDucksTheMusicAndScaledSoundsStartAtTheirScaledVolumeAndKeepIt)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            StartLoopbackAudio();
            bench.Call(kMusicScenes, "MakeClips");
            bool replace = false;
            bench.Call(kMusicScenes, "Player",
                       {GameBench::String("Scene Music"), GameBench::String("First"), &replace});
            bench.StepFrames(2);

            // The music fades by a tenth a frame (0.6 over 0.2 s) towards
            // 0.4, and the jingle plays once the fade has run out.
            EXPECT_EQ(bench.Text(kUtilityClass, "Jingle", {GameBench::String("Jingle")}), "fade=0.2 duck=0.4");
            // No frame has passed since the jingle was set up, so it must still be waiting for the
            // fade.
            EXPECT_FALSE(SourcePlays(bench, "Jingle"));
            std::vector<float> volumes;
            // The volume reads 1.0, 0.9, 0.8 and so on. Without a stop at the duck level the
            // eighth reading would be 0.3, so eight frames are enough to show that the fade ends.
            for (int frame = 0; frame < 8; ++frame)
            {
                bench.StepFrames(1);
                volumes.push_back(bench.Value<float>(kMusicScenes, "MusicVolume"));
            }
            EXPECT_EQ(volumes[0], 1.0F);
            EXPECT_NEAR(volumes[1], 0.9F, 1e-5F);
            EXPECT_NEAR(volumes[2], 0.8F, 1e-5F);
            // The end is checked as a range one fade step wide, which leaves open whether the last
            // step lands on 0.4 or stops just before it.
            EXPECT_GE(volumes.back(), 0.4F);
            EXPECT_LE(volumes.back(), 0.5F + 1e-5F);
            EXPECT_TRUE(SourcePlays(bench, "Jingle"));
            EXPECT_EQ(SourceVolume(bench, "Jingle"), 1.0F);

            struct ScaledCase
            {
                const char* name;
                float sourceVolume;
                bool isMusic;
                float played;
            };
            // The two settings differ so that a sound scaled by the wrong one shows: 0.8 gives 0.2
            // as music and 0.4 as a sound.
            float music = 0.25F;
            bench.Call(kMusicScenes, "SetMusicVolume", {&music});
            float sound = 0.5F;
            bench.Call(kMusicScenes, "SetSoundVolume", {&sound});
            const ScaledCase sounds[] = {
                {"Sound", 0.8F, false, 0.4F},
                {"Music", 0.8F, true, 0.2F},
                {"Silent Source", 0.0F, false, 0.0F},
            };
            for (const ScaledCase& scaled : sounds)
            {
                float sourceVolume = scaled.sourceVolume;
                bool isMusic = scaled.isMusic;
                bench.Call(kUtilityClass, "ScaledSound", {GameBench::String(scaled.name), &sourceVolume, &isMusic});
                EXPECT_FALSE(SourcePlays(bench, scaled.name)) << scaled.name;
            }
            bench.StepFrames(1);
            // Later settings leave started sounds alone.
            float later = 1.0F;
            bench.Call(kMusicScenes, "SetMusicVolume", {&later});
            bench.Call(kMusicScenes, "SetSoundVolume", {&later});
            bench.StepFrames(1);
            // With both settings now at 1, a source that was scaled again would read 0.8. The
            // silent source must be playing too: a volume of 0 does not keep it from starting.
            for (const ScaledCase& scaled : sounds)
            {
                EXPECT_TRUE(SourcePlays(bench, scaled.name)) << scaled.name;
                // Exact equality holds because 0.5 and 0.25 are powers of two, so scaling 0.8F by
                // them does not round.
                EXPECT_EQ(SourceVolume(bench, scaled.name), scaled.played) << scaled.name;
            }
        });
}

TEST(SmallSceneUtilityTest, TheMirrorCopiesItsObjectsOwnFlagToItsTargetsOnStartEnableAndDisable)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            // First Child is inactive and Second Child active in every expected text, whatever
            // their parents do: the mirror sets the targets alone, and the text shows each
            // object's own flag, not its state in the hierarchy.
            const char* const allActive =
                "First Target=active First Child=inactive Second Target=active Second Child=active";
            const char* const targetsInactive =
                "First Target=inactive First Child=inactive Second Target=inactive Second Child=active";
            // frames is 0 where the action itself must bring the change about, before any frame
            // runs.
            struct MirrorStep
            {
                const char* name;
                std::function<void()> action;
                int frames;
                const char* mirrored;
            };
            auto setActive = [&](const char* name, bool active) {
                bench.Call(kUtilityClass, "SetActive", {GameBench::String(name), &active});
            };
            auto setEnabled = [&](bool enabled) { bench.Call(kUtilityClass, "SetMirrorEnabled", {&enabled}); };
            // The steps share one scene and each starts from the state the last one left, so their
            // order matters. The start can only be seen to mirror because the step before it
            // switched a target off. In the last two, a disabled mirror gets no message when its
            // object is deactivated, and enabling it on an inactive object sends none either, so
            // the targets stay active.
            const MirrorStep steps[] = {
                {"waking enables the mirror", [&] { bench.Call(kUtilityClass, "Mirror"); }, 0, allActive},
                {"a target switched off before the mirror starts", [&] { setActive("First Target", false); }, 0,
                 "First Target=inactive First Child=inactive Second Target=active Second Child=active"},
                {"the start mirrors again", [] {}, 1, allActive},
                // The engine reports the object inactive by its disable message.
                {"the object deactivated", [&] { setActive("Mirror", false); }, 0, targetsInactive},
                {"the object activated", [&] { setActive("Mirror", true); }, 0, allActive},
                {"a target switched off", [&] { setActive("Second Target", false); }, 1,
                 "First Target=active First Child=inactive Second Target=inactive Second Child=active"},
                // The component's own disable, its object active.
                {"the mirror disabled", [&] { setEnabled(false); }, 0, allActive},
                {"the object deactivated with the mirror disabled", [&] { setActive("Mirror", false); }, 1, allActive},
                {"the mirror enabled on an inactive object", [&] { setEnabled(true); }, 0, allActive},
            };
            for (const MirrorStep& step : steps)
            {
                step.action();
                bench.StepFrames(step.frames);
                EXPECT_EQ(bench.Text(kUtilityClass, "Mirrored"), step.mirrored) << step.name;
            }
        });
}

TEST(SmallSceneUtilityTest, TheTimerDestroysItsObjectOnlyOnceItsLifetimeIsBelowZeroAndTheHolderHasItsPresets)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            // frames is the lifetime handed to the timer, counted in frames; lives is the last
            // frame after which the object must still be there.
            struct TimerCase
            {
                const char* name;
                float frames;
                // The frames the object lives through.
                int lives;
            };
            // A lifetime of exactly zero does not destroy. "One Frame" is at 0 after the first
            // frame and lives, then falls below zero in the second. "No Time" falls below zero in
            // the first.
            const TimerCase timers[] = {{"No Time", 0.0F, 0}, {"One Frame", 1.0F, 1}, {"Two Frames", 2.0F, 2}};
            // Past the first frames of the level, whose frame times differ.
            bench.StepFrames(3);
            // The lifetimes are whole numbers of frames, so the counts below hold only if every
            // frame takes exactly this time. The assertion ends the test here when it does not.
            ASSERT_EQ(bench.Value<float>(kMusicScenes, "DeltaTime"), static_cast<float>(GameBench::kFrameSeconds));
            for (const TimerCase& timer : timers)
            {
                float frames = timer.frames;
                bench.Call(kUtilityClass, "SelfDestruct", {GameBench::String(timer.name), &frames});
            }
            // Three frames go one past the longest life, so each timer is seen to end.
            for (int frame = 1; frame <= 3; ++frame)
            {
                bench.StepFrames(1);
                for (const TimerCase& timer : timers)
                    EXPECT_EQ(bench.Text("BenchScene", "Active", {GameBench::String(timer.name)}),
                              frame <= timer.lives ? "active" : "missing")
                        << timer.name << " after frame " << frame;
            }

            // Nothing is assigned to the holder, so its references read as none and the numbers
            // are its own presets. A changed preset must be changed in this text too.
            EXPECT_EQ(bench.Text(kUtilityClass, "HolderPresets"),
                      "label=none camera=none anchor=none offset=(0, 0, 0) size=0,0 fit=false targetPixels=640 "
                      "unitScale=1 pixelStep=1 scale=0..0");
        });
}
} // namespace
