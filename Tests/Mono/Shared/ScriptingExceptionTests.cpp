/*
 * Follows script exceptions in both directions between managed and native code. Outward, an
 * exception caught from a script call becomes one log entry with message, stack trace, file and
 * line, even when extracting its text throws again. Inward, native code raises an exception whose
 * formatted message is limited in length and reaches a managed catch as text. ThrownBy supplies
 * the exceptions, and the tests of LogScriptingException open a ScriptLog and capture the console
 * around that call.
 */
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Mono/Shared/SharedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

namespace
{
// Calls a static script method without arguments and hands back what the call stored in its
// exception slot. The slot starts as null, so a method that throws nothing gives null, which is
// why the first test asserts on the result before logging it.
MonoObject* ThrownBy(const char* className, const char* methodName)
{
    MonoObject* exception = nullptr;
    CallStaticMethodWithArgs(ScriptMethod(ScriptClass(className), methodName), nullptr, &exception);
    return exception;
}

// Script exceptions go to the log core directly: the log callback sees the
// entry, the console shows its file and line.
TEST(ScriptingExceptionTest, AnExceptionBecomesOneEntryWithTheScriptsFileAndLine)
{
    MonoObject* exception = ThrownBy("Thrower", "Throw");
    ASSERT_NE(exception, nullptr);
    // Opened after the script has thrown and before the exception is logged, so the one entry
    // counted below comes from LogScriptingException.
    ScriptLog log;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    LogScriptingException(exception, 1234, nullptr);
    const std::string console = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    const std::vector<ListenedLogEntry> entries = log.Listened();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].message, "InvalidOperationException: thrown by a script");
    EXPECT_EQ(entries[0].type, kLogTypeException);
    EXPECT_EQ(LogTypeFromMode(0x20104), kLogTypeException);
    EXPECT_NE(entries[0].strippedStackTrace.find("Thrower:Throw ()"), std::string::npos)
        << entries[0].strippedStackTrace;
    EXPECT_NE(
        console.find("(Filename: " + MonoTestScriptsSource() + " Line: " + std::to_string(MonoTestThrowLine()) + ")"),
        std::string::npos)
        << console;
}

TEST(ScriptingExceptionTest, APrefixStandsRightBeforeTheMessage)
{
    MonoObject* exception = ThrownBy("Thrower", "Throw");
    ScriptLog log;
    testing::internal::CaptureStdout();
    LogScriptingException(exception, 0, "While starting: ");
    // The text is not needed, but the capture has to be ended: googletest allows one stdout
    // capture at a time, and the next test starts its own.
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(log.Listened().size(), 1U);
    EXPECT_EQ(log.Listened()[0].message, "While starting: InvalidOperationException: thrown by a script");
}

TEST(ScriptingExceptionTest, AnExtractorThatThrowsGivesOneErrorNamingItsClass)
{
    MonoObject* exception = ThrownBy("Thrower", "BreakExtractor");
    ScriptLog log;
    testing::internal::CaptureStdout();
    LogScriptingException(exception, 0, nullptr);
    testing::internal::GetCapturedStdout();
    const std::vector<ScriptLogEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1U);
    // The second exception's class is named, not the first one's, and the entry is a plain error
    // instead of an exception entry.
    EXPECT_EQ(entries[0].message, "Couldn't extract exception string from exception (another exception of class "
                                  "'ArgumentException' was thrown while processing the stack trace)");
    EXPECT_EQ(LogTypeFromMode(entries[0].mode), kLogTypeError);
}

TEST(ScriptingExceptionTest, APostprocessingFailureLeavesTheTraceAndSaysSo)
{
    std::string output = "unchanged";
    testing::internal::CaptureStdout();
    PostprocessStackTrace("break the extractor", output);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "unchanged");
    EXPECT_EQ(printed, "Failed to postprocess stacktrace\n");
    // The same output string is used again after the failure: a failed call does not block later
    // ones. Here the data folder in front is cut off, leaving the path relative to the project.
    PostprocessStackTrace((MonoTestDataFolder() + "/Assets/A.cs").c_str(), output);
    EXPECT_EQ(output, "Assets/A.cs");
}

struct LocationCase
{
    const char* name;
    std::string trace;
    bool result;
    std::string file;
    int line;
};

