// The game's own data as a player hears it: the kit on the loopback output,
// mixed by the test after each frame until it falls silent, so that every
// sound is heard in the frame that started it (a sound started and cut within
// one frame mixes nothing). The music plays at the title's loudness in the
// levels; with the music off, a star's collect, a button's tap, a pop and the
// goal are each heard, and no source is played while disabled. A pop that
// hands back three stars, over the music, puts no sample at full scale.
// Every solved level's goal sounds at its finish and not before (some levels
// show their goal only once its wells stand right).
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Game/Support/LevelSolution.h"
#include "Tests/Mono/Objects/AudioScriptTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
// World points of Level02 (a straight throw through its three stars into the
// goal): its launcher and of the finger's release for its
// throw (its stored solution's).
const Vector3f kLauncherPoint(-6.0F, -2.0F, 0.0F);
const Vector3f kThrowPoint(4.0F, -2.0F, 0.0F);
// A release that throws the body down, away from every star.
const Vector3f kMissPoint(-6.0F, -6.0F, 0.0F);
// A release that throws it at 6 units a second at 234 degrees, into the lower
// left corner of the view, where its left and lower edges overlap.
const Vector3f kCornerMissPoint(-7.8473F, -4.5426F, 0.0F);
// A block is silent below this peak; a sound is heard above the other
// (−40 dBFS).
const float kSilentPeak = 1e-5F;
const float kHeardPeak = 0.01F;
// Blocks mixed at most to let a frame's sounds play out.
const int kMostBlocks = 400;
const char kDisabledSourceWarning[] = "Can not play a disabled audio source";

float Peak(const std::vector<float>& mix)
{
    float peak = 0.0F;
    for (float sample : mix)
        peak = std::max(peak, std::fabs(sample));
    return peak;
}

// dBFS of the mix's root mean square over both channels.
double RmsDecibels(const std::vector<float>& mix)
{
    double sum = 0.0;
    for (float sample : mix)
        sum += double(sample) * double(sample);
    return 10.0 * std::log10(sum / double(mix.size()));
}

// Mixes blocks until one is silent; the loudest sample mixed.
float PlayOut(AudioManager& audio)
{
    float loudest = 0.0F;
    for (int block = 0; block < kMostBlocks; ++block)
    {
        const float peak = Peak(RenderLoopback(audio, 1));
        loudest = std::max(loudest, peak);
        if (peak < kSilentPeak)
            break;
    }
    return loudest;
}

// frames frames, each mixed until silent; the loudest sample of them.
float StepAndHear(GameBench& bench, AudioManager& audio, int frames = 1)
{
    float loudest = 0.0F;
    for (int frame = 0; frame < frames; ++frame)
    {
        bench.StepFrames(1);
        loudest = std::max(loudest, PlayOut(audio));
    }
    return loudest;
}

// A tap on the named object (press, a frame, lift, a frame), as TapObject
// taps; the loudest sample of the two frames.
float TapAndHear(GameBench& bench, AudioManager& audio, const std::string& name)
{
    Vector2f point;
    EXPECT_TRUE(ScreenPointOfObject(name, point)) << "no camera shows " << name;
    bench.Fingers().Press(1, point);
    const float loudest = StepAndHear(bench, audio);
    bench.Fingers().Lift(1);
    return std::max(loudest, StepAndHear(bench, audio));
}

// A throw from Level02's launcher released at the point (press, move, lift,
// a frame each); the loudest sample of its frames.
float ThrowAndHear(GameBench& bench, AudioManager& audio, const Vector3f& releasePoint)
{
    bench.Fingers().PressAt(0, kLauncherPoint);
    float loudest = StepAndHear(bench, audio);
    bench.Fingers().MoveTo(0, releasePoint);
    loudest = std::max(loudest, StepAndHear(bench, audio));
    bench.Fingers().Lift(0);
    return std::max(loudest, StepAndHear(bench, audio));
}

