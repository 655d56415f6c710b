// The game service bridge against the real managed runtime and the stand-in
// service. Availability and the domain are decided once per process, so each
// case runs in a fresh process of its own and starts the runtime there.
#include "PlatformDependent/iPhonePlayer/GameCenterCallbackQueue.h"
#include "PlatformDependent/iPhonePlayer/GameCenterPlatformState.h"
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
#include "PlatformDependent/iPhonePlayer/RunLoop.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/GameCenter/GameCenterTestSupport.h"
#include "Tests/Mono/MonoTestSupport.h"
#include "Tests/Support/FreshProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/loader.h>

namespace
{
// Four replies are queued together and then taken out one per processing call.
// kGameCenterNoArgument leaves the parentheses empty, whereas 0 and -5 are passed on as ordinary
// arguments, so neither may be mistaken for "no argument".
TEST(GameCenterQueueTest, QueuedRepliesArriveOnePerCallOldestFirst)
{
    RunInFreshProcess(
        []
        {
            StartGameCenterRuntime();
            struct Case
            {
                const char* method;
                int argument;
                const char* expected;
            };
            const Case cases[] = {
                {"TriggerUsersCallbackWrapper", kGameCenterNoArgument, "TriggerUsersCallbackWrapper()@main;"},
                {"ProgressCallbackWrapper", 0, "ProgressCallbackWrapper(0)@main;"},
                {"ProgressCallbackWrapper", -5, "ProgressCallbackWrapper(-5)@main;"},
                {"TriggerFriendsCallbackWrapper", 1, "TriggerFriendsCallbackWrapper(1)@main;"},
            };
            for (const Case& entry : cases)
                GameCenterQueueCallback(entry.method, entry.argument);
            for (const Case& entry : cases)
            {
                GameCenterProcessCallbackQueue();
                EXPECT_EQ(TakeGameCenterLog(), entry.expected);
            }
            // A fifth call finds the queue empty and must deliver nothing.
            GameCenterProcessCallbackQueue();
            EXPECT_EQ(TakeGameCenterLog(), "");
        });
}

// A reply whose method does not exist is still taken off the queue and uses up its processing
// call. One entry is left after the first call, and the valid reply behind it comes with the
// second call rather than in the same one.
TEST(GameCenterQueueTest, AMissingMethodIsReportedAndTheNextReplyComesNextFrame)
{
    RunInFreshProcess(
        []
        {
            StartGameCenterRuntime();
            // Has to be in place before the queue is processed, since the failure is reported
            // during that call.
            ScriptLog log;
            GameCenterQueueCallback("FriendsCallbackWrapper", 0);
            GameCenterQueueCallback("ProgressCallbackWrapper", 1);
            GameCenterProcessCallbackQueue();
            EXPECT_EQ(log.CountContaining("Couldn't call method FriendsCallbackWrapper in class"), 1);
            EXPECT_EQ(TakeGameCenterLog(), "");
            EXPECT_EQ(GameCenterGetQueuedCallbackCount(), 1);
            GameCenterProcessCallbackQueue();
            EXPECT_EQ(TakeGameCenterLog(), "ProgressCallbackWrapper(1)@main;");
        });
}

// Nothing in this test queues the 7: it is pushed while the reply with 2 is being delivered. The
// push must neither block, being on the delivering thread, nor be delivered within the same
// processing call. The next test covers a push from a different thread, which has to wait.
TEST(GameCenterQueueTest, APushFromInsideADeliveryIsQueued)
{
    RunInFreshProcess(
        []
        {
            StartGameCenterRuntime();
            GameCenterQueueCallback("ScoreCallbackWrapper", 2);
            GameCenterProcessCallbackQueue();
            EXPECT_EQ(TakeGameCenterLog(), "ScoreCallbackWrapper(2)@main;");
            GameCenterProcessCallbackQueue();
            EXPECT_EQ(TakeGameCenterLog(), "ScoreCallbackWrapper(7)@main;");
        });
}

TEST(GameCenterQueueTest, APushFromAnotherThreadWaitsForTheDelivery)
{
    RunInFreshProcess(
        []
        {
            StartGameCenterRuntime();
            // Arms the push before the delivery that sets it off; the ProgressCallbackWrapper(3)
            // seen at the end comes from that other thread.
            ArmGameCenterOtherThreadPush();
            // Without a second argument the reply is delivered with empty parentheses.
            GameCenterQueueCallback("TriggerAchievementDescriptionCallback");
            GameCenterProcessCallbackQueue();
            // The join comes before the checks, because until the other thread is done its push
            // may not be in the queue yet and the count of 1 would depend on timing.
            JoinGameCenterOtherThreadPush();
            EXPECT_FALSE(GameCenterOtherThreadPushFinishedDuringDelivery());
            EXPECT_EQ(TakeGameCenterLog(), "TriggerAchievementDescriptionCallback()@main;");
            EXPECT_EQ(GameCenterGetQueuedCallbackCount(), 1);
            GameCenterProcessCallbackQueue();
            EXPECT_EQ(TakeGameCenterLog(), "ProgressCallbackWrapper(3)@main;");
        });
}

// Runs the queue the way the player loop does, through the installed seam instead of a direct
// call. Two replies are queued and one step is run, so the log must hold just the first: a step
// delivers one reply per frame and does not empty the queue.
TEST(GameCenterQueueTest, ThePlayerLoopSeamDrainsTheQueue)
{
    RunInFreshProcess(
        []
        {
            StartGameCenterRuntime();
            InstallGameCenterPlayerLoopSeam();
            GameCenterQueueCallback("ProgressCallbackWrapper", 1);
            GameCenterQueueCallback("ProgressCallbackWrapper", 0);
            RunPlayerLoopStep(GetPlayerLoopSeams().gameCenterProcessCallbackQueue);
            EXPECT_EQ(TakeGameCenterLog(), "ProgressCallbackWrapper(1)@main;");
        });
}

// Calls the managed class directly, without the queue, from the main thread and then from a new
// one. The log shows that each call runs on the thread that made it, and the attach count is back
// at 0 after both.
TEST(GameCenterCallStaticTest, AnotherThreadIsAttachedForTheCallOnly)
{
    RunInFreshProcess(
        []
        {
            StartGameCenterRuntime();
            GameCenterCallStatic("ClearFriends", 3);
            EXPECT_EQ(GetScriptingAttachCount(), 0);
            EXPECT_EQ(TakeGameCenterLog(), "ClearFriends(3)@main;");

            // Starts at -1, a value the check would reject, so the test cannot pass unless the
            // handler really stored its count.
            int attachesAfter = -1;
            std::thread handler(
                [&]
                {
                    GameCenterCallStatic("ClearFriends", 4);
                    // Read on the handler thread right after the call, before the thread ends, so
                    // that the thread's exit cannot hide an attachment left behind.
                    attachesAfter = GetScriptingAttachCount();
                });
            handler.join();
            EXPECT_EQ(attachesAfter, 0);
            EXPECT_EQ(TakeGameCenterLog(), "ClearFriends(4)@other;");
        });
}

// Four helper threads occupy the attach table while a fifth thread tries a call. That call must
// reach no managed method and must leave one message naming the method. The mutex, the condition
// variable and the two flags fix the order: all four attached, the call tried, then the release.
TEST(GameCenterCallStaticTest, AFullAttachTableCallsNothingAndNamesTheMethod)
{
    RunInFreshProcess(
        []
        {
            StartGameCenterRuntime();
            // Four threads hold the table until the call was tried.
            std::mutex mutex;
            std::condition_variable changed;
            int attached = 0;
            bool release = false;
            std::vector<std::thread> holders;
            for (int index = 0; index < 4; ++index)
            {
                holders.emplace_back(
                    [&]
                    {
                        // Attaches before counting itself, so a count of 4 means that four
                        // attachments are really held.
                        AttachToScriptingDomain(mono_get_root_domain());
                        std::unique_lock<std::mutex> lock(mutex);
                        ++attached;
                        changed.notify_all();
                        // The predicate covers wakeups that are not the release, such as the
                        // notifications the other holders send while they count themselves.
                        changed.wait(lock, [&] { return release; });
                        // Lets go of the mutex before detaching, so the holders do not wait for
                        // one another on the way out.
                        lock.unlock();
                        // Detaching happens on the thread that attached, which is why each holder
                        // stays alive until the release.
                        DetachFromScriptingDomain();
                    });
            }
            {
                std::unique_lock<std::mutex> lock(mutex);
                // Without this wait the handler could start early, find a free place in the table
                // and make its call.
                changed.wait(lock, [&] { return attached == 4; });
            }
            ScriptLog log;
            std::thread handler([] { GameCenterCallStatic("ClearFriends", 5); });
            // The handler is joined before the release, so its call was tried with the table still
            // full.
            handler.join();
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Set under the mutex so that a holder which has just tested the predicate but is
                // not yet waiting cannot miss the notification.
                release = true;
            }
            changed.notify_all();
            // The holders use the mutex and the flags by reference, so they must end before these
            // locals go out of scope.
            for (std::thread& holder : holders)
                holder.join();
            EXPECT_EQ(log.CountContaining("Game Center could not call ClearFriends"), 1);
            EXPECT_EQ(TakeGameCenterLog(), "");
        });
}

