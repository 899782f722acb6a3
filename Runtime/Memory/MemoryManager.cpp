// The memory manager, its static arena, and the global allocation operators
// (kept in this object file so that every program that allocates through the
// engine also takes its operator new and delete).
//
// Sections: arena - construction and routing - allocate / reallocate /
// deallocate - set-up and shutdown - reports - free entry points - operators.
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/OperatorAllocation.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/DebugAllocator.h"
#include "Runtime/Memory/DynamicHeapAllocator.h"
#include "Runtime/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Memory/StackAllocator.h"
#include "Runtime/Memory/TLSAllocator.h"
#include "Runtime/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Memory/ZazavDefaultAllocator.h"
#include "platform/process/ProcessArguments.h"
#include "platform/threads/PlatformThread.h"

namespace
{
// ---- arena: the manager and its allocators, never returned.
const size_t kArenaSize = 14144;
// Static storage lets the manager be built without any heap, which it must be because operator new
// leads back to it. The base is aligned to 64, so an offset rounded to an alignment of up to 64 is
// an aligned address as well.
alignas(64) unsigned char g_Arena[kArenaSize];
size_t g_ArenaUsed = 0;

// Running past the end stops the process at once: nothing could serve it.
void* ArenaReserve(size_t size, size_t alignment)
{
    // Rounds the used count up to a multiple of alignment, which must be a power of two: with 20
    // bytes used and alignment 16, (20 + 15) & ~15 starts the block at 32.
    size_t start = (g_ArenaUsed + alignment - 1) & ~(alignment - 1);
    if (start + size > kArenaSize)
    {
        std::fputs("Memory manager: static allocator arena exhausted\n", stderr);
        std::abort();
    }
    g_ArenaUsed = start + size;
    return g_Arena + start;
}

// Constructs in the arena. There is no matching delete: ThreadCleanup may run an allocator's
// destructor in place, but its bytes are not reused, because g_ArenaUsed only grows.
template <class T, class... Args>
T* ArenaNew(Args&&... args)
{
    return new (ArenaReserve(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
}

inline size_t RoundAlignment(size_t alignment)
{
    // Raises the alignment to at least 16: 1 to 16 give 16, and 17 gives (16 | 15) + 1 = 32. A
    // value such as 48 stays 48 and is left for CheckOverflow to refuse. Zero would wrap around to
    // 0, so callers turn it into 1 first.
    return ((alignment - 1) | 15) + 1;
}

// Also refuses alignments that are not powers of two: nothing can honour them.
inline bool CheckOverflow(size_t size, size_t alignment, int options)
{
    size_t sum;
    // Demands that size + alignment + 65536 fits in size_t, so an allocator can add the alignment
    // and up to 65536 bytes of its own to the size without wrapping.
    if (!__builtin_add_overflow(size, alignment, &sum) && !__builtin_add_overflow(sum, size_t(65536), &sum) &&
        (alignment & (alignment - 1)) == 0)
        return true;
    // The option only lowers the severity of the message; the callers return null in both cases,
    // without going through HandleFailure.
    WriteLogMessage("Overflow in memory allocator.", 0, "", 0,
                    (options & kAllocateOptionReturnNullIfOutOfMemory) ? kLogWarning : kLogErrorMemory);
    return false;
}

inline MemLabelIdentifier ValidLabel(MemLabelIdentifier label)
{
    // A label outside the table is served as kMemDefault, which keeps the indexing of the label
    // tables within bounds.
    return (label < 0 || label >= kMemLabelCount) ? kMemDefault : label;
}

typedef TLSAllocator<StackAllocator> ThreadTempAllocator;
typedef ZazavDefaultAllocator<LowLevelAllocator> GeneralAllocator;
#if ZZ_SANITIZER_BUILD
// The sanitizers watch the system heap: the fallback serves every block
// straight from it.
typedef ZazavDefaultAllocator<LowLevelAllocator> FallbackAllocator;
#else
typedef DynamicHeapAllocator<LowLevelAllocator> FallbackAllocator;
#endif
} // namespace

// ---- construction and routing

MemoryManager::MemoryManager()
{
#if ZZ_SANITIZER_BUILD
    m_FallbackAllocator = ArenaNew<FallbackAllocator>("ALLOC_FALLBACK");
#else
    m_FallbackAllocator = ArenaNew<FallbackAllocator>(size_t(0x100000), size_t(0), true, "ALLOC_FALLBACK");
#endif
    // Each label has an allocator from the start, so the label table can be used without a null
    // test even before set-up.
    for (BaseAllocator*& a : m_LabelAllocator)
        a = m_FallbackAllocator;
}

namespace
{
// Set once, by the first GetMemoryManager (before any other thread exists);
// the free entry points read it without the function-local guard.
std::atomic<MemoryManager*> g_Manager{nullptr};

// The acquire load pairs with the release store in GetMemoryManager: a thread that sees the
// pointer also sees the finished manager. Null means that it is not built yet, as when a static
// constructor allocates first, and the slower call then builds it.
inline MemoryManager& Manager()
{
    MemoryManager* m = g_Manager.load(std::memory_order_acquire);
    return m != nullptr ? *m : GetMemoryManager();
}
} // namespace

MemoryManager& GetMemoryManager()
{
    // Only a pointer is static, so no destructor of the manager runs at exit, and static
    // destructors that free memory late still find it.
    static MemoryManager* manager = [] {
        MemoryManager* m = new (ArenaReserve(sizeof(MemoryManager), alignof(MemoryManager))) MemoryManager();
        g_Manager.store(m, std::memory_order_release);
        return m;
    }();
    return *manager;
}

BaseAllocator* MemoryManager::GetAllocatorForLabel(MemLabelIdentifier label) const
{
    return m_LabelAllocator[ValidLabel(label)];
}

BaseAllocator* MemoryManager::GetAllocator(int index) const
{
    return index >= 0 && index < m_AllocatorCount ? m_Allocators[index] : nullptr;
}

// Asks the allocators one by one, registered ones first, then the kept ones, then the fallback.
// The cost grows with their number, so the free path comes here only when the label did not lead
// to the block's owner or the manager is inactive.
BaseAllocator* MemoryManager::FindOwner(const void* ptr) const
{
    if (ptr == nullptr)
        return nullptr;
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        BaseAllocator* a = m_Allocators[i];
        if (a->IsAssigned() && a->Contains(ptr))
            return a;
    }
    // The kept allocators know their live blocks exactly; the fallback heap
    // may answer by address range.
    for (int i = 0; i < m_RetiredCount; ++i)
    {
        BaseAllocator* a = m_Retired[i];
        if (a->IsAssigned() && a->Contains(ptr))
            return a;
    }
    if (m_FallbackAllocator->Contains(ptr))
        return m_FallbackAllocator;
    // The loop over the registered allocators passes over the temp allocator while it is not
    // assigned; here it is asked regardless of that. After shutdown the pointer is null.
    if (m_TempAllocator != nullptr && m_TempAllocator->Contains(ptr))
        return m_TempAllocator;
    return nullptr;
}

// ---- allocate / reallocate / deallocate

// Temporary memory goes straight to the calling thread's stack: one
// thread-local load, the inline bump, no virtual call. The general path does
// the same through the temp allocator, so a block that is full, or a request
// the general path would refuse, simply takes it. Null: not served here.
namespace
{
// Tries the calling thread's stack and gives null as soon as anything is unusual: manager
// inactive, no stack for this thread, a size or alignment out of bounds. It neither logs nor
// reports, so the caller has to go on to the general path.
__attribute__((always_inline)) inline void* AllocateTempFast(bool active, size_t size, size_t alignment)
{
    if (!active)
        return nullptr;
    StackAllocator* stack = ThreadTempAllocator::GetCurrentAllocator();
    // Must round just as AllocateGeneral does, so that a block has the same alignment whichever
    // path serves it: a request for 8 gets 16 on both.
    size_t rounded = RoundAlignment(alignment == 0 ? 1 : alignment);
    // Within these bounds CheckOverflow cannot fail (rounded is 0 only when
    // the rounding wrapped).
    if (stack == nullptr || size >= 0x80000000u || rounded - 1 >= 0x80000000u || (rounded & (rounded - 1)) != 0)
        return nullptr;
    // Zero bytes are served as one, as on the general path.
    return stack->AllocateInBlock(size == 0 ? 1 : size, rounded);
}

// True when the block was the calling thread's and is now freed.
__attribute__((always_inline)) inline bool DeallocateTempFast(bool active, void* ptr)
{
    // False leaves the block untouched, and the caller still has to free it. InBlock covers the
    // calling thread's own stack only, so a null pointer, an overflow block or another thread's
    // block goes on to the general path.
    if (!active)
        return false;
    StackAllocator* stack = ThreadTempAllocator::GetCurrentAllocator();
    if (stack == nullptr || ptr == nullptr || !stack->InBlock(ptr))
        return false;
    stack->DeallocateInBlock(ptr);
    return true;
}
} // namespace

void* MemoryManager::Allocate(size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file,
                              int line)
{
    if (label == kMemTempAlloc)
        return AllocateTemp(size, alignment, options, file, line);
    return AllocateGeneral(size, alignment, label, options, file, line);
}

__attribute__((noinline)) void* MemoryManager::AllocateTemp(size_t size, size_t alignment, int options,
                                                            const char* file, int line)
{
    if (void* p = AllocateTempFast(m_Active, size, alignment))
        return p;
    // Null from the fast path is no failure yet: the general path asks the temp allocator itself
    // and then the heap behind kMemTempOverflow.
    return AllocateGeneral(size, alignment, kMemTempAlloc, options, file, line);
}

namespace
{
std::atomic<MemoryManager::HeapAllocationObserver> g_HeapAllocationObserver{nullptr};

inline void ObserveHeapAllocation(MemLabelIdentifier label, size_t size)
{
    // Loads the pointer once, so the observer that was tested is the one called even if another
    // thread replaces it in between.
    if (MemoryManager::HeapAllocationObserver observer = g_HeapAllocationObserver.load(std::memory_order_relaxed))
        observer(label, size);
}
} // namespace

void MemoryManager::SetHeapAllocationObserver(HeapAllocationObserver observer)
{
    // Relaxed order publishes the pointer and nothing else: data that the observer reads must
    // reach the allocating threads by other means.
    g_HeapAllocationObserver.store(observer, std::memory_order_relaxed);
}

// Normalises size, alignment and label, then picks the allocator: the fallback while inactive, the
// thread's temp allocator for kMemTempAlloc, otherwise the one in the label tables. The
// normalising comes first because the allocators and the table lookups depend on it.
__attribute__((always_inline)) inline void* MemoryManager::AllocateGeneral(size_t size, size_t alignment,
                                                                           MemLabelIdentifier label, int options,
                                                                           const char* file, int line)
{
    // A request for zero bytes still gets a block of its own, which has to be freed like any
    // other.
    if (size == 0)
        size = 1;
    if (alignment == 0)
        alignment = 1;
    alignment = RoundAlignment(alignment);
    if (!CheckOverflow(size, alignment, options))
        return nullptr;
    label = ValidLabel(label);
    // While inactive the label does not choose the allocator; it only appears in a failure report.
    // These blocks are not shown to the observer.
    if (!m_Active)
    {
        void* p = m_FallbackAllocator->Allocate(size, alignment);
        return p != nullptr ? p : HandleFailure(size, alignment, label, options, file, line);
    }
    if (label == kMemTempAlloc)
    {
        if (m_TempAllocator != nullptr)
            if (void* p = m_TempAllocator->Allocate(size, alignment))
                return p;
        // The temp allocator could not serve the request, so from here on it is an overflow
        // allocation: it is observed, served and reported under kMemTempOverflow.
        // DeallocateGeneral makes the same switch, so the caller still frees it as kMemTempAlloc.
        label = kMemTempOverflow;
    }
    if (label != kMemTempJobAlloc) // the job allocator is linear; its overflow comes back here
        ObserveHeapAllocation(label, size);
    // Null for labels whose allocator is not a general-purpose one, such as kMemTempJobAlloc and
    // kMemNewDelete; those take the virtual call.
    GeneralAllocator* general = m_LabelGeneralAllocator[label];
    void* p =
        general != nullptr ? general->Allocate(size, alignment) : m_LabelAllocator[label]->Allocate(size, alignment);
    if (p != nullptr)
        return p;
    return HandleFailure(size, alignment, label, options, file, line);
}

void* MemoryManager::HandleFailure(size_t size, size_t alignment, MemLabelIdentifier label, int options,
                                   const char* file, int line)
{
    if (options & kAllocateOptionReturnNullIfOutOfMemory)
        return nullptr;
    // The report allocates its own buffer with the null option, so a failure in there cannot lead
    // back here into a second report.
    OutOfMemoryReport(size, alignment, label, line, file);
    // The caller cannot take a null block: stop here rather than later on a
    // null dereference.
    std::fputs("Could not allocate memory: System out of memory!\n", stderr);
    std::abort();
}

// Follows the conventions of realloc: a null pointer allocates and size zero frees. Otherwise the
// label's allocator resizes the block if it owns it, and MoveBlock carries it over if not.
void* MemoryManager::Reallocate(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, int options,
                                const char* file, int line)
{
    if (ptr == nullptr)
        return Allocate(size, alignment, label, options, file, line);
    // Unlike Allocate, which turns zero into one byte, this frees the block and returns null, so
    // null is no sign of failure here.
    if (size == 0)
    {
        Deallocate(ptr, label);
        return nullptr;
    }
    if (alignment == 0)
        alignment = 1;
    alignment = RoundAlignment(alignment);
    // A refused request leaves the old block allocated and unchanged.
    if (!CheckOverflow(size, alignment, options))
        return nullptr;
    label = ValidLabel(label);
    if (!m_Active)
    {
        if (m_FallbackAllocator->Contains(ptr))
        {
            void* p = m_FallbackAllocator->Reallocate(ptr, size, alignment);
            return p != nullptr ? p : HandleFailure(size, alignment, label, options, file, line);
        }
        // The block came from elsewhere, for instance from an allocator kept at shutdown, and
        // moves to the fallback heap.
        return MoveBlock(ptr, size, alignment, label, options, file, line);
    }
    // Each allocator reallocates only what it owns; anything else moves.
    BaseAllocator* target = nullptr;
    // Without a temp stack on this thread, temporary blocks live in the overflow allocator, so
    // that is the one to ask.
    if (label == kMemTempAlloc)
        target = m_TempAllocator != nullptr && m_TempAllocator->IsAssigned() ? m_TempAllocator
                                                                              : m_LabelAllocator[kMemTempOverflow];
    else
        target = m_LabelAllocator[label];
    if (target->Contains(ptr))
    {
        // Temp and job blocks are left out here, as in AllocateGeneral; if one has to move to the
        // overflow heap below, MoveBlock's allocation is observed instead.
        if (target != m_TempAllocator && label != kMemTempJobAlloc)
            ObserveHeapAllocation(label, size);
        void* p = target->Reallocate(ptr, size, alignment);
        if (p != nullptr)
            return p;
        // A temp or job allocator that cannot resize the block is no reason to stop: the block
        // moves to the overflow heap. This relies on the failed Reallocate having left the old
        // block in place, since MoveBlock still copies from it.
        if (label == kMemTempAlloc || label == kMemTempJobAlloc)
            return MoveBlock(ptr, size, alignment, kMemTempOverflow, options, file, line);
        return HandleFailure(size, alignment, label, options, file, line);
    }
    // An earlier overflow block arrives here when the thread has a temp stack: the temp allocator
    // does not own it, and the move tries the stack again before the heap.
    return MoveBlock(ptr, size, alignment, label, options, file, line);
}

void* MemoryManager::MoveBlock(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, int options,
                               const char* file, int line)
{
    // The owner is looked up before anything is allocated, because both the old size and the final
    // free have to come from it. The label names only the destination.
    BaseAllocator* owner = FindOwner(ptr);
    if (owner == nullptr)
    {
        LogFormatted(kLogError, 0,
                     "Memory manager: cannot reallocate %p (label %s): no allocator owns it; it is left alone", ptr,
                     GetMemLabelName(label));
        return nullptr;
    }
    // Allocates before freeing, so when this returns null the caller still has the old block with
    // its contents.
    void* fresh = Allocate(size, alignment, label, options, file, line);
    if (fresh == nullptr)
        return nullptr;
    size_t oldSize = owner->GetPtrSize(ptr);
    // Copies the smaller of both sizes: growing from 100 to 200 copies 100, shrinking from 100 to
    // 40 copies 40. More would read past the old block or write past the new one.
    std::memcpy(fresh, ptr, oldSize < size ? oldSize : size);
    owner->Deallocate(ptr);
    return fresh;
}

void MemoryManager::Deallocate(void* ptr, MemLabelIdentifier label)
{
    if (label == kMemTempAlloc && DeallocateTempFast(m_Active, ptr))
        return;
    DeallocateGeneral(ptr, label);
}

__attribute__((always_inline)) inline void MemoryManager::DeallocateGeneral(void* ptr, MemLabelIdentifier label)
{
    if (ptr == nullptr)
        return;
    label = ValidLabel(label);
    if (!m_Active)
    {
        // The label tables do not lead to allocators kept at shutdown, so while inactive the owner
        // is searched for directly.
        FreeByOwner(ptr, label);
        return;
    }
    // The label does not tell whether the stack or the overflow heap served the block, so the temp
    // allocator is tried first and the overflow allocator next, in the order of AllocateGeneral.
    if (label == kMemTempAlloc)
    {
        if (m_TempAllocator != nullptr && m_TempAllocator->TryDeallocate(ptr))
            return;
        label = kMemTempOverflow;
    }
    // Every label asks first whether its allocator owns the block, so a
    // wrong label never hands a foreign pointer to an allocator.
    if (GeneralAllocator* general = m_LabelGeneralAllocator[label])
    {
        if (general->TryDeallocate(ptr))
            return;
    }
    else if (m_LabelAllocator[label]->TryDeallocate(ptr))
        return;
    // Reached when the label's allocator refused the block: a wrong label, or a block handed out
    // by the fallback before set-up.
    FreeByOwner(ptr, label);
}

void MemoryManager::FreeByOwner(void* ptr, MemLabelIdentifier label)
{
    // The owner alone decides where the block goes; the label is used for the message only.
    if (BaseAllocator* owner = FindOwner(ptr))
    {
        owner->Deallocate(ptr);
        return;
    }
    // Nobody owns it: never hand it to free(). Before set-up and after
    // shutdown (memory of an allocator destroyed empty) it is dropped quietly.
    if (m_Active)
        LogFormatted(kLogError, 0, "Memory manager: freeing %p (label %s) that no allocator owns; it is left alone",
                     ptr, GetMemLabelName(label));
}

// ---- set-up and shutdown

void MemoryManager::RegisterAllocator(BaseAllocator* allocator)
{
    if (m_AllocatorCount >= kMaxAllocators)
    {
        std::fputs("Memory manager: too many allocators\n", stderr);
        std::abort();
    }
    // The position in this table is the search order of FindOwner and the line order of the
    // overview; shutdown walks it backwards.
    m_Allocators[m_AllocatorCount++] = allocator;
}

void MemoryManager::SetUpStandard()
{
    // The default allocator is given to every label first and the special ones then replace single
    // entries, so a label that is not named below stays with the default.
    GeneralAllocator* defaultAllocator = ArenaNew<GeneralAllocator>("ALLOC_DEFAULT");
    RegisterAllocator(defaultAllocator);
    for (BaseAllocator*& a : m_LabelAllocator)
        a = defaultAllocator;

    BaseAllocator* jobAllocator = ArenaNew<ThreadsafeLinearAllocator>(0x40000, 64, "ALLOC_TEMP_JOB");
    RegisterAllocator(jobAllocator);
    m_LabelAllocator[kMemTempJobAlloc] = jobAllocator;

    BaseAllocator* newDelete = ArenaNew<IphoneNewLabelAllocator>("IOS new_delete");
    RegisterAllocator(newDelete);
    m_LabelAllocator[kMemNewDelete] = newDelete;

    GeneralAllocator* gameObject = ArenaNew<GeneralAllocator>("ALLOC_GAMEOBJECT");
    RegisterAllocator(gameObject);
    m_LabelAllocator[kMemBaseObject] = gameObject;

    GeneralAllocator* gfx = ArenaNew<GeneralAllocator>("ALLOC_GFX");
    RegisterAllocator(gfx);
    for (MemLabelIdentifier l : {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry,
                                 kMemBatchedGeometry, kMemTexture})
        m_LabelAllocator[l] = gfx;

    GeneralAllocator* profiler = ArenaNew<GeneralAllocator>("ALLOC_PROFILER");
    RegisterAllocator(profiler);
    for (MemLabelIdentifier l : {kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString})
        m_LabelAllocator[l] = profiler;

    // Has to run after the assignments above, since it compares each label's final allocator with
    // the general-purpose ones. Labels without a match keep null and are called virtually.
    for (int l = 0; l < kMemLabelCount; ++l)
        for (GeneralAllocator* general : {defaultAllocator, gameObject, gfx, profiler})
            if (m_LabelAllocator[l] == general)
                m_LabelGeneralAllocator[l] = general;
}

void MemoryManager::SetUpDebug(int guardMode)
{
    DebugAllocator* debug = ArenaNew<DebugAllocator>("ALLOC_DEBUG");
    debug->SetGuardMode(guardMode);
    RegisterAllocator(debug);
    // One allocator serves all labels here. m_LabelGeneralAllocator is left null, so no allocation
    // bypasses the debug allocator through the direct call.
    for (BaseAllocator*& a : m_LabelAllocator)
        a = debug;
}

void MemoryManager::SetUp()
{
    if (HasProcessSwitch("debugallocator"))
    {
        const char* value = GetProcessSwitchValue("debugallocator");
        // Only the first character of the value counts: "0" gives mode 0, "1" and also "10" give
        // 1, and anything else, a missing value included, keeps 2.
        int mode = 2;
        if (value != nullptr && value[0] == '0')
            mode = 0;
        else if (value != nullptr && value[0] == '1')
            mode = 1;
        SetUpDebug(mode);
        m_DebugAllocatorInUse = true;
    }
    else
        SetUpStandard();

    // Both set-ups share this part, which must follow them because they fill the whole label
    // table. Registered last, the temp allocator is the first that shutdown reaches, before the
    // allocators that served the threads' stack objects.
    ThreadTempAllocator* temp = ArenaNew<ThreadTempAllocator>("ALLOC_TEMP_THREAD");
    m_TempAllocator = temp;
    m_LabelAllocator[kMemTempAlloc] = temp;
    // SetUpStandard has matched this label with the default allocator, which it held until now;
    // the direct entry must go, or it would contradict the label table.
    m_LabelGeneralAllocator[kMemTempAlloc] = nullptr;
    RegisterAllocator(temp);
    m_AllocatorsSetUp = true;
    // Set last: whatever is allocated during set-up still comes from the fallback, not from
    // half-filled tables.
    m_Active = true;
}

void MemoryManager::ThreadInitialize(size_t tempBlockSize)
{
    bool isMain = PlatformCurrentThreadIsMain();
    // m_AllocatorsSetUp stays true after shutdown, so a later call on the main thread does not set
    // up again; it returns below because m_TempAllocator is null by then.
    if (isMain && !m_AllocatorsSetUp)
        SetUp();
    // No stack is made with the debug allocator, for a thread that starts before the main thread's
    // set-up, or on a second call from the same thread.
    if (m_DebugAllocatorInUse || m_TempAllocator == nullptr || m_TempAllocator->IsAssigned())
        return;
    // The StackAllocator object comes from the manager itself under kMemManager, so set-up has to
    // be complete before this point.
    void* memory = Allocate(sizeof(StackAllocator), 16, kMemManager, kAllocateOptionNone, "", __LINE__);
    StackAllocator* stack =
        new (memory) StackAllocator(tempBlockSize, isMain ? kMemTempJobAlloc : kMemTempOverflow, "ALLOC_TEMP_THREAD");
    m_TempAllocator->ThreadInitialize(stack);
}

void MemoryManager::ThreadCleanup()
{
    // Every registered allocator gets to drop what it holds for this thread; for threads other
    // than the main one that is the whole cleanup.
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->ThreadCleanup();
    if (!PlatformCurrentThreadIsMain())
        return;
    // Shutdown starts by turning the fast paths off, so that what follows is served by the
    // fallback and not by an allocator about to be destroyed. These are plain fields without a
    // lock: no other thread may be using the manager by now.
    m_TempAllocator = nullptr;
    m_Active = false;
    for (GeneralAllocator*& a : m_LabelGeneralAllocator)
        a = nullptr;
    // An allocator still holding blocks is kept for their frees (the static
    // destructors that run after this): destroyed, it would lose track of
    // them and they would never go back to their heap.
    for (int i = m_AllocatorCount - 1; i >= 0; --i)
    {
        // The kept allocator moves to the table that FindOwner still searches, while the labels
        // stop leading to it. m_Retired is as large as m_Allocators, so there is room for all of
        // them.
        if (m_Allocators[i]->HoldsLiveBlocks())
            m_Retired[m_RetiredCount++] = m_Allocators[i];
        else
            m_Allocators[i]->~BaseAllocator();
        m_Allocators[i] = nullptr;
    }
    m_AllocatorCount = 0;
    // The entries would otherwise still point to destroyed allocators.
    for (BaseAllocator*& a : m_LabelAllocator)
        a = m_FallbackAllocator;
}

void MemoryManager::FrameMaintenance(bool cleanup)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->FrameMaintenance(cleanup);
}