// A throw released at releasePoint that misses, heard until its pop shows
// (at most 90 frames) and two frames more: the loudest sample of the frame
// that showed the pop and of the two after it.
float MissAndHearThePop(GameBench& bench, AudioManager& audio, const Vector3f& releasePoint)
{
    ThrowAndHear(bench, audio, releasePoint);
    float loudest = 0.0F;
    for (int frame = 0; frame < 90 && CountSceneObjects("Pop(Clone)") == 0; ++frame)
        loudest = StepAndHear(bench, audio);
    return std::max(loudest, StepAndHear(bench, audio, 2));
}

// Frames until the named object is hidden (at most limit); the loudest sample
// of the frame that hid it, or -1 when it stayed.
float HearUntilHidden(GameBench& bench, AudioManager& audio, const std::string& name, int limit)
{
    for (int frame = 0; frame < limit; ++frame)
    {
        const float peak = StepAndHear(bench, audio);
        if (FindActiveObject(name) == nullptr)
            return peak;
    }
    return -1.0F;
}

// The body on a bench of the game's own data, its audio on the loopback
// output, once the clock is followed.
void ListenToTheGame(const std::function<void(GameBench&, AudioManager&)>& body)
{
    GameBenchOptions options;
    options.dataFolder = GameDataFolder();
    options.loopbackAudio = true;
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.FollowTheClock();
            body(bench, *GetAudioManagerIfExists());
        },
        options);
}

void StartLevel02(GameBench& bench)
{
    ASSERT_TRUE(StartTableLevel(bench, "Level02"));
    ASSERT_TRUE(bench.RunFramesUntil([] { return FindActiveObject("Results Router") != nullptr; }))
        << "the shared scenes did not load";
}

TEST(GameSoundTest, TheLevelsMusicPlaysAsLoudAsTheTitles)
{
    ListenToTheGame(
        [](GameBench& bench, AudioManager& audio)
        {
            // The host's ready poll starts the music within a second.
            bench.StepFrames(40);
            const double title = RmsDecibels(RenderLoopback(audio, 200));
            EXPECT_GT(title, -30.0) << "the title's music is not heard";
            StartLevel02(bench);
            bench.StepFrames(30);
            const double level = RmsDecibels(RenderLoopback(audio, 200));
            EXPECT_NEAR(level, title, 3.0) << "title " << title << " dBFS, Level02 " << level << " dBFS";
        });
}

TEST(GameSoundTest, ButtonTapsACollectAPopAndTheGoalAreHeardAndNoDisabledSourcePlays)
{
    ListenToTheGame(
        [](GameBench& bench, AudioManager& audio)
        {
            float off = 0.0F;
            bench.CallGame("GameState", "SaveMusicVolume", {&off});
            StartLevel02(bench);
            bench.StepFrames(30);
            EXPECT_LT(PlayOut(audio), kSilentPeak) << "the level is not silent with the music off";

            // The pause menu in and out, and the bar's body type there and
            // back: each tap is heard (a button takes no press for its click
            // hold of 0.3 s, 9 frames).
            for (const char* button : {"Pause Button", "Resume Button", "Body Type Button", "Body Type Button"})
            {
                EXPECT_GT(TapAndHear(bench, audio, button), kHeardPeak) << "a tap on " << button;
                StepAndHear(bench, audio, 10);
            }
            EXPECT_FALSE(bench.GameStatic<bool>("GameState", "paused"));

            // A throw away from the stars popped: the pop is heard.
            EXPECT_GT(ThrowAndHear(bench, audio, kMissPoint), kHeardPeak) << "the throw";
            StepAndHear(bench, audio, 10);
            EXPECT_GT(TapAndHear(bench, audio, "Launcher"), kHeardPeak) << "the pop of a body without stars";
            StepAndHear(bench, audio, 5);

            // The first star collected, then the body popped: the stars come
            // back.
            ThrowAndHear(bench, audio, kThrowPoint);
            EXPECT_GT(HearUntilHidden(bench, audio, "Star", 30), kHeardPeak) << "the first collect";
            EXPECT_GT(TapAndHear(bench, audio, "Launcher"), kHeardPeak) << "the pop of a body with a star";
            EXPECT_NE(FindActiveObject("Star"), nullptr) << "the popped body's star did not come back";

            // Thrown again: the stars collected a second time are heard as
            // the first time, and the goal is.
            StepAndHear(bench, audio, 5);
            ThrowAndHear(bench, audio, kThrowPoint);
            for (const char* star : {"Star", "Star 2", "Star 3"})
                EXPECT_GT(HearUntilHidden(bench, audio, star, 90), kHeardPeak) << star << " collected again";
            float finish = 0.0F;
            for (int frame = 0; frame < 120 && !bench.GameValue<bool>("LevelStats", "IsFinished"); ++frame)
                finish = StepAndHear(bench, audio);
            ASSERT_TRUE(bench.GameValue<bool>("LevelStats", "IsFinished")) << "the body did not reach the goal";
            finish = std::max(finish, StepAndHear(bench, audio, 2));
            EXPECT_GT(finish, kHeardPeak) << "the goal";
            EXPECT_EQ(bench.Log().CountWarnings(kDisabledSourceWarning), 0);
        });
}

