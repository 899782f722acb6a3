#pragma once

// 4x4 matrix kernels over column-major single-precision matrices (16 floats,
// element (row r, column c) at index c * 4 + r, as Matrix4x4f lays them out).
// Arguments are the matrices' float storage. Products form each output
// column as the sum over k of column k of the left factor times element k of
// the right factor's column, accumulated with fused multiply-adds.

#include <cstddef>

void CopyMatrix4x4(const float* src, float* dst);
// dst must not overlap src unless dst == src.
void TransposeMatrix4x4(const float* src, float* dst);
// out = a * b; out may be a or b.
void MultiplyMatrices4x4(const float* a, const float* b, float* out);
// out[i] = a[i] * b[i] for i < count; out may be a or b.
void MultiplyMatrixArray4x4(const float* a, const float* b, float* out, size_t count);
// out[i] = (base * a[i]) * b[i]; out may be a (skinning: world-to-local times
// bone matrices times bind poses).
void MultiplyMatrixArrayWithBase4x4(const float* base, const float* a, const float* b, float* out, size_t count);
