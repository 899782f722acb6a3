#pragma once

// 16-byte atomics for pointer/tag pairs. With -mcx16 these compile to a
// single lock cmpxchg16b, so they are lock-free and need no libatomic. There
// is no plain 16-byte atomic load on x86-64: a load is a compare-and-swap
// that writes back what it found.

#include <cstdint>

struct alignas(16) PlatformAtomicPair
{
    uint64_t lo;
    uint64_t hi;
};

namespace platform_atomic_detail
{
typedef unsigned __int128 u128;

inline u128 Pack(uint64_t lo, uint64_t hi)
{
    return (static_cast<u128>(hi) << 64) | lo;
}
} // namespace platform_atomic_detail

// dest: any 16-byte aligned pair of words (lo first in memory).
// Replaces *dest with desired when it equals *expected (full barrier). On
// failure *expected receives the current value. True when swapped.
inline bool PlatformAtomicCompareExchange128(void* dest, PlatformAtomicPair* expected, PlatformAtomicPair desired)
{
    using namespace platform_atomic_detail;
    const u128 want = Pack(expected->lo, expected->hi);
    const u128 found = __sync_val_compare_and_swap(reinterpret_cast<u128*>(dest), want,
                                                   Pack(desired.lo, desired.hi));
    expected->lo = static_cast<uint64_t>(found);
    expected->hi = static_cast<uint64_t>(found >> 64);
    return found == want;
}

// Each half alone is read atomically (PlatformAtomicLoadLow/High below);
// two such reads may come from different moments, so callers validate them
// with a compare-and-swap.

// The whole pair as one unit (full barrier).
inline PlatformAtomicPair PlatformAtomicLoad128(void* src)
{
    PlatformAtomicPair value = {0, 0};
    PlatformAtomicCompareExchange128(src, &value, value);
    return value;
}

inline uint64_t PlatformAtomicLoadLow(const void* src, int memoryOrder = __ATOMIC_ACQUIRE)
{
    return __atomic_load_n(static_cast<const uint64_t*>(src), memoryOrder);
}

inline uint64_t PlatformAtomicLoadHigh(const void* src, int memoryOrder = __ATOMIC_ACQUIRE)
{
    return __atomic_load_n(static_cast<const uint64_t*>(src) + 1, memoryOrder);
}

inline void PlatformAtomicStore128(void* dest, PlatformAtomicPair value)
{
    // The first guess may be wrong (or the memory not yet initialised): the
    // failed swap hands back what is there.
    PlatformAtomicPair seen = {0, 0};
    while (!PlatformAtomicCompareExchange128(dest, &seen, value))
    {
    }
}

// A full memory barrier and the processor's spin-loop hint.
inline void PlatformMemoryBarrier()
{
#if defined(ZZ_TSAN_BUILD)
    // ThreadSanitizer does not model bare fences (and g++ warns about them);
    // a sequentially consistent read-modify-write is a full barrier too.
    static int s_BarrierWord;
    __atomic_fetch_add(&s_BarrierWord, 0, __ATOMIC_SEQ_CST);
#else
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
#endif
}

inline void PlatformCpuPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    __asm__ __volatile__("yield");
#endif
}
