#include "Runtime/Audio/Kit/AudioKitEnvironment.h"
#include "Tests/Support/GoldenFiles.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The running test's full name, empty between tests. Also right in a test
// program executed anew for one of a test's fresh processes, where
// GoogleTest forwards no events to listeners.
std::string RunningTestName()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return test == nullptr ? std::string() : std::string(test->test_suite_name()) + "." + test->name();
}

// Counts each test's temporary folders from the first, also when a test is
// repeated (--gtest_repeat).
class TemporaryFolderSequence : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo&) override { RestartTemporaryFolderSequence(); }
};

// Replaces the goldens a test staged (ORVEX_UPDATE_GOLDENS=1) once it has
// passed, with what its fresh processes staged; a failed test keeps them.
class GoldenUpdates : public testing::EmptyTestEventListener
{
    void OnTestEnd(const testing::TestInfo& test) override { GoldenFiles::FinishTestUpdates(test.result()->Passed()); }
};
} // namespace

int main(int argc, char** argv)
{
    // Before any thread starts and before OpenAL Soft reads its settings: a
    // test run has no sound card (a fresh process may choose another driver).
    AudioKitEnvironment::UseNullDeviceUnlessSet();
    testing::InitGoogleTest(&argc, argv);
    // What the tests write to temporary folders goes with the run; a test's
    // folders are named after it, so that its fresh processes find them.
    TemporaryRoot temporaryRoot;
    // No test, nor a player it starts, works on the user's own data folder.
    temporaryRoot.NamePlatformRootInside();
    NameTemporaryFoldersAfterTests(&RunningTestName);
    testing::UnitTest::GetInstance()->listeners().Append(new TemporaryFolderSequence);
    testing::UnitTest::GetInstance()->listeners().Append(new GoldenUpdates);
    return RUN_ALL_TESTS();
}