// Frames mixed as the output plays them: each frame mixes the blocks of
// 1024 samples at 44.1 kHz its 1/30 s has filled.
class PacedMix
{
public:
    explicit PacedMix(AudioManager& audio) : m_Audio(audio) {}

    // One frame, then the blocks due; the loudest sample of them.
    float StepAndMix(GameBench& bench)
    {
        bench.StepFrames(1);
        m_Due += 44100.0 / 30.0;
        float loudest = 0.0F;
        for (; m_Due >= double(kLoopbackBlockFrames); m_Due -= double(kLoopbackBlockFrames))
        {
            const std::vector<float> block = RenderLoopback(m_Audio, 1);
            loudest = std::max(loudest, Peak(block));
            for (float sample : block)
                m_FullScale += std::fabs(sample) >= 1.0F ? 1 : 0;
        }
        return loudest;
    }
    // A throw from the launcher released at releasePoint, and the 120 frames
    // after it; the loudest sample mixed.
    float ThrowAndMix(GameBench& bench, const Vector3f& releasePoint)
    {
        bench.Fingers().PressAt(0, kLauncherPoint);
        float loudest = StepAndMix(bench);
        bench.Fingers().MoveTo(0, releasePoint);
        loudest = std::max(loudest, StepAndMix(bench));
        bench.Fingers().Lift(0);
        for (int frame = 0; frame < 120; ++frame)
            loudest = std::max(loudest, StepAndMix(bench));
        return loudest;
    }
    // Turns the music on and mixes 60 frames of it; its loudest sample.
    float TurnTheMusicOn(GameBench& bench)
    {
        float on = 1.0F;
        bench.CallGame("GameState", "SaveMusicVolume", {&on});
        float music = 0.0F;
        for (int frame = 0; frame < 60; ++frame)
            music = std::max(music, StepAndMix(bench));
        return music;
    }
    // Samples mixed at full scale.
    int FullScale() const { return m_FullScale; }

private:
    AudioManager& m_Audio;
    double m_Due = 0.0;
    int m_FullScale = 0;
};

// Level02 with the music off, a second into it.
void StartLevel02WithoutMusic(GameBench& bench, AudioManager& audio)
{
    float off = 0.0F;
    bench.CallGame("GameState", "SaveMusicVolume", {&off});
    StartLevel02(bench);
    StepAndHear(bench, audio, 30);
}

