#pragma once

// Four-lane float helpers of the vertex kernels (module-internal). Built on
// the compilers' vector extension, which lowers to SSE on x86-64 and NEON on
// ARM64. Every operation is a separate multiply or add in the same order as
// Matrix4x4f::MultiplyPoint3, so with contraction off the kernels round
// exactly like the scalar code.

#include <cstdint>
#include <cstring>

#include "Runtime/Math/Matrix4x4.h"

namespace vtx
{
typedef float V4 __attribute__((vector_size(16)));

inline V4 Load4(const void* p)
{
    V4 v;
    std::memcpy(&v, p, 16);
    return v;
}
// Exactly 12 bytes: the last vertex never reads past its own data.
inline V4 Load3(const void* p)
{
    V4 v = {0, 0, 0, 0};
    std::memcpy(&v, p, 12);
    return v;
}
inline void Store4(void* p, V4 v) { std::memcpy(p, &v, 16); }
inline void Store3(void* p, V4 v) { std::memcpy(p, &v, 12); }
inline V4 Splat(float f) { return V4{f, f, f, f}; }

struct Columns
{
    V4 c0, c1, c2, c3;
};
inline Columns LoadColumns(const Matrix4x4f& m)
{
    return Columns{Load4(m.m_Data), Load4(m.m_Data + 4), Load4(m.m_Data + 8), Load4(m.m_Data + 12)};
}
// Lane i of v in all four lanes.
template <int I>
inline V4 Lane(V4 v)
{
    return __builtin_shufflevector(v, v, I, I, I, I);
}
inline V4 Point(const Columns& m, V4 p) { return m.c0 * Lane<0>(p) + m.c1 * Lane<1>(p) + m.c2 * Lane<2>(p) + m.c3; }
inline V4 Direction(const Columns& m, V4 d) { return m.c0 * Lane<0>(d) + m.c1 * Lane<1>(d) + m.c2 * Lane<2>(d); }
// A direction whose fourth lane is the source's (tangents keep their sign).
inline V4 DirectionKeepW(const Columns& m, V4 d)
{
    V4 r = Direction(m, d);
    r[3] = d[3];
    return r;
}
} // namespace vtx
