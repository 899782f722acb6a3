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

void BaseAllocator::RegisterAllocation(size_t size, size_t bookKeeping)
{
    m_NumAllocations.store(m_NumAllocations.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    AddTo(m_AllocatedBytes, int64_t(size));
    AddTo(m_BookKeepingBytes, int64_t(bookKeeping));
    uint64_t allocated = m_AllocatedBytes.load(std::memory_order_relaxed);
    if (allocated > m_PeakAllocatedBytes.load(std::memory_order_relaxed))
        m_PeakAllocatedBytes.store(allocated, std::memory_order_relaxed);
}

void BaseAllocator::RegisterDeallocation(size_t size, size_t bookKeeping)
{
    m_NumAllocations.store(m_NumAllocations.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    AddTo(m_AllocatedBytes, -int64_t(size));
    AddTo(m_BookKeepingBytes, -int64_t(bookKeeping));
}
