// The shell-to-engine bridge: its rules, start-up with the orientation
// settings and the folders, and the exit of a failed start-up.

#include "Classes/AppController.h"
#include "Classes/BuiltDataFolder.h"
#include "Classes/PlayerOptions.h"
#include "Classes/RegisterAotModules.h"
#include "Classes/ShellSeams.h"
#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerState.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// A headless surface in place of the window.
bool HeadlessWindow(ShellWindowInfo& info)
{
    // The start-up test reads this size back from the screen manager, so a change here needs the
    // same change in the 320 and 480 expected there.
    info.width = 320;
    info.height = 480;
    info.api = 2;
    return true;
}

std::vector<std::string> gRecorded;
} // namespace

TEST(ShellBridgeTest, TargetFrameRateIsKeptBetween30And60)
{
    struct Case
    {
        int target;
        int rate;
    };
    // Targets of zero or below read back as 30, those from 1 to 60 as they are, and larger ones as
    // 60; 59, 60 and 61 pin the upper edge.
    const Case cases[] = {{-1, 30}, {0, 30}, {1, 1}, {45, 45}, {59, 59}, {60, 60}, {61, 60}, {1000, 60}};
    for (const Case& entry : cases)
    {
        SetTargetFrameRate(entry.target);
        EXPECT_EQ(ShellGetTargetFrameRate(), entry.rate) << "target " << entry.target;
    }
    // This test runs in the shared test process, so a target left at 1000 would carry over to
    // later tests.
    SetTargetFrameRate(-1);
}

TEST(ShellBridgeTest, OnlyOpenGLES11And20AreSupportedApis)
{
    for (int api : {-1, 0, 3, 4})
        EXPECT_FALSE(IsSupportedGlesApi(api)) << api;
    EXPECT_TRUE(IsSupportedGlesApi(1));
    EXPECT_TRUE(IsSupportedGlesApi(2));
}

TEST(ShellBridgeTest, DefaultScreenOrientationMapsToTheRequestedOrientation)
{
    // Each pair is the setting, then the orientation requested for it. The mapping is not a plain
    // offset, as 2 gives 4 while 3 gives 3; the settings 5, 7 and -1 all give 0.
    const int expected[][2] = {{0, 1}, {1, 2}, {2, 4}, {3, 3}, {4, 5}, {5, 0}, {7, 0}, {-1, 0}};
    for (const auto& entry : expected)
        EXPECT_EQ(RequestedOrientationFromSetting(entry[0]), entry[1]) << "setting " << entry[0];
}

TEST(ShellBridgeTest, ContentScaleIsOneUntilSet)
{
    // Holds only while no earlier test in this process leaves another scale behind, which is why
    // the last line sets 1 again.
    EXPECT_EQ(GetContentScale(), 1.0F);
    SetContentScale(2.0F);
    EXPECT_EQ(GetContentScale(), 2.0F);
    SetContentScale(1.0F);
}

TEST(ShellBridgeTest, StartUpSetsTheRequestedOrientationAndKeepsTheCurrentOne)
{
    struct Case
    {
        const char* data;
        int requested;
    };
    for (const Case entry : {Case{"ShellAutoRotation", 5}, Case{"ShellNoOrientation", 0}})
    {
        SCOPED_TRACE(entry.data);
        // Each case needs its own process, because start-up fills process-wide state such as the
        // folders, the seams and the screen manager.
        RunInFreshProcess(
            [entry]
            {
                PlayerOptions options;
                options.dataFolder = TestDataFolder(entry.data);
                options.rootFolder = MakeTemporaryFolder();
                // The folders come first, as GetBundlePath is derived from them. The window seam
                // must also be in place before ShellInitEngine, which gets its surface through it.
                SetShellFolders(options);
                GetShellSeams().createWindowAndContext = &HeadlessWindow;
                ShellInitEngine(GetBundlePath().c_str());
                EXPECT_EQ(GetRequestedOrientation(), entry.requested);
                // The current orientation is 1 in both cases, whether 5 or 0 was requested.
                EXPECT_EQ(GetScreenManager().GetScreenOrientation(), 1);
                EXPECT_EQ(GetScreenManager().GetWidth(), 320);
                EXPECT_EQ(GetScreenManager().GetHeight(), 480);
            });
    }
}

