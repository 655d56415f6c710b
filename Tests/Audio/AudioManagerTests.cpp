/*
 * These tests start an audio manager against a scripted output and check what it leaves behind:
 * its log entries, kit settings, channel groups and platform record. The script and any injected
 * failure have to be set before MakeManager, because start-up runs inside it. One table drives the
 * start-up cases, from lowered speaker modes to each step that can fail. The remaining tests cover
 * the console message, buffer sizes, device changes, a rebuild after loading, the player loop
 * steps and sound creation.
 */
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Kit/AudioKitChannelGroup.h"
#include "Runtime/Audio/Kit/AudioKitFailureInjection.h"
#include "Runtime/Audio/Kit/AudioKitResult.h"
#include "Runtime/Audio/Kit/AudioKitSound.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Audio/AudioTestSupport.h"

#include <algorithm>
#include <string>

namespace
{
// One row of the start-up table: the first fields are fed to the script and the manager, the later
// ones are what the test compares. The last two have defaults, so rows without an injected failure
// leave them out.
struct StartupCase
{
    const char* name;
    // The scripted output and the stored settings.
    int drivers;
    // Result code the script answers when the drivers are counted; 0 lets the count succeed.
    int driverCountResult;
    // Given to every scripted driver as the result of opening it, which is how a row reaches the
    // fallback to no sound.
    int openResult;
    int driverSpeakerMode;
    int defaultSpeakerMode;
    int dspBufferSize;
    // What start-up gives: the log entry (empty: none), whether it is a
    // warning, and whether the kit runs.
    std::string message;
    // Only read when a message is expected; false then means the entry must be an error.
    bool warning;
    bool running;
    // The speaker mode the kit was given.
    int kitSpeakerMode;
    // Compared only when the kit runs, like the speaker mode above; in rows that stop, both values
    // are placeholders for the initialiser.
    int output;
    // A kit step made to fail, with the result it answers.
    AudioKitInjectedStep failingStep = AudioKitInjectedStep::Count;
    // Ignored while the failing step is Count, which means that nothing is injected.
    int failingResult = 0;
};

// Takes the error text from the kit itself, so the expected message follows the result code. The
// table calls it while static objects are initialised, before main.
std::string Prefixed(const char* prefix, int result)
{
    return std::string(prefix) + AudioKitErrorString(result);
}

// The speaker modes show the rule: default 6 on a driver of 2 gives the kit 2, default 1 on a
// driver of 6 stays 1, and 7 is kept on a driver of 2. A default of -1 is refused with a warning
// and leaves the kit at 2. The no-sound output is reached both with no driver and after a device
// fails to open, so SetOutput is made to fail once on each path with the same message.
const StartupCase kStartupCases[] = {
    {"NoDriverGivesNoSound", 0, 0, 0, 2, 2, 0, "", false, true, 2, kAudioKitOutputNoSound},
    {"SurroundOnStereoIsLowered", 1, 0, 0, 2, 6, 0, "", false, true, 2, kAudioKitOutputAutoDetect},
    {"ProLogicIsNeverLowered", 1, 0, 0, 2, 7, 0, "", false, true, 7, kAudioKitOutputAutoDetect},
    {"MonoDefaultStaysBelowTheDriver", 1, 0, 0, 6, 1, 0, "", false, true, 1, kAudioKitOutputAutoDetect},
    {"FailingSpeakerModeWarnsAndGoesOn", 1, 0, 0, 2, -1, 0,
     Prefixed("FMOD failed to set speaker mode ... ", kAudioKitErrInvalidParameter), true, true, 2,
     kAudioKitOutputAutoDetect},
    {"FailingDriverCountStops", 1, kAudioKitErrOutputDrivers, 0, 2, 6, 0,
     Prefixed("FMOD failed to getting number of drivers fails ... ", kAudioKitErrOutputDrivers), false, false, 2,
     kAudioKitOutputAutoDetect},
    {"FailingDSPBufferSizeStops", 1, 0, 0, 2, 2, 8,
     Prefixed("FMOD failed to set DSP Buffer size ... ", kAudioKitErrInvalidParameter), false, false, 2,
     kAudioKitOutputAutoDetect},
    {"UnopenableDeviceFallsBackToNoSound", 1, 0, kAudioKitErrOutputInit, 2, 2, 0, "", false, true, 2,
     kAudioKitOutputNoSound},
    {"FailingNoSoundFallbackStops", 1, 0, kAudioKitErrOutputInit, 2, 2, 0,
     Prefixed("FMOD failed to initialize nosound device... ", kAudioKitErrOutputInit), false, false, 2,
     kAudioKitOutputAutoDetect, AudioKitInjectedStep::SetOutput, kAudioKitErrOutputInit},
    {"FailingInitStops", 1, 0, kAudioKitErrInternal, 2, 2, 0,
     Prefixed("FMOD failed to initialize ... ", kAudioKitErrInternal), false, false, 2, kAudioKitOutputAutoDetect},
    {"FailingNoSoundOutputStops", 0, 0, 0, 2, 2, 0,
     Prefixed("FMOD failed to initialize nosound device... ", kAudioKitErrOutputInit), false, false, 2,
     kAudioKitOutputAutoDetect, AudioKitInjectedStep::SetOutput, kAudioKitErrOutputInit},
    {"FailingDriverCapsStops", 1, 0, 0, 2, 2, 0,
     Prefixed("FMOD failed to get driver capabilities ... ", kAudioKitErrOutputDrivers), false, false, 2,
     kAudioKitOutputAutoDetect, AudioKitInjectedStep::GetDriverCaps, kAudioKitErrOutputDrivers},
    {"FailingSystemCallbackStops", 1, 0, 0, 2, 2, 0,
     Prefixed("FMOD failed to setup system callbacks ... ", kAudioKitErrInternal), false, false, 2,
     kAudioKitOutputAutoDetect, AudioKitInjectedStep::SetCallback, kAudioKitErrInternal},
    {"FailingRolloffCallbackStops", 1, 0, 0, 2, 2, 0,
     Prefixed("FMOD failed to setup channel callbacks ... ", kAudioKitErrInternal), false, false, 2,
     kAudioKitOutputAutoDetect, AudioKitInjectedStep::Set3DRolloffCallback, kAudioKitErrInternal},
    {"FailingMasterGroupStops", 1, 0, 0, 2, 2, 0,
     Prefixed("FMOD failed to setup channel groups ... ", kAudioKitErrMemory), false, false, 2,
     kAudioKitOutputAutoDetect, AudioKitInjectedStep::GetMasterChannelGroup, kAudioKitErrMemory},
    {"FailingSourceGroupStops", 1, 0, 0, 2, 2, 0,
     Prefixed("FMOD failed to setup channel groups ... ", kAudioKitErrMemory), false, false, 2,
     kAudioKitOutputAutoDetect, AudioKitInjectedStep::CreateChannelGroup, kAudioKitErrMemory},
};

class AudioManagerStartupTest : public AudioManagerTest, public testing::WithParamInterface<StartupCase>
{
};
} // namespace

