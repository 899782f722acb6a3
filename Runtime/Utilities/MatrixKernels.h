#pragma once

// 4x4 matrix kernels over arrays of column-major Matrix4x4f. The single
// product MultiplyMatrices4x4 and the 64-byte CopyMatrix4x4 live with the
// matrix type (Runtime/Math/Matrix4x4.h); these build on them.

#include <cstddef>

#include "Runtime/Math/Matrix4x4.h"

// dst = transpose of src; dst may be src.
void TransposeMatrix4x4(const Matrix4x4f& src, Matrix4x4f& dst);
// out[i] = a[i] * b[i] for i < count; out may be a or b.
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
// out[i] = (base * a[i]) * b[i]; out may be a (skinning: world-to-local times
// bone matrices times bind poses).
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* out, size_t count);
