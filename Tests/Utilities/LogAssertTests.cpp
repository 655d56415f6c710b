/*
 * Tests the log core by capturing stdout and comparing it byte for byte with the expected text,
 * while a callback stores what it is handed in a shared list. The fixture empties that list before
 * each test and removes both callbacks afterwards, so a test installs its own before it logs.
 * Entries run inside Capture, and the list is inspected once the captured call has returned.
 * Together the cases fix the layouts of an entry, its classification, and when the callback is
 * reached or passed over.
 */
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
// Holds the texts as strings, so a record stays readable after the pointers given to the callback
// have expired.
struct CallbackRecord
{
    std::string message;
    std::string stripped;
    LogType type;
};

std::vector<CallbackRecord> gRecords;

void RecordingCallback(const char* message, const char* stripped, LogType type)
{
    gRecords.push_back({message, stripped, type});
}

// Records first and then logs again. If the inner entry were delivered, it would call this
// function again and recurse without end.
void ReenteringCallback(const char* message, const char* stripped, LogType type)
{
    RecordingCallback(message, stripped, type);
    LogMessage("from inside the callback", 0, "Inner.cpp", 1, kLogEngineError, 0, 0);
}

class LogAssertTests : public testing::Test
{
protected:
    void SetUp() override { gRecords.clear(); }
    // The callbacks outlive a fixture object, so leaving one installed would let a later test's
    // entries reach it.
    void TearDown() override
    {
        SetLogCallback(nullptr, false);
        SetLogPreprocessCallback(nullptr);
    }

    // Redirects stdout for the whole process while the function runs. Googletest allows one stdout
    // capture at a time, so calls must not be nested.
    template <class Function> static std::string Capture(Function function)
    {
        testing::internal::CaptureStdout();
        function();
        return testing::internal::GetCapturedStdout();
    }
};

struct FormatCase
{
    const char* message;
    const char* stackTrace; // null: no stack trace passed to the core
    int errorNum;
    const char* expected;
};

// A null trace and a message without a line break give the one-line layout. A line break in the
// message or a trace that is not null, even an empty one, puts the location on its own line and
// ends with a blank line. A nonzero error number, negative ones included, goes before the file
// name.
TEST_F(LogAssertTests, CoreWritesTheFourFormatsByteForByte)
{
    const FormatCase cases[] = {
        {"one line", nullptr, 0, "one line (Filename: File.cpp Line: 12)\n"},
        {"two\nlines", nullptr, 0, "two\nlines \n(Filename: File.cpp Line: 12)\n\n"},
        {"one line", nullptr, 5, "one line (Error: 5 Filename: File.cpp Line: 12)\n"},
        {"two\nlines", nullptr, 5, "two\nlines \n(Error: 5 Filename: File.cpp Line: 12)\n\n"},
        {"with trace", "at Foo()", 0, "with trace\nat Foo() \n(Filename: File.cpp Line: 12)\n\n"},
        {"empty trace", "", -3, "empty trace\n \n(Error: -3 Filename: File.cpp Line: 12)\n\n"},
    };
    for (const FormatCase& c : cases)
    {
        const std::string out = Capture([&] {
            LogMessageInternal(c.message, "", c.stackTrace, c.errorNum, "File.cpp", 12, kLogEngineError, 0, 0);
        });
        EXPECT_EQ(c.expected, out) << c.message;
    }
}

// The line holding a single space is the empty trace followed by the separator. With a null trace
// "Hello" would have stayed on one line with its location.
TEST_F(LogAssertTests, LogMessageAlwaysPassesAnEmptyStackTrace)
{
    const std::string out = Capture([] { LogMessage("Hello", 0, "Source.cpp", 12, kLogEngineLog, 0, 0); });
    EXPECT_EQ("Hello\n \n(Filename: Source.cpp Line: 12)\n\n", out);
}

// Words with several bits fix the precedence: 0x3 joins the error bit 0x1 and the assert bit 0x2
// and counts as an error, and 0x44 is an error although it contains the log bit 0x4. With no bit
// set the result is a plain log.
TEST_F(LogAssertTests, ClassifiesModeWords)
{
    const struct
    {
        int mode;
        LogType type;
    } cases[] = {
        {0x1, kLogTypeError},        {0x2, kLogTypeAssert},     {0x4, kLogTypeLog},
        {0x200, kLogTypeWarning},    {0x11, kLogTypeError},     {0x8011, kLogTypeError},
        {0x44, kLogTypeError},       {0x804, kLogTypeError},    {0x4100, kLogTypeError},
        {0x4200, kLogTypeWarning},   {0x4400, kLogTypeLog},     {0x20104, kLogTypeException},
        {0x80, kLogTypeWarning},     {0x1000, kLogTypeWarning}, {0x2000, kLogTypeError},
        {0x3, kLogTypeError},        {0x0, kLogTypeLog},        {0x8000, kLogTypeLog},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.type, LogTypeFromMode(c.mode)) << std::hex << c.mode;
}

