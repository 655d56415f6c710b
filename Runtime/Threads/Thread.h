#pragma once

#include <atomic>
#include <cstddef>
#include <ctime>
#include <pthread.h>
#include <string>

typedef pthread_t ThreadId;

// Scheduling priorities of engine threads, from lowest to highest.
enum ThreadPriority
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kHighPriority = 4,
};

// An engine thread. Every engine thread starts through Thread::Run and owns a
// 131072-byte temporary-memory block for its lifetime. Lifecycle: created
// (normal priority, not running) -> Run -> running -> entry returns ->
// WaitForExit (joined) -> destroyed.
class Thread
{
public:
    // Runs on the new thread with the user data given to Run; the returned
    // word is the thread's result.
    typedef void* (*EntryFunction)(void* userData);

    Thread();
    // Destroying a thread that is still running or was never joined is a
    // caller error: it is logged and the thread is joined here, so that the
    // running thread never touches a destroyed object.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread. A stack size of 0 takes the system default. The
    // processor (-1 = any) is recorded only; no affinity is applied. A priority
    // set before the start takes effect when the thread starts. Returns false
    // (and logs) when the system refuses to create the thread.
    bool Run(EntryFunction entry, void* userData, size_t stackSize = 0, int processor = -1);
    // Joins the thread; when signalQuit is set a running thread first sees
    // IsQuitSignaled() become true. Entry functions that loop must poll it.
    void WaitForExit(bool signalQuit = true);

    // True from Run until the entry function has returned.
    bool IsRunning() const { return m_Running.load(); }
    bool IsQuitSignaled() const { return m_ShouldQuit.load(); }

    // One of ThreadPriority. Applied at once to a running thread, otherwise at
    // its start; the value is stored either way.
    void SetPriority(int priority);
    int GetPriority() const { return m_Priority; }
    // The system scheduling priority the thread had right after its creation.
    int GetDefaultPriority() const { return m_DefaultPriority; }

    // Also names the system thread (truncated to the system's 15 characters).
    void SetName(const char* name);
    const char* GetName() const { return m_Name.c_str(); }

    // Sleeps the calling thread; a negative or zero time returns at once.
    static void Sleep(double seconds);
    // The sleep time Sleep asks the system for: whole seconds from the value
    // rounded to single precision and truncated (negative values round down),
    // the fraction truncated to whole microseconds.
    static timespec SecondsToSleepTime(double seconds);
    // The system priority for one of ThreadPriority within the policy's
    // [minimum, maximum], given the thread's default priority.
    static int ComputeSchedulingPriority(int priority, int minimum, int maximum, int defaultPriority);

    static ThreadId GetCurrentThreadID();
    // Whether the given thread is the calling thread.
    static bool EqualsCurrentThreadID(ThreadId thread);
    static bool CurrentThreadIsMainThread();
    // Recorded during static initialisation; engine start-up records it again
    // from the thread that initialises the engine.
    static void SetMainThreadID(ThreadId thread);
    static ThreadId GetMainThreadID();

private:
    static void* RunThreadWrapper(void* argument);
    void ApplyPriority(int priority);

    static ThreadId s_MainThreadID;

    pthread_t m_Thread{};
    bool m_HasThread = false;
    int m_DefaultPriority = 0;
    int m_Processor = -1;
    void* m_UserData = nullptr;
    EntryFunction m_EntryPoint = nullptr;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_ShouldQuit{false};
    int m_Priority = kNormalPriority;
    std::string m_Name;
    // The system name handed to the new thread; written only before it starts.
    char m_SystemName[16] = {};
};
