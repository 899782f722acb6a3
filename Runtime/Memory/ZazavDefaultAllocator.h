#pragma once

// The general-purpose allocator over the system heap: one system block per
// allocation, an 8-byte header in front of the pointer, and the address
// bitmap to answer Contains.

#include "Runtime/Memory/AllocationAddressBitmap.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "platform/threads/PlatformMutex.h"

template <class LLAlloc>
class ZazavDefaultAllocator : public BaseAllocator
{
public:
    explicit ZazavDefaultAllocator(const char* name);

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;

private:
    mutable PlatformMutex m_Mutex; // statistics only
    AllocationAddressBitmap m_Bitmap;
};

struct LowLevelAllocator;
extern template class ZazavDefaultAllocator<LowLevelAllocator>;