TEST(ShellBridgeTest, SampleCountIsTheDefaultUntilTheFirstLevelThenTheQualityLevels)
{
    RunInFreshProcess(
        []
        {
            PlayerOptions options;
            options.dataFolder = DefaultDataFolder();
            options.rootFolder = MakeTemporaryFolder();
            SetShellFolders(options);
            GetShellSeams().createWindowAndContext = &HeadlessWindow;
            ShellInitEngine(GetBundlePath().c_str());
            // Before the first level the argument comes straight back. 7 lies outside the 0 to 4
            // accepted below, so the two answers cannot be confused.
            EXPECT_EQ(ShellGetMSAASampleCount(7), 7);
            ShellLoadFirstLevel();
            const int samples = ShellGetMSAASampleCount(7);
            EXPECT_GE(samples, 0);
            EXPECT_LE(samples, 4);
        });
}

TEST(ShellBridgeTest, DataFolderOfAnotherNameIsFoundWithItsManagedFolderAndResources)
{
    RunInFreshProcess(
        []
        {
            // A data folder not named "Data".
            const std::string dataFolder = TestDataFolder("Minimal");
            PlayerOptions options;
            // The slash at the end must not survive: the paths expected below are built from the
            // name without it.
            options.dataFolder = dataFolder + "/";
            options.rootFolder = MakeTemporaryFolder();
            SetShellFolders(options);
            EXPECT_EQ(GetBundlePath(), PathParentDirectory(dataFolder));
            EXPECT_EQ(AppDataFolderPath(), dataFolder);
            EXPECT_EQ(AppRawFolderPath(), dataFolder + "/Raw");

            GetShellSeams().createWindowAndContext = &HeadlessWindow;
            // Takes the place of the runtime's start and notes what it is given; returning true
            // lets start-up go on to the resources checked last.
            GetShellSeams().startScriptingRuntime = [](const std::vector<std::string>& paths, const std::string& config)
            {
                gRecorded = paths;
                gRecorded.push_back(config);
                return true;
            };
            ShellInitEngine(GetBundlePath().c_str());
            // Two equal entries: the single assembly path and the config path are both the Managed
            // folder.
            EXPECT_EQ(gRecorded, (std::vector<std::string>{dataFolder + "/Managed", dataFolder + "/Managed"}));
            EXPECT_EQ(GetPersistentManager()->RemapToAbsolutePath("library/orvex default resources"),
                      dataFolder + "/orvex default resources");
        });
}

// Without a data folder the player runs the game's data the build made
// (<build>/Game/Data), its parent standing for the bundle; the engine's
// default data (<build>/Data) is only run by name.
TEST(ShellBridgeTest, WithoutADataFolderTheGamesBuiltDataRunsWithItsParentAsTheBundle)
{
    RunInFreshProcess(
        []
        {
            PlayerOptions options;
            options.rootFolder = MakeTemporaryFolder();
            SetShellFolders(options);
            // For a default folder /b/Data this gives /b/Game/Data, and the bundle is then
            // /b/Game.
            const std::string gameData = PathJoin(PathParentDirectory(DefaultDataFolder()), "Game/Data");
            EXPECT_EQ(BuiltDataFolder(), gameData);
            EXPECT_EQ(AppDataFolderPath(), gameData);
            EXPECT_EQ(PathJoin(GetBundlePath(), "Data"), gameData);
        });
}

namespace
{
// The engine's threads, by the names the job scheduler gives its workers.
int CountThreadsNamed(const std::string& name)
{
    int count = 0;
    // Linux lists one directory per thread here, with the thread's name in comm. A thread that
    // ends during the walk leaves comm unreadable and the name empty, so it is not counted.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(entry.path() / "comm");
        std::string threadName;
        std::getline(comm, threadName);
        count += threadName == name ? 1 : 0;
    }
    return count;
}

