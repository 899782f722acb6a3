#pragma once

// Counting semaphore over POSIX sem_t. The handle is one leading word: null
// when not created or after Release; every operation on a released
// semaphore does nothing.

class PlatformSemaphore
{
public:
    PlatformSemaphore() = default;
    ~PlatformSemaphore() { Release(); }
    PlatformSemaphore(const PlatformSemaphore&) = delete;
    PlatformSemaphore& operator=(const PlatformSemaphore&) = delete;

    // A fresh semaphore with count 0 (releases a previous one first).
    void Create();
    void Release();
    // Release and create afresh: count 0.
    void Reset();

    // Waits without time-out (retries when a signal handler interrupts).
    void WaitForSignal();
    // Takes one count when one is there; never blocks.
    bool TryWaitForSignal();
    // Waits at most timeoutMs milliseconds; true when a count was taken.
    bool WaitForSignal(int timeoutMs);
    void Signal(int count = 1);

    bool IsCreated() const { return m_Handle != nullptr; }

private:
    void* m_Handle = nullptr; // sem_t*
};
