// Remote-call names bound on the loading thread: a background level load
// binds a script whose class has a marked method, and the name reaches the
// peer on the main thread. A binary of its own so that the ThreadSanitizer
// step builds and runs little.

#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Network/Kit/NetKitPeer.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Network/Rpc/RpcTestSupport.h"
#include "Tests/Support/FreshProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

using namespace rpc_tests;

namespace
{
// Whether the level's name was registered off the main thread, as the
// loading thread's rebuild of the script does it.
std::atomic<bool> gLevelNameFromOtherThread{false};
std::atomic<bool> gLevelNameFromMainThread{false};

void RecordThenRegister(MonoScript& script, const char* methodName)
{
    if (std::string(methodName) == "FromLoadedLevel")
        (Thread::CurrentThreadIsMainThread() ? gLevelNameFromMainThread : gLevelNameFromOtherThread).store(true);
    RegisterRPCName(script, methodName);
}
} // namespace

TEST(RemoteCallThreadTest, ANameBoundByABackgroundLevelLoadReachesThePeerOnTheNextFrame)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartServer();
            SetRegisterRPCFunction(&RecordThenRegister);
            const std::vector<std::string> before = GetKnownRPCNames();
            ASSERT_EQ(std::count(before.begin(), before.end(), "FromLoadedLevel"), 0);

            // Level 1 holds the script LevelReceiver and nothing that uses it:
            // only the loading thread binds it.
            PreloadLevelOperation* operation = LoadLevelAsync("", 1, true, false);
            ASSERT_NE(operation, nullptr);
            const bool done = RunFrames({}, [&] { return operation->IsDone(); });
            operation->Release();
            ASSERT_TRUE(done);
            EXPECT_TRUE(gLevelNameFromOtherThread.load());
            EXPECT_FALSE(gLevelNameFromMainThread.load());
            const std::vector<std::string> after = GetKnownRPCNames();
            EXPECT_EQ(std::count(after.begin(), after.end(), "FromLoadedLevel"), 1);

            RunFrameCount({}, 1);
            std::string error;
            NetBitStream packet;
            NetBitStream payload = CallHeader(kTargetID, 0);
            payload.Write32(1);
            WriteRpcPacket(packet, "FromLoadedLevel", payload.GetData(), UInt32(payload.GetNumberOfBitsUsed()),
                           nullptr);
            EXPECT_TRUE(network.GetPeer().ProcessRpcPacket(packet.GetData(), packet.GetNumberOfBytesUsed(),
                                                           SystemAddress(kLoopback, 9), error))
                << error;
        });
}
