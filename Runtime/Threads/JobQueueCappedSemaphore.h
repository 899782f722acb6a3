#pragma once

// A counting semaphore whose count never rises above a cap: idle job workers
// sleep on it, and a burst of wake-ups never leaves more permits than there
// are workers.

#include <cstdint>

#include "Runtime/Threads/Semaphore.h"
#include "platform/threads/PlatformAtomic.h"

class CappedSemaphore
{
public:
    // A count that makes Wait return at once without taking a permit.
    static constexpr int32_t kOpen = int32_t(0x80000001u);

    explicit CappedSemaphore(uint32_t cap) : m_Count(0), m_Cap(int32_t(cap)) {}

    // Takes a permit; blocks when none was there (count 0 or less).
    void Wait()
    {
        if (__atomic_load_n(&m_Count, __ATOMIC_SEQ_CST) == kOpen)
            return;
        int32_t before = __atomic_fetch_sub(&m_Count, 1, __ATOMIC_SEQ_CST);
        if (before <= 0)
            m_Semaphore.WaitForSignal();
        PlatformMemoryBarrier();
    }

    // Raises the count by n but not above the cap, waking one sleeper for
    // every step taken from a negative count.
    void Signal(int32_t n = 1)
    {
        if (n <= 0)
            return;
        int32_t old = __atomic_load_n(&m_Count, __ATOMIC_SEQ_CST);
        for (;;)
        {
            if (old >= m_Cap)
                return;
            int64_t wanted = int64_t(old) + n;
            int32_t next = wanted > m_Cap ? m_Cap : int32_t(wanted);
            if (__atomic_compare_exchange_n(&m_Count, &old, next, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
            {
                int32_t wake = (next < 0 ? next : 0) - old;
                if (wake > 0)
                    m_Semaphore.Signal(wake);
                return;
            }
        }
    }

    int32_t GetCount() const { return __atomic_load_n(&m_Count, __ATOMIC_SEQ_CST); }

private:
    int32_t m_Count;
    int32_t m_Cap;
    Semaphore m_Semaphore;
};
