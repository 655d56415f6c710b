#pragma once

#include <cstdint>
#include <semaphore.h>

// A counting semaphore with an initial count of 0. Signal adds one to the
// count; WaitForSignal blocks until the count is above 0 and takes one.
// Failures of the system calls are logged and otherwise ignored.
class Semaphore
{
public:
    // Creates the underlying semaphore at once.
    Semaphore();
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Recreates the semaphore with a count of 0 (destroying the previous one).
    void Create();
    // Releases the semaphore; a second call does nothing.
    void Destroy();
    void WaitForSignal();
    void Signal();

private:
    sem_t m_Semaphore;
    bool m_Created = false;
};
