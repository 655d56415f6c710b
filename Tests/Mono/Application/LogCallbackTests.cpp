// The scripts' log callback: Application.SetLogCallback and
// SetThreadedLogCallback over the log core.
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Mono/Application/ApplicationTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// The values cross to the scripts as plain integers, so they must agree with the ones the probe's
// SetHandler tells apart.
enum Handler
{
    kNoHandler = 0,
    kMainThreadHandler = 1,
    kThreadedHandler = 2,
    kHandlerThatLogs = 3,
    kHandlerThatThrows = 4,
};

void SetHandler(int handler)
{
    // Mono's invoke takes a value type by address, hence the pointer to the local.
    void* arguments[] = {&handler};
    CallProbe("SetHandler", arguments);
}

void Write(const char* message)
{
    // A managed string is a reference type, so the object pointer itself is the argument, not its
    // address.
    void* arguments[] = {ManagedString(message)};
    CallProbe("Write", arguments);
}

// Logs from a thread the runtime does not know; whether that thread was left
// detached afterwards.
bool LogFromWorker(const char* message)
{
    bool detached = false;
    std::thread worker(
        [&]
        {
            LogString(message);
            // Read on the worker after LogString has returned: zero means that an attach made for
            // the handler's sake has been undone by then.
            detached = GetScriptingAttachCount() == 0;
        });
    // The join orders the worker's write before the read below, so a plain bool is enough.
    worker.join();
    return detached;
}

TEST(LogCallbackTest, AnEntryReachesTheHandlerWithMessageTraceAndType)
{
    RunInApplicationPlayer(
        []
        {
            SetHandler(kMainThreadHandler);
            EXPECT_NE(GetLogCallback(), nullptr);
            Write("hello");
            const std::string journal = TakeJournal();
            // A search backwards from position 0 can match just at the start, which makes this a
            // prefix test. What follows the type is left open.
            EXPECT_EQ(journal.rfind("[hello|trace|Log|", 0), 0U) << journal;

            SetHandler(kNoHandler);
            EXPECT_EQ(GetLogCallback(), nullptr);
            Write("unheard");
            EXPECT_EQ(TakeJournal(), "");
        });
}

TEST(LogCallbackTest, OnlyAThreadedHandlerHearsAWorkerThreadOnAnAttachedThread)
{
    RunInApplicationPlayer(
        []
        {
            SetHandler(kMainThreadHandler);
            EXPECT_TRUE(LogFromWorker("from the worker"));
            EXPECT_EQ(TakeJournal(), "");

            SetHandler(kThreadedHandler);
            EXPECT_TRUE(LogFromWorker("from the worker"));
            const std::string journal = TakeJournal();
            EXPECT_EQ(journal.rfind("[from the worker|", 0), 0U) << journal;
            EXPECT_NE(journal.find("|Log|"), std::string::npos) << journal;
        });
}

TEST(LogCallbackTest, AHandlerThatLogsOrThrowsDoesNotRecurseAndTheEntryIsStillPrinted)
{
    RunInApplicationPlayer(
        []
        {
            for (int handler : {kHandlerThatLogs, kHandlerThatThrows})
            {
                SetHandler(handler);
                // The capture spans the first entry alone, to show that it is still printed
                // although its handler logs or throws.
                testing::internal::CaptureStdout();
                Write("first entry");
                const std::string printed = testing::internal::GetCapturedStdout();
                // The exact match matters: an entry logged by the handler that came back to it
                // would add a second bracketed text.
                EXPECT_EQ(TakeJournal(), "[first entry]") << handler;
                EXPECT_NE(printed.find("first entry"), std::string::npos) << printed;
                // A second entry shows that the guard against recursion is lifted again after a
                // handler has logged or thrown.
                Write("second entry");
                EXPECT_EQ(TakeJournal(), "[second entry]") << handler;
            }
            SetHandler(kNoHandler);
        });
}
} // namespace
