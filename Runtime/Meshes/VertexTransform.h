#pragma once

// CPU vertex transforms over raw packed vertex layouts: the dynamic
// batcher's kernels, the sprite kernels and the batch transform that picks
// among them (or runs the generic strided routines that can also fill
// channels a batch needs and a mesh lacks).
//
// Matrices are column-major; points are M x (x, y, z, 1), directions use the
// upper-left 3 x 3 only and are never renormalised.
//
// Sections: kernels; sprite kernels; batch transform.

#include <cstdint>

class Matrix4x4f;

// ---- kernels ----

// Processes the vertices from `begin` up to `end`, stepping every source
// pointer by `stride`. K is the number of extra bytes per vertex (0, 4, ...,
// 20) copied verbatim from `extra`. Destination records are packed:
//   TransformPositions:                 position, extra              (12 + K)
//   TransformPositionsNormals:          position, normal, extra      (24 + K)
//   TransformPositionsNormalsTangents:  position, normal, extra, tangent (40 + K)
// The normal sits at source offset 12; the tangent (4 floats, w copied) is
// read from `tangents`. Nothing past the last destination record is
// written and nothing past the last source vertex's data is read.
typedef void (*TransformKernel)(const uint8_t* begin, const uint8_t* end, const uint8_t* extra,
                                const Matrix4x4f& matrix, uint8_t* destination, int stride,
                                const uint8_t* tangents);

template <int K>
void TransformPositions(const uint8_t* begin, const uint8_t* end, const uint8_t* extra, const Matrix4x4f& matrix,
                        uint8_t* destination, int stride, const uint8_t* tangents);
template <int K>
void TransformPositionsNormals(const uint8_t* begin, const uint8_t* end, const uint8_t* extra,
                               const Matrix4x4f& matrix, uint8_t* destination, int stride, const uint8_t* tangents);
template <int K>
void TransformPositionsNormalsTangents(const uint8_t* begin, const uint8_t* end, const uint8_t* extra,
                                       const Matrix4x4f& matrix, uint8_t* destination, int stride,
                                       const uint8_t* tangents);

enum TransformKernelGroup : int
{
    kTransformGroupPositions = 0,
    kTransformGroupPositionsNormals = 1,
    kTransformGroupPositionsNormalsTangents = 2,
};
// [group][K / 4].
extern const TransformKernel kTransformKernels[3][6];

// ---- sprite kernels ----

// Source records are 20 bytes {position, uv}. Destination records:
//   variant 1: position, colour, uv                    24 bytes
//   variant 2: position, normal, colour, uv            36 bytes
//   variant 3: position, normal, colour, uv, tangent   52 bytes
// The normal is the transformed -Z axis, the tangent (x axis, -1).
enum : int
{
    kSpriteVertexSourceSize = 20,
};
template <int Variant>
void TransformSpriteVertices(const uint8_t* begin, const uint8_t* end, const Matrix4x4f& matrix,
                             uint8_t* destination, uint32_t colour);
// Variant 3 with normal and tangent, 2 with a normal only, 1 otherwise.
int SpriteVertexVariant(bool withNormal, bool withTangent);
int SpriteVertexStride(int variant);
// Writes the sprite vertices in `byteLength` bytes of `source`; returns the
// bytes written.
uint32_t SelectSpriteVertexKernel(uint8_t* destination, const Matrix4x4f& matrix, uint32_t byteLength,
                                  const uint8_t* source, uint32_t colour, bool withNormal, bool withTangent);

// ---- batch transform ----

enum TransformVerticesFlags : uint32_t
{
    kTransformAddNormal = 1u << 0,
    kTransformAddColor = 1u << 1,
    kTransformAddTexCoord0 = 1u << 2,
    kTransformAddTangent = 1u << 3,
    kTransformNormalsInverseTranspose = 1u << 4,
};

// Output vertex, tightly packed: position; the normal when the source has
// one (normalOffset >= 0) or kTransformAddNormal; colour (opaque white) for
// kTransformAddColor; texture coordinate 0 ((0, 0)) for
// kTransformAddTexCoord0; extraSize / 4 words from `extra` (advanced by
// extraStride); the tangent when the source has one or kTransformAddTangent.
// Returns the output stride.
uint32_t TransformVertices(uint8_t* destination, const Matrix4x4f& matrix, uint32_t vertexCount,
                           const uint8_t* source, int32_t normalOffset, int32_t tangentOffset, int32_t sourceStride,
                           const uint8_t* extra, int32_t extraStride, int32_t extraSize, uint32_t flags);
// The strided routines every layout can take; same output.
uint32_t TransformVerticesGeneric(uint8_t* destination, const Matrix4x4f& matrix, uint32_t vertexCount,
                                  const uint8_t* source, int32_t normalOffset, int32_t tangentOffset,
                                  int32_t sourceStride, const uint8_t* extra, int32_t extraStride, int32_t extraSize,
                                  uint32_t flags);
// Which path TransformVertices takes: the kernel, or null for the generic one.
TransformKernel ChooseTransformKernel(int32_t normalOffset, int32_t tangentOffset, int32_t sourceStride,
                                      const uint8_t* extra, int32_t extraStride, int32_t extraSize, uint32_t flags);
// The output stride for these inputs.
uint32_t TransformVerticesStride(bool sourceNormal, bool sourceTangent, int32_t extraSize, uint32_t flags);
