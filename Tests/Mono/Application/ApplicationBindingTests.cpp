// The Application bindings and the engine assembly's Application, PlayerPrefs,
// Resources, TextAsset and console writer, driven from C# in a running player
// over a data folder with three levels and a few resources.
#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/Screenshot.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Mono/Application/ApplicationTestSupport.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>
#include <unistd.h>

namespace
{
TEST(ApplicationBindingTest, ConstantsAndLevelRules)
{
    // The test bodies run as lambdas, so a failing ASSERT leaves only the body, and
    // RunInApplicationPlayer still gets control back. The bodies capture nothing; what a callback
    // has to reach lives at namespace level.
    RunInApplicationPlayer(
        []
        {
            // Platform, editor, web player, web security, host URL, streamed
            // bytes, progress by name, level count, the level-range rules,
            // names without case, the loaded level and the settings' texts.
            EXPECT_EQ(StringOf(CallProbe("Constants")),
                      "8 False False False [] 0 1 3 False False True 0 1 True False True 0 [Empty] [] [] 1.6.0f1");
        });
}

TEST(ApplicationBindingTest, AnUnknownLevelGivesNullAndANameIsMatchedWithoutCaseFolderOrExtension)
{
    RunInApplicationPlayer(
        []
        {
            LogRecorder log;
            EXPECT_TRUE(BoolOf(CallProbe("LoadUnknownLevel")));
            EXPECT_EQ(log.CountContaining("Level 'Nowhere' (-1) couldn't be loaded because it has not been added to "
                                          "the build settings."),
                      1)
                << log.Text();

            void* arguments[] = {ManagedString("MENU")};
            MonoObject* handle = CallProbe("LoadLevelByName", arguments);
            ASSERT_NE(handle, nullptr);
            // The frames collect garbage and may move objects: the handle
            // lives through a handle of the collector, not a native local
            // (one the collector need not see: AddressSanitizer keeps locals
            // whose address is taken off the stack).
            const uint32_t held = mono_gchandle_new(handle, false);
            // Each pass fetches the object's present address from the handle, because the frame
            // run by the pass before may have moved it. The check comes before the frame, so a
            // load that is already done costs none.
            EXPECT_TRUE(WaitUntil(
                [held]
                {
                    void* argument[] = {mono_gchandle_get_target(held)};
                    if (BoolOf(CallProbe("IsDone", argument)))
                        return true;
                    RunFrames(1);
                    return false;
                }));
            // Freed only after the last pass; until then the handle is what keeps the object
            // alive.
            mono_gchandle_free(held);
            EXPECT_EQ(GetLoadedLevel(), 1);
            EXPECT_NE(FindGameObject("Menu Object"), nullptr);
        });
}

TEST(ApplicationBindingTest, ACoroutineYieldingABackgroundLoadResumesOnceTheLevelIsIn)
{
    RunInApplicationPlayer(
        []
        {
            Orvex::GameObject& waiter = CreateGameObject("Waiter", {"Transform"});
            std::string error;
            AddComponent(waiter, kClassIDMonoBehaviour,
                         CreateMonoScriptForClass(ApplicationScriptsClass("LevelWaiter")), &error);
            ASSERT_EQ(error, "");
            // Gives the coroutine one frame to put its request into the journal, with the load not
            // yet done.
            RunFrames(1);
            // Taking has to empty the journal: the wait below stops at the first text it finds,
            // and an old entry would end it at once.
            EXPECT_EQ(TakeJournal(), "requested False");
            std::string journal;
            EXPECT_TRUE(WaitUntil(
                [&journal]
                {
                    RunFrames(1);
                    journal = TakeJournal();
                    return !journal.empty();
                }));
            EXPECT_EQ(journal, "resumed True 2 Second");
            EXPECT_NE(FindGameObject("Second Object"), nullptr);
            // This load replaces rather than adds, so the object of the level before is gone.
            EXPECT_EQ(FindGameObject("Empty Level Object"), nullptr);
        });
}

TEST(ApplicationBindingTest, TheFoldersOfThePlayerAndTheUserFoldersAreCreated)
{
    RunInApplicationPlayer(
        []
        {
            std::istringstream paths(StringOf(CallProbe("Paths")));
            std::string dataPath, rawPath, persistentPath, cachePath;
            std::getline(paths, dataPath, '|');
            std::getline(paths, rawPath, '|');
            std::getline(paths, persistentPath, '|');
            std::getline(paths, cachePath, '|');
            EXPECT_EQ(dataPath, AppDataFolderPath());
            EXPECT_EQ(rawPath, PathJoin(dataPath, "Raw"));
            EXPECT_EQ(persistentPath, PathJoin(GetPlatformRoot(), "Documents"));
            EXPECT_EQ(cachePath, PathJoin(GetPlatformRoot(), "Caches"));
            // Both folders are removed so that only the second call can have created them again.
            std::filesystem::remove_all(persistentPath);
            std::filesystem::remove_all(cachePath);
            std::istringstream again(StringOf(CallProbe("Paths")));
            std::getline(again, dataPath, '|');
            EXPECT_TRUE(std::filesystem::is_directory(persistentPath));
            EXPECT_TRUE(std::filesystem::is_directory(cachePath));
        });
}

// At namespace level because the function installed below outlives the test body that installs it.
std::vector<std::string> gOpenedURLs;

TEST(ApplicationBindingTest, QuitAndCancelQuitSetAndClearTheFlagTheShellReadsAndOpenURLReachesTheShell)
{
    RunInApplicationPlayer(
        []
        {
            void* url[] = {ManagedString("https://example.org/a b")};
            // No function is installed yet, so this URL is dropped; the single entry expected
            // below shows that it isn't kept for later.
            CallStaticMethodByName(ApplicationScriptsClass("ApplicationProbe"), "OpenURL", url);
            SetApplicationOpenURLFunction([](const std::string& text) { gOpenedURLs.push_back(text); });
            CallStaticMethodByName(ApplicationScriptsClass("ApplicationProbe"), "OpenURL", url);
            EXPECT_EQ(gOpenedURLs, std::vector<std::string>{"https://example.org/a b"});

            // Quit only raises a flag, so the player goes on running and CancelQuit can still take
            // it back.
            CallProbe("Quit");
            EXPECT_TRUE(GetInputManager().GetQuitRequested());
            CallProbe("CancelQuit");
            EXPECT_FALSE(GetInputManager().GetQuitRequested());
        });
}

// Follows Mono's invoke convention: a string goes in as the object itself, an int as the address
// of its value. superSize is the parameter's own storage, which lasts for the call.
void Screenshot(const std::string& name, int superSize)
{
    void* arguments[] = {ManagedString(name), &superSize};
    CallProbe("Screenshot", arguments);
}

TEST(ApplicationBindingTest, AScreenshotRequestReplacesTheLastClampsItsFactorAndRefusesNamesLeavingTheFolder)
{
    RunInApplicationPlayer(
        []
        {
            const std::string documents = GetDocumentsDirectory();
            Screenshot("first.png", 1);
            // Replaces the request for first.png, and the factor 40 is cut to 16; further down -3
            // becomes 0. A subfolder in the name is allowed.
            Screenshot("shots/second.png", 40);
            EXPECT_TRUE(IsScreenshotRequested());
            std::string path;
            int superSize = -1;
            ASSERT_TRUE(TakeScreenshotRequest(path, superSize));
            EXPECT_EQ(path, documents + "/shots/second.png");
            EXPECT_EQ(superSize, 16);
            EXPECT_FALSE(IsScreenshotRequested());
            Screenshot("low.png", -3);
            ASSERT_TRUE(TakeScreenshotRequest(path, superSize));
            EXPECT_EQ(superSize, 0);

            // An empty name, a step up, an absolute path, a backslash, a control character, and a
            // path that goes into a and then two steps up, ending one folder above the start.
            for (const std::string name :
                 {"", "../up.png", "/tmp/abs.png", "a\\b.png", "bad\x01name.png", "a/../../b.png"})
            {
                LogRecorder log;
                Screenshot(name, 1);
                EXPECT_FALSE(IsScreenshotRequested()) << name;
                ASSERT_EQ(log.Entries().size(), 1U) << name;
                EXPECT_EQ(LogTypeFromMode(log.Entries()[0].mode), kLogTypeError);
                // The quotes belong to the search: without them the empty name would be found in
                // any message.
                EXPECT_NE(log.Entries()[0].message.find("'" + name + "'"), std::string::npos) << log.Text();
            }
        });
}

TEST(ApplicationBindingTest, ScriptLiteralsCallTextsAndPageEvaluationFollowTheirRules)
{
    RunInApplicationPlayer(
        []
        {
            // One literal per line, in the probe's order. A newline inside a text appears as
            // backslash and n, so a literal never breaks across lines and getline can split them.
            const char* const literals[] = {
                "null",
                "\"plain\"",
                "\"say \\\"hi\\\"\\n\"",
                "\"back\\\\slash\"",
                "42",
                "-7",
                "7",
                "8",
                "255",
                "1.5",
                "2.25",
                "\"x\"",
                "\"\\\"\"",
                "[1,2]",
                "[\"a\",null,3]",
                "[]",
                "\"Monday\"",
            };
            std::istringstream results(StringOf(CallProbe("ScriptLiterals")));
            std::string line;
            for (const char* expected : literals)
            {
                ASSERT_TRUE(std::getline(results, line)) << expected;
                EXPECT_EQ(line, expected);
            }
            // Nothing may be left over: the probe has to give exactly as many literals as the
            // table lists.
            EXPECT_FALSE(std::getline(results, line)) << line;
            EXPECT_EQ(StringOf(CallProbe("CallTexts")), "f();\nshow(1,\"two\",null);\n");

            // A semicolon is added only where one is missing and the script isn't empty: "run()"
            // gains one, "run();" stays as it is. "100%s" shows that the script isn't taken as a
            // format string.
            const std::pair<const char*, const char*> evaluations[] = {
                {"", "External Call: "},
                {"run();", "External Call: run();"},
                {"run()", "External Call: run();"},
                {"100%s", "External Call: 100%s;"},
            };
            for (const auto& [script, logged] : evaluations)
            {
                LogRecorder log;
                void* arguments[] = {ManagedString(script)};
                CallProbe("EvaluateInPage", arguments);
                ASSERT_EQ(log.Entries().size(), 1U) << script;
                EXPECT_EQ(log.Entries()[0].message, logged);
                EXPECT_EQ(log.Entries()[0].mode, kLogEngineLog);
            }
            LogRecorder log;
            CallProbe("CallPageFunction");
            ASSERT_EQ(log.Entries().size(), 1U);
            EXPECT_EQ(log.Entries()[0].message, "External Call: alert(\"hi\",3);");
        });
}

TEST(ApplicationBindingTest, PreferencesRoundTripKeepIntegersAndFloatsApartAndDeleteAllTakesTheEnginesKeys)
{
    RunInApplicationPlayer(
        []
        {
            // Stored natively before the probe runs, so that its absence afterwards shows that
            // deleting all keys takes the engine's own with the script's.
            PlayerPrefsSetInt("OrvexGraphicsQuality", 2);
            EXPECT_EQ(StringOf(CallProbe("Preferences")),
                      "7 0.5 Ada | -1 -1 none -2 | 0 [] 2.5 False | empty key True | False True | False False");
            EXPECT_FALSE(PlayerPrefsHasKey("OrvexGraphicsQuality"));
        });
}

TEST(ApplicationBindingTest, LoadAllTakesAFolderAndItsNamesakeComponentsOfAScriptTypeAndRefusesANullType)
{
    RunInApplicationPlayer(
        []
        {
            // A path names both a folder and an asset: "Texts" gives the asset texts and the two
            // inside the folder. Case is ignored, but a partial name such as "tex" finds nothing,
            // and the empty path stands for everything.
            const std::pair<const char*, const char*> texts[] = {
                {"Texts", "TextAsset:texts TextAsset:one TextAsset:two"},
                {"TEXTS/ONE", "TextAsset:one"},
                {"tex", ""},
                {"nothing", ""},
                {"", "TextAsset:texts TextAsset:one TextAsset:two TextAsset:three"},
            };
            for (const auto& [path, expected] : texts)
            {
                void* arguments[] = {ManagedString(path)};
                EXPECT_EQ(StringOf(CallProbe("LoadAllTexts", arguments)), expected) << path;
            }
            void* holders[] = {ManagedString("holders")};
            EXPECT_EQ(StringOf(CallProbe("LoadAllObjects", holders)), "GameObject:Holder Prefab");
            // The same prefab name as above, but asking for a script type gives the component
            // instead of the game object.
            EXPECT_EQ(StringOf(CallProbe("LoadAllHolders")), "Holder:Holder Prefab");
            EXPECT_EQ(StringOf(CallProbe("LoadAllWithoutType")), "NullReferenceException: (null)");
        });
}

// What the level-loading forms hand to the native call.
std::vector<std::string> gLoadRequests;

// Mono calls this through a bare pointer, so the parameters must match the managed declaration. It
// writes name, index, additive and mustComplete in that order, with "null" for a missing name.
// Returning null starts no load.
MonoObject* RecordLoadLevelAsync(MonoString* name, int index, MonoBoolean additive, MonoBoolean mustComplete)
{
    gLoadRequests.push_back((name != nullptr ? MonoStringToUTF8(name) : std::string("null")) + " " +
                            std::to_string(index) + " " + std::to_string(int(additive)) + " " +
                            std::to_string(int(mustComplete)));
    return nullptr;
}

TEST(ApplicationBindingTest, TheLevelLoadingFormsPassNameIndexModeAndCompletion)
{
    RunInApplicationPlayer(
        []
        {
            // Before any script calls it: the recorder takes the binding's place.
            mono_add_internal_call("OrvexEngine.Application::LoadLevelAsync",
                                   reinterpret_cast<const void*>(&RecordLoadLevelAsync));
            // A form takes either a name or an index; for named ones the index field isn't used
            // and the native call is expected to get -1.
            struct Form
            {
                const char* method;
                const char* name; // null: the index
                int index;
                const char* expected;
            };
            const Form forms[] = {
                {"LoadNowByIndex", nullptr, 2, "null 2 0 1"},  {"LoadNowByName", "Second", 0, "Second -1 0 1"},
                {"AddNowByIndex", nullptr, 1, "null 1 1 1"},   {"AddNowByName", "Menu", 0, "Menu -1 1 1"},
                {"AddInBackground", "Menu", 0, "Menu -1 1 0"}, {"LoadLevelByName", "x", 0, "x -1 0 0"},
            };
            for (const Form& form : forms)
            {
                // Cleared each time, so the comparison also shows that a form makes exactly one
                // native call.
                gLoadRequests.clear();
                int index = form.index;
                void* arguments[] = {form.name != nullptr ? static_cast<void*>(ManagedString(form.name)) : &index};
                CallProbe(form.method, arguments);
                EXPECT_EQ(gLoadRequests, std::vector<std::string>{form.expected}) << form.method;
            }
        });
}

TEST(ApplicationBindingTest, ATextAssetsTextEndsAtItsFirstZeroByte)
{
    RunInApplicationPlayer(
        []
        {
            void* arguments[] = {ManagedString("texts/one")};
            EXPECT_EQ(StringOf(CallProbe("TextOf", arguments)), "first|first");
        });
}

TEST(ApplicationBindingTest, ConsoleOutputIsPrintedAsItIsWithoutALogEntry)
{
    RunInApplicationPlayer(
        []
        {
            LogRecorder log;
            // Everything written until GetCapturedStdout is collected as one text, so the writes
            // must all stay between the two.
            testing::internal::CaptureStdout();
            void* arguments[] = {ManagedString("50%")};
            CallProbe("ConsoleWrite", arguments);
            void* line[] = {ManagedString("%s%d\n")};
            CallProbe("ConsoleWrite", line);
            // Longer than a piece of the ASCII path, and text past ASCII.
            const std::string longLine = std::string(600, 'a') + "|" + std::string(300, 'b') + "\n";
            void* longArguments[] = {ManagedString(longLine.c_str())};
            CallProbe("ConsoleWrite", longArguments);
            // The e is written as \x65 because a hex escape takes every hex digit after it: a
            // plain e would join \x9F into one oversized escape.
            void* wider[] = {ManagedString("gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC\n")};
            CallProbe("ConsoleWrite", wider);
            // The pieces follow each other without anything added: "50%" runs straight into
            // "%s%d", and neither is read as a format.
            EXPECT_EQ(testing::internal::GetCapturedStdout(),
                      "50%%s%d\n" + longLine + "gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC\n");
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
        });
}

TEST(ApplicationBindingTest, CommitSuicideOneLogsAFatalEntryAndReturns)
{
    RunInApplicationPlayer(
        []
        {
            LogRecorder log;
            int mode = 1;
            // Holds the address of mode, so the later change to 7 reaches the second call through
            // the same array.
            void* arguments[] = {&mode};
            CallStaticMethodByName(ApplicationScriptsClass("SuicideProbe"), "Commit", arguments);
            ASSERT_EQ(log.Entries().size(), 1U) << log.Text();
            EXPECT_EQ(log.Entries()[0].message, "Intentionally caused fatal error");
            EXPECT_EQ(log.Entries()[0].mode, kLogFatalError);
            mode = 7;
            CallStaticMethodByName(ApplicationScriptsClass("SuicideProbe"), "Commit", arguments);
            // Still one entry: mode 7 returns without logging.
            EXPECT_EQ(log.Entries().size(), 1U);
        });
}

// Starts the player in the death test's own process, its console on standard
// error, and commits suicide.
void CommitSuicideInPlayer(int mode)
{
    // Set before the runtime starts, since it reads its debug options then; this one keeps it from
    // running a debugger for a backtrace on a crash.
    setenv("MONO_DEBUG", "no-gdb-backtrace", 1);
    // Death tests match their pattern against standard error only, so what goes to standard output
    // has to be sent there too.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    SetPlatformRoot(MakeTemporaryFolder());
    // Exit codes 3 and 0 both fail the caller's check, which accepts only death by SIGABRT, so
    // neither a failed start nor a returning Commit can pass.
    if (!StartPlayer(ApplicationTestDataFolder()))
        std::_Exit(3);
    void* arguments[] = {&mode};
    CallStaticMethodByName(ApplicationScriptsClass("SuicideProbe"), "Commit", arguments);
    std::_Exit(0);
}

TEST(ApplicationBindingDeathTest, CommitSuicideZeroPrintsAndAbortsAndTwoAborts)
{
    // The child starts the test program afresh instead of going on from a fork, in which threads
    // of the parent would be missing.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CommitSuicideInPlayer(0), testing::KilledBySignal(SIGABRT),
                "Committing suicide -- Intentionally Dereferencing NULL pointer\n");
    EXPECT_EXIT(CommitSuicideInPlayer(2), testing::KilledBySignal(SIGABRT), "");
}
} // namespace
