/*
 * Runs small managed probes in the already started runtime to check its process-wide setup: the
 * root domain, floating-point precision, survival of an exception on a managed thread, and which
 * assemblies count as platform assemblies. The results come back as managed objects and are
 * unpacked by the helpers.
 */
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Mono/Shared/SharedRuntime.h"

#include <gtest/gtest.h>

namespace
{
TEST(MonoRuntimeTest, ManagedCodeRunsInTheRootDomain)
{
    EXPECT_TRUE(IsScriptingRuntimeStarted());
    EXPECT_EQ(StringResult(CallScript("RuntimeProbe", "DomainName")), "Orvex Root Domain");
    // The runtime exists once per process.
    EXPECT_FALSE(StartScriptingRuntime({MonoTestManagedFolder()}, MonoTestManagedFolder()));
}

TEST(MonoRuntimeTest, FloatExpressionsKeepDoubleIntermediates)
{
    // a = 2^24 in a field: (a + 1) - a stored as float is 1 in double, 0 in
    // single precision.
    EXPECT_EQ(FloatResult(CallScript("RuntimeProbe", "FloatIntermediate")), 1.0F);
    // The array holds a pointer to the raw float, the form in which Mono's invocation takes a
    // value type; a boxed object would not do.
    float value = 2.5F;
    void* arguments[] = {&value};
    EXPECT_EQ(StringResult(CallScript("RuntimeProbe", "FormatFloat", arguments)), "2.50");
}

TEST(MonoRuntimeTest, AnExceptionOnAManagedThreadOfItsOwnLeavesTheProcessRunning)
{
    // Both streams are captured and dropped, so whatever the exception prints stays out of the
    // test output.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    MonoObject* result = CallScript("RuntimeProbe", "ThrowOnOwnThread");
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    ASSERT_NE(result, nullptr);
    // A second call shows that the runtime still executes managed code afterwards.
    EXPECT_EQ(StringResult(CallScript("RuntimeProbe", "DomainName")), "Orvex Root Domain");
}

TEST(MonoRuntimeTest, PlatformAssembliesAreThoseOfTheSearchPaths)
{
    // One capture spans both queries, so the comparison also fixes the order of their lines.
    testing::internal::CaptureStdout();
    const bool platform = IsPlatformAssembly((MonoTestManagedFolder() + "/OrvexEngine.dll").c_str());
    const bool other = IsPlatformAssembly("/elsewhere/Game.dll");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(platform);
    EXPECT_FALSE(other);
    EXPECT_EQ(printed, "Platform assembly: " + MonoTestManagedFolder() +
                           "/OrvexEngine.dll (this message is harmless)\n"
                           "Non platform assembly: /elsewhere/Game.dll (this message is harmless)\n");
}
} // namespace