// Touches only the temp allocator, so a thread can do its own upkeep without running that of the
// shared heaps.
void MemoryManager::ThreadFrameMaintenance()
{
    if (m_TempAllocator != nullptr)
        m_TempAllocator->FrameMaintenance(false);
}

size_t MemoryManager::GetTotalAllocatedMemory()
{
    // Counts registered allocators only. Blocks in the fallback heap or in allocators kept at
    // shutdown are left out, so the sum is zero before set-up and after shutdown.
    size_t sum = 0;
    for (int i = 0; i < m_AllocatorCount; ++i)
        sum += m_Allocators[i]->GetAllocatedMemorySize();
    return sum;
}

size_t MemoryManager::GetTotalReservedMemory()
{
    size_t sum = 0;
    for (int i = 0; i < m_AllocatorCount; ++i)
        sum += m_Allocators[i]->GetReservedMemorySize();
    return sum;
}

size_t MemoryManager::GetTotalUnusedReservedMemory()
{
    // The sums are taken one after the other without a lock, so the difference is approximate
    // while other threads allocate.
    return GetTotalReservedMemory() - GetTotalAllocatedMemory();
}

// ---- reports

size_t MemoryManager::FormatAllocatorOverview(char* buffer, size_t capacity) const
{
    if (capacity == 0)
        return 0;
    buffer[0] = '\0';
    const char* title = "Memory overview\n\n";
    size_t length = std::strlen(title);
    // The title has 17 characters, so at least 18 bytes are needed. A smaller buffer is left
    // holding an empty string.
    if (length + 1 > capacity)
        return 0;
    std::memcpy(buffer, title, length + 1);
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        const BaseAllocator* a = m_Allocators[i];
        const AllocatorStatistics stats = a->GetStatistics();
        char scratch[256];
        int n = std::snprintf(scratch, sizeof(scratch), "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n",
                              a->GetName(), size_t(stats.allocatedBytes), size_t(stats.peakAllocatedBytes),
                              size_t(stats.reservedBytes));
        // snprintf returns the full length it wanted, so more than 255 means that scratch holds a
        // cut line; that allocator is skipped as a whole.
        if (n < 0 || n > 255)
            continue;
        // Stops at the first line that does not fit, so the text ends with a complete line.
        if (length + size_t(n) + 1 > capacity)
            break;
        // Copies the terminator too, and the next line overwrites it; the buffer is thus a valid
        // string after each step.
        std::memcpy(buffer + length, scratch, size_t(n) + 1);
        length += size_t(n);
    }
    return length;
}

