#pragma once

// Thread identity over POSIX threads.

#include <cstdint>

typedef uint64_t PlatformThreadId;

PlatformThreadId PlatformGetCurrentThreadId();

// The main thread: recorded by a static initialiser for the thread that loads
// the program, and again by engine start-up.
void PlatformSetMainThreadId(PlatformThreadId id);
PlatformThreadId PlatformGetMainThreadId();
bool PlatformCurrentThreadIsMain();
