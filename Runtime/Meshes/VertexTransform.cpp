/*
 * Transforms packed vertex data on the CPU into tightly packed output records. TransformVertices
 * asks ChooseTransformKernel for a specialised kernel out of kTransformKernels and, when the
 * layout fits none, falls back to TransformVerticesGeneric, which reads at arbitrary offsets and
 * can fill channels the source lacks. Sprites take a separate route through
 * SelectSpriteVertexKernel, with a fixed source record and one colour for the whole run. Both
 * batch paths must write exactly the fields, order and sizes that TransformVerticesStride adds up,
 * because its result is the stride they return. No state is kept between calls.
 */
#include "Runtime/Meshes/VertexTransform.h"

#include <cstring>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/VertexTransformSimd.h"

using namespace vtx;

// ---- kernels ----

namespace
{
// One vertex. All but the last use 16-byte loads and stores; a store's spare
// lane lands on bytes written right after it (the next field or vertex).
template <int K, bool Normals, bool Tangents, bool Last>
inline void TransformOne(const uint8_t* src, const uint8_t* extra, const Columns& m, uint8_t* dst,
                         const uint8_t* tangent)
{
    // Load4 reads four bytes past the position, which lie inside the source while another vertex
    // follows. The last vertex may end the buffer, so it loads exactly 12. Point uses lanes 0 to 2
    // only, so the extra lane never reaches the result.
    const V4 p = Point(m, Last ? Load3(src) : Load4(src));
    Last ? Store3(dst, p) : Store4(dst, p);
    dst += 12;
    if constexpr (Normals)
    {
        const V4 n = Direction(m, Last ? Load3(src + 12) : Load4(src + 12));
        Last ? Store3(dst, n) : Store4(dst, n);
        dst += 12;
    }
    if constexpr (K > 0)
    {
        // Fields have to be written in ascending order: the 16-byte store before this one has
        // spilled four bytes into this area, and the copy replaces them. Copying the extra bytes
        // first would let that store overwrite their start.
        std::memcpy(dst, extra, K);
        dst += K;
    }
    // The tangent is a full 16 bytes and the final field of the record, so the last vertex can use
    // the wide load and store too.
    if constexpr (Tangents)
        Store4(dst, DirectionKeepW(m, Load4(tangent)));
}

// Runs the wide version of TransformOne on the vertices before the final one and the exact version
// on the final one. The range must hold at least one vertex: with begin == end the closing call
// would still run. TransformVertices returns early on a zero count for this reason.
template <int K, bool Normals, bool Tangents>
void TransformRange(const uint8_t* begin, const uint8_t* end, const uint8_t* extra, const Matrix4x4f& matrix,
                    uint8_t* destination, int stride, const uint8_t* tangents)
{
    const Columns m = LoadColumns(matrix);
    // With K = 8, normals and tangents this is 12 + 12 + 8 + 16 = 48.
    constexpr int outStride = 12 + (Normals ? 12 : 0) + K + (Tangents ? 16 : 0);
    // Start of the final vertex. Three vertices with stride 32 give end = begin + 96 and last =
    // begin + 64, so the loop handles offsets 0 and 32 and the call after it handles 64.
    const uint8_t* last = end - stride;
    for (; begin < last; begin += stride)
    {
        TransformOne<K, Normals, Tangents, false>(begin, extra, m, destination, tangents);
        destination += outStride;
        // extra and tangents may be null when the channel is absent, so each is stepped only in
        // instantiations that read it.
        if constexpr (K > 0)
            extra += stride;
        if constexpr (Tangents)
            tangents += stride;
    }
    TransformOne<K, Normals, Tangents, true>(begin, extra, m, destination, tangents);
}
} // namespace

template <int K>
void TransformPositions(const uint8_t* begin, const uint8_t* end, const uint8_t* extra, const Matrix4x4f& matrix,
                        uint8_t* destination, int stride, const uint8_t* tangents)
{
    TransformRange<K, false, false>(begin, end, extra, matrix, destination, stride, tangents);
}

template <int K>
void TransformPositionsNormals(const uint8_t* begin, const uint8_t* end, const uint8_t* extra,
                               const Matrix4x4f& matrix, uint8_t* destination, int stride, const uint8_t* tangents)
{
    TransformRange<K, true, false>(begin, end, extra, matrix, destination, stride, tangents);
}

