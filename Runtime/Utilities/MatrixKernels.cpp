#include "Runtime/Utilities/MatrixKernels.h"

void TransposeMatrix4x4(const Matrix4x4f& src, Matrix4x4f& dst)
{
    dst = src;
    dst.Transpose();
}

void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        MultiplyMatrices4x4(a[i], b[i], out[i]);
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // a[i] is read into ba before out[i] is written, so out may be a.
        Matrix4x4f ba;
        MultiplyMatrices4x4(base, a[i], ba);
        MultiplyMatrices4x4(ba, b[i], out[i]);
    }
}
