#include "Runtime/Utilities/MatrixKernels.h"

#include <cmath>
#include <cstring>

namespace
{
// out = a * b into a separate 16-float buffer.
inline void Multiply(const float* a, const float* b, float* out)
{
    for (int c = 0; c < 4; ++c)
    {
        const float* bc = b + c * 4;
        for (int r = 0; r < 4; ++r)
        {
            float acc = a[r] * bc[0];
            acc = std::fma(a[4 + r], bc[1], acc);
            acc = std::fma(a[8 + r], bc[2], acc);
            acc = std::fma(a[12 + r], bc[3], acc);
            out[c * 4 + r] = acc;
        }
    }
}
} // namespace

void CopyMatrix4x4(const float* src, float* dst)
{
    std::memmove(dst, src, 16 * sizeof(float));
}

void TransposeMatrix4x4(const float* src, float* dst)
{
    float t[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            t[r * 4 + c] = src[c * 4 + r];
    std::memcpy(dst, t, sizeof(t));
}

void MultiplyMatrices4x4(const float* a, const float* b, float* out)
{
    float t[16];
    Multiply(a, b, t);
    std::memcpy(out, t, sizeof(t));
}

void MultiplyMatrixArray4x4(const float* a, const float* b, float* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        MultiplyMatrices4x4(a + 16 * i, b + 16 * i, out + 16 * i);
}

void MultiplyMatrixArrayWithBase4x4(const float* base, const float* a, const float* b, float* out, size_t count)
{
    if (count == 0)
        return;
    // a[i + 1] is read before out[i] is written, so out may be a.
    float next[16];
    std::memcpy(next, a, sizeof(next));
    for (size_t i = 0; i < count; ++i)
    {
        float ai[16], ba[16], result[16];
        std::memcpy(ai, next, sizeof(ai));
        if (i + 1 < count)
            std::memcpy(next, a + 16 * (i + 1), sizeof(next));
        Multiply(base, ai, ba);
        Multiply(ba, b + 16 * i, result);
        std::memcpy(out + 16 * i, result, sizeof(result));
    }
}
