// The game's music in the bench, mixed on the audio kit's loopback output:
// one persistent music object across scene loads, replaced only by another
// clip with replaceExisting, the pitch glide, ducking under jingles, clip
// swaps and overrides, pitch zones, faders and the music volume of the
// settings against the playing source.
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Kit/AudioKitChannel.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Mono/Objects/AudioScriptTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
const char kMusicClass[] = "MusicScenes";

// What a source plays, read natively.
struct Playing
{
    bool exists = false;
    std::string clip;
    bool playing = false;
    bool loop = false;
    bool mute = false;
    float volume = 0.0F;
    float pitch = 0.0F;
    // The main channel's position in sample frames; 0 without a channel.
    unsigned int position = 0;
};

Playing ReadSource(int instanceID)
{
    Playing playing;
    AudioSource* source = ObjectAsClass<AudioSource>(Object::IDToPointer(instanceID));
    if (source == nullptr)
        return playing;
    playing.exists = true;
    playing.clip = source->GetClip() != nullptr ? source->GetClip()->GetName() : "none";
    playing.playing = source->IsPlaying();
    playing.loop = source->GetLoop();
    playing.mute = source->GetMute();
    playing.volume = source->GetVolume();
    playing.pitch = source->GetPitch();
    if (source->GetMainChannel().getPosition(&playing.position, kAudioKitTimeUnitPCM) != 0)
        playing.position = 0;
    return playing;
}

Playing Music(GameBench& bench)
{
    return ReadSource(bench.Value<int>(kMusicClass, "MusicID"));
}

Playing SourceOf(GameBench& bench, const char* objectName)
{
    return ReadSource(bench.Value<int>(kMusicClass, "SourceID", {GameBench::String(objectName)}));
}

std::string State(GameBench& bench)
{
    return bench.Text(kMusicClass, "State");
}

// The mean of the left channel's samples: with every clip a constant level,
// how loud the mix is.
float MeanLevel(const std::vector<float>& mix)
{
    double sum = 0.0;
    for (size_t index = 0; index < mix.size(); index += 2)
        sum += mix[index];
    return static_cast<float>(sum / static_cast<double>(mix.size() / 2));
}

void MakePlayer(GameBench& bench, const char* objectName, const char* clip, bool replaceExisting)
{
    bench.Call(kMusicClass, "Player", {GameBench::String(objectName), GameBench::String(clip), &replaceExisting});
}

// A started bench with the loopback output, the clips and music of "First"
// playing at the music volume; the frames: the scene player starts and makes
// the music object, then the host's ready poll starts the music.
AudioManager& StartMusic(GameBench& bench)
{
    AudioManager& audio = StartLoopbackAudio();
    bench.Call(kMusicClass, "MakeClips");
    MakePlayer(bench, "Scene Music", "First", false);
    bench.StepFrames(2);
    return audio;
}

