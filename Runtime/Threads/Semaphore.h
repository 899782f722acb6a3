#pragma once

// Counting semaphore, created with count 0. Waits never time out unless a
// time-out is given.

#include "platform/threads/PlatformSemaphore.h"

class Semaphore
{
public:
    Semaphore() { m_Semaphore.Create(); }
    ~Semaphore() = default; // the platform semaphore releases itself
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void WaitForSignal() { m_Semaphore.WaitForSignal(); }
    // True when a count was taken within timeoutMs milliseconds.
    bool WaitForSignal(int timeoutMs) { return m_Semaphore.WaitForSignal(timeoutMs); }
    bool TryWaitForSignal() { return m_Semaphore.TryWaitForSignal(); }
    void Signal(int count = 1) { m_Semaphore.Signal(count); }
    // Back to count 0. Nobody may be waiting.
    void Reset() { m_Semaphore.Reset(); }

private:
    PlatformSemaphore m_Semaphore;
};
