#include "Runtime/Threads/Thread.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sched.h>

namespace
{
// Temporary-memory block of every thread started through Thread::Run.
const size_t kThreadTempBlockSize = 131072;
} // namespace

ThreadId Thread::s_MainThreadID = pthread_self();

Thread::Thread() = default;

Thread::~Thread()
{
    if (m_Running.load() || m_HasThread)
    {
        ErrorString("***Thread was not cleaned up!***");
        WaitForExit(true);
    }
}

bool Thread::Run(EntryFunction entry, void* userData, size_t stackSize, int processor)
{
    // A thread must be joined before it is run again.
    Assert(!m_HasThread);
    if (m_HasThread)
        return false;

    m_EntryPoint = entry;
    m_UserData = userData;
    m_Running = true;
    m_ShouldQuit = false;
    m_DefaultPriority = 0;
    snprintf(m_SystemName, sizeof(m_SystemName), "%s", m_Name.c_str());

    int error;
    if (stackSize != 0)
    {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, stackSize);
        error = pthread_create(&m_Thread, &attributes, RunThreadWrapper, this);
        pthread_attr_destroy(&attributes);
    }
    else
    {
        error = pthread_create(&m_Thread, nullptr, RunThreadWrapper, this);
    }

    if (error != 0)
    {
        m_Running = false;
        ErrorString(Format("Failed to create a thread (errno:%d)", error));
        return false;
    }
    m_HasThread = true;

    int policy;
    sched_param parameters;
    if (pthread_getschedparam(m_Thread, &policy, &parameters) == 0)
        m_DefaultPriority = parameters.sched_priority;
    m_Processor = processor;

    if (m_Priority != kNormalPriority && m_Running.load())
        ApplyPriority(m_Priority);
    return true;
}

void* Thread::RunThreadWrapper(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    if (thread->m_SystemName[0] != '\0')
        pthread_setname_np(pthread_self(), thread->m_SystemName);

    GetMemoryManager().ThreadInitialize(kThreadTempBlockSize);
    void* result = thread->m_EntryPoint(thread->m_UserData);
    // The owner may destroy the object once it has joined; nothing below
    // touches it. A release (seq_cst) store: an owner whose IsRunning()
    // (a seq_cst load, so an acquire) reads false sees everything the entry
    // point wrote. Nothing after it needs ordering against it.
    thread->m_Running.store(false, std::memory_order_seq_cst);
    GetMemoryManager().ThreadCleanup();
    return result;
}

void Thread::WaitForExit(bool signalQuit)
{
    if (m_Running.load() && signalQuit)
        m_ShouldQuit = true;

    if (m_HasThread)
    {
        const int error = pthread_join(m_Thread, nullptr);
        if (error != 0)
            ErrorString(Format("Error joining threads: %d", error));
        m_HasThread = false;
    }

    if (m_Running.load())
        ErrorString("Thread shouldn't be running anymore");
    m_Running = false;
}

void Thread::SetPriority(int priority)
{
    if (m_Running.load() && m_HasThread && priority != m_Priority)
        ApplyPriority(priority);
    m_Priority = priority;
}

void Thread::ApplyPriority(int priority)
{
    int policy;
    sched_param parameters;
    int error = pthread_getschedparam(m_Thread, &policy, &parameters);
    if (error != 0)
    {
        // A thread that finished meanwhile has nothing left to schedule.
        if (error != ESRCH || m_Running.load())
            ErrorString("pthread_getschedparam(m_Thread, &policy, &param)");
        return;
    }

    parameters.sched_priority = ComputeSchedulingPriority(priority, sched_get_priority_min(policy),
                                                          sched_get_priority_max(policy), m_DefaultPriority);
    error = pthread_setschedparam(m_Thread, policy, &parameters);
    if (error != 0 && (error != ESRCH || m_Running.load()))
        ErrorString("pthread_setschedparam(m_Thread, policy, &param)");
}

int Thread::ComputeSchedulingPriority(int priority, int minimum, int maximum, int defaultPriority)
{
    switch (priority)
    {
    case kLowPriority:
        return minimum;
    case kBelowNormalPriority:
        // Integer division truncates toward zero.
        return minimum + (defaultPriority - minimum) / 2;
    case kNormalPriority:
        return defaultPriority;
    case kHighPriority:
        return maximum;
    default:
        return minimum;
    }
}

void Thread::SetName(const char* name)
{
    m_Name = name != nullptr ? name : "";
    if (m_HasThread)
    {
        char systemName[16];
        snprintf(systemName, sizeof(systemName), "%s", m_Name.c_str());
        pthread_setname_np(m_Thread, systemName);
    }
}

timespec Thread::SecondsToSleepTime(double seconds)
{
    float wholeSeconds = static_cast<float>(seconds);
    // Truncation toward zero; for negative values this gives the next lower
    // whole number instead.
    if (wholeSeconds < 0.0f)
        wholeSeconds -= 0.99999994f;
    const long whole = static_cast<long>(wholeSeconds);
    const long microseconds = static_cast<long>((seconds - static_cast<double>(whole)) * 1000000.0);

    timespec time;
    time.tv_sec = whole;
    time.tv_nsec = microseconds * 1000;
    return time;
}

void Thread::Sleep(double seconds)
{
    timespec time = SecondsToSleepTime(seconds);
    // Past 2^24 seconds single precision can round the whole part up, leaving
    // a negative fraction.
    if (time.tv_nsec < 0)
    {
        time.tv_sec -= 1;
        time.tv_nsec += 1000000000;
    }
    if (time.tv_sec < 0)
        return;
    // A signal cuts the sleep short; sleep the rest.
    timespec remaining;
    while (nanosleep(&time, &remaining) != 0 && errno == EINTR)
        time = remaining;
}

ThreadId Thread::GetCurrentThreadID()
{
    return pthread_self();
}

bool Thread::EqualsCurrentThreadID(ThreadId thread)
{
    return pthread_equal(thread, pthread_self()) != 0;
}

bool Thread::CurrentThreadIsMainThread()
{
    return EqualsCurrentThreadID(s_MainThreadID);
}

void Thread::SetMainThreadID(ThreadId thread)
{
    s_MainThreadID = thread;
}

ThreadId Thread::GetMainThreadID()
{
    return s_MainThreadID;
}