TEST(ScriptingExceptionTest, FileAndLineComeFromTheFirstScriptFrame)
{
    const std::string project = GetScriptingProjectFolder();
    const LocationCase cases[] = {
        {"Relative", "Player:Update () (at Assets\\Scripts\\Player.cs:42)\n", false, "Assets/Scripts/Player.cs", 42},
        {"AbsoluteOutsideThenRelative",
         "Engine:Call () (at /build/engine/Engine.cs:10)\nPlayer:Update () (at Assets/Player.cs:7)\n", true,
         "Assets/Player.cs", 7},
        {"InsideTheProject", "Player:Update () (at " + project + "Assets/P.cs:3)\nX:Y () (at Assets/Q.cs:4)\n", false,
         project + "Assets/P.cs", 3},
        {"OnlyAbsoluteFrames", "A:B () (at /a/A.cs:1)\nC:D () (at /c/C.cs:2)\n", false, "/a/A.cs", 1},
        {"NoLocation", "Player:Update ()\n", false, "", -1},
        {"LineTooLarge", "A:B () (at Assets/A.cs:99999999999999999999)\n", false, "Assets/A.cs", 2147483647},
    };
    for (const LocationCase& location : cases)
    {
        // The starting values matter for the trace without a location, which must end with -1 and
        // an empty file name. A line number too large for an int ends at 2147483647 instead of
        // wrapping.
        int line = -1;
        std::string file;
        EXPECT_EQ(ExtractFileAndLine(location.trace.c_str(), line, file), location.result) << location.name;
        EXPECT_EQ(file, location.file) << location.name;
        EXPECT_EQ(line, location.line) << location.name;
    }
}

TEST(ScriptingExceptionTest, ARaiseReachesTheManagedCatchAfterTheBindingReleasedWhatItHeld)
{
    RaiseProbeCounters& counters = GetRaiseProbeCounters();
    // The counters outlive a single test, so they are reset before the exact counts below are
    // checked.
    counters = RaiseProbeCounters();
    void* arguments[] = {CreateScriptingString("far too long for it")};
    EXPECT_EQ(StringResult(CallScript("RaiseProbe", "CallAndCatch", arguments)),
              "Text 'far too long for it' is too long");
    EXPECT_FALSE(counters.codeAfterRaiseRan);
    EXPECT_EQ(counters.heldCreated, 1);
    // One object created and one destroyed shows that the native destructor ran although the raise
    // skipped the rest of the binding.
    EXPECT_EQ(counters.heldDestroyed, 1);

    void* shortArguments[] = {CreateScriptingString("short")};
    EXPECT_EQ(StringResult(CallScript("RaiseProbe", "CallAndCatch", shortArguments)), "returned 5");
    EXPECT_TRUE(counters.codeAfterRaiseRan);
    // The counters were not reset between the calls, so the normal return brings the total to two.
    EXPECT_EQ(counters.heldDestroyed, 2);
}

TEST(ScriptingExceptionTest, AMessageCutInsideACharacterArrivesAsValidText)
{
    // "xy" then three-byte characters: the buffer's last byte falls inside
    // one.
    std::string text = "xy";
    while (text.size() < 6000)
        text += "\xe2\x82\xac";
    void* arguments[] = {CreateScriptingString(text.c_str())};
    const std::string message = StringResult(CallScript("RaiseProbe", "CallAndCatch", arguments));
    // "Text '" + cut text: whole characters only, within the buffer.
    ASSERT_GT(message.size(), 5000U);
    EXPECT_LE(message.size(), size_t(kRaiseMessageBufferSize - 1));
    // The first 8 bytes are "Text 'xy"; after them come three-byte characters, so a remainder of 0
    // means that none was split. The input has 2 + 2000 * 3 = 6002 bytes, too many for the buffer.
    EXPECT_EQ((message.size() - 8) % 3, 0U) << message.size();
    EXPECT_EQ(message.compare(0, 8, "Text 'xy"), 0);
}

TEST(ScriptingExceptionTest, FormattingTakesOutsideTextAsAnArgument)
{
    // FormatRaiseMessage takes a va_list, which only a variadic function can build, hence this
    // small wrapper.
    auto format = [](const char* pattern, ...)
    {
        va_list arguments;
        va_start(arguments, pattern);
        std::string result = FormatRaiseMessage(pattern, arguments);
        va_end(arguments);
        return result;
    };
    // Percent signs inside an argument are copied as text and not read as further conversions.
    EXPECT_EQ(format("Tag: %s is not defined!", "%s%n"), "Tag: %s%n is not defined!");
    const std::string cut = format("%s", std::string(6000, 'a').c_str());
    EXPECT_EQ(cut.size(), size_t(kRaiseMessageBufferSize - 1));
    // A four-byte character whose last byte would not fit is dropped whole.
    const std::string four = format("%s%s", std::string(kRaiseMessageBufferSize - 3, 'a').c_str(), "\xf0\x9f\x98\x80");
    // The letters leave room for two more bytes below the limit of kRaiseMessageBufferSize - 1,
    // and the character needs four. Its first two must not stay behind as broken UTF-8.
    EXPECT_EQ(four, std::string(kRaiseMessageBufferSize - 3, 'a'));
}
} // namespace
