#include "Runtime/Misc/PlayerState.h"

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/StoreFile.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/BaseClasses/GameObjectTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
using namespace GameObjectTests;

// Everything the player state told anybody, in order.
std::vector<std::string> gCalls;

void RecordCall(const std::string& call)
{
    gCalls.push_back(call);
}

// The application messages as the audio-source stand-in receives them.
void RecordApplicationMessage(Object* receiver, int messageID, MessageData& data)
{
    std::string entry =
        static_cast<StandInComponent*>(receiver)->GetLabel() + " " + GetMessageHandler().GetMessageName(messageID);
    // Only the pause message has its parameter read; it is appended as in "Active
    // OnApplicationPause true".
    if (messageID == kOnApplicationPause.messageID)
        entry += data.GetBool() ? " true" : " false";
    RecordCall(entry);
}

// The message tables are built once at start-up; the stand-in's handlers for
// the two application messages are put into the built table.
void InstallApplicationMessageHandlers()
{
    // SetUp calls this for every test, but the table is shared by the whole process, so one
    // installation is enough.
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       MessageHandler& handler = GetMessageHandler();
                       auto* table = const_cast<MessageHandlerTable*>(handler.GetHandlerTable(kClassIDAudioSource));
                       // On failure this returns from the lambda only. SetUp goes on, with the
                       // test marked as failed, and later calls do not try again.
                       ASSERT_NE(table, nullptr);
                       for (const MessageIdentifier* message : {&kOnApplicationPause, &kOnApplicationQuit})
                       {
                           // Setting the handler and enabling the message are separate steps, and
                           // both are done for each of the two messages.
                           table->SetHandler(message->messageID, &RecordApplicationMessage, message->parameterType);
                           handler.SetMessageEnabled(kClassIDAudioSource, message->messageID, true);
                       }
                   });
}

// Stands in for the network manager and the master server.
class RecordingNetworkManager : public GameManager
{
public:
    using GameManager::GameManager;
    // The label is the prefix of the recorded entry, so it has to be set before the quit:
    // "Network" gives "Network::NetworkOnApplicationQuit".
    void NetworkOnApplicationQuit() override { RecordCall(label + "::NetworkOnApplicationQuit"); }
    std::string label;
};

// The engine as the player state sees it after start-up: the settings, input,
// time and build-settings managers, the screen manager, one active and one
// inactive game object that receive the application messages, and recording
// seams. The player runs when a test starts.
class PlayerStateTest : public GameObjectFixture
{
protected:
    // The clock gets its start value before the time manager is produced, and the recording seams
    // go in last, so nothing earlier in the set-up reaches gCalls through them. The previous
    // preferences pointer is kept for TearDown.
    void SetUp() override
    {
        GameObjectFixture::SetUp();
        InstallApplicationMessageHandlers();
        gCalls.clear();
        m_Clock.SetTime(100.0);
        m_PreviousPrefs = SetPlayerPrefs(&m_Prefs);
        InitScreenManager();

        m_PlayerSettings = ProduceForTest<PlayerSettings>();
        SetGameManager(ManagerContext::kPlayerSettings, m_PlayerSettings.get());
        m_Input = ProduceForTest<InputManager>();
        SetGameManager(ManagerContext::kInputManager, m_Input.get());
        m_Time = ProduceForTest<TimeManager>();
        m_Time->AfterLoad(kAfterLoadDefault);
        SetGameManager(ManagerContext::kTimeManager, m_Time.get());
        StartEngine();

        AddStandIn(MakeGameObject("Active"), kClassIDAudioSource, "Active");
        AddStandIn(MakeGameObject("Inactive", false), kClassIDAudioSource, "Inactive");

        PlayerLoopSeams& seams = GetPlayerLoopSeams();
        seams.audioSetPause = [](bool paused) { RecordCall(paused ? "audioSetPause true" : "audioSetPause false"); };
        seams.pausePlatformInput = [] { RecordCall("pausePlatformInput"); };
        seams.updateDisplayLinkFrameInterval = [] { RecordCall("updateDisplayLinkFrameInterval"); };
        seams.stopAllVideoTextures = [] { RecordCall("stopAllVideoTextures"); };
        seams.stopPreloadManager = [] { RecordCall("stopPreloadManager"); };
        seams.deletePreloadManager = [] { RecordCall("deletePreloadManager"); };
        seams.cleanupEngine = [] { RecordCall("cleanupEngine"); };
        seams.shutdownScriptingRuntime = [] { RecordCall("shutdownScriptingRuntime"); };
        seams.shutdownPlatformInput = [] { RecordCall("shutdownPlatformInput"); };
    }

