// The temporary folders of a test and its fresh processes: a fresh process
// finds the folders its test made before it, as the test left them, whether
// it is a fork or the test program executed anew; what it makes itself is
// new, and so is what the test makes after it. A player started there keeps
// its own folders inside the test's temporary root. Under the leak checker a
// fresh process's leaks fail its test.
#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "Runtime/Misc/Player.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/FreshProcess.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>

namespace
{
std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void* volatile gLostBlock = nullptr;
} // namespace

TEST(FreshProcessTest, AFreshProcessFindsTheFoldersItsTestMadeBeforeItAndMakesNewOnes)
{
    for (const bool executedAnew : {false, true})
    {
        SCOPED_TRACE(executedAnew ? "executed anew" : "forked when alone");
        const std::string before = MakeTemporaryFolder("fresh-process");
        ASSERT_FALSE(before.empty());
        std::ofstream(before + "/test") << "written by the test";
        // A second thread of the test process keeps a fork from being a
        // fresh start: the child executes the test program anew, as it does
        // whenever a program runs several tests.
        std::promise<void> release;
        std::thread waiting;
        if (executedAnew)
            waiting = std::thread([done = release.get_future()] { done.wait(); });
        RunInFreshProcess(
            [&]
            {
                EXPECT_EQ(ReadWhole(before + "/test"), "written by the test");
                const std::string own = MakeTemporaryFolder("fresh-process");
                ASSERT_FALSE(own.empty());
                EXPECT_NE(own, before);
                EXPECT_TRUE(std::filesystem::is_empty(own));
                std::ofstream(before + "/child") << own;
            });
        if (waiting.joinable())
        {
            release.set_value();
            waiting.join();
        }
        const std::string childOwn = ReadWhole(before + "/child");
        EXPECT_FALSE(childOwn.empty()) << "the fresh process wrote nothing into the test's folder";
        const std::string after = MakeTemporaryFolder("fresh-process");
        ASSERT_FALSE(after.empty());
        EXPECT_NE(after, before);
        EXPECT_NE(after, childOwn);
        EXPECT_TRUE(std::filesystem::is_empty(after));
    }
}

// A player that a test starts without setting a root keeps its folders (the
// preferences' Library among them) inside the test's temporary root, never
// in the user's data folder.
TEST(FreshProcessTest, APlayerStartedWithoutARootKeepsItsFoldersInsideTheTemporaryRoot)
{
    // Stands for the user's own data folder.
    const std::string userData = MakeTemporaryFolder("user-data");
    ASSERT_FALSE(userData.empty());
    const std::string temporaryRoot = std::filesystem::path(userData).parent_path().string() + "/";
    RunInFreshProcess(
        [&]
        {
            setenv("XDG_DATA_HOME", userData.c_str(), 1);
            ASSERT_TRUE(StartPlayer(DefaultDataFolder()));
            const std::string library = GetLibraryDirectory();
            EXPECT_TRUE(PlayerCleanup());
            EXPECT_EQ(library.rfind(temporaryRoot, 0), 0u) << library;
            EXPECT_EQ(library.rfind(userData, 0), std::string::npos) << library;
        });
    EXPECT_TRUE(std::filesystem::is_empty(userData));
}

// A block that nothing points at any more when the fresh process ends fails
// the test with the checker's report, although the process ends without its
// exit handlers (where the checker would run otherwise).
TEST(FreshProcessTest, UnderTheLeakCheckerABlockLeftByAFreshProcessFailsItsTest)
{
    if (!LeaksAreChecked())
        GTEST_SKIP() << "no leak checker in this build";
    for (const bool executedAnew : {false, true})
    {
        SCOPED_TRACE(executedAnew ? "executed anew" : "forked when alone");
        std::promise<void> release;
        std::thread waiting;
        if (executedAnew)
            waiting = std::thread([done = release.get_future()] { done.wait(); });
        EXPECT_NONFATAL_FAILURE(RunInFreshProcess(
                                    []
                                    {
                                        // Made and lost on a thread that has ended, so that no
                                        // register or stack slot of a live thread still holds it.
                                        std::thread([] { gLostBlock = std::malloc(48); }).join();
                                        gLostBlock = nullptr;
                                    }),
                                "LeakSanitizer found leaks in this child process");
        if (waiting.joinable())
        {
            release.set_value();
            waiting.join();
        }
    }
}
