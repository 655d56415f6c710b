/*
 * Queues an operation that creates a managed string on the loading thread, waits for it, and then
 * stops the thread without ending its use. Doing this twice shows that a restarted thread attaches
 * to the scripting runtime again.
 */
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Mono/Shared/SharedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>

namespace
{
// Makes a managed string on the loading thread.
class ManagedWorkOperation : public PreloadManagerOperation
{
public:
    void Perform() override
    {
        attachCount = GetScriptingAttachCount();
        made = MonoStringToUTF8(CreateScriptingString("made on the loading thread"));
        // Marked done last, because the waiting test reads the two results once the operation is
        // finished.
        SetDone();
    }

    int attachCount = 0;
    std::string made;
};

TEST(PreloadThreadTest, TheLoadingThreadRunsManagedCodeAndStartsAgainAfterANonFinalStop)
{
    EXPECT_NE(GetEngineSeams().attachThreadToScriptingDomain, nullptr);
    PreloadManager& manager = GetPreloadManager();
    for (int round = 0; round < 2; ++round)
    {
        ManagedWorkOperation* operation = new ManagedWorkOperation();
        manager.AddToQueue(operation);
        manager.WaitForAllAsyncOperationsToComplete();
        EXPECT_TRUE(operation->IsDone()) << round;
        // One attachment in both rounds means that the stop before the second round undid the
        // first attachment.
        EXPECT_EQ(operation->attachCount, 1) << round;
        EXPECT_EQ(operation->made, "made on the loading thread") << round;
        // The results are read before this, since the test gives up its reference here.
        operation->Release();
        // What the assembly reload does: the thread ends (and detaches) and
        // runs again with the next operation.
        manager.StopThreadUntilNextOperation();
        EXPECT_FALSE(manager.IsThreadRunning());
    }
}
} // namespace