template <int K>
void TransformPositionsNormalsTangents(const uint8_t* begin, const uint8_t* end, const uint8_t* extra,
                                       const Matrix4x4f& matrix, uint8_t* destination, int stride,
                                       const uint8_t* tangents)
{
    TransformRange<K, true, true>(begin, end, extra, matrix, destination, stride, tangents);
}

// Entry i of a row is the instantiation for K = 4 * i, so a count of extra words indexes it
// directly. Taking the addresses here also instantiates the templates, whose bodies the header
// does not contain.
#define ZZ_KERNEL_ROW(name) {&name<0>, &name<4>, &name<8>, &name<12>, &name<16>, &name<20>}
const TransformKernel kTransformKernels[3][6] = {
    ZZ_KERNEL_ROW(TransformPositions),
    ZZ_KERNEL_ROW(TransformPositionsNormals),
    ZZ_KERNEL_ROW(TransformPositionsNormalsTangents),
};
#undef ZZ_KERNEL_ROW

// ---- sprite kernels ----

template <int Variant>
void TransformSpriteVertices(const uint8_t* begin, const uint8_t* end, const Matrix4x4f& matrix,
                             uint8_t* destination, uint32_t colour)
{
    const Columns m = LoadColumns(matrix);
    // Both directions depend on the matrix alone, so one value serves the whole run. The fourth
    // lane of c0 comes from the matrix and must be replaced before Store4 writes the tangent out.
    const V4 normal = V4{0, 0, 0, 0} - m.c2;
    V4 tangent = m.c0;
    tangent[3] = -1.0f;
    for (; begin < end; begin += kSpriteVertexSourceSize)
    {
        // 16 bytes of a 20-byte record: always inside the source.
        Store3(destination, Point(m, Load4(begin)));
        uint8_t* out = destination + 12;
        if constexpr (Variant >= 2)
        {
            Store3(out, normal);
            out += 12;
        }
        std::memcpy(out, &colour, 4);
        std::memcpy(out + 4, begin + 12, 8);
        out += 12;
        if constexpr (Variant == 3)
        {
            Store4(out, tangent);
            out += 16;
        }
        destination = out;
    }
}

// The header only declares the template, so these instantiations are what other source files link
// against.
template void TransformSpriteVertices<1>(const uint8_t*, const uint8_t*, const Matrix4x4f&, uint8_t*, uint32_t);
template void TransformSpriteVertices<2>(const uint8_t*, const uint8_t*, const Matrix4x4f&, uint8_t*, uint32_t);
template void TransformSpriteVertices<3>(const uint8_t*, const uint8_t*, const Matrix4x4f&, uint8_t*, uint32_t);

int SpriteVertexVariant(bool withNormal, bool withTangent)
{
    return withNormal && withTangent ? 3 : withNormal ? 2 : 1;
}

int SpriteVertexStride(int variant)
{
    // The sizes add up the writes in TransformSpriteVertices: 12 position + 4 colour + 8 uv = 24,
    // 12 more for a normal = 36, 16 more for a tangent = 52. Change the two together.
    return variant == 3 ? 52 : variant == 2 ? 36 : 24;
}

uint32_t SelectSpriteVertexKernel(uint8_t* destination, const Matrix4x4f& matrix, uint32_t byteLength,
                                  const uint8_t* source, uint32_t colour, bool withNormal, bool withTangent)
{
    // The division drops a trailing partial record: 50 bytes give 2 vertices, the last 10 bytes
    // are ignored, and variant 1 returns 48.
    const uint32_t count = byteLength / kSpriteVertexSourceSize;
    if (count == 0)
        return 0;
    const uint8_t* end = source + size_t(count) * kSpriteVertexSourceSize;
    const int variant = SpriteVertexVariant(withNormal, withTangent);
    if (variant == 3)
        TransformSpriteVertices<3>(source, end, matrix, destination, colour);
    else if (variant == 2)
        TransformSpriteVertices<2>(source, end, matrix, destination, colour);
    else
        TransformSpriteVertices<1>(source, end, matrix, destination, colour);
    return count * uint32_t(SpriteVertexStride(variant));
}

// ---- batch transform ----

