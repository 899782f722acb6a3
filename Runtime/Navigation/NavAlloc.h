#pragma once

// The five allocation entry points the whole navigation runtime allocates
// through. The navigation manager installs them when it is made and clears
// them when it goes; while none are installed every allocation fails (null)
// and releases do nothing, so a stray call cannot reach a stale heap.

#include <cstddef>

struct NavAllocFunctions
{
    void* (*allocate)(size_t size);
    void (*release)(void* block);
    void* (*allocateTemp)(size_t size);
    void (*releaseTemp)(void* block);
    // Null with the old block untouched on failure.
    void* (*reallocate)(void* block, size_t size);
};

// Installs a copy of `functions`; null clears them all.
void SetNavAllocFunctions(const NavAllocFunctions* functions);
// Label "AI" with 16-byte alignment, the temporary pair under "TempAlloc".
const NavAllocFunctions& GetDefaultNavAllocFunctions();

void* navAllocate(size_t size);
void navRelease(void* block);
void* navAllocateTemp(size_t size);
void navReleaseTemp(void* block);
void* navReallocate(void* block, size_t size);