TEST(MusicPlayerTest, OneMusicObjectPlaysOnAcrossScenesAndGivesWayOnlyToAnotherClipWithReplaceExisting)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            AudioManager& audio = StartLoopbackAudio();
            bench.Call(kMusicClass, "MakeClips");
            float half = 0.5F;
            bench.Call(kMusicClass, "SetMusicVolume", {&half});
            MakePlayer(bench, "Scene Music", "First", false);
            bench.StepFrames(1);
            // The scene's player made the music object and switched itself
            // off; the host polls for the clip, its glide switched off at the
            // target pitch.
            EXPECT_EQ(State(bench), "objects=1 sources=1 host=disabled target=1 Scene Music=disabled");
            const int musicID = bench.Value<int>(kMusicClass, "MusicID");
            Playing music = ReadSource(musicID);
            EXPECT_EQ(music.clip, "First");
            EXPECT_TRUE(music.loop);
            bench.StepFrames(1);
            music = ReadSource(musicID);
            EXPECT_TRUE(music.playing);
            EXPECT_EQ(music.volume, 0.5F);
            const float level = MeanLevel(RenderLoopback(audio, 4));
            EXPECT_GT(level, 0.0F);
            const unsigned int beforeLoad = ReadSource(musicID).position;
            EXPECT_GE(beforeLoad, 4 * kLoopbackBlockFrames);

            // The next scene with the same clip, with and without
            // replaceExisting: the music plays on from where it was.
            ASSERT_TRUE(bench.LoadLevel(1));
            MakePlayer(bench, "Same Clip", "First", false);
            MakePlayer(bench, "Same Clip Replacing", "First", true);
            // Past the host's next ready polls too: the music is not started
            // again.
            bench.StepFrames(40);
            bench.Call(kMusicClass, "SendLevelWasLoaded", {GameBench::String("Same Clip")});
            bench.Call(kMusicClass, "SendLevelWasLoaded", {GameBench::String("Same Clip Replacing")});
            bench.StepFrames(1);
            EXPECT_EQ(bench.Value<int>(kMusicClass, "MusicID"), musicID);
            EXPECT_EQ(State(bench),
                      "objects=1 sources=1 host=disabled target=1 Same Clip Replacing=disabled Same Clip=disabled");
            RenderLoopback(audio, 2);
            music = ReadSource(musicID);
            EXPECT_TRUE(music.playing);
            EXPECT_EQ(music.position, beforeLoad + 2 * kLoopbackBlockFrames);

            // Another clip without replaceExisting changes nothing; with it,
            // the music source goes and a new music object plays the clip.
            ASSERT_TRUE(bench.LoadLevel(2));
            MakePlayer(bench, "Other Clip", "Second", false);
            bench.StepFrames(2);
            EXPECT_EQ(bench.Value<int>(kMusicClass, "MusicID"), musicID);
            MakePlayer(bench, "Other Clip Replacing", "Second", true);
            bench.StepFrames(1);
            const int replacedID = bench.Value<int>(kMusicClass, "MusicID");
            EXPECT_NE(replacedID, musicID);
            EXPECT_FALSE(ReadSource(musicID).exists);
            EXPECT_EQ(State(bench), "objects=2 sources=1 host=disabled target=1 Other Clip Replacing=disabled "
                                    "Other Clip=disabled");
            bench.StepFrames(1);
            music = ReadSource(replacedID);
            EXPECT_EQ(music.clip, "Second");
            EXPECT_TRUE(music.playing);
            EXPECT_TRUE(music.loop);
            EXPECT_EQ(music.volume, 0.5F);
            // The new clip's level is twice the old one's.
            EXPECT_NEAR(MeanLevel(RenderLoopback(audio, 4)), 2.0F * level, 1e-4F);
        });
}

TEST(MusicPlayerTest, WithoutMusicTheStaticOperationsDoNothingAndAPlayerWithoutAClipLeavesTheMusicSilent)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            AudioManager& audio = StartLoopbackAudio();
            bench.Call(kMusicClass, "MakeClips");
            bench.Call(kMusicClass, "Source", {GameBench::String("Jingle Source"), GameBench::String("Jingle")});
            EXPECT_EQ(bench.Text(kMusicClass, "SwapClip", {GameBench::String("First")}), "none");
            float pitch = 0.5F;
            bench.Call(kMusicClass, "SetPitchTarget", {&pitch});
            bench.Call(kMusicClass, "ApplyMusicVolume");
            float duck = 0.4F;
            float fade = 0.25F;
            bench.Call(kMusicClass, "PlayDucked", {GameBench::String("Jingle Source"), &duck, &fade});
            bench.StepFrames(2);
            EXPECT_EQ(State(bench), "objects=0 sources=0 host=none target=1");
            EXPECT_FALSE(SourceOf(bench, "Jingle Source").playing);
            EXPECT_EQ(bench.Value<float>(kMusicClass, "MusicVolume"), 1.0F);

            // The music object comes, without a clip; the ready poll goes on
            // past its repeats and finds nothing to play.
            bench.Log().Expect("The music player has no music clip");
            MakePlayer(bench, "Silent", "", false);
            bench.StepFrames(1);
            EXPECT_EQ(State(bench), "objects=1 sources=1 host=disabled target=1 Silent=disabled");
            bench.StepFrames(70);
            const Playing music = Music(bench);
            EXPECT_EQ(music.clip, "none");
            EXPECT_FALSE(music.playing);
            EXPECT_EQ(MeanLevel(RenderLoopback(audio, 2)), 0.0F);
        });
}