    // The pause state and the target frame rate are not fixture members, so they are put back to
    // running and -1 for the next test. This happens first, while the managers are still
    // registered; only then are the seams replaced by default ones and the managers released in
    // the reverse of their creation order. The preferences pointer is restored because m_Prefs
    // dies with the fixture.
    void TearDown() override
    {
        SetPlayerPause(kPlayerRunning);
        SetTargetFrameRate(-1);
        GetPlayerLoopSeams() = PlayerLoopSeams();
        m_Build.reset();
        m_Time.reset();
        m_Input.reset();
        m_PlayerSettings.reset();
        ReleaseScreenManager();
        SetPlayerPrefs(m_PreviousPrefs);
        GameObjectFixture::TearDown();
    }

    // The build settings mark the engine as started.
    void StartEngine()
    {
        m_Build = ProduceForTest<BuildSettings>();
        SetGameManager(ManagerContext::kBuildSettings, m_Build.get());
    }

    ManualPlatformClock m_Clock;
    // Must stay below m_Clock: it takes a reference to it on construction and, as members are
    // destroyed in reverse, it is gone before the clock is.
    ScopedPlatformClock m_ClockScope{m_Clock};
    PlayerPrefs m_Prefs;
    PlayerPrefs* m_PreviousPrefs = nullptr;
    ObjectHandle<PlayerSettings> m_PlayerSettings;
    ObjectHandle<InputManager> m_Input;
    ObjectHandle<TimeManager> m_Time;
    ObjectHandle<BuildSettings> m_Build;
};

TEST_F(PlayerStateTest, PausingTwiceTellsTheScriptsOnce)
{
    // Set to true first, so that the pause is seen to clear it.
    GetScreenManager().SetCursorInsideWindow(true);
    SetPlayerPause(kPlayerPaused);
    // The second call must add nothing to gCalls; the state it asks for is already set.
    SetPlayerPause(kPlayerPaused);
    EXPECT_EQ(GetPlayerPause(), 2);
    // Only active game objects hear it.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"audioSetPause true", "Active OnApplicationPause true"}));
    EXPECT_FALSE(GetScreenManager().GetCursorInsideWindow());
    EXPECT_FALSE(GetScreenManager().GetAllowCursorLock());

    gCalls.clear();
    // Resuming has one step that pausing lacks, pausePlatformInput, which comes between the audio
    // and the scripts.
    SetPlayerPause(kPlayerRunning);
    SetPlayerPause(kPlayerRunning);
    EXPECT_EQ(GetPlayerPause(), 0);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"audioSetPause false", "pausePlatformInput",
                                                "Active OnApplicationPause false"}));
}

TEST_F(PlayerStateTest, ResumingWhileRunningAndOtherStatesDoNothing)
{
    SetPlayerPause(kPlayerRunning);
    EXPECT_TRUE(gCalls.empty());

    LogCapture log;
    // 1 is neither kPlayerRunning (0) nor kPlayerPaused (2). It is refused with a single assert
    // entry, and the state stays at 0.
    SetPlayerPause(1);
    EXPECT_EQ(GetPlayerPause(), 0);
    EXPECT_TRUE(gCalls.empty());
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].mode, kLogEngineAssert);
}

