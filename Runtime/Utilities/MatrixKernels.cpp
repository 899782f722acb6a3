#include "Runtime/Utilities/MatrixKernels.h"

void TransposeMatrix4x4(const Matrix4x4f& src, Matrix4x4f& dst)
{
    Matrix4x4f t;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            t.m_Data[r * 4 + c] = src.m_Data[c * 4 + r];
    dst = t;
}

void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        MultiplyMatrices4x4(a[i], b[i], out[i]);
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* out, size_t count)
{
    if (count == 0)
        return;
    // a[i + 1] is read before out[i] is written, so out may be a.
    Matrix4x4f next = a[0];
    for (size_t i = 0; i < count; ++i)
    {
        Matrix4x4f ai = next;
        if (i + 1 < count)
            next = a[i + 1];
        Matrix4x4f ba;
        MultiplyMatrices4x4(base, ai, ba);
        MultiplyMatrices4x4(ba, b[i], out[i]);
    }
}
