#include "Runtime/Threads/Semaphore.h"

#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cerrno>
#include <ctime>

namespace
{
void ReportSemaphoreError(const char* operation, int error)
{
    ErrorString(Format("Failed to %s a semaphore (errno:%d)\n", operation, error));
}
} // namespace

Semaphore::Semaphore()
{
    Create();
}

Semaphore::~Semaphore()
{
    Destroy();
}

void Semaphore::Create()
{
    Destroy();
    if (sem_init(&m_Semaphore, 0, 0) != 0)
    {
        ReportSemaphoreError("open", errno);
        return;
    }
    m_Created = true;
}

void Semaphore::Destroy()
{
    if (!m_Created)
        return;
    m_Created = false;
    if (sem_destroy(&m_Semaphore) != 0)
        ReportSemaphoreError("close", errno);
}

void Semaphore::WaitForSignal()
{
    if (!m_Created)
    {
        ReportSemaphoreError("wait on", EINVAL);
        return;
    }
    // A signal delivered to the waiting thread interrupts the wait without
    // taking a count; keep waiting so that every return stands for one Signal.
    while (sem_wait(&m_Semaphore) != 0)
    {
        if (errno != EINTR)
        {
            ReportSemaphoreError("wait on", errno);
            return;
        }
    }
}

bool Semaphore::WaitForSignalFor(int64_t nanoseconds)
{
    if (!m_Created)
    {
        ReportSemaphoreError("wait on", EINVAL);
        return false;
    }
    // sem_timedwait takes a date on the realtime clock. (sem_clockwait would
    // take the monotonic one, but the thread sanitizer does not see it.)
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    const int64_t kBillion = 1000000000;
    const int64_t nanosecondsAt = int64_t(deadline.tv_nsec) + (nanoseconds > 0 ? nanoseconds : 0);
    deadline.tv_sec += time_t(nanosecondsAt / kBillion);
    deadline.tv_nsec = long(nanosecondsAt % kBillion);
    while (sem_timedwait(&m_Semaphore, &deadline) != 0)
    {
        if (errno == ETIMEDOUT)
            return false;
        if (errno != EINTR)
        {
            ReportSemaphoreError("wait on", errno);
            return false;
        }
    }
    return true;
}

void Semaphore::Signal()
{
    if (!m_Created)
    {
        ReportSemaphoreError("post to", EINVAL);
        return;
    }
    if (sem_post(&m_Semaphore) != 0)
        ReportSemaphoreError("post to", errno);
}
