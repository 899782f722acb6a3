/*
 * Wraps pthread calls behind 64-bit ids and handles, converting by plain casts. The main thread's
 * id sits in one atomic that is filled during static initialisation and can be replaced later; the
 * main-thread test compares it with the caller's id. Creation and joining pass on pthread error
 * numbers, while scheduling and naming calls reduce a failure to false.
 */
#include "platform/threads/PlatformThread.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstring>

static_assert(sizeof(pthread_t) <= sizeof(PlatformThreadHandle), "pthread_t must fit a handle");

namespace
{
std::atomic<PlatformThreadId> g_MainThreadId{PlatformGetCurrentThreadId()};

pthread_t ToPthread(PlatformThreadHandle handle)
{
    return static_cast<pthread_t>(handle);
}

typedef int (*SetNameFunction)(pthread_t, const char*);
typedef int (*GetNameFunction)(pthread_t, char*, size_t);
} // namespace

PlatformThreadId PlatformGetCurrentThreadId()
{
    return static_cast<PlatformThreadId>(pthread_self());
}

void PlatformSetMainThreadId(PlatformThreadId id)
{
    // Pairs with the acquire load in the getter: a thread that reads this id also sees what was
    // written before it was stored.
    g_MainThreadId.store(id, std::memory_order_release);
}

PlatformThreadId PlatformGetMainThreadId()
{
    return g_MainThreadId.load(std::memory_order_acquire);
}

bool PlatformCurrentThreadIsMain()
{
    return PlatformGetCurrentThreadId() == PlatformGetMainThreadId();
}

int PlatformThreadCreate(PlatformThreadHandle* handle, PlatformThreadRoutine routine, void* argument,
                         size_t stackSize)
{
    pthread_attr_t attr;
    pthread_attr_t* attrPtr = nullptr;
    // With stackSize 0, attrPtr stays null, so attr is neither initialised nor destroyed.
    if (stackSize != 0)
    {
        pthread_attr_init(&attr);
        // pthread_attr_setstacksize rejects anything below PTHREAD_STACK_MIN, so a smaller request
        // is raised to it.
        if (stackSize < static_cast<size_t>(PTHREAD_STACK_MIN))
            stackSize = PTHREAD_STACK_MIN;
        pthread_attr_setstacksize(&attr, stackSize);
        attrPtr = &attr;
    }
    pthread_t thread;
    const int result = pthread_create(&thread, attrPtr, routine, argument);
    if (attrPtr != nullptr)
        pthread_attr_destroy(attrPtr);
    *handle = result == 0 ? static_cast<PlatformThreadHandle>(thread) : 0;
    return result;
}

int PlatformThreadJoin(PlatformThreadHandle handle, void** result)
{
    return pthread_join(ToPthread(handle), result);
}

bool PlatformThreadGetScheduling(PlatformThreadHandle handle, int* policy, int* priority)
{
    sched_param param;
    int pol = 0;
    // The outputs are written only on success; a failed call leaves the caller's values alone.
    if (pthread_getschedparam(ToPthread(handle), &pol, &param) != 0)
        return false;
    *policy = pol;
    *priority = param.sched_priority;
    return true;
}

bool PlatformThreadSetScheduling(PlatformThreadHandle handle, int policy, int priority)
{
    sched_param param;
    std::memset(&param, 0, sizeof(param));
    param.sched_priority = priority;
    return pthread_setschedparam(ToPthread(handle), policy, &param) == 0;
}

bool PlatformSchedulingPriorityRange(int policy, int* minimum, int* maximum)
{
    const int lo = sched_get_priority_min(policy);
    const int hi = sched_get_priority_max(policy);
    // Either call answers -1 for a policy the system does not know.
    if (lo == -1 || hi == -1)
        return false;
    *minimum = lo;
    *maximum = hi;
    return true;
}

bool PlatformSetCurrentThreadName(const char* name)
{
    if (name == nullptr)
        return false;
    // A function-local static, so the lookup runs once, on the first call that has a name.
    static SetNameFunction setName =
        reinterpret_cast<SetNameFunction>(dlsym(RTLD_DEFAULT, "pthread_setname_np"));
    if (setName == nullptr)
        return false;
    char cut[kPlatformThreadNameMax + 1];
    // strncpy adds no terminator when the name fills all 15 characters, hence the explicit one
    // after it. Uncut, a longer name would be refused with ERANGE.
    std::strncpy(cut, name, kPlatformThreadNameMax);
    cut[kPlatformThreadNameMax] = '\0';
    return setName(pthread_self(), cut) == 0;
}

bool PlatformGetCurrentThreadName(char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return false;
    static GetNameFunction getName =
        reinterpret_cast<GetNameFunction>(dlsym(RTLD_DEFAULT, "pthread_getname_np"));
    if (getName == nullptr || getName(pthread_self(), buffer, size) != 0)
    {
        // Leaves an empty string, so the buffer is readable even after a failure.
        buffer[0] = '\0';
        return false;
    }
    return true;
}

void PlatformThreadYield()
{
    sched_yield();
}