// The fatal entry comes last, and the checks after it run only if logging it returns. The managed
// entry passes different stripped and full traces, which shows that the callback receives the
// stripped one.
TEST_F(LogAssertTests, CallbackGetsClassificationWhileFatalEntriesReturn)
{
    SetLogCallback(RecordingCallback, false);
    const std::string out = Capture([] {
        LogMessage("signature", 0, "a.cpp", 1, kLogScriptSignatureError, 0, 0);
        LogMessageInternal("boom", "trace", "full trace", 0, "b.cs", 2, kLogManagedException, 7, 0);
        LogMessage("fatal", 0, "c.cpp", 3, kLogFatalError, 0, 0);
    });
    ASSERT_EQ(3u, gRecords.size());
    EXPECT_EQ(kLogTypeError, gRecords[0].type);
    EXPECT_EQ(kLogTypeException, gRecords[1].type);
    EXPECT_EQ("trace", gRecords[1].stripped);
    EXPECT_EQ(kLogTypeError, gRecords[2].type);
    EXPECT_NE(std::string::npos, out.find("fatal\n \n(Filename: c.cpp Line: 3)\n\n"));
}

// The inner entry is missing from stdout as well as from the records, so it is dropped entirely
// and not merely kept from the callback.
TEST_F(LogAssertTests, EntryFromInsideTheCallbackIsDropped)
{
    SetLogCallback(ReenteringCallback, false);
    const std::string out = Capture([] { LogMessage("outer", 0, "Outer.cpp", 4, kLogEngineError, 0, 0); });
    ASSERT_EQ(1u, gRecords.size());
    EXPECT_EQ("outer", gRecords[0].message);
    EXPECT_EQ("outer\n \n(Filename: Outer.cpp Line: 4)\n\n", out);
}

// The flag affects the callback alone: stdout gets the worker's entry in both rounds. The join
// finishes the worker's write to the unlocked list before its size is read.
TEST_F(LogAssertTests, WorkerThreadEntriesReachTheCallbackOnlyWhenThreaded)
{
    for (bool threaded : {false, true})
    {
        gRecords.clear();
        SetLogCallback(RecordingCallback, threaded);
        const std::string out = Capture([] {
            std::thread worker([] { LogMessage("worker", 0, "W.cpp", 9, kLogEngineWarning, 0, 0); });
            worker.join();
        });
        EXPECT_EQ(threaded ? 1u : 0u, gRecords.size());
        EXPECT_EQ("worker\n \n(Filename: W.cpp Line: 9)\n\n", out);
    }
}

// Overwrites each argument it gets by reference, so the test can tell which changes the log core
// takes over.
void Preprocess(std::string& message, std::string& stripped, std::string& stack, int, std::string& file, int& line, int,
                int)
{
    message = "changed";
    stripped = "stripped";
    stack = "stack";
    file = "Other.cs";
    line = 77;
}

TEST_F(LogAssertTests, PreprocessCallbackFillsTracesButNotTheMessage)
{
    SetLogCallback(RecordingCallback, false);
    SetLogPreprocessCallback(Preprocess);
    const std::string out = Capture([] { LogMessage("original", 0, "Src.cpp", 1, kLogEngineError, 0, 0); });
    EXPECT_EQ("original\nstack \n(Filename: Other.cs Line: 77)\n\n", out);
    ASSERT_EQ(1u, gRecords.size());
    EXPECT_EQ("original", gRecords[0].message);
    EXPECT_EQ("stripped", gRecords[0].stripped);
}

// Both \r and \n end a line, so "\r\n" leaves an empty piece that is skipped. The last piece gets
// a line break even when the input has none.
TEST_F(LogAssertTests, PrintConsoleLinesSkipsEmptyLines)
{
    const std::string out = Capture([] { PrintConsoleLines("\nA\n\nB"); });
    EXPECT_EQ("A\nB\n", out);
    EXPECT_EQ("x\ny\n", Capture([] { PrintConsoleLines("\r\nx\r\ry\n"); }));
}

// If the text were used as a format, %s and %n would read arguments that were never passed.
TEST_F(LogAssertTests, MessageTextIsNeverUsedAsAFormat)
{
    const std::string out = Capture([] { LogMessage("100% %s %n", 0, "F.cpp", 1, kLogEngineError, 0, 0); });
    EXPECT_EQ("100% %s %n\n \n(Filename: F.cpp Line: 1)\n\n", out);
}
} // namespace