// A throw that misses (down, out of the view) ends on the view's lower edge
// in one pop, no louder than the pop of a body that a press on the launcher
// takes; with the music on, six misses in a row stay below full scale, mixed
// as the output plays them.
TEST(GameSoundTest, AMissedThrowEndsInOnePopNoLouderThanALaunchersPopAndNothingClipsWithTheMusic)
{
    const char kPopCopy[] = "Pop(Clone)";
    ListenToTheGame(
        [&](GameBench& bench, AudioManager& audio)
        {
            StartLevel02WithoutMusic(bench, audio);

            ThrowAndHear(bench, audio, kMissPoint);
            StepAndHear(bench, audio, 2);
            const float launchers = TapAndHear(bench, audio, "Launcher");
            EXPECT_EQ(CountSceneObjects(kPopCopy), 1);
            StepAndHear(bench, audio, 70);
            ASSERT_EQ(CountSceneObjects(kPopCopy), 0);

            const float missed = MissAndHearThePop(bench, audio, kMissPoint);
            EXPECT_EQ(CountSceneObjects(kPopCopy), 1) << "pops of the miss";
            EXPECT_LE(missed, launchers * 1.01F)
                << "the missed throw's pop " << missed << ", the launcher's " << launchers;
            StepAndHear(bench, audio, 70);

            PacedMix mix(audio);
            const float music = mix.TurnTheMusicOn(bench);
            ASSERT_GT(music, kHeardPeak) << "no music";
            for (int miss = 0; miss < 6; ++miss)
            {
                const float loudest = mix.ThrowAndMix(bench, kMissPoint);
                EXPECT_LT(loudest, 1.0F) << "miss " << miss << " over music peaking at " << music;
            }
            EXPECT_EQ(mix.FullScale(), 0) << "samples at full scale";
        });
}

// A throw into the lower left corner meets the view's left and lower edges in
// the same step. It ends in one pop, no louder than the pop of a throw onto
// the lower edge; with the music on, three of each, mixed as the output plays
// them: the corner misses peak no higher than the edge misses, and no sample
// reaches full scale.
TEST(GameSoundTest, ACornerMissEndsInOnePopNoLouderThanAnEdgeMissWithTheMusicOnOrOff)
{
    const char kPopCopy[] = "Pop(Clone)";
    struct Miss
    {
        const char* name;
        Vector3f releasePoint;
    };
    const Miss misses[] = {{"onto the lower edge", kMissPoint}, {"into the lower left corner", kCornerMissPoint}};
    ListenToTheGame(
        [&](GameBench& bench, AudioManager& audio)
        {
            StartLevel02WithoutMusic(bench, audio);

            float pops[2] = {};
            for (int kind = 0; kind < 2; ++kind)
            {
                SCOPED_TRACE(misses[kind].name);
                pops[kind] = MissAndHearThePop(bench, audio, misses[kind].releasePoint);
                EXPECT_EQ(CountSceneObjects(kPopCopy), 1) << "pops of the miss";
                StepAndHear(bench, audio, 70);
                ASSERT_EQ(CountSceneObjects(kPopCopy), 0);
            }
            EXPECT_LE(pops[1], pops[0] * 1.01F) << "the corner's pop " << pops[1] << ", the edge's " << pops[0];

            PacedMix mix(audio);
            const float music = mix.TurnTheMusicOn(bench);
            ASSERT_GT(music, kHeardPeak) << "no music";
            float loudest[2] = {};
            for (int kind = 0; kind < 2; ++kind)
            {
                for (int throwIndex = 0; throwIndex < 3; ++throwIndex)
                    loudest[kind] = std::max(loudest[kind], mix.ThrowAndMix(bench, misses[kind].releasePoint));
            }
            EXPECT_LE(loudest[1], loudest[0] * 1.01F)
                << "the corner misses peak at " << loudest[1] << ", the edge misses at " << loudest[0];
            EXPECT_EQ(mix.FullScale(), 0) << "samples at full scale";
        });
}