// Builds the scripted drivers from the row, starts a manager under a log capture, then compares
// the log, the 3D settings, the groups and, for a running kit, its modes and output.
TEST_P(AudioManagerStartupTest, FollowsTheDriverAndStopsAtAFailingStep)
{
    const StartupCase& test = GetParam();
    // Drops the drivers the fixture's script may already hold, so a row with 0 drivers really
    // offers none.
    m_Script->drivers.clear();
    for (int i = 0; i < test.drivers; ++i)
        m_Script->drivers.push_back({"driver", test.driverSpeakerMode, test.openResult});
    m_Script->driverCountResult = test.driverCountResult;
    // Start-up installs the sources' rolloff callback, as the player's does.
    AudioManager::SetRolloffCallback(&AudioSourceRolloffCallback);
    if (test.failingStep != AudioKitInjectedStep::Count)
        AudioKitInjectFailure(test.failingStep, test.failingResult);
    // Must exist before the manager is made, as the entries to check are written during start-up.
    LogCapture log;
    AudioManager* manager = MakeManager(test.defaultSpeakerMode, test.dspBufferSize);
    // Cleared as soon as start-up is over, so the checks below and later tests meet no injected
    // failure.
    AudioKitClearInjectedFailures();
    // The message after the empty check is only evaluated when that check fails, so front() is
    // never called on an empty list.
    const std::vector<LoggedEntry> entries = log.Entries();
    if (test.message.empty())
        EXPECT_TRUE(entries.empty()) << entries.front().message;
    else
    {
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, test.message);
        EXPECT_EQ(entries[0].mode, test.warning ? kLogEngineWarning : kLogEngineError);
    }
    // The system exists after any failure past its creation, with its volume
    // and 3D settings applied.
    AudioKitSystem* system = manager->GetSystem();
    // Even a stopped start-up must leave a system to query; the test ends here otherwise, because
    // the calls below go through this pointer.
    ASSERT_NE(system, nullptr);
    float doppler = 0.0f;
    float distance = 0.0f;
    float rolloff = 0.0f;
    system->get3DSettings(&doppler, &distance, &rolloff);
    EXPECT_EQ(doppler, manager->GetDopplerFactor());
    EXPECT_EQ(distance, 1.0f);
    EXPECT_EQ(rolloff, manager->GetRolloffScale());
    // The master group stays when only the second group failed.
    EXPECT_EQ(manager->GetMasterGroup() != nullptr,
              test.running || test.failingStep == AudioKitInjectedStep::CreateChannelGroup);
    // The source group is the later of the two, so it exists only when no step failed.
    EXPECT_EQ(manager->GetSourceGroup() != nullptr, test.running);
    if (test.running)
    {
        // The manager records the mode it was started for.
        EXPECT_EQ(manager->GetActiveSpeakerMode(), test.defaultSpeakerMode);
        // The recorded mode and the kit's can differ: in the row with default 6 on a driver of 2
        // the manager answers 6 and the kit 2. Starting from -1 keeps an unwritten result from
        // matching any row.
        int speakerMode = -1;
        system->getSpeakerMode(&speakerMode);
        EXPECT_EQ(speakerMode, test.kitSpeakerMode);
        int output = -1;
        system->getOutput(&output);
        EXPECT_EQ(output, test.output);
        float volume = 0.0f;
        manager->GetSourceGroup()->getVolume(&volume);
        EXPECT_EQ(volume, 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioManagerStartupTest, testing::ValuesIn(kStartupCases),
                         [](const testing::TestParamInfo<StartupCase>& info) { return std::string(info.param.name); });

// A device that cannot be opened is said once on the console, naming the
// variable that chooses OpenAL Soft's backend; nothing is logged.
TEST_F(AudioManagerTest, AnUnopenableDeviceIsOneConsoleLine)
{
    // Replaces the whole list, so the only driver is one that refuses to open.
    m_Script->drivers = {{"OpenAL Soft", 2, kAudioKitErrOutputInit}};
    LogCapture log;
    // Capture has to begin before the manager is made, since the line is printed during start-up.
    testing::internal::CaptureStdout();
    AudioManager* manager = MakeManager();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(log.Entries().empty());
    // Counts line ends, so a second line or a missing newline fails, and the captured text is
    // shown.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    EXPECT_NE(printed.find("ALSOFT_DRIVERS"), std::string::npos) << printed;
    int output = -1;
    manager->GetSystem()->getOutput(&output);
    EXPECT_EQ(output, kAudioKitOutputNoSound);
}

TEST_F(AudioManagerTest, DSPBufferSizeZeroLeavesTheKitsAndOtherSizesTakeFourBuffers)
{
    // With 0 the kit keeps its own 1024 frames; with 512 the manager sets that size. Both end with
    // four buffers.
    for (int size : {0, 512})
    {
        AudioManager* manager = MakeManager(2, size);
        unsigned int frames = 0;
        int count = 0;
        manager->GetSystem()->getDSPBufferSize(&frames, &count);
        EXPECT_EQ(frames, size == 0 ? 1024u : 512u);
        EXPECT_EQ(count, 4);
        // Start-up reads the size, so each round needs a fresh manager.
        DestroyManager();
    }
}

TEST_F(AudioManagerTest, PlatformRecordFollowsOverrideIPodMusic)
{
    ObjectHandle<PlayerSettings> settings = ProduceForTest<PlayerSettings>();
    SetGameManager(ManagerContext::kPlayerSettings, settings.get());
    for (bool overrideIPodMusic : {false, true})
    {
        // Set before the manager is made, which builds its record from the settings. With false
        // the category is 1 and mixing is on; with true it is 2 and mixing is off.
        settings->SetOverrideIPodMusic(overrideIPodMusic);
        // Belongs to the manager, so every check on it has to come before DestroyManager.
        const AudioManager::PlatformRecord& record = MakeManager()->GetPlatformRecord();
        EXPECT_EQ(record.audioSessionCategory, overrideIPodMusic ? 2 : 1);
        EXPECT_FALSE(record.forceSpeakerOutput);
        EXPECT_EQ(record.mixWithOthers, !overrideIPodMusic);
        DestroyManager();
    }
    // The slot holds a plain pointer, so it is emptied before the handle goes away and later tests
    // do not find these settings.
    SetGameManager(ManagerContext::kPlayerSettings, nullptr);
}

TEST_F(AudioManagerTest, DeviceListChangeSelectsDriverZero)
{
    m_Script->drivers.push_back({"second", 2, 0});
    AudioManager* manager = MakeManager();
    // Moves away from driver 0 first; otherwise the check after the change would pass even if
    // nothing happened. The driver pushed above makes index 1 exist.
    manager->GetSystem()->setDriver(1);
    AudioKitTestOutput::RaiseDeviceListChanged(m_Script);
    int driver = -1;
    manager->GetSystem()->getDriver(&driver);
    EXPECT_EQ(driver, 0);
    // Calls the callback directly as well, to check that it reports success with null data
    // pointers.
    EXPECT_EQ(AudioManager::DeviceListChanged(manager->GetSystem(), 1, nullptr, nullptr), kAudioKitOK);
}

// A new "Default Speaker Mode" found by a later load rebuilds the kit.
TEST_F(AudioManagerTest, AnotherSpeakerModeRebuildsTheKit)
{
    AudioManager* manager = MakeManager(2);
    AudioKitSystem* system = manager->GetSystem();
    // Changes only the stored default; AfterLoad is what compares it with the active mode and
    // rebuilds.
    manager->SetDefaultSpeakerMode(1);
    manager->AfterLoad(kAfterLoadDefault);
    // The rebuild keeps the same system object, so the pointer taken before it can still be
    // queried below.
    EXPECT_EQ(manager->GetSystem(), system);
    EXPECT_EQ(manager->GetActiveSpeakerMode(), 1);
    int speakerMode = 0;
    system->getSpeakerMode(&speakerMode);
    EXPECT_EQ(speakerMode, 1);
    EXPECT_NE(manager->GetMasterGroup(), nullptr);
}

TEST_F(AudioManagerTest, PlayerLoopStepsReachTheManagerOfSlotThree)
{
    PlayerLoopSeams& seams = GetPlayerLoopSeams();
    // The seams are function pointers that the audio code fills in; asserting them first keeps a
    // missing one from being called.
    ASSERT_NE(seams.audioUpdate, nullptr);
    ASSERT_NE(seams.audioFixedUpdate, nullptr);
    // Without a manager the steps do nothing.
    seams.audioUpdate();
    // The steps run once without a manager and once with one. No result is compared: the test
    // passes if none of the calls crashes.
    seams.audioFixedUpdate();
    MakeManager();
    seams.audioUpdate();
    seams.audioFixedUpdate();
}

// Streams offer MPEG to the hardware decoder, which refuses it, and are made
// as MPEG; every sound ends with loop off.
TEST_F(AudioManagerTest, StreamsOfferMPEGToTheHardwareDecoderFirst)
{
    // Chosen before the manager is made, because start-up opens the output.
    UseLoopback();
    AudioManager* manager = MakeManager();
    const std::vector<uint8_t> mp3 = EncodeSound(kTestMPEG | kTestMPEGLayer3, TestSine(4410, 1), 1, 44100);
    ASSERT_FALSE(mp3.empty());
    AudioKitCreateSoundInfo info;
    info.length = static_cast<unsigned int>(mp3.size());
    info.suggestedSoundType = kAudioKitSoundTypeMPEG;
    // Asks for normal looping on purpose, so that the loop-off check below proves CreateSound
    // changed the mode.
    const uint32_t stream =
        kAudioKitOpenMemory | kAudioKitSoftware | kAudioKitCreateStream | kAudioKitLoopNormal | kAudioKit2D;
    AudioKitSound* sound = manager->CreateSound(reinterpret_cast<const char*>(mp3.data()), info, stream, true);
    ASSERT_NE(sound, nullptr);
    int type = 0;
    int format = 0;
    int channels = 0;
    int bits = 0;
    sound->getFormat(&type, &format, &channels, &bits);
    EXPECT_EQ(type, kAudioKitSoundTypeMPEG);
    uint32_t mode = 0;
    sound->getMode(&mode);
    // Masks both loop bits and compares with one of them, so loop off must be set and normal
    // looping must be clear.
    EXPECT_EQ(mode & (kAudioKitLoopOff | kAudioKitLoopNormal), kAudioKitLoopOff);
    EXPECT_TRUE(manager->PlaySound(sound, true));
    sound->release();
    // Bytes no codec takes: null, without a log entry.
    LogCapture log;
    const std::vector<uint8_t> noise(64, 0x11);
    // The info still carries the MP3's size, and without this the codecs could read past the 64
    // bytes of noise. The suggested type stays MPEG, so that codec has to refuse the bytes itself.
    info.length = 64;
    EXPECT_EQ(manager->CreateSound(reinterpret_cast<const char*>(noise.data()), info, stream, false), nullptr);
    EXPECT_TRUE(log.Empty());
}
