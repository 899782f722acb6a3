#pragma once

// The engine's allocation entry points. Every allocation names a memory
// label and is freed under the label it was allocated with (a wrong label is
// tolerated: the owner search finds the right allocator).

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "Runtime/Memory/MemoryLabels.h"

enum AllocateOptions : int
{
    kAllocateOptionNone = 0,
    // The caller copes with a null result: no out-of-memory report.
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};

void* AllocateAligned(size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file, int line);
void* AllocateWithLabel(size_t size, MemLabelIdentifier label, size_t alignment, const char* file, int line);
void* ReallocateAligned(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, int options,
                        const char* file, int line);
void FreeWithLabel(void* ptr, MemLabelIdentifier label);
void DeleteWithLabel(void* ptr, MemLabelIdentifier label) noexcept;

#define ZZ_MALLOC(label, size) AllocateWithLabel((size), (label), 16, "", __LINE__)
#define ZZ_MALLOC_ALIGNED(label, size, align) AllocateWithLabel((size), (label), (align), "", __LINE__)
#define ZZ_REALLOC(label, ptr, size) ReallocateAligned((ptr), (size), 16, (label), 0, "", __LINE__)
#define ZZ_FREE(label, ptr) FreeWithLabel((ptr), (label))

// Typed helpers: construct in memory of a label, destroy and free under it.
template <class T, class... Args>
inline T* NewWithLabel(MemLabelIdentifier label, Args&&... args)
{
    void* p = AllocateAligned(sizeof(T), alignof(T), label, kAllocateOptionNone, "", 0);
    return new (p) T(std::forward<Args>(args)...);
}

template <class T>
inline void DeleteObjectWithLabel(T* object, MemLabelIdentifier label)
{
    if (object == nullptr)
        return;
    object->~T();
    FreeWithLabel(object, label);
}

class BaseAllocator;
struct LowLevelAllocator;
template <class LLAlloc> class ZazavDefaultAllocator;

// The process-wide memory manager. Built on first use in static storage;
// serves everything from the fallback heap until the main thread's first
// ThreadInitialize sets up the real allocators, and again after the main
// thread's ThreadCleanup has shut them down. Allocation paths take no lock
// of the manager's own; the tables change only at set-up and shutdown.
// An allocator that still holds blocks at shutdown is kept (no longer
// registered nor serving labels), so that a block freed later, by a static
// destructor say, still goes back to the heap it came from.
class MemoryManager
{
public:
    static const int kMaxAllocators = 16;

    // Called on the allocating thread for every block served from a heap
    // (not the per-thread temp allocator nor the linear job allocator, whose
    // overflow blocks are counted), reallocations included; a test
    // counts a frame's allocations with it. It must not allocate. Null (the
    // default) costs one load and a branch.
    using HeapAllocationObserver = void (*)(MemLabelIdentifier label, size_t size);
    static void SetHeapAllocationObserver(HeapAllocationObserver observer);

    // options bit 0: the caller copes with a null result. Without it a
    // failed allocation is fatal after the out-of-memory report.
    void* Allocate(size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file, int line);
    void* Reallocate(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, int options,
                     const char* file, int line);
    void Deallocate(void* ptr, MemLabelIdentifier label);

    // Every engine thread brackets its work with these; the main thread's
    // first call sets up the allocators, its cleanup shuts them down.
    void ThreadInitialize(size_t tempBlockSize);
    void ThreadCleanup();

    void FrameMaintenance(bool cleanup);
    void ThreadFrameMaintenance();

    size_t GetTotalAllocatedMemory();
    size_t GetTotalReservedMemory();
    size_t GetTotalUnusedReservedMemory();

    // Called around the unloading of unused assets; nothing to do.
    void BeginUnloadUnusedAssets() {}
    void EndUnloadUnusedAssets() {}

    // The allocator a label is served by (the fallback before set-up).
    BaseAllocator* GetAllocatorForLabel(MemLabelIdentifier label) const;
    // Registered allocators in registration order (none before set-up and
    // after shutdown).
    int GetAllocatorCount() const { return m_AllocatorCount; }
    BaseAllocator* GetAllocator(int index) const;
    BaseAllocator* GetFallbackAllocator() const { return m_FallbackAllocator; }
    // Allocators kept past shutdown because they still held blocks.
    int GetRetiredAllocatorCount() const { return m_RetiredCount; }
    // The allocator that owns ptr, or null (after shutdown, also the kept
    // allocators that still hold blocks).
    BaseAllocator* FindOwner(const void* ptr) const;
    bool IsActive() const { return m_Active; }
    bool IsDebugAllocatorInUse() const { return m_DebugAllocatorInUse; }

    // "Memory overview\n\n" and one "[ name ] used: ..." line per
    // registered allocator; returns the length written (always terminated).
    size_t FormatAllocatorOverview(char* buffer, size_t capacity) const;
    // The overview on the console.
    void PrintAllocatorOverview() const;

private:
    MemoryManager();
    friend MemoryManager& GetMemoryManager();

    void SetUp();
    void SetUpStandard();
    void SetUpDebug(int guardMode);
    void RegisterAllocator(BaseAllocator* allocator);
    // The temporary fast path, then the general one; out of line, so that
    // its registers are not saved on every other allocation.
    void* AllocateTemp(size_t size, size_t alignment, int options, const char* file, int line);
    // Everything but the temporary fast path of Allocate and Deallocate;
    // inline where they are used, so that a general-purpose allocation or
    // free is one frame.
    inline void* AllocateGeneral(size_t size, size_t alignment, MemLabelIdentifier label, int options,
                                 const char* file, int line);
    inline void DeallocateGeneral(void* ptr, MemLabelIdentifier label);
    // The general path of the label entry points below, which jump here for
    // every label but TempAlloc.
    static void* AllocateLabelled(size_t size, size_t alignment, MemLabelIdentifier label, int options,
                                  const char* file, int line);
    static void FreeLabelled(void* ptr, MemLabelIdentifier label);
    friend void* AllocateAligned(size_t size, size_t alignment, MemLabelIdentifier label, int options,
                                 const char* file, int line);
    friend void* AllocateWithLabel(size_t size, MemLabelIdentifier label, size_t alignment, const char* file,
                                   int line);
    friend void FreeWithLabel(void* ptr, MemLabelIdentifier label);
    void FreeByOwner(void* ptr, MemLabelIdentifier label);
    void* MoveBlock(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, int options,
                    const char* file, int line);
    void* HandleFailure(size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file,
                        int line);
    void OutOfMemoryReport(size_t size, size_t alignment, MemLabelIdentifier label, int line, const char* file);

    BaseAllocator* m_Allocators[kMaxAllocators] = {};
    int m_AllocatorCount = 0;
    BaseAllocator* m_LabelAllocator[kMemLabelCount] = {};
    // The label's allocator again when it is a general-purpose one, else
    // null: those are called directly, their paths inline.
    ZazavDefaultAllocator<LowLevelAllocator>* m_LabelGeneralAllocator[kMemLabelCount] = {};
    // Kept at shutdown because they still held blocks; searched for owners.
    BaseAllocator* m_Retired[kMaxAllocators] = {};
    int m_RetiredCount = 0;
    BaseAllocator* m_FallbackAllocator = nullptr;
    BaseAllocator* m_TempAllocator = nullptr; // TLSAllocator<StackAllocator>
    bool m_AllocatorsSetUp = false;
    bool m_Active = false;
    bool m_DebugAllocatorInUse = false;
};

MemoryManager& GetMemoryManager();

// The allocator overview on the console (for the engine self-check).
void PrintMemoryOverview();
