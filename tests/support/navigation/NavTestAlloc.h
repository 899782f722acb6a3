#pragma once

// Counting and failing variants of the navigation allocation entry points,
// on the system heap. Install one for a test's lifetime with the scope.

#include <cstddef>
#include <cstdint>

struct NavAllocCounts
{
    int64_t allocations = 0; // allocate + reallocate + allocateTemp calls
    int64_t releases = 0;
    int64_t live = 0;
    // Calls from now on that fail: -1 never; 0 the next one; n after n more.
    int64_t failAllocateAfter = -1;
    int64_t failReallocateAfter = -1;
};

NavAllocCounts& GetNavAllocCounts();

struct NavAllocFunctions;
// The counting entry points themselves, for a navigation manager to install.
const NavAllocFunctions& GetCountingNavAllocFunctions();

class ScopedNavCountingAlloc
{
public:
    ScopedNavCountingAlloc();
    ~ScopedNavCountingAlloc();
    ScopedNavCountingAlloc(const ScopedNavCountingAlloc&) = delete;
    ScopedNavCountingAlloc& operator=(const ScopedNavCountingAlloc&) = delete;
    NavAllocCounts& counts() { return GetNavAllocCounts(); }
};
