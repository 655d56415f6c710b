#pragma once

// The application-object stand-in: runs the main run loop for a delegate and
// turns the system's lifecycle events into delegate calls, one at a time on
// the main thread. Events come from tests (PostLifecycleEvent) or from the
// process's signals: SIGINT and SIGTERM request termination, which the run
// loop carries out on the main thread (the signal handler only sets a flag and
// wakes the loop). Termination ends the loop, then the delegate hears
// WillTerminate and ApplicationMain returns.

#include <functional>

// What the system launched the application with; the hand-overs are opaque to
// the framework.
struct LaunchOptions
{
    const void* localNotification = nullptr;
    const void* remoteNotification = nullptr;
};

class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;

    // Launching is over; the answer is the application's own and changes
    // nothing here.
    virtual bool DidFinishLaunchingWithOptions(const LaunchOptions& options) = 0;
    virtual void WillResignActive() {}
    virtual void DidBecomeActive() {}
    virtual void DidEnterBackground() {}
    virtual void WillEnterForeground() {}
    virtual void DidReceiveMemoryWarning() {}
    virtual void WillTerminate() {}
};

enum LifecycleEvent
{
    kLifecycleResignActive,
    kLifecycleBecomeActive,
    kLifecycleEnterBackground,
    kLifecycleEnterForeground,
    kLifecycleMemoryWarning,
    kLifecycleTerminate,
};

// Runs the application on the calling (main) thread: the delegate's launch,
// the first activation, then the main run loop until termination. Returns
// once the delegate heard WillTerminate.
void ApplicationMain(ApplicationDelegate& delegate, const LaunchOptions& options = LaunchOptions());

// Queues the event for the main run loop; any thread.
void PostLifecycleEvent(LifecycleEvent event);
// Queues termination; any thread. Async-signal safe.
void RequestApplicationTermination();
// Whether termination was requested.
bool IsApplicationTerminating();

// Starts a helper thread that the application joins when it ends; the body
// must return once IsApplicationTerminating is true.
void DetachApplicationThread(std::function<void()> body);
