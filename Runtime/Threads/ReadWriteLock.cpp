/*
 * Each lock and unlock changes the packed status word in a compare-and-swap loop, then decides
 * from the value it replaced whether to sleep or signal. By the time a sleeper is signalled the
 * word already counts it as an owner, so a thread that wakes from its semaphore holds the lock and
 * does not look at the word again.
 */
#include "Runtime/Threads/ReadWriteLock.h"

namespace
{
const int kReadersShift = 0;
const int kWaitingShift = 21;
const int kWritersShift = 42;
const int64_t kCountMask = (int64_t(1) << 21) - 1;

int64_t Readers(int64_t s)
{
    return (s >> kReadersShift) & kCountMask;
}
int64_t Waiting(int64_t s)
{
    return (s >> kWaitingShift) & kCountMask;
}
int64_t Writers(int64_t s)
{
    return (s >> kWritersShift) & kCountMask;
}

// A failed swap stores the current word in expected, so the callers' loops retry without loading
// it again.
bool Swap(int64_t* word, int64_t* expected, int64_t desired)
{
    return __atomic_compare_exchange_n(word, expected, desired, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}
} // namespace

void ReadWriteLock::ReadLock()
{
    int64_t old = __atomic_load_n(&m_Status, __ATOMIC_SEQ_CST);
    int64_t next;
    do
    {
        next = old;
        if (Writers(old) == 0)
            next += int64_t(1) << kReadersShift;
        else
            next += int64_t(1) << kWaitingShift;
    } while (!Swap(&m_Status, &old, next));

    if (Writers(old) != 0)
        m_ReadSemaphore.WaitForSignal();
}

void ReadWriteLock::ReadUnlock()
{
    int64_t old = __atomic_load_n(&m_Status, __ATOMIC_SEQ_CST);
    while (!Swap(&m_Status, &old, old - (int64_t(1) << kReadersShift)))
    {
    }
    if (Readers(old) == 1 && Writers(old) > 0)
        m_WriteSemaphore.Signal();
}

void ReadWriteLock::WriteLock()
{
    int64_t old = __atomic_load_n(&m_Status, __ATOMIC_SEQ_CST);
    while (!Swap(&m_Status, &old, old + (int64_t(1) << kWritersShift)))
    {
    }
    if (Readers(old) > 0 || Writers(old) > 0)
        m_WriteSemaphore.WaitForSignal();
}

void ReadWriteLock::WriteUnlock()
{
    int64_t old = __atomic_load_n(&m_Status, __ATOMIC_SEQ_CST);
    int64_t next;
    int64_t released;
    do
    {
        next = old - (int64_t(1) << kWritersShift);
        released = Waiting(old);
        if (released > 0)
        {
            // Every waiting reader becomes active.
            next &= ~(kCountMask << kWaitingShift);
            // With one writer holding, one waiting and three readers asleep, the swap leaves one
            // writer, no waiting readers and three active ones. Signal(3) wakes them, and the last
            // to leave sees a reader count of 1 and signals the writer.
            next = (next & ~(kCountMask << kReadersShift)) | (released << kReadersShift);
        }
    } while (!Swap(&m_Status, &old, next));

    if (released > 0)
        m_ReadSemaphore.Signal(static_cast<int>(released));
    else if (Writers(old) > 1)
        m_WriteSemaphore.Signal();
}
