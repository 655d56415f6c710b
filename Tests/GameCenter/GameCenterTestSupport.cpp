/*
 * Sets up a scripting runtime around a recording platform class and steps the game service by
 * hand, so that a test can make a request, settle it and read back what the managed side received.
 * Completions arrive through the main run loop or the service's threads, replies wait in the
 * callback queue, and the platform class logs them as text when they are delivered.
 * StartGameCenterRuntime has to run first, because the log and the arming call go through the
 * class it loads. File-level variables carry the outcome of the cross-thread push from the managed
 * hook to the accessors.
 */
#include "Tests/GameCenter/GameCenterTestSupport.h"

#include "PlatformDependent/iPhonePlayer/GameCenterAchievements.h"
#include "PlatformDependent/iPhonePlayer/GameCenterCallbackQueue.h"
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
#include "PlatformDependent/iPhonePlayer/RunLoop.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Mono/MonoTestSupport.h"
#include "Tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <mono/metadata/loader.h>

namespace
{
const std::string kDataFolder = TestsBuildFolder() + "/GameCenter/Data";

// The fixture's "Test_QueueFromInside": a push made while a reply is being
// delivered.
void QueueFromInside()
{
    GameCenterQueueCallback("ScoreCallbackWrapper", 7);
}

// Still joinable after its function ends, so it must be joined before it is assigned again or the
// process exits; otherwise std::thread terminates the program.
std::thread gPusher;
std::atomic<bool> gPushed{false};
bool gPushedDuringDelivery = false;

// Inside a delivery: a push from another thread must wait for the delivery's
// end. The thread is given time to get as far as it can.
void QueueFromAnotherThread()
{
    gPushed = false;
    gPusher = std::thread(
        []
        {
            GameCenterQueueCallback("ProgressCallbackWrapper", 3);
            gPushed = true;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A snapshot taken while the delivery is still running. gPushed itself turns true later, once
    // the push gets through, so it could not answer the question afterwards.
    gPushedDuringDelivery = gPushed;
}

// The graphics device of these tests: it counts uploads and those made off
// the main thread, where the real device would fault.
class MainThreadCheckingDevice : public GfxDeviceNull
{
public:
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const UInt8* data, int dataSize, int width,
                         int height, int format, int mipCount, UInt32 uploadFlags, int skipMipLevels, int usage,
                         int colorSpace) override
    {
        ++uploads;
        if (!Thread::CurrentThreadIsMainThread())
            ++offMainThread;
        GfxDeviceNull::UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags,
                                       skipMipLevels, usage, colorSpace);
    }

    // Atomic because an upload may come from a thread other than the one that reads the counts.
    std::atomic<int> uploads{0};
    std::atomic<int> offMainThread{0};
};

MainThreadCheckingDevice gDevice;

MonoClass* PlatformClass()
{
    return GetScriptingClassTable().GetClass(kScriptingGameCenterPlatform);
}
} // namespace

void StartGameCenterRuntime(const char* systemVersion)
{
    SetSystemVersion(systemVersion);
    Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    SetGfxDevice(&gDevice);
    // A failed ASSERT returns from this function only; the calling test goes on unless it checks
    // for the failure itself.
    ASSERT_TRUE(StartTestScriptingRuntime({kDataFolder + "/Managed"}));
    mono_add_internal_call("OrvexEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Test_QueueFromInside",
                           reinterpret_cast<const void*>(&QueueFromInside));
    mono_add_internal_call("OrvexEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Test_QueueFromAnotherThread",
                           reinterpret_cast<const void*>(&QueueFromAnotherThread));
    ASSERT_NE(MakeLoadedMonoManager(kDataFolder, {"OrvexEngine.dll"}), nullptr);
    ASSERT_NE(PlatformClass(), nullptr);
    CallStaticMethodByName(PlatformClass(), "MarkMainThread", nullptr);
    GameCenterService::Get().Reset();
    GameCenterClearCallbackQueue();
    GameCenterResetAchievementCache();
}

int GameCenterTextureUploads()
{
    return gDevice.uploads;
}

int GameCenterOffMainThreadTextureUploads()
{
    return gDevice.offMainThread;
}

GameCenterImage PlainGameCenterPicture()
{
    GameCenterImage picture;
    // The callback writes to a local by reference, so it has to run before this function returns;
    // draining the main run loop on the next line makes that happen.
    GameCenterService::Get().LoadPhoto("G:1", [&picture](const GameCenterImage* image, const GameCenterError*)
                                       { picture = *image; });
    RunGameCenterMainLoop();
    return picture;
}

std::string TakeGameCenterLog()
{
    return StringResult(CallStaticMethodByName(PlatformClass(), "TakeLog", nullptr));
}

void RunGameCenterMainLoop()
{
    // With a zero timeout a call does not wait. Looping until no source was handled also runs work
    // that was posted by the work just done.
    while (GetMainRunLoop().RunInMode(0.0, true) == RunLoop::kRunHandledSource)
    {
    }
}

std::string SettleGameCenter()
{
    RunGameCenterMainLoop();
    GameCenterService::Get().WaitForThreads();
    // A reply may queue another one while it is delivered, as QueueFromInside does, so the queue
    // is processed until its count is zero.
    while (GameCenterGetQueuedCallbackCount() > 0)
        GameCenterProcessCallbackQueue();
    return TakeGameCenterLog();
}

void ArmGameCenterOtherThreadPush()
{
    CallStaticMethodByName(PlatformClass(), "ArmPushFromAnotherThread", nullptr);
}

bool GameCenterOtherThreadPushFinishedDuringDelivery()
{
    return gPushedDuringDelivery;
}

void JoinGameCenterOtherThreadPush()
{
    // False when no push was started or it was already joined, which makes repeated calls
    // harmless.
    if (gPusher.joinable())
        gPusher.join();
}
