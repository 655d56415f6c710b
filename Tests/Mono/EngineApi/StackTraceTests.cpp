/*
 * Checks how managed stack traces and exceptions are turned into text, by invoking the engine's
 * managed stack trace methods through Mono. Test scripts supply the exceptions and stack traces,
 * the helpers pass them to the utility, and the results come back as UTF-8 strings for comparison.
 * Paths in the output depend on a static source root in the managed class, which outlives a single
 * test; SourceRoot therefore changes it for one scope and puts the old value back.
 */
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Mono/EngineApi/EngineApiTestSupport.h"

#include <gtest/gtest.h>

#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// Found through the method table instead of by name: it is whichever class declares the
// kScriptingExtractStackTrace method.
MonoClass* StackTraceUtilityClass()
{
    return mono_method_get_class(GetScriptingClassTable().GetMethod(kScriptingExtractStackTrace));
}

MonoObject* InvokeUtility(const char* name, int parameters, void** arguments)
{
    MonoMethod* method = mono_class_get_method_from_name(StackTraceUtilityClass(), name, parameters);
    EXPECT_NE(method, nullptr) << name;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    EXPECT_EQ(exception, nullptr) << name;
    return result;
}

// The two strings are managed out parameters, so the addresses of the local pointers are passed.
// Results go through references because ASSERT_EQ needs a function returning void; if the call
// throws, message and trace keep their earlier contents.
void Extract(MonoObject* exception, std::string& message, std::string& trace)
{
    MonoString* managedMessage = nullptr;
    MonoString* managedTrace = nullptr;
    void* arguments[] = {exception, &managedMessage, &managedTrace};
    MonoObject* thrown = nullptr;
    mono_runtime_invoke(GetScriptingClassTable().GetMethod(kScriptingExtractStringFromExceptionInternal), nullptr,
                        arguments, &thrown);
    ASSERT_EQ(thrown, nullptr);
    message = MonoStringToUTF8(managedMessage);
    trace = MonoStringToUTF8(managedTrace);
}

std::string Postprocess(const std::string& text, bool strip)
{
    // mono_runtime_invoke takes value types by address but objects as the pointer itself, hence
    // &flag beside the bare string.
    MonoBoolean flag = strip ? 1 : 0;
    void* arguments[] = {CreateScriptingStringFromStdString(text), &flag};
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(GetScriptingClassTable().GetMethod(kScriptingPostprocessStacktrace),
                                             nullptr, arguments, &thrown);
    EXPECT_EQ(thrown, nullptr);
    return StringResult(result);
}

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

std::string Format(MonoObject* stackTrace)
{
    void* arguments[] = {stackTrace};
    return StringResult(InvokeUtility("FormatStackTrace", 1, arguments));
}

// Sets the source root for the scope, restoring the host's.
class SourceRoot
{
public:
    // The old root is read before Set overwrites it, and is kept as a std::string so that no
    // managed pointer has to stay alive until the destructor.
    explicit SourceRoot(const std::string& root)
    {
        MonoClassField* field = mono_class_get_field_from_name(StackTraceUtilityClass(), "sourceRoot");
        MonoString* previous = nullptr;
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), StackTraceUtilityClass()), field, &previous);
        m_Previous = MonoStringToUTF8(previous);
        Set(root);
    }
    ~SourceRoot() { Set(m_Previous); }

private:
    static void Set(const std::string& root)
    {
        void* arguments[] = {CreateScriptingStringFromStdString(root)};
        InvokeUtility("SetProjectFolder", 1, arguments);
    }
    std::string m_Previous;
};

// The slash is kept: "/a/b/X.cs" gives "/a/b/". With no slash, npos + 1 wraps to 0 and the result
// is empty.
std::string ScriptsFolder()
{
    const std::string source = EngineApiScriptsSource();
    return source.substr(0, source.rfind('/') + 1);
}