// Covers two ways to be unavailable: no service on 6.1, and a service present on 4.0. In both,
// every question gets an empty or false answer and no call reaches the service.
TEST(GameCenterStateTest, WithoutTheServiceOrBelow41TheWarningComesOnceAndEveryAnswerIsEmpty)
{
    struct Case
    {
        bool exists;
        const char* version;
    };
    for (const Case& entry : {Case{false, "6.1"}, Case{true, "4.0"}})
    {
        RunInFreshProcess(
            [entry]
            {
                StartGameCenterRuntime(entry.version);
                // Comes before the first GameCenterPlatformState::Get(), since availability is
                // settled once and a later change would not be noticed.
                GameCenterService::Get().SetExists(entry.exists);
                ScriptLog log;
                testing::internal::CaptureStdout();
                GameCenterPlatformState& state = GameCenterPlatformState::Get();
                // A second Get() and the two requests after it give the warning further chances to
                // repeat.
                GameCenterPlatformState::Get();
                state.Authenticate();
                state.LoadFriends();
                const std::string console = testing::internal::GetCapturedStdout();
                // Equal first and last positions mean the text occurs at most once. They are also
                // equal when it does not occur at all, so the next check is needed to rule that
                // out.
                EXPECT_EQ(console.find("Warning, GameCenter is not supported on this device\n"),
                          console.rfind("Warning, GameCenter is not supported on this device\n"));
                EXPECT_NE(console.find("Warning, GameCenter is not supported on this device\n"), std::string::npos);
                EXPECT_FALSE(state.IsAvailable());
                // The queue has not been processed here, so the refusal is a direct call made
                // before Authenticate returns.
                EXPECT_EQ(TakeGameCenterLog(), "AuthenticateCallbackWrapper(0)@main;");
                // The engine's class has no FriendsCallbackWrapper either.
                EXPECT_EQ(log.CountContaining("Couldn't call method FriendsCallbackWrapper in class"), 1);
                EXPECT_EQ(state.GetUserName(), "");
                EXPECT_EQ(state.GetUserID(), "");
                EXPECT_FALSE(state.IsAuthenticated());
                EXPECT_FALSE(state.IsUnderage());
                EXPECT_TRUE(GameCenterService::Get().GetCalls().empty());
            });
    }
}

