// The audio bindings called from C# in a running player whose audio renders
// through the loopback output: script-made clips and their data, clips fed
// by a script on the mixer thread, delays at two output rates, the source's
// settings as heard, one-shots, sounds played at a point, and what destroyed
// sources and clips raise.
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "PlatformDependent/iPhonePlayer/RunLoop.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Kit/AudioKitLoopbackOutput.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

namespace
{
const char kScripts[] = "AudioScripts.dll";
constexpr unsigned int kBlockFrames = 1024;

// File-wide because the device factory takes no arguments. It has to be set before the player
// starts and opens its output.
int gOutputRate = 44100;

// The loopback output at the test's rate.
class RateLoopbackOutput : public AudioKitLoopbackOutput
{
public:
    int Open(int driver, int outputChannels, int blockFrames, int* rate) override
    {
        *rate = gOutputRate;
        // The rate is passed by pointer and has been overwritten by now, so the base class opens
        // at the test's rate whatever the caller asked for.
        return AudioKitLoopbackOutput::Open(driver, outputChannels, blockFrames, rate);
    }
};

// The player on the test data with its audio on the loopback output at the
// rate, on a stopped manual clock, in a child process of its own.
void RunInAudioPlayer(int outputRate, const std::function<void()>& body)
{
    RunInFreshProcess(
        [&]
        {
            // Selects OpenAL Soft's null backend, so that no sound hardware is needed. The last
            // argument replaces a value already in the environment.
            setenv("ALSOFT_DRIVERS", "null", 1);
            gOutputRate = outputRate;
            // Static because the platform clock is set by pointer and must outlive this block.
            static ManualPlatformClock clock;
            // Time then moves by Advance alone, which lets a test count seconds exactly.
            clock.SetStopped(true);
            SetPlatformClock(&clock);
            GetMainRunLoop();
            InstallMonoScriptingDomainAttacher();
            // Set before StartPlayer, because the audio manager already has its output open, at a
            // known rate, when the start returns.
            AudioKitOutput::SetDeviceFactory([] { return std::make_unique<RateLoopbackOutput>(); });
            ASSERT_TRUE(StartPlayer(TestsBuildFolder() + "/Mono/Audio/Data/ScriptAudio"));
            ASSERT_NE(GetAudioManagerIfExists(), nullptr);
            // The tests compute frame positions from this rate, so a different one would make
            // their numbers meaningless.
            ASSERT_EQ(GetAudioManagerIfExists()->GetOutputRate(), outputRate);
            body();
        });
}

ManualPlatformClock& Clock()
{
    // The cast holds just inside a body run by RunInAudioPlayer, which installs a clock of this
    // type.
    return static_cast<ManualPlatformClock&>(GetPlatformClock());
}

MonoClass* Checks()
{
    MonoClass* klass = GetMonoManager().FindClassInAssembly(kScripts, "", "AudioChecks");
    EXPECT_NE(klass, nullptr);
    return klass;
}

// The arguments follow Mono's invoke convention: the address of a value type, the object itself
// for a reference type, and nullptr for a null reference. The method must be static and take them
// in this order.
MonoObject* Check(const char* method, std::vector<void*> arguments = {})
{
    return CallStaticMethodByName(Checks(), method, arguments.data());
}

std::string CheckText(const char* method, std::vector<void*> arguments = {})
{
    return MonoStringToUTF8(reinterpret_cast<MonoString*>(Check(method, std::move(arguments))));
}

// Copies the unboxed bytes, so T must have the size of the managed type, such as MonoBoolean for a
// bool. A null result fails the test and gives a zero value.
template <class T> T CheckValue(const char* method, std::vector<void*> arguments = {})
{
    MonoObject* boxed = Check(method, std::move(arguments));
    EXPECT_NE(boxed, nullptr) << method;
    T value{};
    if (boxed != nullptr)
        std::memcpy(&value, mono_object_unbox(boxed), sizeof(T));
    return value;
}

// A clip made by the script: sample i = first + i * step.
AudioClip& MakeClip(int frames, int channels, float first, float step, bool positional = false)
{
    MonoBoolean threeD = positional;
    // The script's parameter order differs from this function's: the positional flag comes before
    // first and step.
    MonoObject* wrapper = Check("MakeClip", {&frames, &channels, &threeD, &first, &step});
    AudioClip* clip = ScriptingObjectToObject<AudioClip>(wrapper);
    EXPECT_NE(clip, nullptr);
    return *clip;
}

AudioSource& MakeSource(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
{
    // The Transform is named explicitly because the position is set through it on the next line.
    Orvex::GameObject& gameObject = CreateGameObject(name, {"Transform", "AudioSource"});
    gameObject.QueryTransform()->SetPosition(position);
    return *static_cast<AudioSource*>(gameObject.FindComponent(kClassIDAudioSource));
}

MonoObject* Wrapper(Object& object)
{
    // Repeated calls give the same managed object for a live native one. The tests rely on it when
    // they compare a getter's result with a wrapper by pointer.
    return ScriptingObjectOf(&object);
}

// Starts what Play scheduled, as the manager's frame step does.
void StartScheduled()
{
    // Needed after Play in tests that run no player loop: without it the source stays scheduled
    // and a render would not contain it.
    GetAudioManagerIfExists()->ProcessScheduledSources();
}

// Stereo frames rendered now.
std::vector<float> Render(unsigned int blocks = 4)
{
    // Two interleaved floats per frame: four blocks are 4 * 1024 = 4096 frames and so 8192 floats.
    std::vector<float> out(kBlockFrames * 2 * blocks);
    // The length is given in frames, not floats. Each call goes on from where the last one
    // stopped, so rendering also moves the playing sources forward.
    GetAudioManagerIfExists()->GetSystem()->renderLoopback(out.data(), kBlockFrames * blocks);
    return out;
}

// The first frame whose left sample is not silent, or -1.
int FirstSound(const std::vector<float>& out)
{
    // Left samples sit at the even indexes. The right side is not looked at, and the comparison is
    // with exact zero, so even a very faint sample counts as sound.
    for (std::size_t frame = 0; frame < out.size() / 2; ++frame)
        if (out[frame * 2] != 0.0F)
            return int(frame);
    return -1;
}

bool Silent(const std::vector<float>& out)
{
    return FirstSound(out) < 0;
}

TEST(AudioBindingTest, AScriptMadeClipPlaysItsDataAndReadsItBack)
{
    RunInAudioPlayer(
        44100,
        []
        {
            // Exactly the length that Render(4) returns, so the whole clip can be compared frame
            // by frame.
            const int frames = 4 * kBlockFrames;
            // The steps are powers of two, so the samples are exact floats and can be compared for
            // equality. The first is not zero, because the gains are found by dividing by it, and
            // the last, 4103 / 65536, stays far below full scale.
            AudioClip& clip = MakeClip(frames, 1, 1.0F / 8192.0F, 1.0F / 65536.0F);
            MonoObject* clipWrapper = Wrapper(clip);
            // Reads samples 100 to 107, so the first value expected is 1/8192 + 100/65536 =
            // 108/65536. A read that ignored the offset would give 8/65536.
            int count = 8;
            int offset = 100;
            MonoArray* read = reinterpret_cast<MonoArray*>(Check("GetData", {clipWrapper, &count, &offset}));
            ASSERT_NE(read, nullptr);
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(mono_array_get(read, float, i), 1.0F / 8192.0F + float(offset + i) * (1.0F / 65536.0F));
            EXPECT_EQ(CheckText("SetDataWritesWholeFrames"), "1 2 3 4 5 6 0 0");

            // Heard as the data times the pan gains of each side, at each
            // volume.
            float gains[2] = {0, 0};
            // Full volume has to come first, since that pass measures the gains which the pass at
            // half volume reuses.
            for (const float volume : {1.0F, 0.5F})
            {
                SCOPED_TRACE(volume);
                AudioSource& source = MakeSource("Player");
                MonoObject* sourceWrapper = Wrapper(source);
                float v = volume;
                Check("SetClip", {sourceWrapper, clipWrapper});
                Check("SetVolume", {sourceWrapper, &v});
                Check("Play", {sourceWrapper});
                StartScheduled();
                const std::vector<float> out = Render(4);
                if (volume == 1.0F)
                {
                    // Frame 0 of the clip is 1/8192, so dividing the first output frame by it
                    // leaves the pan gain of each side.
                    gains[0] = out[0] / (1.0F / 8192.0F);
                    gains[1] = out[1] / (1.0F / 8192.0F);
                    // Without this a silent output would give zero gains, and the comparisons
                    // below would pass on nothing but zeros.
                    EXPECT_GT(gains[0], 0.1F);
                }
                for (int frame = 0; frame < frames; ++frame)
                {
                    const float sample = 1.0F / 8192.0F + float(frame) * (1.0F / 65536.0F);
                    ASSERT_NEAR(out[frame * 2], sample * gains[0] * volume, 1e-5F) << frame;
                    ASSERT_NEAR(out[frame * 2 + 1], sample * gains[1] * volume, 1e-5F) << frame;
                }
                // The next pass uses a new source, and this one must not be mixed into it.
                Check("Stop", {sourceWrapper});
            }
        });
}

TEST(AudioBindingTest, AStreamedClipIsFedByTheScriptOnTheMixerThread)
{
    RunInAudioPlayer(
        44100,
        []
        {
            MonoBoolean withCallbacks = 1;
            AudioClip& fed = *ScriptingObjectToObject<AudioClip>(Check("MakeFedClip", {&withCallbacks}));
            AudioSource& source = MakeSource("Fed");
            Check("SetClip", {Wrapper(source), Wrapper(fed)});
            Check("Play", {Wrapper(source)});
            StartScheduled();
            const std::vector<float> out = Render(4);
            std::string state = CheckText("FedState");
            int reads = 0, onMain = 0, position = 0;
            // The state is three integers in this order: the reader's calls, its calls on the main
            // thread and the last position set.
            std::sscanf(state.c_str(), "%d %d %d", &reads, &onMain, &position);
            EXPECT_GT(reads, 0);
            // Zero shows that the reader ran on the mixer's side and not on the thread of the
            // test.
            EXPECT_EQ(onMain, 0);
            EXPECT_FALSE(Silent(out));
            // The ramp rises.
            EXPECT_GT(out[200], out[100]);
            // The position setter hears a seek.
            AudioKitChannel channel = source.GetMainChannel();
            // The seek goes through the kit's channel, not through a script binding, so the
            // script's position callback has to be reached from below. The unit is PCM samples,
            // and so the script must report the same 100.
            channel.setPosition(100, kAudioKitTimeUnitPCM);
            state = CheckText("FedState");
            std::sscanf(state.c_str(), "%d %d %d", &reads, &onMain, &position);
            EXPECT_EQ(position, 100);
            Check("Stop", {Wrapper(source)});
            // What the mixer read ahead drains.
            Render(16);

            // Without a reader: silence, and the engine's reader entry does
            // nothing.
            withCallbacks = 0;
            // The same script method, now told to leave the callbacks out.
            AudioClip& silent = *ScriptingObjectToObject<AudioClip>(Check("MakeFedClip", {&withCallbacks}));
            AudioSource& quiet = MakeSource("Quiet");
            Check("SetClip", {Wrapper(quiet), Wrapper(silent)});
            Check("Play", {Wrapper(quiet)});
            StartScheduled();
            EXPECT_TRUE(Silent(Render(4)));
            EXPECT_EQ(CheckText("CallReaderWithoutOne", {Wrapper(silent)}), "ok");

            // The callbacks are added and removed by the delegate operations.
            EXPECT_EQ(CheckText("AddAndRemoveCallbacks"), "1 2 True");
        });
}

// The parameter is the output rate in hertz.
class AudioDelayTest : public testing::TestWithParam<int>
{
};

TEST_P(AudioDelayTest, APlayDelayInScriptSamplesWaitsTheConvertedOutputSamples)
{
    RunInAudioPlayer(
        GetParam(),
        []
        {
            // A constant non-zero clip sounds from its very first frame, so the first frame heard
            // is the frame at which it started.
            AudioClip& clip = MakeClip(44100, 1, 0.25F, 0.0F);
            std::vector<int> starts;
            // The delay of 0 is the baseline: starting at frame 0 shows that nothing else
            // postpones the sound, so the second start is the delay alone.
            for (const std::uint64_t delay : {std::uint64_t(0), std::uint64_t(4410)})
            {
                AudioSource& source = MakeSource("Delayed");
                Check("SetClip", {Wrapper(source), Wrapper(clip)});
                // A copy, because the loop variable is const and the argument list takes pointers
                // to non-const.
                std::uint64_t value = delay;
                Check("PlayDelayed", {Wrapper(source), &value});
                StartScheduled();
                // Eight blocks are 8192 frames, more than the longest delay here, which is about
                // 4800 frames at 48000.
                starts.push_back(FirstSound(Render(8)));
                Check("Stop", {Wrapper(source)});
            }
            EXPECT_EQ(starts[0], 0);
            // Delays are given in samples at 44100 and waited in output samples. At 22050 the
            // factor is 0.5, so 4410 becomes 2205.
            EXPECT_EQ(starts[1], int(4410.0 * (double(GetParam()) / 44100.0)));
        });
}

// One rate below 44100 and one above, so the conversion is tried in both directions.
INSTANTIATE_TEST_SUITE_P(OutputRates, AudioDelayTest, testing::Values(22050, 48000));

TEST(AudioBindingTest, VolumePitchMuteLoopAndClipAsHeard)
{
    RunInAudioPlayer(
        44100,
        []
        {
            AudioSource& source = MakeSource("Settings");
            MonoObject* sourceWrapper = Wrapper(source);
            struct VolumeCase
            {
                float set;
                float read;
            };
            // Volume is clamped to the range 0 to 1 when set: 2 reads back as 1, -1 as 0, and 0.25
            // is kept.
            for (const VolumeCase& c : {VolumeCase{2.0F, 1.0F}, VolumeCase{-1.0F, 0.0F}, VolumeCase{0.25F, 0.25F}})
            {
                float value = c.set;
                Check("SetVolume", {sourceWrapper, &value});
                EXPECT_EQ(CheckValue<float>("Volume", {sourceWrapper}), c.read) << c.set;
            }
            float one = 1.0F;
            // The last case left the volume at 0.25. The renders below are to be heard at full
            // volume.
            Check("SetVolume", {sourceWrapper, &one});

            // A clip of one block of a ramp.
            AudioClip& ramp = MakeClip(kBlockFrames, 1, 0.0F, 1.0F / 4096.0F);
            Check("SetClip", {sourceWrapper, Wrapper(ramp)});
            Check("Play", {sourceWrapper});
            StartScheduled();
            // Twice the clip's length: the first block holds the ramp at normal speed, and the
            // second is the silence after it, which the loop check uses for comparison.
            const std::vector<float> plain = Render(2);
            Check("Stop", {sourceWrapper});

            // pitch 2: the ramp at twice the speed.
            float two = 2.0F;
            Check("SetPitch", {sourceWrapper, &two});
            EXPECT_EQ(CheckValue<float>("Pitch", {sourceWrapper}), 2.0F);
            Check("Play", {sourceWrapper});
            StartScheduled();
            const std::vector<float> fast = Render(2);
            Check("Stop", {sourceWrapper});
            // At pitch 2, output frame 100 has reached clip frame 200, so it must match frame 200
            // of the plain render. The factor 2 in the indexes picks the left sample.
            EXPECT_NEAR(fast[100 * 2], plain[200 * 2], 1e-3F);
            // Back to normal speed, so that the later renders again last one block per pass of the
            // clip.
            Check("SetPitch", {sourceWrapper, &one});

            // mute: silence.
            MonoBoolean flag = 1;
            Check("SetMute", {sourceWrapper, &flag});
            EXPECT_TRUE(CheckValue<MonoBoolean>("Mute", {sourceWrapper}));
            Check("Play", {sourceWrapper});
            StartScheduled();
            EXPECT_TRUE(Silent(Render(2)));
            Check("Stop", {sourceWrapper});
            flag = 0;
            // The mute has to be lifted here, or the loop check below would hear silence.
            Check("SetMute", {sourceWrapper, &flag});

            // loop: the second block sounds again.
            flag = 1;
            Check("SetLoop", {sourceWrapper, &flag});
            Check("Play", {sourceWrapper});
            StartScheduled();
            const std::vector<float> looped = Render(3);
            Check("Stop", {sourceWrapper});
            // Starts two frames into the second block (1024 * 2 floats plus 4), so the seam
            // between the passes plays no part in the result.
            EXPECT_FALSE(Silent(std::vector<float>(looped.begin() + kBlockFrames * 2 + 4, looped.end())));
            // The same stretch without looping is silent, which proves that the sound above comes
            // from the repeat.
            EXPECT_TRUE(Silent(std::vector<float>(plain.begin() + kBlockFrames * 2 + 4, plain.end())));

            // clip: the same clip leaves it playing, another stops it.
            Check("Play", {sourceWrapper});
            StartScheduled();
            // Looping is still on, so the source goes on playing although this render uses up the
            // whole one-block clip.
            Render(1);
            ASSERT_TRUE(source.IsPlaying());
            Check("SetClip", {sourceWrapper, Wrapper(ramp)});
            // Setting the clip it already has must not restart or stop the source, while a
            // different clip below does stop it.
            EXPECT_TRUE(source.IsPlaying());
            EXPECT_EQ(Check("Clip", {sourceWrapper}), Wrapper(ramp));
            AudioClip& other = MakeClip(kBlockFrames, 1, 0.5F, 0.0F);
            Check("SetClip", {sourceWrapper, Wrapper(other)});
            EXPECT_FALSE(source.IsPlaying());
            EXPECT_EQ(Check("Clip", {sourceWrapper}), Wrapper(other));
            // The nullptr is a null reference here, which clears the clip.
            Check("SetClip", {sourceWrapper, nullptr});
            EXPECT_EQ(Check("Clip", {sourceWrapper}), nullptr);
        });
}

TEST(AudioBindingTest, OneShotsPlayOverTheSourcesClip)
{
    RunInAudioPlayer(
        44100,
        []
        {
            AudioClip& own = MakeClip(4 * kBlockFrames, 1, 0.125F, 0.0F);
            AudioClip& shot = MakeClip(4 * kBlockFrames, 1, 0.25F, 0.0F);
            AudioSource& source = MakeSource("Shots");
            MonoObject* sourceWrapper = Wrapper(source);
            Check("SetClip", {sourceWrapper, Wrapper(own)});
            Check("Play", {sourceWrapper});
            StartScheduled();
            // Index 64 is the left sample of frame 32. Both clips are constant, so the choice of
            // frame does not matter.
            const float alone = Render(1)[64];
            Check("PlayOneShot", {sourceWrapper, Wrapper(shot)});
            const float both = Render(1)[64];
            // The one-shot is added on top with the same gains: 0.125 + 0.25 = 0.375, three times
            // the source's own 0.125.
            EXPECT_NEAR(both, alone * 3.0F, 1e-5F);
            EXPECT_EQ(Check("Clip", {sourceWrapper}), Wrapper(own));

            // A null clip: quietly nothing, also on a destroyed source.
            EXPECT_EQ(CheckText("PlayOneShotOutcome", {sourceWrapper, nullptr}), "ok");
            // Destroys the component together with its object. The managed wrapper remains, so the
            // script can still make the call.
            DestroyObjectImmediate(source.GetGameObjectPtr(), false);
            EXPECT_EQ(CheckText("PlayOneShotOutcome", {sourceWrapper, nullptr}), "ok");
        });
}

TEST(AudioBindingTest, PlayAtPointPansAndGoesOnceTheClipHasPlayed)
{
    RunInAudioPlayer(
        44100,
        []
        {
            // A positional sound is panned relative to a listener. This one is given no position,
            // so the case at the origin has no side to lean to, while the one at x = 3 has.
            CreateGameObject("Listener", {"Transform", "AudioListener"});
            // A positional clip of 2.5 s.
            AudioClip& clip = MakeClip(44100 * 5 / 2, 1, 0.25F, 0.0F, true);
            struct Case
            {
                Vector3f position;
                bool panned;
            };
            for (const Case& c : {Case{Vector3f(0, 0, 0), false}, Case{Vector3f(3, 0, 0), true}})
            {
                SCOPED_TRACE(c.panned);
                Vector3f position = c.position;
                float volume = 1.0F;
                Check("PlayAtPoint", {Wrapper(clip), &position, &volume});
                // The object is found by its name. Exactly one match in the second case also shows
                // that the first case's object is gone.
                std::vector<Orvex::GameObject*> made = FindGameObjects("One shot audio");
                ASSERT_EQ(made.size(), 1U);
                EXPECT_EQ(made[0]->QueryTransform()->GetPosition(), c.position);
                // Here a whole engine frame starts the scheduled source, in place of
                // StartScheduled.
                PlayerLoop();
                const std::vector<float> out = Render(2);
                // Taken from the first frame of the second block, away from the very start of the
                // sound.
                const float left = out[kBlockFrames * 2];
                const float right = out[kBlockFrames * 2 + 1];
                EXPECT_GT(left + right, 0.0F);
                if (c.panned)
                    EXPECT_GT(std::fabs(right - left), 0.01F);
                else
                    EXPECT_NEAR(left, right, 1e-5F);

                // Gone once 2.5 s have passed, not before (frames of 0.1 s).
                const InstanceID id = made[0]->GetInstanceID();
                // 24 frames of 0.1 s make 2.4 s, just short of the clip's 2.5 s, so the object
                // must still exist.
                for (int frame = 0; frame < 24; ++frame)
                {
                    Clock().Advance(0.1);
                    PlayerLoop();
                }
                EXPECT_NE(Object::IDToPointer(id), nullptr);
                // Two more frames bring the time to 2.6 s, past the clip's end. One alone would
                // land on 2.5 s, where rounding could decide the result.
                for (int frame = 0; frame < 2; ++frame)
                {
                    Clock().Advance(0.1);
                    PlayerLoop();
                }
                // Looked up by ID, because the pointer in made is no longer usable once the object
                // has destroyed itself.
                EXPECT_EQ(Object::IDToPointer(id), nullptr);
            }
        });
}

TEST(AudioBindingTest, ClipPropertiesAndReadiness)
{
    RunInAudioPlayer(
        44100,
        []
        {
            AudioClip& made = MakeClip(22050, 2, 0.0F, 0.0F);
            // The first number is the length in seconds: 22050 frames at 44100 are 0.5. The frame
            // count is per channel, so two channels do not double it.
            EXPECT_EQ(CheckText("Describe", {Wrapper(made)}), "0.5 22050 2 44100 True");
            MonoBoolean withCallbacks = 1;
            MonoObject* fed = Check("MakeFedClip", {&withCallbacks});
            // 441000 frames at 44100 are 10 seconds, and a clip fed by a script reports itself
            // ready as well.
            EXPECT_EQ(CheckText("Describe", {fed}), "10 441000 1 44100 True");

            // Bytes the kit cannot read: no sound, not ready.
            AudioClip* broken =
                static_cast<AudioClip*>(Object::Produce(kClassIDAudioClip, 0, kMemBaseObject, kCreateObjectDefault));
            const UInt8 junk[64] = {1, 2, 3, 4, 5};
            broken->SetAudioData(junk, sizeof(junk));
            EXPECT_EQ(CheckText("Describe", {Wrapper(*broken)}), "0 0 0 0 False");

            // A clip made and not initialised: each copy logs and copies
            // nothing; a null array copies nothing.
            ErrorLog log;
            EXPECT_EQ(CheckText("UninitialisedClip"), "ok ok 7 7 7 7 0");
            EXPECT_TRUE(log.Contains("Cannot set data on the AudioClip '': it has no channels")) << log.Text();
            EXPECT_TRUE(log.Contains("Cannot get data from the AudioClip '': it has no channels")) << log.Text();
            // Cleared so that the check for an empty log covers the null arrays alone.
            log.Clear();
            EXPECT_EQ(CheckText("NullArrays", {Wrapper(made)}), "ok ok");
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
        });
}

TEST(AudioBindingTest, DestroyedSourcesAndClipsRaise)
{
    RunInAudioPlayer(
        44100,
        []
        {
            AudioSource& source = MakeSource("Doomed");
            AudioClip& clip = MakeClip(16, 1, 0.0F, 0.0F);
            AudioClip& live = MakeClip(16, 1, 0.0F, 0.0F);
            // The wrappers are fetched while the native objects live, because the references
            // cannot be used after the destruction below. The managed objects stay valid as
            // arguments.
            MonoObject* sourceWrapper = Wrapper(source);
            MonoObject* clipWrapper = Wrapper(clip);
            // The same calls first run on live objects without an exception, so the ones raised
            // later come from the destruction alone.
            EXPECT_EQ(CheckText("EachBinding", {sourceWrapper, clipWrapper, Wrapper(live)}).find("Exception"),
                      std::string::npos);
            DestroyObjectImmediate(source.GetGameObjectPtr(), false);
            DestroyObjectImmediate(&clip, false);

            // Every binding raises, with an empty message.
            const std::string all = CheckText("EachBinding", {sourceWrapper, clipWrapper, Wrapper(live)});
            int lines = 0;
            // Walks the report line by line and relies on a newline after each line, the last one
            // included.
            for (std::size_t start = 0; start < all.size();)
            {
                const std::size_t end = all.find('\n', start);
                const std::string line = all.substr(start, end - start);
                // A line has the form name=outcome. The empty parentheses after the exception's
                // type stand for its empty message.
                EXPECT_EQ(line.substr(line.find('=') + 1), "NullReferenceException()") << line;
                ++lines;
                start = end + 1;
            }
            // A fixed count, so that a short or empty report cannot pass unnoticed. It changes
            // with the number of bindings that EachBinding calls.
            EXPECT_EQ(lines, 20);

            // A destroyed clip: PlayOneShot does nothing and set_clip clears.
            AudioSource& other = MakeSource("Other");
            // A live clip is set first, so that the null read back at the end proves the destroyed
            // clip cleared it.
            Check("SetClip", {Wrapper(other), Wrapper(live)});
            EXPECT_EQ(CheckText("PlayOneShotOutcome", {Wrapper(other), clipWrapper}), "ok");
            Check("SetClip", {Wrapper(other), clipWrapper});
            EXPECT_EQ(Check("Clip", {Wrapper(other)}), nullptr);
        });
}
} // namespace