void MemoryManager::PrintAllocatorOverview() const
{
    // A stack buffer, so printing the overview needs no allocation for its text.
    char text[4096];
    FormatAllocatorOverview(text, sizeof(text));
    PrintConsole("%s", text);
}

void PrintMemoryOverview()
{
    GetMemoryManager().PrintAllocatorOverview();
}

void MemoryManager::OutOfMemoryReport(size_t size, size_t alignment, MemLabelIdentifier label, int line,
                                      const char* file)
{
    const char* failure = "Could not allocate memory: System out of memory!\n";
    const size_t kBufferSize = 32768;
    char stackBuffer[512];
    // Memory may be exhausted at this point, so null is accepted and the smaller stack buffer
    // takes over.
    char* buffer = static_cast<char*>(Allocate(kBufferSize, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, "", 0));
    size_t capacity = buffer != nullptr ? kBufferSize : sizeof(stackBuffer);
    char* text = buffer != nullptr ? buffer : stackBuffer;
    int n = std::snprintf(text, capacity,
                          "Could not allocate memory: System out of memory!\nTrying to allocate: %zuB with %d "
                          "alignment. MemoryLabel: %s\nAllocation happend at: Line:%d in %s\n",
                          size, int(alignment), GetMemLabelName(label), line, file != nullptr ? file : "");
    // A negative result or one that reaches the capacity means that the text was not written in
    // full, for instance because of a long file name in the 512 byte buffer. The fixed message is
    // sent instead.
    if (n < 0 || size_t(n) >= capacity)
    {
        PrintConsole("%s", failure);
        WriteLogMessage(failure, 0, "", 0, kLogErrorOutOfMemory);
        if (buffer != nullptr)
            Deallocate(buffer, kMemTempAlloc);
        return;
    }
    // The overview starts at n, over the terminator just written, and needs 18 bytes for its title
    // and a new one. With less room, or in the stack buffer, the report goes out without it.
    if (buffer != nullptr && capacity - size_t(n) > 17)
        FormatAllocatorOverview(text + n, capacity - size_t(n));
    PrintConsole("%s", text);
    WriteLogMessage(text, 0, "", 0, kLogErrorOutOfMemory);
    if (buffer != nullptr)
        Deallocate(buffer, kMemTempAlloc);
}

