#pragma once

// Recursive POSIX mutex for the layers beneath the engine's Mutex (the
// memory manager and its allocators).

#include <pthread.h>

class PlatformMutex
{
public:
    PlatformMutex();
    ~PlatformMutex();
    PlatformMutex(const PlatformMutex&) = delete;
    PlatformMutex& operator=(const PlatformMutex&) = delete;

    void Lock() { pthread_mutex_lock(&m_Mutex); }
    void Unlock() { pthread_mutex_unlock(&m_Mutex); }
    bool TryLock() { return pthread_mutex_trylock(&m_Mutex) == 0; }

private:
    pthread_mutex_t m_Mutex;
};

class PlatformAutoLock
{
public:
    explicit PlatformAutoLock(PlatformMutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
    ~PlatformAutoLock() { m_Mutex.Unlock(); }
    PlatformAutoLock(const PlatformAutoLock&) = delete;
    PlatformAutoLock& operator=(const PlatformAutoLock&) = delete;

private:
    PlatformMutex& m_Mutex;
};
