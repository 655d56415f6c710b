// One runtime for the whole binary: started, and the shared data loaded, once
// before the first test. The log of that load is kept for the tests that
// check it.
#include "Runtime/Mono/MonoManager.h"
#include "Tests/Mono/MonoTestSupport.h"
#include "Tests/Mono/Shared/SharedRuntime.h"

#include <gtest/gtest.h>

namespace
{
std::vector<ScriptLogEntry> gLoadLog;
std::string gLoadConsole;

class SharedRuntimeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(StartTestScriptingRuntime({MonoTestManagedFolder()}));
        ScriptLog log;
        testing::internal::CaptureStdout();
        MonoManager* manager = MakeLoadedMonoManager(MonoTestDataFolder(), DefaultTestAssemblyNames());
        gLoadConsole = testing::internal::GetCapturedStdout();
        gLoadLog = log.Entries();
        ASSERT_NE(manager, nullptr);
    }
};

testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new SharedRuntimeEnvironment);
} // namespace

const std::vector<ScriptLogEntry>& SharedLoadLog()
{
    return gLoadLog;
}

const std::string& SharedLoadConsole()
{
    return gLoadConsole;
}