namespace
{
template <bool SourceNormal, bool SourceTangent, bool Fill>
void GenericRoutine(uint8_t* out, const Matrix4x4f& m, const Matrix3x3f& normalMatrix, uint32_t count,
                    const uint8_t* source, int32_t normalOffset, int32_t tangentOffset, int32_t stride,
                    const uint8_t* extra, int32_t extraStride, int32_t extraWords, uint32_t flags)
{
    // Fill values are the same for the whole batch. The added normal is taken from normalMatrix,
    // so it follows the inverse-transpose flag, while the added tangent comes from m and does not.
    const Vector3f addedNormal = normalMatrix.GetColumn(2);
    const Vector3f xAxis = m.GetAxisX();
    for (uint32_t i = 0; i < count; ++i, source += stride)
    {
        Vector3f p;
        // Copying through memcpy puts no alignment demand on source, extra or out, whose offsets
        // depend on the layout.
        std::memcpy(&p, source, 12);
        const Vector3f tp = m.MultiplyPoint3(p);
        std::memcpy(out, &tp, 12);
        out += 12;
        if constexpr (SourceNormal)
        {
            Vector3f n;
            std::memcpy(&n, source + normalOffset, 12);
            const Vector3f tn = normalMatrix.MultiplyVector3(n);
            std::memcpy(out, &tn, 12);
            out += 12;
        }
        else if (Fill && (flags & kTransformAddNormal))
        {
            std::memcpy(out, &addedNormal, 12);
            out += 12;
        }
        // With Fill false the flag tests below compile away. With it true they run per vertex, in
        // the same order in which TransformVerticesStride counts the channels.
        if constexpr (Fill)
        {
            if (flags & kTransformAddColor)
            {
                std::memset(out, 0xFF, 4);
                out += 4;
            }
            if (flags & kTransformAddTexCoord0)
            {
                std::memset(out, 0, 8);
                out += 8;
            }
        }
        if (extraWords > 0)
        {
            std::memcpy(out, extra, size_t(extraWords) * 4);
            out += extraWords * 4;
            extra += extraStride;
        }
        if constexpr (SourceTangent)
        {
            float t[4];
            std::memcpy(t, source + tangentOffset, 16);
            // Tangents go through m even when the normals use the inverse transpose; w is carried
            // over unchanged.
            const Vector3f tt = m.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
            const float o[4] = {tt.x, tt.y, tt.z, t[3]};
            std::memcpy(out, o, 16);
            out += 16;
        }
        else if (Fill && (flags & kTransformAddTangent))
        {
            const float o[4] = {xAxis.x, xAxis.y, xAxis.z, 1.0f};
            std::memcpy(out, o, 16);
            out += 16;
        }
    }
}

typedef void (*GenericRoutineFn)(uint8_t*, const Matrix4x4f&, const Matrix3x3f&, uint32_t, const uint8_t*, int32_t,
                                 int32_t, int32_t, const uint8_t*, int32_t, int32_t, uint32_t);
// Indexed by (fill << 2) | (tangent << 1) | normal.
const GenericRoutineFn kGenericRoutines[8] = {
    &GenericRoutine<false, false, false>, &GenericRoutine<true, false, false>, &GenericRoutine<false, true, false>,
    &GenericRoutine<true, true, false>,   &GenericRoutine<false, false, true>, &GenericRoutine<true, false, true>,
    &GenericRoutine<false, true, true>,   &GenericRoutine<true, true, true>,
};

int32_t ExtraWords(const uint8_t* extra, int32_t extraSize)
{
    // A null extra counts as zero words whatever its size says, and a remainder is dropped: 10
    // bytes give 2 words, so 8 bytes are copied.
    return extra != nullptr && extraSize > 0 ? extraSize / 4 : 0;
}
} // namespace

uint32_t TransformVerticesStride(bool sourceNormal, bool sourceTangent, int32_t extraSize, uint32_t flags)
{
    uint32_t stride = 12;
    if (sourceNormal || (flags & kTransformAddNormal))
        stride += 12;
    if (flags & kTransformAddColor)
        stride += 4;
    if (flags & kTransformAddTexCoord0)
        stride += 8;
    stride += uint32_t(extraSize > 0 ? extraSize / 4 * 4 : 0);
    if (sourceTangent || (flags & kTransformAddTangent))
        stride += 16;
    return stride;
}