// ---- free entry points

// The temporary fast paths again, so that they cost no call into the
// manager. The general path is a function of its own, reached by a jump:
// inline here, its saved registers would be paid by the temporary path too.
__attribute__((noinline)) void* MemoryManager::AllocateLabelled(size_t size, size_t alignment,
                                                                MemLabelIdentifier label, int options,
                                                                const char* file, int line)
{
    return Manager().AllocateGeneral(size, alignment, label, options, file, line);
}

__attribute__((noinline)) void MemoryManager::FreeLabelled(void* ptr, MemLabelIdentifier label)
{
    Manager().DeallocateGeneral(ptr, label);
}

void* AllocateAligned(size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file, int line)
{
    // Only kMemTempAlloc can be served by the thread's stack, so other labels go straight to the
    // general path.
    if (label != kMemTempAlloc)
        return MemoryManager::AllocateLabelled(size, alignment, label, options, file, line);
    MemoryManager& mm = Manager();
    if (void* p = AllocateTempFast(mm.IsActive(), size, alignment))
        return p;
    // Allocate also covers the inactive manager and the overflow heap, which the fast path leaves
    // alone.
    return mm.Allocate(size, alignment, label, options, file, line);
}

void* AllocateWithLabel(size_t size, MemLabelIdentifier label, size_t alignment, const char* file, int line)
{
    // The options are fixed to none, so running out of memory here ends the process in
    // HandleFailure instead of returning null.
    if (label != kMemTempAlloc)
        return MemoryManager::AllocateLabelled(size, alignment, label, kAllocateOptionNone, file, line);
    MemoryManager& mm = Manager();
    if (void* p = AllocateTempFast(mm.IsActive(), size, alignment))
        return p;
    return mm.Allocate(size, alignment, label, kAllocateOptionNone, file, line);
}

