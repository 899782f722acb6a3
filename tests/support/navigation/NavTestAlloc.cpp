/*
 * Sends navigation allocations to the system heap while counting them and failing them on request,
 * with all counts in one shared record.
 */
#include "tests/support/navigation/NavTestAlloc.h"

#include <cstdlib>

#include "Runtime/Navigation/NavAlloc.h"

namespace
{
NavAllocCounts g_Counts;

// Starting at 2, two calls pass and bring the counter to 0; every later call then fails, because 0
// is not counted down.
bool Fails(int64_t& after)
{
    if (after < 0)
        return false;
    if (after == 0)
        return true;
    --after;
    return false;
}

void* Allocate(size_t size)
{
    ++g_Counts.allocations;
    if (Fails(g_Counts.failAllocateAfter))
        return nullptr;
    // malloc(0) may return null, which would look like a failure.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p != nullptr)
        ++g_Counts.live;
    return p;
}
void Release(void* p)
{
    if (p == nullptr)
        return;
    ++g_Counts.releases;
    --g_Counts.live;
    std::free(p);
}
void* Reallocate(void* p, size_t size)
{
    ++g_Counts.allocations;
    if (Fails(g_Counts.failReallocateAfter))
        return nullptr;
    void* q = std::realloc(p, size == 0 ? 1 : size);
    // Only a reallocation from null adds a live block; a resize keeps the count.
    if (q != nullptr && p == nullptr)
        ++g_Counts.live;
    return q;
}

const NavAllocFunctions kCounting = {Allocate, Release, Allocate, Release, Reallocate};
} // namespace

const NavAllocFunctions& GetCountingNavAllocFunctions()
{
    return kCounting;
}

NavAllocCounts& GetNavAllocCounts()
{
    return g_Counts;
}

ScopedNavCountingAlloc::ScopedNavCountingAlloc()
{
    g_Counts = NavAllocCounts();
    SetNavAllocFunctions(&kCounting);
}

ScopedNavCountingAlloc::~ScopedNavCountingAlloc()
{
    SetNavAllocFunctions(nullptr);
}