uint32_t TransformVerticesGeneric(uint8_t* destination, const Matrix4x4f& matrix, uint32_t vertexCount,
                                  const uint8_t* source, int32_t normalOffset, int32_t tangentOffset,
                                  int32_t sourceStride, const uint8_t* extra, int32_t extraStride, int32_t extraSize,
                                  uint32_t flags)
{
    const bool normal = normalOffset >= 0, tangent = tangentOffset >= 0;
    const int32_t words = ExtraWords(extra, extraSize);
    // Passing words * 4 instead of extraSize keeps the stride equal to what is written when extra
    // is null.
    const uint32_t stride = TransformVerticesStride(normal, tangent, words * 4, flags);
    // The stride is returned even when nothing is written, so a call with no vertices still
    // reports the layout.
    if (vertexCount == 0 || source == nullptr || destination == nullptr)
        return stride;
    Matrix3x3f normalMatrix;
    normalMatrix.FromMatrix4x4(matrix);
    if (flags & kTransformNormalsInverseTranspose)
        normalMatrix.InvertTranspose();
    // The inverse-transpose bit is left out on purpose: it changes normalMatrix, not the set of
    // output channels, so on its own it needs no Fill routine.
    const uint32_t fill = flags & (kTransformAddNormal | kTransformAddColor | kTransformAddTexCoord0 |
                                   kTransformAddTangent);
    // A source normal, no tangent and kTransformAddColor give 4 | 0 | 1 = 5, which is the <true,
    // false, true> entry.
    const int routine = (fill != 0 ? 4 : 0) | (tangent ? 2 : 0) | (normal ? 1 : 0);
    kGenericRoutines[routine](destination, matrix, normalMatrix, vertexCount, source, normalOffset, tangentOffset,
                              sourceStride, extra, extraStride, words, flags);
    return stride;
}

TransformKernel ChooseTransformKernel(int32_t normalOffset, int32_t tangentOffset, int32_t sourceStride,
                                      const uint8_t* extra, int32_t extraStride, int32_t extraSize, uint32_t flags)
{
    const bool normal = normalOffset >= 0, tangent = tangentOffset >= 0;
    const int32_t words = ExtraWords(extra, extraSize);
    // Sizes 20 to 23 give 5 words, the last column of the table; 24 would index past it. A kernel
    // has one stride for source and extra, no row for a tangent without a normal, and transforms
    // normals with the matrix itself, so even the inverse-transpose flag rules it out.
    if (extraSize > 23 || (words > 0 && extraStride != sourceStride) || flags != 0 || (tangent && !normal))
        return nullptr;
    // The kernels read the normal right after the position.
    if (normal && normalOffset != 12)
        return nullptr;
    const int group = tangent ? kTransformGroupPositionsNormalsTangents
                      : normal ? kTransformGroupPositionsNormals
                               : kTransformGroupPositions;
    return kTransformKernels[group][words];
}

uint32_t TransformVertices(uint8_t* destination, const Matrix4x4f& matrix, uint32_t vertexCount,
                           const uint8_t* source, int32_t normalOffset, int32_t tangentOffset, int32_t sourceStride,
                           const uint8_t* extra, int32_t extraStride, int32_t extraSize, uint32_t flags)
{
    const TransformKernel kernel =
        ChooseTransformKernel(normalOffset, tangentOffset, sourceStride, extra, extraStride, extraSize, flags);
    if (kernel == nullptr)
        return TransformVerticesGeneric(destination, matrix, vertexCount, source, normalOffset, tangentOffset,
                                        sourceStride, extra, extraStride, extraSize, flags);
    const int32_t words = ExtraWords(extra, extraSize);
    // A kernel is chosen only when flags is 0, hence the literal 0.
    const uint32_t stride = TransformVerticesStride(normalOffset >= 0, tangentOffset >= 0, words * 4, 0);
    if (vertexCount == 0 || source == nullptr || destination == nullptr)
        return stride;
    kernel(source, source + size_t(vertexCount) * size_t(sourceStride), extra, matrix, destination, sourceStride,
           tangentOffset >= 0 ? source + tangentOffset : nullptr);
    return stride;
}