TEST_F(PlayerStateTest, APauseBeforeStartUpIsDropped)
{
    // Without build settings the engine counts as not started, so the request is discarded.
    m_Build.reset();
    SetPlayerPause(kPlayerPaused);
    EXPECT_EQ(GetPlayerPause(), 0);
    EXPECT_TRUE(gCalls.empty());

    // Not remembered for later either.
    StartEngine();
    EXPECT_EQ(GetPlayerPause(), 0);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(PlayerStateTest, TimeSpentPausedDoesNotEnterGameTime)
{
    // A scale other than 1 shows that the step after the pause is scaled like an ordinary one.
    m_Time->SetTimeScale(0.5F);
    for (int frame = 0; frame < 5; ++frame)
    {
        m_Clock.Advance(1.0 / 60.0);
        m_Time->Update();
    }
    const double before = m_Time->GetCurTime();

    SetPlayerPause(kPlayerPaused);
    m_Clock.Advance(10.0);
    SetPlayerPause(kPlayerRunning);
    m_Clock.Advance(1.0 / 60.0);
    m_Time->Update();
    // The first update after resuming counts as a step of 0.02 s, although the clock has moved
    // 1/60 s since then. Scaled by 0.5 that adds 0.01 s of game time. The measured 1/60 s would
    // give about 0.0083 and miss the tolerance, and so would any part of the 10 s pause that
    // leaked in.
    EXPECT_NEAR(m_Time->GetCurTime() - before, 0.02 * 0.5, 1e-6);
}

TEST_F(PlayerStateTest, RunningInTheBackgroundResumesButNeverPauses)
{
    SetPlayerPause(kPlayerPaused);
    gCalls.clear();
    // Switching it on while paused resumes the player, with the same three calls as an explicit
    // resume.
    SetRunInBackground(true);
    EXPECT_TRUE(GetRunInBackground());
    EXPECT_TRUE(m_PlayerSettings->GetRunInBackground());
    EXPECT_EQ(GetPlayerPause(), 0);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"audioSetPause false", "pausePlatformInput",
                                                "Active OnApplicationPause false"}));

    // Turning it off neither pauses a running player nor resumes a paused one.
    gCalls.clear();
    SetRunInBackground(false);
    EXPECT_FALSE(GetRunInBackground());
    EXPECT_EQ(GetPlayerPause(), 0);
    EXPECT_TRUE(gCalls.empty());
    SetRunInBackground(true);
    // Running in the background does not block an explicit pause: the state is 2 afterwards, and
    // switching the option off leaves it there.
    SetPlayerPause(kPlayerPaused);
    gCalls.clear();
    SetRunInBackground(false);
    EXPECT_EQ(GetPlayerPause(), 2);
    EXPECT_TRUE(gCalls.empty());

    // Without player settings there is nothing to store.
    m_PlayerSettings.reset();
    SetRunInBackground(true);
    EXPECT_FALSE(GetRunInBackground());
}

TEST_F(PlayerStateTest, TheTargetFrameRateIsStoredAndHandedToTheShell)
{
    EXPECT_EQ(GetTargetFrameRate(), -1);
    // The seam is called once for the change and receives no value; the new rate is read back
    // through GetTargetFrameRate.
    SetTargetFrameRate(30);
    EXPECT_EQ(GetTargetFrameRate(), 30);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"updateDisplayLinkFrameInterval"}));
}

