/*
 * Keeps a heap-allocated, process-private sem_t behind an opaque pointer. Create has to succeed
 * before signals count; without it, waits return at once. The pointer itself is unguarded, so
 * Create, Reset and Release must not overlap a wait or signal on another thread.
 */
#include "platform/threads/PlatformSemaphore.h"

#include <errno.h>
#include <semaphore.h>
#include <time.h>

#include <cstdlib>

namespace
{
sem_t* Sem(void* handle)
{
    return static_cast<sem_t*>(handle);
}
} // namespace

void PlatformSemaphore::Create()
{
    Release();
    sem_t* sem = static_cast<sem_t*>(std::malloc(sizeof(sem_t)));
    if (sem == nullptr)
        return;
    // The handle is set only after sem_init succeeds, so Release never destroys an uninitialised
    // semaphore.
    if (sem_init(sem, 0, 0) != 0)
    {
        std::free(sem);
        return;
    }
    m_Handle = sem;
}

void PlatformSemaphore::Release()
{
    if (m_Handle == nullptr)
        return;
    sem_destroy(Sem(m_Handle));
    std::free(m_Handle);
    m_Handle = nullptr;
}

void PlatformSemaphore::Reset()
{
    Create();
}

void PlatformSemaphore::WaitForSignal()
{
    if (m_Handle == nullptr)
        return;
    while (sem_wait(Sem(m_Handle)) != 0 && errno == EINTR)
    {
    }
}

bool PlatformSemaphore::TryWaitForSignal()
{
    if (m_Handle == nullptr)
        return false;
    int result;
    while ((result = sem_trywait(Sem(m_Handle))) != 0 && errno == EINTR)
    {
    }
    return result == 0;
}

bool PlatformSemaphore::WaitForSignal(int timeoutMs)
{
    if (m_Handle == nullptr)
        return false;
    if (timeoutMs <= 0)
        return TryWaitForSignal();
    // sem_timedwait takes an absolute CLOCK_REALTIME time, so retries after EINTR keep the same
    // deadline. Waiting 1500 ms from 10.7 s gives 11 s plus 1200000000 ns, carried to 12.2 s.
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    int result;
    while ((result = sem_timedwait(Sem(m_Handle), &deadline)) != 0 && errno == EINTR)
    {
    }
    return result == 0;
}

void PlatformSemaphore::Signal(int count)
{
    if (m_Handle == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        sem_post(Sem(m_Handle));
}
