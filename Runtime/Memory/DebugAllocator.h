#pragma once

// Every block in its own anonymous mapping, never reused, ending right
// before a guard page: an overrun of one byte faults at once (mode 2), or on
// writing (mode 1); mode 0 leaves the page accessible.

#include "Runtime/Memory/AllocationAddressBitmap.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "platform/threads/PlatformMutex.h"

class DebugAllocator : public BaseAllocator
{
public:
    explicit DebugAllocator(const char* name);

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;

    void SetGuardMode(int mode) { m_GuardMode = mode; }
    int GetGuardMode() const { return m_GuardMode; }
    size_t GetPageSize() const { return m_PageSize; }

private:
    char* Reserve(size_t mapping);

    size_t m_PageSize;
    size_t m_Granularity;
    int m_GuardMode = 2;
    PlatformMutex m_Mutex; // statistics only
    std::atomic<uint64_t> m_NextAddress{0};
    AllocationAddressBitmap m_Blocks;
};
