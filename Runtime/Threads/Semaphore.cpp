/*
 * Wraps an unnamed POSIX semaphore and logs the system calls that fail. Construction creates it
 * and destruction releases it, while m_Created gates the rest: a wait or a post without a created
 * semaphore logs EINVAL and returns at once.
 */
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
    // The first 0 keeps the semaphore to the threads of this process; the second is the starting
    // count.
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
    // Cleared before the system call, so a destroy that fails is logged once and not tried again.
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
