#pragma once
// For ARM builds of the headless battle only (ZZ_BATTLE_ONLY): the few SSE
// and FMA intrinsics the engine's x86 fast paths name, as plain C++, and
// the x86 CPU checks answering "not supported", so that those files compile
// and always take their portable path. Given to those files alone (see
// cmake/ZazavBattle.cmake).
#if defined(__x86_64__) || defined(__i386__)
#error "this stand-in is for non-x86 builds"
#endif

#include <cmath>

struct __m128
{
    float v[4];
};

static inline __m128 _mm_loadu_ps(const float* p)
{
    return {{p[0], p[1], p[2], p[3]}};
}
static inline void _mm_storeu_ps(float* p, __m128 a)
{
    for (int i = 0; i < 4; ++i)
        p[i] = a.v[i];
}
static inline __m128 _mm_set1_ps(float x)
{
    return {{x, x, x, x}};
}
static inline __m128 _mm_mul_ps(__m128 a, __m128 b)
{
    return {{a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3]}};
}
static inline __m128 _mm_fmadd_ps(__m128 a, __m128 b, __m128 c)
{
    return {{std::fma(a.v[0], b.v[0], c.v[0]), std::fma(a.v[1], b.v[1], c.v[1]), std::fma(a.v[2], b.v[2], c.v[2]),
             std::fma(a.v[3], b.v[3], c.v[3])}};
}

// The x86 feature checks: nothing is there, so the portable path is taken;
// an x86 target attribute becomes a harmless one.
#define __builtin_cpu_init() ((void)0)
#define __builtin_cpu_supports(feature) 0
#define target(features) unused
