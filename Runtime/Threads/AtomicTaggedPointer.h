#pragma once

// Tagged pointers: a 16-byte aligned {pointer, tag} pair read and written as
// one unit. Changing the tag with every update defeats ABA: a stale reader's
// compare-and-swap fails even when the pointer came back.
//
// The single-half loads (AtomicLoadTag, AtomicLoadPointer) are atomic on
// their own but not together; AtomicLoad reads both at one moment.

#include <cstdint>

#include "platform/threads/PlatformAtomic.h"

struct alignas(16) AtomicTaggedPointer
{
    void* pointer = nullptr;
    uintptr_t tag = 0;
};

namespace atomic_tagged_detail
{
inline PlatformAtomicPair Pair(void* pointer, uintptr_t tag)
{
    PlatformAtomicPair p = {reinterpret_cast<uint64_t>(pointer), static_cast<uint64_t>(tag)};
    return p;
}
} // namespace atomic_tagged_detail

// One compare-and-swap of the whole pair; on failure *expected receives the
// current pair.
inline bool AtomicCompareExchange(AtomicTaggedPointer* target, AtomicTaggedPointer* expected,
                                  AtomicTaggedPointer desired)
{
    PlatformAtomicPair want = atomic_tagged_detail::Pair(expected->pointer, expected->tag);
    const bool swapped =
        PlatformAtomicCompareExchange128(target, &want, atomic_tagged_detail::Pair(desired.pointer, desired.tag));
    expected->pointer = reinterpret_cast<void*>(want.lo);
    expected->tag = static_cast<uintptr_t>(want.hi);
    return swapped;
}

inline void AtomicStore(AtomicTaggedPointer* target, void* pointer, uintptr_t tag)
{
    PlatformAtomicStore128(target, atomic_tagged_detail::Pair(pointer, tag));
}

// Sets the pointer half alone, the tag left as it is: only for a pair that
// no other thread changes meanwhile (readers may look at it). A plain store,
// so a pair whose line is elsewhere does not hold the writer up the way a
// compare-and-swap does.
inline void AtomicStorePointer(AtomicTaggedPointer* target, void* pointer)
{
    __atomic_store_n(reinterpret_cast<uint64_t*>(target), reinterpret_cast<uint64_t>(pointer), __ATOMIC_RELEASE);
}

// {null, 0}.
inline void AtomicClear(AtomicTaggedPointer* target)
{
    AtomicStore(target, nullptr, 0);
}

inline uintptr_t AtomicLoadTag(const AtomicTaggedPointer* target)
{
    return static_cast<uintptr_t>(PlatformAtomicLoadHigh(target));
}

inline void* AtomicLoadPointer(const AtomicTaggedPointer* target)
{
    return reinterpret_cast<void*>(PlatformAtomicLoadLow(target));
}

// Pointer and tag of one moment (acquire and more).
inline AtomicTaggedPointer AtomicLoad(AtomicTaggedPointer* target)
{
    const PlatformAtomicPair p = PlatformAtomicLoad128(target);
    AtomicTaggedPointer value = {reinterpret_cast<void*>(p.lo), static_cast<uintptr_t>(p.hi)};
    return value;
}

// Stores {null, newTag}; answers the pointer it replaced.
inline void* AtomicExchangeTag(AtomicTaggedPointer* target, uintptr_t newTag)
{
    AtomicTaggedPointer seen = {AtomicLoadPointer(target), AtomicLoadTag(target)};
    const AtomicTaggedPointer desired = {nullptr, newTag};
    while (!AtomicCompareExchange(target, &seen, desired))
    {
    }
    return seen.pointer;
}

// When the pair is still {expectedPointer, expectedTag}, replaces it with
// {null, expectedTag + 1} and answers the pointer; null when it changed.
inline void* AtomicTakeIfTag(AtomicTaggedPointer* target, void* expectedPointer, uintptr_t expectedTag)
{
    AtomicTaggedPointer expected = {expectedPointer, expectedTag};
    const AtomicTaggedPointer desired = {nullptr, expectedTag + 1};
    return AtomicCompareExchange(target, &expected, desired) ? expectedPointer : nullptr;
}

// Replaces the pointer, keeping the tag, as long as the tag is expectedTag;
// *oldPointer receives the pointer replaced. False once the tag differs.
// Callers that must link the new pointer to the old one before it becomes
// visible use AtomicCompareExchange in a loop instead.
inline bool AtomicSetPointerIfTag(AtomicTaggedPointer* target, void* newPointer, void** oldPointer,
                                  uintptr_t expectedTag)
{
    AtomicTaggedPointer seen = {AtomicLoadPointer(target), AtomicLoadTag(target)};
    for (;;)
    {
        if (seen.tag != expectedTag)
            return false;
        const AtomicTaggedPointer desired = {newPointer, expectedTag};
        if (AtomicCompareExchange(target, &seen, desired))
        {
            *oldPointer = seen.pointer;
            return true;
        }
    }
}