TEST(GameCenterStateTest, AuthenticationQueuesItsAnswerAndASecondOneAnswersAtOnce)
{
    RunInFreshProcess(
        []
        {
            StartGameCenterRuntime("4.3");
            GameCenterPlatformState& state = GameCenterPlatformState::Get();
            ASSERT_TRUE(state.IsAvailable());
            // Holding the completion separates the request from its answer: while it is held, one
            // completion is pending and no reply may be in the queue.
            GameCenterService::Get().SetHoldCompletions(true);
            state.Authenticate();
            EXPECT_EQ(GameCenterService::Get().GetHeldCompletionCount(), 1);
            EXPECT_EQ(GameCenterGetQueuedCallbackCount(), 0);

            testing::internal::CaptureStdout();
            GameCenterService::Get().ReleaseHeldCompletions();
            RunGameCenterMainLoop();
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "User authenticated\n");
            GameCenterProcessCallbackQueue();
            EXPECT_EQ(TakeGameCenterLog(), "AuthenticateCallbackWrapper(1)@main;");
            EXPECT_TRUE(state.IsAuthenticated());
            EXPECT_EQ(state.GetUserName(), "Player");
            EXPECT_EQ(state.GetUserID(), "G:1");

            // Already authenticated: 1 before the call returns, no request.
            state.Authenticate();
            // No processing call comes before this check, unlike the first time, which shows that
            // the second answer bypasses the queue.
            EXPECT_EQ(TakeGameCenterLog(), "AuthenticateCallbackWrapper(1)@main;");
            EXPECT_EQ(GameCenterService::Get().GetCalls(), std::vector<std::string>{"authenticate"});
        });
}

TEST(GameCenterStateTest, AFailedAuthenticationPrintsItsErrorAndQueuesZero)
{
    RunInFreshProcess(
        []
        {
            StartGameCenterRuntime();
            GameCenterService::Get().FailRequest("authenticate",
                                                 GameCenterError{"The user cancelled.", "GKErrorDomain", 2});
            // The error arrives on a worker, yet the reply is logged on the main thread, because
            // it goes through the queue and is delivered by the thread that processes it.
            GameCenterService::Get().SetDelivery(kGameCenterDeliverOnWorkerThread);
            testing::internal::CaptureStdout();
            GameCenterPlatformState::Get().Authenticate();
            // Both the printed line and the queued reply come from the worker, so it has to finish
            // before either is looked at.
            GameCenterService::Get().WaitForThreads();
            EXPECT_EQ(testing::internal::GetCapturedStdout(),
                      "Failed to authenticate local user The user cancelled.\n");
            GameCenterProcessCallbackQueue();
            EXPECT_EQ(TakeGameCenterLog(), "AuthenticateCallbackWrapper(0)@main;");
            EXPECT_FALSE(GameCenterPlatformState::Get().IsAuthenticated());
        });
}
} // namespace
