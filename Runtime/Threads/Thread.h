#pragma once

// An engine thread: names itself, runs its entry function bracketed by the
// memory manager's thread calls (so it has its own temporary allocator), and
// maps the engine's priorities onto the system's scheduling range.

#include <cstdint>

#include "platform/threads/PlatformThread.h"

enum ThreadPriority
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kHighPriority = 4,
};

class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);

    Thread();
    ~Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // stackSize 0 keeps the system default. processor is stored only: no
    // affinity is applied on this platform.
    void Run(EntryFunction entry, void* userData, uint32_t stackSize = 0, int processor = -1);

    // Asks the entry function to stop (it polls IsQuitSignaled).
    void SignalQuit();
    // Signals quit first when asked to and the thread runs; then joins.
    void WaitForExit(bool signalQuit = true);

    bool IsRunning() const { return __atomic_load_n(&m_Running, __ATOMIC_SEQ_CST) != 0; }
    bool IsQuitSignaled() const { return __atomic_load_n(&m_QuitSignaled, __ATOMIC_SEQ_CST) != 0; }

    // Stored, and applied at once when the thread runs.
    void SetPriority(int priority);
    int GetPriority() const { return m_Priority; }
    int GetDefaultPriority() const { return m_DefaultPriority; }
    int GetProcessor() const { return m_Processor; }

    // The name is not copied: it must outlive the thread (usually a literal).
    // Set before Run.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }

    // Block size of the thread's stack allocator. Set before Run.
    void SetTempAllocatorSize(uint64_t size) { m_TempAllocatorSize = size; }
    uint64_t GetTempAllocatorSize() const { return m_TempAllocatorSize; }

    PlatformThreadHandle GetHandle() const { return m_Handle; }

private:
    static void* ThreadStart(void* thread);
    void ApplyPriority();

    PlatformThreadHandle m_Handle = 0;
    int32_t m_DefaultPriority = 0;
    int32_t m_Processor = -1;
    void* m_UserData = nullptr;
    EntryFunction m_Entry = nullptr;
    uint8_t m_Running = 0;
    uint8_t m_QuitSignaled = 0;
    int32_t m_Priority = kNormalPriority;
    uint64_t m_TempAllocatorSize = 0x10000;
    const char* m_Name = nullptr;
};

// The scheduling priority an engine priority maps to, within the policy's
// range [minimum, maximum]: 4 the maximum, 2 the thread's default, 1 halfway
// from the minimum to the default, anything else the minimum.
int ComputeSchedulingPriority(int priority, int defaultPriority, int minimum, int maximum);