TEST(MusicPlayerTest, ThePitchGlidesAtAtMostAFiftiethPerSecondAndTheHostSleepsFromItsArrivalToTheNextTarget)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            StartMusic(bench);
            struct GlideCase
            {
                float target;
                // Frames of 1/30 s that move the pitch, at 0.05 per second.
                int frames;
                // Whether the last move is the landing step, which ends on
                // the target exactly; a glide whose steps end within the
                // engine's approximate equality of it stops there.
                bool lands;
            };
            const GlideCase glides[] = {{0.5F, 300, false}, {0.6F, 60, false}, {0.601F, 1, true}, {0.601F, 0, true}};
            for (const GlideCase& glide : glides)
            {
                SCOPED_TRACE(glide.target);
                float target = glide.target;
                bench.Call(kMusicClass, "SetPitchTarget", {&target});
                EXPECT_TRUE(bench.Value<bool>(kMusicClass, "HostEnabled"));
                float pitch = Music(bench).pitch;
                int moves = 0;
                for (int frame = 0; frame < 400 && bench.Value<bool>(kMusicClass, "HostEnabled"); ++frame)
                {
                    bench.StepFrames(1);
                    const float next = Music(bench).pitch;
                    if (next == pitch)
                        continue;
                    const float step = 0.05F * bench.Value<float>(kMusicClass, "DeltaTime");
                    ASSERT_LE(std::fabs(next - pitch), step * 1.0001F) << frame;
                    ASSERT_LT(std::fabs(next - glide.target), std::fabs(pitch - glide.target)) << frame;
                    // Every move but the last is a whole step.
                    ++moves;
                    pitch = next;
                }
                // Asleep at the target.
                EXPECT_FALSE(bench.Value<bool>(kMusicClass, "HostEnabled"));
                EXPECT_NEAR(moves, glide.frames, 1);
                EXPECT_LT(std::fabs(pitch - glide.target), 1e-6F * glide.target);
                if (glide.lands)
                {
                    EXPECT_EQ(pitch, glide.target);
                }
            }
        });
}

// The music volume of each frame: the first entry right after the call, then
// one per frame.
std::vector<float> MusicVolumes(GameBench& bench, int frames)
{
    std::vector<float> volumes{bench.Value<float>(kMusicClass, "MusicVolume")};
    for (int frame = 0; frame < frames; ++frame)
    {
        bench.StepFrames(1);
        volumes.push_back(bench.Value<float>(kMusicClass, "MusicVolume"));
    }
    return volumes;
}

void PlayDucked(GameBench& bench, const char* jingle, float duck, float fade)
{
    bench.Call(kMusicClass, "PlayDucked", {GameBench::String(jingle), &duck, &fade});
}

// A fade's volumes from `from` towards `to` at 4 × 1/30 of the way a frame:
// the last one set is at t = 28/30; the volume there stays.
void ExpectQuarterSecondFade(const std::vector<float>& volumes, size_t first, float from, float to)
{
    ASSERT_GE(volumes.size(), first + 9);
    for (size_t frame = 0; frame < 8; ++frame)
    {
        const float t = static_cast<float>(frame) * 4.0F / 30.0F;
        EXPECT_NEAR(volumes[first + frame], from + (to - from) * t, 1e-5F) << first + frame;
    }
    EXPECT_EQ(volumes[first + 8], volumes[first + 7]);
}

