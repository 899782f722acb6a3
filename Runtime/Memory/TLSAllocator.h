#pragma once

// Hands each thread its own allocator (a StackAllocator) through one
// process-wide thread-local slot, so only one instance may exist. A table of
// the threads' allocators, under a lock, serves the statistics.

#include "Runtime/Memory/BaseAllocator.h"

namespace tls_allocator_detail
{
// The calling thread's allocator. Initial-exec (the engine links statically)
// and constant-initialised, so reading it is one load off the thread pointer
// with no TLS wrapper call: the temporary-memory path reads it on every
// allocation.
extern constinit thread_local BaseAllocator* t_ThreadAllocator __attribute__((tls_model("initial-exec")));
} // namespace tls_allocator_detail

template <class UnderlyingAllocator>
class TLSAllocator : public BaseAllocator
{
public:
    static const int kMaxThreads = 128;

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    bool IsAssigned() const override;

    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;

    // Binds `allocator` (an UnderlyingAllocator) to the calling thread.
    void ThreadInitialize(BaseAllocator* allocator) override;
    // Unbinds, destroys and frees (label Manager) the calling thread's one.
    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    // The calling thread's allocator, or null.
    static UnderlyingAllocator* GetCurrentAllocator()
    {
        return static_cast<UnderlyingAllocator*>(tls_allocator_detail::t_ThreadAllocator);
    }

private:
    UnderlyingAllocator* m_Table[kMaxThreads] = {};
};

class StackAllocator;
extern template class TLSAllocator<StackAllocator>;
