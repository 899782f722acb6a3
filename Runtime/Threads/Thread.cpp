/*
 * Run starts a system thread on ThreadStart, which prepares the memory manager, calls the entry
 * function and then marks the thread as no longer running. The running and quit flags are atomic
 * because both threads use them; the name, allocator size and entry are plain fields the new
 * thread reads, so they must be set before it starts. WaitForExit joins and clears the handle,
 * after which Run can be called again.
 */
#include "Runtime/Threads/Thread.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

Thread::Thread() = default;

// The half rounds down: with minimum 1 and default 6, below normal gives 1 + 5 / 2 = 3.
int ComputeSchedulingPriority(int priority, int defaultPriority, int minimum, int maximum)
{
    switch (priority)
    {
        case kHighPriority:
            return maximum;
        case kNormalPriority:
            return defaultPriority;
        case kBelowNormalPriority:
            return minimum + (defaultPriority - minimum) / 2;
        default:
            return minimum;
    }
}

void Thread::Run(EntryFunction entry, void* userData, uint32_t stackSize, int processor)
{
    __atomic_store_n(&m_QuitSignaled, 0, __ATOMIC_SEQ_CST);
    m_UserData = userData;
    m_Entry = entry;
    m_Processor = processor;
    // Set before the thread exists: a short entry function could otherwise finish and store 0
    // first, and a 1 stored later would stay.
    __atomic_store_n(&m_Running, 1, __ATOMIC_SEQ_CST);

    if (PlatformThreadCreate(&m_Handle, &Thread::ThreadStart, this, stackSize) != 0)
    {
        __atomic_store_n(&m_Running, 0, __ATOMIC_SEQ_CST);
        return;
    }

    int policy;
    int current;
    // Read before ApplyPriority changes it, because normal and below normal are computed from it.
    if (PlatformThreadGetScheduling(m_Handle, &policy, &current))
        m_DefaultPriority = current;
    if (m_Priority != kNormalPriority)
        ApplyPriority();
}

void* Thread::ThreadStart(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    GetMemoryManager().ThreadInitialize(static_cast<size_t>(thread->m_TempAllocatorSize));
    if (thread->m_Name != nullptr)
        PlatformSetCurrentThreadName(thread->m_Name);
    void* result = thread->m_Entry(thread->m_UserData);
    // The owner may destroy the Thread as soon as it sees this: no member
    // access after it.
    __atomic_store_n(&thread->m_Running, 0, __ATOMIC_SEQ_CST);
    GetMemoryManager().ThreadCleanup();
    return result;
}

void Thread::SignalQuit()
{
    __atomic_store_n(&m_QuitSignaled, 1, __ATOMIC_SEQ_CST);
}

void Thread::WaitForExit(bool signalQuit)
{
    if (IsRunning() && signalQuit)
        SignalQuit();

    if (m_Handle != 0 && m_Handle == PlatformGetCurrentThreadId())
        LogErrorF("***Thread '%s' tried to join itself!***", m_Name != nullptr ? m_Name : "");
    // A finished thread still has its handle and is joined too; clearing the handle below makes a
    // second call skip the join.
    if (m_Handle != 0)
    {
        const int error = PlatformThreadJoin(m_Handle, nullptr);
        if (error != 0)
            LogErrorF("Error joining threads: %d", error);
    }
    m_Handle = 0;
    __atomic_store_n(&m_Running, 0, __ATOMIC_SEQ_CST);
}

void Thread::SetPriority(int priority)
{
    m_Priority = priority;
    if (IsRunning() && m_Handle != 0)
        ApplyPriority();
}

void Thread::ApplyPriority()
{
    int policy;
    int current;
    if (!PlatformThreadGetScheduling(m_Handle, &policy, &current))
        return;
    int minimum;
    int maximum;
    if (!PlatformSchedulingPriorityRange(policy, &minimum, &maximum))
        return;
    const int target = ComputeSchedulingPriority(m_Priority, m_DefaultPriority, minimum, maximum);
    if (target != current)
        PlatformThreadSetScheduling(m_Handle, policy, target);
}