TEST(MusicPlayerTest, PlayDuckedFadesTheMusicDownPlaysTheJingleFadesBackAndTheNewestJingleWins)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            StartMusic(bench);
            float stored = 0.8F;
            bench.Call(kMusicClass, "SaveMusicVolume", {&stored});
            float sound = 0.6F;
            bench.Call(kMusicClass, "SetSoundVolume", {&sound});
            // Nothing is mixed here: a jingle that started plays on.
            for (const char* jingle : {"Jingle One", "Jingle Two", "Jingle Three", "Jingle Four", "Jingle Five"})
                bench.Call(kMusicClass, "Source", {GameBench::String(jingle), GameBench::String("Jingle")});
            bench.StepFrames(1);
            ASSERT_EQ(bench.Value<float>(kMusicClass, "DeltaTime"), static_cast<float>(GameBench::kFrameSeconds));

            // Down to 0.4 over a quarter second, the jingle for its half
            // second (15 frames), back up towards the stored 0.8.
            PlayDucked(bench, "Jingle One", 0.4F, 0.25F);
            std::vector<float> volumes;
            bool jingleStarted = false;
            for (int frame = 0; frame <= 40; ++frame)
            {
                if (frame > 0)
                    bench.StepFrames(1);
                volumes.push_back(bench.Value<float>(kMusicClass, "MusicVolume"));
                const Playing jingle = SourceOf(bench, "Jingle One");
                if (jingle.playing && !jingleStarted)
                {
                    jingleStarted = true;
                    // Once the fade down has run out, at the sound volume.
                    EXPECT_EQ(frame, 8);
                    EXPECT_EQ(jingle.volume, 0.6F);
                }
            }
            EXPECT_TRUE(jingleStarted);
            ExpectQuarterSecondFade(volumes, 0, 0.8F, 0.4F);
            for (size_t frame = 9; frame < 8 + 15; ++frame)
                EXPECT_EQ(volumes[frame], volumes[7]) << frame;
            ExpectQuarterSecondFade(volumes, 8 + 15, 0.4F, 0.8F);
            EXPECT_EQ(volumes.back(), volumes[8 + 15 + 7]);
            // The fades set the music volume without storing it.
            EXPECT_EQ(bench.Value<float>(kMusicClass, "LoadMusicVolume"), 0.8F);
            EXPECT_EQ(Music(bench).volume, volumes.back());

            // A duck volume of 0 ducks to 0.01; a second jingle three frames
            // in takes over from the volume reached: the first never plays.
            const float reached = volumes.back();
            PlayDucked(bench, "Jingle Two", 0.0F, 0.25F);
            std::vector<float> first = MusicVolumes(bench, 3);
            for (size_t frame = 0; frame < first.size(); ++frame)
            {
                const float t = static_cast<float>(frame) * 4.0F / 30.0F;
                EXPECT_NEAR(first[frame], reached + (0.01F - reached) * t, 1e-5F) << frame;
            }
            PlayDucked(bench, "Jingle Three", 0.5F, 0.25F);
            volumes = MusicVolumes(bench, 40);
            ExpectQuarterSecondFade(volumes, 0, first.back(), 0.5F);
            ExpectQuarterSecondFade(volumes, 8 + 15, 0.5F, 0.8F);
            EXPECT_FALSE(SourceOf(bench, "Jingle Two").playing);
            EXPECT_TRUE(SourceOf(bench, "Jingle Three").playing);

            // A fade of no time sets its start volume once: the music stays
            // where it was under the jingle and at the duck volume after it.
            // A negative fade time counts as none (it would fade for ever).
            struct InstantCase
            {
                const char* jingle;
                float duck;
                float fade;
            };
            const InstantCase instants[] = {{"Jingle Four", 0.3F, 0.0F}, {"Jingle Five", 0.2F, -1.0F}};
            for (const InstantCase& instant : instants)
            {
                SCOPED_TRACE(instant.fade);
                const float before = bench.Value<float>(kMusicClass, "MusicVolume");
                PlayDucked(bench, instant.jingle, instant.duck, instant.fade);
                EXPECT_FALSE(SourceOf(bench, instant.jingle).playing);
                bench.StepFrames(1);
                EXPECT_TRUE(SourceOf(bench, instant.jingle).playing);
                // From the call on, one entry per frame.
                volumes = MusicVolumes(bench, 19);
                volumes.insert(volumes.begin(), before);
                for (size_t frame = 0; frame < 16; ++frame)
                    EXPECT_EQ(volumes[frame], before) << frame;
                for (size_t frame = 16; frame < volumes.size(); ++frame)
                    EXPECT_EQ(volumes[frame], instant.duck) << frame;
            }
        });
}