// A body popped with Level02's three stars (a tap on the launcher once the
// third is collected): the pop and the three stars' release sounds start in
// one frame. With the music on, three such pops, mixed as the output plays
// them, stand out above the music and put no sample at full scale.
TEST(GameSoundTest, AThreeStarPopWithTheMusicOnPutsNoSampleAtFullScale)
{
    ListenToTheGame(
        [&](GameBench& bench, AudioManager& audio)
        {
            StartLevel02WithoutMusic(bench, audio);
            PacedMix mix(audio);
            const float music = mix.TurnTheMusicOn(bench);
            ASSERT_GT(music, kHeardPeak) << "no music";
            Vector2f launcher;
            ASSERT_TRUE(ScreenPointOfObject("Launcher", launcher));
            for (int pop = 0; pop < 3; ++pop)
            {
                SCOPED_TRACE(pop);
                bench.Fingers().PressAt(0, kLauncherPoint);
                mix.StepAndMix(bench);
                bench.Fingers().MoveTo(0, kThrowPoint);
                mix.StepAndMix(bench);
                bench.Fingers().Lift(0);
                for (int frame = 0; frame < 90 && FindActiveObject("Star 3") != nullptr; ++frame)
                    mix.StepAndMix(bench);
                ASSERT_EQ(FindActiveObject("Star 3"), nullptr) << "the third star was not collected";
                bench.Fingers().Press(1, launcher);
                float loudest = mix.StepAndMix(bench);
                bench.Fingers().Lift(1);
                for (int frame = 0; frame < 60; ++frame)
                    loudest = std::max(loudest, mix.StepAndMix(bench));
                for (const char* star : {"Star", "Star 2", "Star 3"})
                    ASSERT_NE(FindActiveObject(star), nullptr) << star << " did not come back";
                EXPECT_GT(loudest, music) << "the pop is not heard over the music";
            }
            EXPECT_EQ(mix.FullScale(), 0) << "samples at full scale";
        });
}

// The goal's sound of the loaded level: the source on its finish burst
// "Goal Reached", shown or not; null when there is none or several.
AudioSource* GoalSound()
{
    std::vector<Object*> sources;
    Object::FindAllDerivedObjectPointers(kClassIDAudioSource, &sources, false);
    AudioSource* found = nullptr;
    for (Object* object : sources)
    {
        auto* source = static_cast<AudioSource*>(object);
        if (source->IsPersistent() || source->GetGameObject().GetName() != std::string("Goal Reached"))
            continue;
        if (found != nullptr)
            return nullptr;
        found = source;
    }
    return found;
}

class GoalSoundTest : public testing::TestWithParam<std::string>
{
};

// Nothing is mixed: a sound that started plays on until the end of the test
// unless its source stops it.
TEST_P(GoalSoundTest, TheGoalSoundsAtTheFinishAndNotBefore)
{
    const std::string level = GetParam();
    LevelSolution solution;
    std::string error;
    ASSERT_TRUE(ReadLevelSolution(LevelSolutionsFolder() + "/" + level + ".json", solution, error)) << error;
    ListenToTheGame(
        [&](GameBench& bench, AudioManager&)
        {
            ASSERT_TRUE(StartTableLevel(bench, level));
            AudioSource* goal = GoalSound();
            ASSERT_NE(goal, nullptr) << "no one goal sound";
            SolutionPlayer player(bench);
            for (const SolutionAction& action : solution.actions)
            {
                ASSERT_TRUE(player.Apply(action, error)) << error;
                ASSERT_FALSE(goal->IsPlaying()) << "the goal sounds at frame " << player.Frame();
            }
            for (int frame = 0; frame < kSolutionFinishFrames && !bench.GameValue<bool>("LevelStats", "IsFinished");
                 ++frame)
            {
                ASSERT_FALSE(goal->IsPlaying()) << "the goal sounds at frame " << player.Frame();
                player.Step(1);
            }
            ASSERT_TRUE(bench.GameValue<bool>("LevelStats", "IsFinished"));
            // The burst shows at the capture and its sound starts with it, at
            // the latest in the frame after.
            player.Step(1);
            EXPECT_TRUE(goal->IsPlaying());
            // Every star the solution collects plays its sound from a source
            // the star's hiding leaves enabled.
            EXPECT_EQ(bench.Log().CountWarnings(kDisabledSourceWarning), 0);
        });
}

INSTANTIATE_TEST_SUITE_P(Solutions, GoalSoundTest, testing::ValuesIn(SolvedLevels()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoalSoundTest);
} // namespace
