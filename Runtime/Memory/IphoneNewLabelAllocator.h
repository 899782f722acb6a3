#pragma once

// The allocator behind operator new and delete: the system heap as it is,
// with the address bitmap so that Contains never asks the C library about a
// pointer that is not ours. Keeps no statistics.

#include "Runtime/Memory/AllocationAddressBitmap.h"
#include "Runtime/Memory/BaseAllocator.h"

class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name) : BaseAllocator(name) {}

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    bool HoldsLiveBlocks() const override { return m_Bitmap.GetCount() != 0; }

private:
    AllocationAddressBitmap m_Bitmap;
};
