#pragma once

#include <pthread.h>

// A recursive mutex: the owning thread may lock it again and it is released
// after as many unlocks.
class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    // True when acquired.
    bool TryLock();
    // True when a try-lock fails; a try-lock that succeeds is undone at once.
    bool IsLocked();

private:
    pthread_mutex_t m_Mutex;
};

// Holds a mutex for its scope.
class MutexAutoLock
{
public:
    explicit MutexAutoLock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
    ~MutexAutoLock() { m_Mutex.Unlock(); }
    MutexAutoLock(const MutexAutoLock&) = delete;
    MutexAutoLock& operator=(const MutexAutoLock&) = delete;

private:
    Mutex& m_Mutex;
};