void* ReallocateAligned(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, int options,
                        const char* file, int line)
{
    // There is no shortcut for temporary blocks here: Reallocate must first find out who owns the
    // block.
    return Manager().Reallocate(ptr, size, alignment, label, options, file, line);
}

void FreeWithLabel(void* ptr, MemLabelIdentifier label)
{
    if (label != kMemTempAlloc)
        return MemoryManager::FreeLabelled(ptr, label);
    MemoryManager& mm = Manager();
    if (DeallocateTempFast(mm.IsActive(), ptr))
        return;
    // Null, overflow blocks and frees while the manager is inactive end up here.
    mm.Deallocate(ptr, label);
}

void DeleteWithLabel(void* ptr, MemLabelIdentifier label) noexcept
{
    // Deallocate makes the temporary fast path attempt itself, so this needs none of its own.
    Manager().Deallocate(ptr, label);
}

// ---- global allocation operators: label NewDelete

void* AllocateForOperatorNew(size_t size, size_t alignment, int options, const char* file)
{
    return Manager().Allocate(size, alignment, kMemNewDelete, options, file, 0);
}

void FreeForOperatorDelete(void* ptr)
{
    Manager().Deallocate(ptr, kMemNewDelete);
}

#if !ZZ_SHARED_MODULES
// Both macros must be defined before GlobalOperators.inc is included. Allocation takes its label
// as an argument, whereas ZZ_OPERATOR_FREE is tied to kMemNewDelete; a block allocated under
// another label would be found by the owner search.
#define ZZ_OPERATOR_ALLOCATE(size, alignment, label, options, file, line) Manager().Allocate(size, alignment, label, options, file, line)
#define ZZ_OPERATOR_FREE(p) Manager().Deallocate(p, kMemNewDelete)
#include "Runtime/Memory/GlobalOperators.inc"
#endif