// Needs no fixture, as the calculation works on its three arguments alone.
TEST(PlayerFrameRateTest, EffectiveRateFromTargetVerticalSyncAndRefreshRate)
{
    struct Case
    {
        int target;
        int vSyncCount;
        int refreshRate;
        int effective;
    };
    // With a sync count the result is the refresh rate divided by it, whatever the target: 60 / 2
    // = 30, 60 / 3 = 20, and a target of 25 with count 1 still gives 60. A refresh rate of 0 or -5
    // is replaced by 60. Without sync the target decides, and a target of 0 or -1 gives 1000.
    // Results are capped at 1000, as the rows with 2000 and 5000 show.
    const Case cases[] = {
        {-1, 2, 60, 30}, {-1, 0, 60, 1000}, {2000, 0, 60, 1000}, {25, 0, 60, 25}, {0, 0, 60, 1000}, {-1, 1, 0, 60},
        {25, 1, 60, 60}, {-1, 1, 120, 120}, {-1, 3, 60, 20},     {1, 0, 60, 1},   {-1, 1, -5, 60},  {-1, 1, 5000, 1000},
    };
    for (const Case& test : cases)
        EXPECT_EQ(CalculateEffectiveTargetFrameRate(test.target, test.vSyncCount, test.refreshRate), test.effective)
            << test.target << " " << test.vSyncCount << " " << test.refreshRate;
}

TEST_F(PlayerStateTest, TheEffectiveRateReadsTheQualityLevelAndTheScreen)
{
    // No quality settings: the target alone.
    SetTargetFrameRate(25);
    EXPECT_EQ(GetEffectiveTargetFrameRate(), 25);

    // The default level syncs to every refresh of the 60 Hz screen.
    ObjectHandle<QualitySettings> quality = ProduceForTest<QualitySettings>();
    // From here the sync count takes precedence: the target of 25 is still set, but the rate
    // becomes 60 / 1.
    SetGameManager(ManagerContext::kQualitySettings, quality.get());
    EXPECT_EQ(GetEffectiveTargetFrameRate(), 60);

    // The fastest level does not sync.
    m_Prefs.SetInt(QualitySettings::kQualityPreferenceKey, 0);
    // The stored preference takes effect when the settings are loaded, so AfterLoad has to run
    // after SetInt. The assertion below makes sure the level really changed before the rates are
    // compared.
    quality->AfterLoad(kAfterLoadFromDisk);
    ASSERT_EQ(quality->GetCurrent().vSyncCount, 0);
    EXPECT_EQ(GetEffectiveTargetFrameRate(), 25);
    // With neither a target nor vertical sync, the upper limit of 1000 is left.
    SetTargetFrameRate(-1);
    EXPECT_EQ(GetEffectiveTargetFrameRate(), 1000);
}

TEST_F(PlayerStateTest, QuittingTellsEverybodyInOrder)
{
    ObjectHandle<RecordingNetworkManager> network(static_cast<RecordingNetworkManager*>(
        ConstructObjectWithLabel<RecordingNetworkManager>(kMemBaseObject, kCreateObjectDefault, __FILE__, __LINE__)));
    Object::AllocateInstanceID(network.get());
    network->label = "Network";
    // Registered before the quit, since SendApplicationQuit finds the manager through the context.
    // The master server is left out on purpose of the check below.
    SetGameManager(ManagerContext::kNetworkManager, network.get());
    GetScreenManager().SetCursorInsideWindow(true);

    EXPECT_TRUE(SendApplicationQuit());
    EXPECT_TRUE(m_Input->GetQuitRequested());
    // A missing master server only skips its hook.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"Active OnApplicationQuit", "stopAllVideoTextures",
                                                "Network::NetworkOnApplicationQuit", "stopPreloadManager"}));
    EXPECT_FALSE(GetScreenManager().GetCursorInsideWindow());
    EXPECT_FALSE(GetScreenManager().IsPointerWithheld());
    EXPECT_FALSE(GetScreenManager().GetAllowCursorLock());
    // Quitting alone does not change the pause state, whereas PlayerCleanup leaves it at 2.
    EXPECT_EQ(GetPlayerPause(), 0);
}

