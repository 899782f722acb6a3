/*
 * Numbers allocators from 1 in order of construction, and frees a block through TryDeallocate only
 * if Contains accepts it.
 */
#include "Runtime/Memory/BaseAllocator.h"

namespace
{
std::atomic<uint32_t> g_NextAllocatorId{1};
}

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name), m_AllocatorId(g_NextAllocatorId.fetch_add(1, std::memory_order_relaxed))
{
}

bool BaseAllocator::TryDeallocate(void* ptr)
{
    if (!Contains(ptr))
        return false;
    Deallocate(ptr);
    return true;
}
