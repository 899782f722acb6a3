#pragma once

// A pooled heap: system-heap pools managed by two-level segregated fit, in
// two lists split by rounded size, plus large allocations taken straight
// from the system heap. Pools are released as soon as they are empty.

#include "Runtime/Memory/BaseAllocator.h"
#include "platform/threads/PlatformMutex.h"

template <class LLAlloc>
class DynamicHeapAllocator : public BaseAllocator
{
public:
    DynamicHeapAllocator(size_t poolBlockSize, size_t splitThreshold, bool useLock, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    bool CheckIntegrity() override;

    // Number of pools in each list (for tests and diagnostics).
    int GetPoolCount(bool large) const;

private:
    struct PoolElement;
    struct LargeAllocation;

    PoolElement*& ListFor(size_t roundedSize);
    void* TryPool(PoolElement* pool, size_t size, size_t alignment);
    void MoveToFront(PoolElement*& list, PoolElement* pool);
    void Unlink(PoolElement*& list, PoolElement* pool);
    PoolElement* FindPool(const void* ptr, PoolElement*** list) const;
    LargeAllocation* FindLarge(const void* ptr, LargeAllocation** previous) const;
    void* AllocateLarge(size_t size, size_t alignment);
    bool NeedsLock() const;

    size_t m_SplitThreshold;
    PoolElement* m_SmallPools = nullptr;
    PoolElement* m_LargePools = nullptr;
    mutable PlatformMutex m_Lock;
    bool m_UseLock;
    size_t m_PoolBlockSize;
    LargeAllocation* m_LargeAllocations = nullptr;
};

struct LowLevelAllocator;
extern template class DynamicHeapAllocator<LowLevelAllocator>;
