#include "Tests/Support/FreshProcess.h"

#include "Runtime/Allocator/LeakCheck.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <thread>

#if ORVEX_LEAK_CHECK
extern "C" int __lsan_do_recoverable_leak_check();
#endif

const char kLeakReportMarker[] = "LeakSanitizer found leaks in this child process";

namespace
{
// Threads of this process (1 when only the main thread runs).
long ThreadCount()
{
    std::error_code error;
    const std::filesystem::directory_iterator tasks("/proc/self/task", error);
    return error ? -1 : static_cast<long>(std::distance(tasks, std::filesystem::directory_iterator()));
}

// A plain fork gives the body the state a fresh start of this test would
// reach: the process runs this one test only (as under ctest), it is not
// itself a death-test child, and no thread runs that a fork could cut off.
// Otherwise the child executes the test program anew.
bool ForkIsAFreshStart()
{
    return testing::UnitTest::GetInstance()->test_to_run_count() == 1 &&
           GTEST_FLAG_GET(internal_run_death_test).empty() && ThreadCount() == 1;
}
} // namespace

// Runs body with every assertion result captured, prints the failures to
// standard error (which the parent shows) and ends the process: 0 when
// nothing failed. Static destructors are skipped: the engine is torn down
// only by the tests that test its shutdown. Leaks are checked all the same
// (ExitAfterLeakCheck).
void RunAndExitWithResult(const std::function<void()>& body)
{
    // The folders the body makes are its own, never one its test makes
    // after this process.
    NameTemporaryFoldersAtRandom();
    testing::TestPartResultArray results;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        body();
    }
    int failures = 0;
    for (int index = 0; index < results.size(); ++index)
    {
        const testing::TestPartResult& result = results.GetTestPartResult(index);
        if (!result.failed())
            continue;
        ++failures;
        std::fprintf(stderr, "%s:%d: %s\n", result.file_name() != nullptr ? result.file_name() : "?",
                     result.line_number(), result.message());
    }
    ExitAfterLeakCheck(failures == 0 ? 0 : 1);
}

void ExitAfterLeakCheck(int code)
{
    std::fflush(nullptr);
#if ORVEX_LEAK_CHECK
    // What the process still reaches at this point (its globals, the stacks
    // of its threads) is not a leak: only what nothing points at any more.
    if (__lsan_do_recoverable_leak_check() != 0)
    {
        std::fprintf(stderr, "%s (exit code %d).\n", kLeakReportMarker, code);
        code = 23;
    }
    std::fflush(nullptr);
#endif
    std::_Exit(code);
}

bool LeaksAreChecked()
{
#if ORVEX_LEAK_CHECK
    for (const char* variable : {"ASAN_OPTIONS", "LSAN_OPTIONS"})
    {
        const char* options = std::getenv(variable);
        if (options != nullptr && std::strstr(options, "detect_leaks=0") != nullptr)
            return false;
    }
    return true;
#else
    return false;
#endif
}

void RunInFreshProcess(const std::function<void()>& body)
{
    // For a debugger: ORVEX_PLAYER_TEST_IN_PROCESS=1 runs the body in the
    // test process itself (run one test at a time then).
    if (std::getenv("ORVEX_PLAYER_TEST_IN_PROCESS") != nullptr)
    {
        body();
        return;
    }
    GTEST_FLAG_SET(death_test_style, ForkIsAFreshStart() ? "fast" : "threadsafe");
    EXPECT_EXIT(RunAndExitWithResult(body), testing::ExitedWithCode(0), "");
}

std::string FailuresInFreshProcess(const std::function<void()>& body)
{
    testing::TestPartResultArray failures;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        RunInFreshProcess(body);
    }
    std::string messages;
    for (int index = 0; index < failures.size(); ++index)
        messages += failures.GetTestPartResult(index).message();
    return messages;
}

namespace
{
void* volatile gLostBlock = nullptr;
constexpr int kLostBlockLine = __LINE__ + 5;

// In a frame of its own, which no live frame holds on to.
[[gnu::noinline]] void MakeAndLoseABlock(const std::function<void*()>& make)
{
    gLostBlock = make();
    gLostBlock = nullptr;
}
} // namespace

void ExpectABlockLostAfterAMarkedRecordReportedWhereItWasMade(const std::function<void*()>& make,
                                                              const std::function<void(void*)>& release)
{
    const std::string failures = FailuresInFreshProcess(
        [&]
        {
            // On a thread of its own, ended when the checker looks: no stale
            // copy of the lost block's address stays on a live stack.
            std::thread(
                [&]
                {
                    void* record = make();
                    MarkOwnedByManagedObject(record);
                    release(record);
                    MakeAndLoseABlock(make);
                })
                .join();
        });
    EXPECT_NE(failures.find(kLeakReportMarker), std::string::npos) << failures;
    EXPECT_NE(failures.find("FreshProcess.cpp:" + std::to_string(kLostBlockLine)), std::string::npos) << failures;
}