TEST(StackTraceTest, NestedExceptionsGiveTheInnermostMessageAndTraceFirst)
{
    std::string message, trace;
    Extract(CallScript("Traces", "Nested"), message, trace);
    EXPECT_EQ(message, "InvalidOperationException: innermost");
    EXPECT_NE(FirstLine(trace).find("Innermost"), std::string::npos) << trace;
    EXPECT_NE(trace.find("ArgumentException: middle"), std::string::npos) << trace;
    EXPECT_LT(trace.find("Innermost"), trace.find("Middle")) << trace;

    // A message of only white space leaves the type name alone, without the ": " separator.
    Extract(CallScript("Traces", "WhiteSpaceMessage"), message, trace);
    EXPECT_EQ(message, "InvalidOperationException");
}

TEST(StackTraceTest, FormattedFramesNameTypeMethodParametersAndLocation)
{
    // Cutting at " (at " compares the signature apart from the path and line number that follow
    // it.
    const std::string bare = FirstLine(Format(CallScript("Traces", "HereWithoutParameters")));
    EXPECT_EQ(bare.substr(0, bare.find(" (at ")), "Traces:HereWithoutParameters()");
    EXPECT_NE(bare.find(" (at " + EngineApiScriptsSource() + ":"), std::string::npos) << bare;

    int a = 1;
    void* arguments[] = {&a, CreateScriptingString("b")};
    const std::string global = FirstLine(Format(CallScript("GlobalTraces", "Here", arguments)));
    EXPECT_EQ(global.substr(0, global.find(" (at ")), "GlobalTraces:Here(Int32, String)");

    // Set only now, since the checks above expect the full path; from here the folder prefix is
    // gone from the location.
    SourceRoot root(ScriptsFolder());
    const std::string relative = FirstLine(Format(CallScript("Traces", "HereWithoutParameters")));
    EXPECT_NE(relative.find(" (at EngineApiScripts.cs:"), std::string::npos) << relative;
    EXPECT_EQ(relative.back(), ')');
}

TEST(StackTraceTest, PostprocessingRewritesRuntimeFramesToTheEngineForm)
{
    // With stripping on, the System.Collections frame disappears while System.Linq stays but loses
    // its "<5f2a>:0" location. In both modes the "[0x...]" offset is dropped and "/project/" is
    // cut from the start of the script's path.
    SourceRoot root("/project/");
    const std::string runtimeTrace = "  at System.Collections.Hidden.Get () [0x00001] in <5f2a>:0\n"
                                     "  at System.Linq.Visible.Run () [0x0000c] in <5f2a>:0\n"
                                     "  at Game.Tick () [0x00010] in /project/Assets/Game.cs:12 \n";
    EXPECT_EQ(Postprocess(runtimeTrace, true), "System.Linq.Visible.Run ()\n"
                                               "Game.Tick () (at Assets/Game.cs:12)\n");
    EXPECT_EQ(Postprocess(runtimeTrace, false), "System.Collections.Hidden.Get () (at <5f2a>:0)\n"
                                                "System.Linq.Visible.Run () (at <5f2a>:0)\n"
                                                "Game.Tick () (at Assets/Game.cs:12)\n");
    // Backslashes become slashes, and the root stays because "/project/" is not at the start of
    // "C:/project/Game.cs". The input has no indentation or final newline, yet the output line
    // still ends in one.
    EXPECT_EQ(Postprocess("at Game.Tick () [0x00010] in C:\\project\\Game.cs:7", true),
              "Game.Tick () (at C:/project/Game.cs:7)\n");
    EXPECT_EQ(Postprocess("", true), "");
}

TEST(StackTraceTest, ScriptExceptionIsLoggedWithTheScriptsFileAndLine)
{
    // Capturing has to start before the call, because the exception is logged while CallScript
    // runs.
    testing::internal::CaptureStdout();
    EXPECT_EQ(CallScript("Traces", "Throws"), nullptr);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("InvalidOperationException: thrown by a script"), std::string::npos) << console;
    EXPECT_NE(console.find("(Filename: " + EngineApiScriptsSource() +
                           " Line: " + std::to_string(ThrowLineOf(EngineApiScriptsSource())) + ")"),
              std::string::npos)
        << console;
}
} // namespace