TEST(MusicPlayerTest, SwapClipAndOverridesChangeTheMusicsClipAndPutThePreviousOneBack)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            AudioManager& audio = StartMusic(bench);
            const int musicID = bench.Value<int>(kMusicClass, "MusicID");
            // The swap stops the music; the ready poll starts the new clip in
            // the next frame.
            EXPECT_EQ(bench.Text(kMusicClass, "SwapClip", {GameBench::String("Second")}), "First");
            EXPECT_EQ(Music(bench).clip, "Second");
            EXPECT_FALSE(Music(bench).playing);
            bench.StepFrames(1);
            EXPECT_TRUE(Music(bench).playing);
            EXPECT_EQ(bench.Text(kMusicClass, "SwapClip", {GameBench::String("First")}), "Second");
            bench.StepFrames(1);
            EXPECT_EQ(Music(bench).clip, "First");
            EXPECT_TRUE(Music(bench).playing);

            struct OverrideCase
            {
                const char* name;
                std::function<void()> make;
                // The music's clip while the override lives.
                const char* clip;
            };
            const OverrideCase overrides[] = {
                {"an override of the second clip",
                 [&] {
                     bench.Call(kMusicClass, "Override", {GameBench::String("Override"), GameBench::String("Second")});
                 },
                 "Second"},
                // Nothing to swap in, nothing to put back.
                {"an override without a source",
                 [&] { bench.Call(kMusicClass, "OverrideWithoutSource", {GameBench::String("Override")}); }, "First"},
            };
            for (const OverrideCase& override : overrides)
            {
                SCOPED_TRACE(override.name);
                override.make();
                bench.StepFrames(2);
                EXPECT_EQ(Music(bench).clip, override.clip);
                EXPECT_TRUE(Music(bench).playing);
                RenderLoopback(audio, 1);
                const unsigned int position = Music(bench).position;
                bench.Call("BenchScene", "Destroy", {GameBench::String("Override")});
                bench.StepFrames(2);
                RenderLoopback(audio, 1);
                const Playing music = Music(bench);
                EXPECT_EQ(music.clip, "First");
                EXPECT_TRUE(music.playing);
                // Put back means started again; left alone means played on.
                const unsigned int expected =
                    std::string(override.clip) == "First" ? position + kLoopbackBlockFrames : kLoopbackBlockFrames;
                EXPECT_EQ(music.position, expected);
            }
            EXPECT_EQ(bench.Value<int>(kMusicClass, "MusicID"), musicID);
        });
}

TEST(MusicPlayerTest, APitchZoneSetsOneTargetWhenABodyEntersAndTheOtherWhenItLeaves)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            StartMusic(bench);
            Vector3f zone(0.0F, 20.0F, 0.0F);
            float pitchA = 0.8F;
            float pitchB = 1.2F;
            bench.Call(kMusicClass, "PitchZone", {&zone, &pitchA, &pitchB});
            // The ball starts 2 units before the zone's centre at 6 units a
            // second: it enters within the first frames and has left after a
            // second. The targets as they change, with the pitch then.
            std::vector<std::pair<float, float>> changes;
            float target = 1.0F;
            for (int frame = 0; frame < 30; ++frame)
            {
                bench.StepFrames(1);
                const float now = bench.Value<float>(kMusicClass, "TargetPitch");
                if (now != target)
                    changes.emplace_back(now, Music(bench).pitch);
                target = now;
            }
            ASSERT_EQ(changes.size(), 2U);
            EXPECT_EQ(changes[0].first, 0.8F);
            EXPECT_EQ(changes[1].first, 1.2F);
            // Down while the ball was inside, up since it left.
            EXPECT_LT(changes[1].second, 1.0F);
            EXPECT_GT(Music(bench).pitch, changes[1].second);
            EXPECT_TRUE(bench.Value<bool>(kMusicClass, "HostEnabled"));
        });
}