TEST_F(PlayerStateTest, QuittingBeforeStartUpTellsNobody)
{
    // Here the absent player settings stand for an engine that has not started; the build settings
    // are still registered. The call still returns true, but no quit is requested from the input
    // manager.
    m_PlayerSettings.reset();
    EXPECT_TRUE(SendApplicationQuit());
    EXPECT_FALSE(m_Input->GetQuitRequested());
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(PlayerStateTest, CleanupShutsEverythingDownForGood)
{
    const std::string folder = MakeTemporaryFolder("player-state");
    ASSERT_FALSE(folder.empty());
    const std::string prefsPath = folder + "/player.prefs";
    {
        PlayerPrefs filePrefs(prefsPath);
        SetPlayerPrefs(&filePrefs);
        PlayerPrefsSetInt("score", 7);
        // Not held by a handle: it is reached through GetPersistentManager, and PlayerCleanup has
        // to take it away again, as the last check of this test confirms.
        new PathNamePersistentManager(0, 2);
        ASSERT_NE(GetPersistentManager(), nullptr);

        EXPECT_TRUE(PlayerCleanup());
        // Swapped back before the block ends, because filePrefs is destroyed there and the global
        // pointer would otherwise refer to a dead object.
        SetPlayerPrefs(&m_Prefs);
    }
    // The state ends as paused without the usual notifications: the list below holds neither
    // audioSetPause nor OnApplicationPause.
    EXPECT_EQ(GetPlayerPause(), 2);
    EXPECT_TRUE(m_Input->GetQuitRequested());
    EXPECT_EQ(gCalls, (std::vector<std::string>{"Active OnApplicationQuit", "stopAllVideoTextures",
                                                "stopPreloadManager", "deletePreloadManager", "cleanupEngine",
                                                "shutdownScriptingRuntime", "shutdownPlatformInput"}));
    // Written to disk before the engine was cleaned up.
    EXPECT_EQ(PlayerPrefs(prefsPath).GetInt("score", 0), 7);
    EXPECT_EQ(GetPersistentManager(), nullptr);
}

// The clean-up's save is the last one: a preferences lock that another
// process holds is waited for (up to the bound), where a save during play
// only tries it once.
TEST_F(PlayerStateTest, TheCleanupsSaveWaitsForALockHeldElsewhere)
{
    const std::string folder = MakeTemporaryFolder("player-state");
    ASSERT_FALSE(folder.empty());
    const std::string prefsPath = folder + "/player.prefs";
    const std::string lockPath = prefsPath + ".lock";
    const int holder = open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(holder, 0);
    // A flock lock belongs to the open file description, so this descriptor conflicts with a later
    // open of the same file even inside one process and can play the other process. LOCK_NB makes
    // the test fail at once instead of hanging if the lock is already taken.
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    LogCapture log;
    {
        // Small: the holder never lets go.
        StoreFile::SetLockWaitLimit(0.01);
        PlayerPrefs filePrefs(prefsPath);
        SetPlayerPrefs(&filePrefs);
        PlayerPrefsSetInt("score", 7);
        // Returns true although the save fails; the failure is visible only in the log.
        EXPECT_TRUE(PlayerCleanup());
        // The limit is static, so it is put back to the default for later tests.
        StoreFile::SetLockWaitLimit(StoreFile::kDefaultLockWaitSeconds);
        SetPlayerPrefs(&m_Prefs);
    }
    // Closing the descriptor also releases the lock.
    close(holder);
    EXPECT_TRUE(
        log.Contains("The lock '" + lockPath +
                     "' of the player preferences file is held by another process: waiting for it up to 0.01 s."))
        << TestLog::LogText();
    // Two messages are expected: the one above when the wait begins and this one when it runs out.
    // Both quote the limit of 0.01 s set earlier.
    EXPECT_TRUE(log.Contains("Could not save the player preferences to '" + prefsPath + "': locking '" + lockPath +
                             "' failed (another process held the lock for 0.01 s)."))
        << TestLog::LogText();
}
} // namespace
