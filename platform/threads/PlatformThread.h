#pragma once

// Threads over POSIX threads: identity, creation and joining, scheduling
// priorities, names. A thread's id and its handle are the same value
// (pthread_t), so a handle can be compared with the calling thread's id.

#include <cstddef>
#include <cstdint>

typedef uint64_t PlatformThreadId;
typedef uint64_t PlatformThreadHandle; // 0: no thread

PlatformThreadId PlatformGetCurrentThreadId();

// The main thread: recorded by a static initialiser for the thread that loads
// the program, and again by engine start-up.
void PlatformSetMainThreadId(PlatformThreadId id);
PlatformThreadId PlatformGetMainThreadId();
bool PlatformCurrentThreadIsMain();

typedef void* (*PlatformThreadRoutine)(void*);

// Starts a joinable thread; stackSize 0 keeps the system default. Answers 0
// or the error number.
int PlatformThreadCreate(PlatformThreadHandle* handle, PlatformThreadRoutine routine, void* argument,
                         size_t stackSize);
// Answers 0 or the error number (EDEADLK when a thread joins itself).
int PlatformThreadJoin(PlatformThreadHandle handle, void** result);

// Scheduling: the policy and priority a thread runs with, and a policy's
// priority range. False when the system refuses.
bool PlatformThreadGetScheduling(PlatformThreadHandle handle, int* policy, int* priority);
bool PlatformThreadSetScheduling(PlatformThreadHandle handle, int policy, int priority);
bool PlatformSchedulingPriorityRange(int policy, int* minimum, int* maximum);

// Linux keeps at most 15 characters of a thread name.
enum
{
    kPlatformThreadNameMax = 15
};

// Names the calling thread. pthread_setname_np is looked up at run time;
// without it the thread stays unnamed (false). Longer names are cut.
bool PlatformSetCurrentThreadName(const char* name);
// The calling thread's name into buffer (at least 16 bytes); false when unknown.
bool PlatformGetCurrentThreadName(char* buffer, size_t size);

// Gives up the processor to another ready thread.
void PlatformThreadYield();