TEST(MusicPlayerTest, AFaderScalesItsVolumeByTheMusicOrSoundVolumeEasesVolumeAndPitchAndSwitchesItselfOff)
{
    struct FaderCase
    {
        const char* name;
        bool useMusicVolume;
        bool mute;
        float volume;
        float pitch;
        // The scaled target: by the music volume 0.5 or the sound volume 0.6.
        float target;
    };
    const FaderCase faders[] = {
        {"by the music volume, muted", true, true, 0.5F, 2.0F, 0.25F},
        {"by the sound volume", false, false, 0.5F, 0.5F, 0.3F},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            StartLoopbackAudio();
            bench.Call(kMusicClass, "MakeClips");
            float music = 0.5F;
            bench.Call(kMusicClass, "SetMusicVolume", {&music});
            float sound = 0.6F;
            bench.Call(kMusicClass, "SetSoundVolume", {&sound});
            bench.StepFrames(3);
            for (const FaderCase& fader : faders)
            {
                SCOPED_TRACE(fader.name);
                bool useMusicVolume = fader.useMusicVolume;
                bool mute = fader.mute;
                float volume = fader.volume;
                float pitch = fader.pitch;
                // Two thirds of the way left each frame of 1/30 s.
                float rate = 20.0F;
                bench.Call(kMusicClass, "Fader",
                           {GameBench::String("Fader"), &useMusicVolume, &mute, &volume, &pitch, &rate});
                bench.StepFrames(1);
                const float share = rate * bench.Value<float>(kMusicClass, "SmoothDeltaTime");
                Playing source = SourceOf(bench, "Fader");
                EXPECT_EQ(source.mute, fader.mute);
                EXPECT_NEAR(source.volume, 1.0F + (fader.target - 1.0F) * share, 1e-6F);
                EXPECT_NEAR(source.pitch, 1.0F + (fader.pitch - 1.0F) * share, 1e-6F);
                int frames = 1;
                while (bench.Text(kMusicClass, "FaderState", {GameBench::String("Fader")}).find("true") !=
                           std::string::npos &&
                       frames < 60)
                {
                    bench.StepFrames(1);
                    ++frames;
                }
                EXPECT_EQ(bench.Text(kMusicClass, "FaderState", {GameBench::String("Fader")}),
                          (fader.useMusicVolume ? "0.25" : "0.3") + std::string(" false false false"));
                source = SourceOf(bench, "Fader");
                EXPECT_EQ(source.volume, fader.target);
                EXPECT_EQ(source.pitch, fader.pitch);
                EXPECT_LT(frames, 60);
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
        });
}

TEST(MusicPlayerTest, MusicVolumeSettersChangeThePlayingMusicAtOnceAndOnlyTheSavedVolumeSurvivesARestart)
{
    GameBenchOptions options;
    options.root = MakeTemporaryFolder("game-music");
    RunInGameBench(
        [](GameBench& bench)
        {
            StartMusic(bench);
            EXPECT_EQ(Music(bench).volume, 1.0F);
            struct VolumeCase
            {
                const char* operation;
                float value;
                float stored;
            };
            const VolumeCase cases[] = {
                {"SetMusicVolume", 0.3F, 1.0F},
                {"SaveMusicVolume", 0.6F, 0.6F},
                {"SetMusicVolume", 0.2F, 0.6F},
            };
            for (const VolumeCase& volumeCase : cases)
            {
                SCOPED_TRACE(volumeCase.operation);
                float value = volumeCase.value;
                bench.Call(kMusicClass, volumeCase.operation, {&value});
                // No frame between: the source has the volume already.
                EXPECT_EQ(Music(bench).volume, volumeCase.value);
                EXPECT_EQ(bench.Value<float>(kMusicClass, "LoadMusicVolume"), volumeCase.stored);
            }
            PlayerPrefsSynchronize(StoreFile::kWaitForLock);
        },
        options);
    RunInGameBench(
        [](GameBench& bench)
        {
            StartMusic(bench);
            EXPECT_EQ(Music(bench).volume, 0.6F);
            EXPECT_EQ(bench.Value<float>(kMusicClass, "LoadMusicVolume"), 0.6F);
            EXPECT_EQ(bench.Value<float>(kMusicClass, "MusicVolume"), 0.6F);
            EXPECT_TRUE(Music(bench).playing);
        },
        options);
}
} // namespace