// The last line printed, whether the scheduler is gone and the workers left,
// as the process ends.
void ReportAtExit()
{
    // Ends the capture begun just before ShellInitEngine; the report itself goes to stderr, the
    // stream EXPECT_EXIT matches against.
    std::string output = testing::internal::GetCapturedStdout();
    if (!output.empty() && output.back() == '\n')
        output.pop_back();
    // With a single line rfind finds nothing and npos + 1 wraps to 0, so the whole text is taken.
    const std::string lastLine = output.substr(output.rfind('\n') + 1);
    std::fprintf(stderr, "last line [%s], scheduler %s, workers left %d\n", lastLine.c_str(),
                 GetJobScheduler() == nullptr ? "gone" : "alive", CountThreadsNamed("OrvexWorker"));
}

struct FailureCase
{
    const char* name;
    // An empty name makes the test use a new temporary folder as the data folder.
    const char* data;
    bool window;
    // False replaces the scripting seam with one that reports failure; true leaves the seam as it
    // is.
    bool scripting;
    // Goes into the regular expression unescaped, leading spaces included, so it must hold no
    // special characters.
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailureCase; without it a failing case would be shown as raw bytes.
void PrintTo(const FailureCase& entry, std::ostream* stream)
{
    *stream << entry.name;
}

class ShellStartUpFailureTest : public testing::TestWithParam<FailureCase>
{
};
} // namespace

TEST_P(ShellStartUpFailureTest, PrintsItsTextAndExitsWithCodeOneWithTheEnginesThreadsStopped)
{
    const FailureCase entry = GetParam();
    // In this style the child runs the test binary afresh up to the statement below, instead of
    // going on from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // ReportAtExit is registered before the engine starts, and exit handlers run in reverse order,
    // so it reports after any registered later. Should ShellInitEngine return, _Exit(3) ends the
    // child without running handlers, and both the wrong code and the absent report fail the test.
    EXPECT_EXIT(
        {
            std::atexit(&ReportAtExit);
            PlayerOptions options;
            options.dataFolder = entry.data[0] == '\0' ? MakeTemporaryFolder() : TestDataFolder(entry.data);
            options.rootFolder = MakeTemporaryFolder();
            SetShellFolders(options);
            if (entry.window)
                GetShellSeams().createWindowAndContext = &HeadlessWindow;
            if (!entry.scripting)
                GetShellSeams().startScriptingRuntime = [](const std::vector<std::string>&, const std::string&)
                { return false; };
            testing::internal::CaptureStdout();
            ShellInitEngine(GetBundlePath().c_str());
            std::_Exit(3);
        },
        testing::ExitedWithCode(1), "last line \\[" + std::string(entry.text) + "\\], scheduler gone, workers left 0");
}

// The name becomes the suffix of the test's own name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Shell, ShellStartUpFailureTest,
    testing::Values(FailureCase{"Scripting", "Minimal", true, false, "   mono intialization failed"},
                    FailureCase{"Engine", "", true, true, "   engine intialization failed"},
                    FailureCase{"GfxDevice", "Minimal", false, true, "   gfx device intialization failed"},
                    // The job scheduler's workers run when this one fails.
                    FailureCase{"Gfx", "WrongGlobalManager", true, true, "   gfx intialization failed"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

namespace
{
std::vector<std::string> gModules;
}

TEST(RegisterAotModulesTest, RegistersTheTenModulesInOrderAndSetsTheOptions)
{
    // The registrar has to be in place before the call, as it receives each module's name; it is
    // taken out again so that later registrations do not reach gModules.
    SetAotModuleRegistrar([](const char* name) { gModules.push_back(name); });
    RegisterAotModules();
    SetAotModuleRegistrar(nullptr);
    const std::vector<std::string> expected = {"Assembly-CSharp-firstpass",
                                               "Assembly-CSharp",
                                               "Assembly-OrvexScript-firstpass",
                                               "Assembly-OrvexScript",
                                               "Boo.Lang",
                                               "System.Core",
                                               "System",
                                               "OrvexEngine",
                                               "OrvexScript.Lang",
                                               "mscorlib"};
    EXPECT_EQ(gModules, expected);
    EXPECT_FALSE(GetGyroscopeAtStart());
    EXPECT_FALSE(GetAotOnlyMode());
    EXPECT_EQ(GetDirectAotCallFlag(), 1);
}
