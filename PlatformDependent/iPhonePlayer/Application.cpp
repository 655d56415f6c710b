/*
 * Drives the main run loop from launch to termination and passes queued lifecycle events to the
 * current delegate. Events from any source become closures on the loop, so Deliver runs there.
 * Termination takes another path: a flag is raised and the loop is stopped, after which
 * ApplicationMain leaves its loop, joins the helper threads and tells the delegate last.
 */
#include "PlatformDependent/iPhonePlayer/Application.h"

#include "PlatformDependent/iPhonePlayer/RunLoop.h"

#include <atomic>
#include <csignal>
#include <limits>
#include <thread>
#include <vector>

namespace
{
// Written by the signal handler, hence the volatile sig_atomic_t type.
volatile std::sig_atomic_t gTerminationRequested = 0;
// Main thread: the delegate of the running application.
ApplicationDelegate* gDelegate = nullptr;
// Never destroyed: a quit may end the process while a helper still runs.
std::vector<std::thread>* gThreads = nullptr;

void HandleTerminationSignal(int)
{
    RequestApplicationTermination();
}

void InstallTerminationSignalHandlers()
{
    struct sigaction action = {};
    action.sa_handler = &HandleTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void Deliver(LifecycleEvent event)
{
    if (gDelegate == nullptr)
        return;
    switch (event)
    {
    case kLifecycleResignActive:
        gDelegate->WillResignActive();
        break;
    case kLifecycleBecomeActive:
        gDelegate->DidBecomeActive();
        break;
    case kLifecycleEnterBackground:
        gDelegate->DidEnterBackground();
        break;
    case kLifecycleEnterForeground:
        gDelegate->WillEnterForeground();
        break;
    case kLifecycleMemoryWarning:
        gDelegate->DidReceiveMemoryWarning();
        break;
    // Only raises the request. WillTerminate is called later by ApplicationMain, after the helpers
    // have been joined.
    case kLifecycleTerminate:
        RequestApplicationTermination();
        break;
    }
}
} // namespace

void ApplicationMain(ApplicationDelegate& delegate, const LaunchOptions& options)
{
    RunLoop& runLoop = GetMainRunLoop();
    gDelegate = &delegate;
    InstallTerminationSignalHandlers();

    delegate.DidFinishLaunchingWithOptions(options);
    // The system activates a launched application.
    PostLifecycleEvent(kLifecycleBecomeActive);

    // The flag is tested again whenever RunInMode returns. If termination was requested during
    // launch, the loop is never entered.
    while (gTerminationRequested == 0)
        runLoop.RunInMode(std::numeric_limits<double>::infinity(), true);

    // Helpers waiting on the main thread are released, then joined, so that
    // nothing runs beside the clean-up.
    runLoop.CancelPendingTasks();
    if (gThreads != nullptr)
    {
        for (std::thread& thread : *gThreads)
            thread.join();
        gThreads->clear();
    }
    delegate.WillTerminate();
    // The delegate belongs to the caller, so an event delivered after this point is dropped by
    // Deliver.
    gDelegate = nullptr;
}

void PostLifecycleEvent(LifecycleEvent event)
{
    GetMainRunLoop().InjectEvent([event] { Deliver(event); });
}

void RequestApplicationTermination()
{
    // The flag goes up before the loop is stopped. In the other order the loop could wake, still
    // read 0 and go back to waiting.
    gTerminationRequested = 1;
    GetMainRunLoop().Stop();
}

bool IsApplicationTerminating()
{
    return gTerminationRequested != 0;
}

// The thread starts at once and is kept for the join in ApplicationMain, so a body that does not
// return holds up the whole shutdown.
void DetachApplicationThread(std::function<void()> body)
{
    if (gThreads == nullptr)
        gThreads = new std::vector<std::thread>();
    gThreads->emplace_back(std::move(body));
}
