/*
 * Deforms a mesh's vertices on the CPU from the bone matrices and blend-shape weights held in one
 * work record. A caller allocates the record, fills it and hands it to DeformSkinnedMesh, which
 * waits for the matrices, applies the shapes and then moves the vertices by their bones. Tightly
 * packed vertices go through a kernel picked by ChooseSkinKernel; other layouts go through the
 * scalar loop of SkinVerticesGeneric. Both paths read the same influence records, so a change to a
 * record's size or order has to be made in both.
 */
#include "Runtime/Meshes/Skinning.h"

#include <cstring>
#include <new>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexTransformSimd.h"

using namespace vtx;

// ---- kernels ----

namespace
{
// Builds one vertex's matrix from its influence record, read with memcpy because a byte pointer
// promises no alignment. With two bones the weights sit at bytes 0 and 4 and the indices at 8 and
// 12; weights {0.75, 0.25} give 0.75 of the first matrix plus 0.25 of the second. Each index is
// used directly, so it must lie within the bones array.
template <int Bones>
inline Columns BlendBones(const Matrix4x4f* bones, const uint8_t* influence)
{
    // A single-bone record holds no weight, so its matrix is used unscaled.
    if constexpr (Bones == 1)
    {
        int32_t i0;
        std::memcpy(&i0, influence, 4);
        return LoadColumns(bones[i0]);
    }
    else
    {
        float w[Bones];
        int32_t idx[Bones];
        std::memcpy(w, influence, sizeof(w));
        std::memcpy(idx, influence + sizeof(w), sizeof(idx));
        Columns b = LoadColumns(bones[idx[0]]);
        const V4 w0 = Splat(w[0]);
        b.c0 *= w0;
        b.c1 *= w0;
        b.c2 *= w0;
        b.c3 *= w0;
        for (int k = 1; k < Bones; ++k)
        {
            const Columns m = LoadColumns(bones[idx[k]]);
            const V4 wk = Splat(w[k]);
            b.c0 += m.c0 * wk;
            b.c1 += m.c1 * wk;
            b.c2 += m.c2 * wk;
            b.c3 += m.c3 * wk;
        }
        return b;
    }
}

// Skins one packed layout from begin to end. The range must hold at least one vertex, because the
// last one is handled after the loop without a test. Source and destination must not overlap: a
// four-lane store of a position or normal spills four bytes past it, which in place would spoil
// source data not yet loaded.
template <int Bones, bool Normals, bool Tangents>
void SkinRange(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const void* influences,
               uint8_t* destination)
{
    constexpr int stride = 12 + (Normals ? 12 : 0) + (Tangents ? 16 : 0);
    constexpr int influenceSize = Bones == 1 ? 4 : Bones == 2 ? 16 : 32;
    const uint8_t* influence = static_cast<const uint8_t*>(influences);
    // 16-byte loads and stores except on the last vertex, where a spare
    // lane would cross the end.
    const uint8_t* last = end - stride;
    for (; begin < last; begin += stride, destination += stride, influence += influenceSize)
    {
        const Columns b = BlendBones<Bones>(bones, influence);
        // Stores go in ascending order because the spare lane lands on the next field: the
        // position writes bytes 0 to 15, then the normal rewrites 12 to 15. With positions alone
        // the spill falls on the next vertex, which the following pass or the final one rewrites.
        Store4(destination, Point(b, Load4(begin)));
        if constexpr (Normals)
            Store4(destination + 12, Direction(b, Load4(begin + 12)));
        if constexpr (Tangents)
            Store4(destination + 24, DirectionKeepW(b, Load4(begin + 24)));
    }
    const Columns b = BlendBones<Bones>(bones, influence);
    // Three-lane access keeps the position and normal inside the last vertex. The tangent can
    // still use four lanes, since it fills bytes 24 to 39 of the 40-byte stride exactly.
    Store3(destination, Point(b, Load3(begin)));
    if constexpr (Normals)
        Store3(destination + 12, Direction(b, Load3(begin + 12)));
    if constexpr (Tangents)
        Store4(destination + 24, DirectionKeepW(b, Load4(begin + 24)));
}
} // namespace

template <bool Normals, bool Tangents>
void SkinVertices1Bone(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const void* influences,
                       uint8_t* destination)
{
    SkinRange<1, Normals, Tangents>(bones, begin, end, influences, destination);
}
template <bool Normals, bool Tangents>
void SkinVertices2Bones(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const void* influences,
                        uint8_t* destination)
{
    SkinRange<2, Normals, Tangents>(bones, begin, end, influences, destination);
}
template <bool Normals, bool Tangents>
void SkinVertices4Bones(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const void* influences,
                        uint8_t* destination)
{
    SkinRange<4, Normals, Tangents>(bones, begin, end, influences, destination);
}

// The templates are defined here but only declared in the header, so other units can link only
// against the variants instantiated below. Tangents without normals are left out, in step with the
// null that ChooseSkinKernel returns for them.
#define ZZ_SKIN_INSTANCES(name)                                                                                      \
    template void name<false, false>(const Matrix4x4f*, const uint8_t*, const uint8_t*, const void*, uint8_t*);     \
    template void name<true, false>(const Matrix4x4f*, const uint8_t*, const uint8_t*, const void*, uint8_t*);      \
    template void name<true, true>(const Matrix4x4f*, const uint8_t*, const uint8_t*, const void*, uint8_t*);
ZZ_SKIN_INSTANCES(SkinVertices1Bone)
ZZ_SKIN_INSTANCES(SkinVertices2Bones)
ZZ_SKIN_INSTANCES(SkinVertices4Bones)
#undef ZZ_SKIN_INSTANCES

SkinKernel ChooseSkinKernel(int bonesPerVertex, bool normals, bool tangents)
{
    if (tangents && !normals)
        return nullptr;
    // Tangents imply normals at this point, so three columns are enough: 0 for positions, 1 with
    // normals, 2 with both. Two bones with normals alone pick kernels[1][1].
    const int variant = tangents ? 2 : normals ? 1 : 0;
    static const SkinKernel kernels[3][3] = {
        {&SkinVertices1Bone<false, false>, &SkinVertices1Bone<true, false>, &SkinVertices1Bone<true, true>},
        {&SkinVertices2Bones<false, false>, &SkinVertices2Bones<true, false>, &SkinVertices2Bones<true, true>},
        {&SkinVertices4Bones<false, false>, &SkinVertices4Bones<true, false>, &SkinVertices4Bones<true, true>},
    };
    switch (bonesPerVertex)
    {
    case 1: return kernels[0][variant];
    case 2: return kernels[1][variant];
    case 4: return kernels[2][variant];
    default: return nullptr;
    }
}

// ---- generic skinning ----

void SkinVerticesGeneric(int bonesPerVertex, const Matrix4x4f* bones, const uint8_t* source, int sourceStride,
                         uint8_t* destination, int destinationStride, int normalOffset, int tangentOffset,
                         uint32_t vertexCount, const void* influences)
{
    // Any count other than 1 or 2 is read as four influences, so a value of 3 still needs full
    // 32-byte records with four weights and four indices.
    const int count = bonesPerVertex == 1 ? 1 : bonesPerVertex == 2 ? 2 : 4;
    const size_t influenceSize = count == 1 ? 4 : count == 2 ? 16 : 32;
    const uint8_t* influence = static_cast<const uint8_t*>(influences);
    for (uint32_t v = 0; v < vertexCount; ++v, influence += influenceSize)
    {
        const uint8_t* src = source + size_t(v) * size_t(sourceStride);
        uint8_t* dst = destination + size_t(v) * size_t(destinationStride);
        Matrix4x4f b;
        if (count == 1)
        {
            int32_t i0;
            std::memcpy(&i0, influence, 4);
            b = bones[i0];
        }
        else
        {
            float w[4];
            int32_t idx[4];
            std::memcpy(w, influence, size_t(count) * 4);
            std::memcpy(idx, influence + size_t(count) * 4, size_t(count) * 4);
            for (int e = 0; e < 16; ++e)
            {
                float s = bones[idx[0]].m_Data[e] * w[0];
                for (int k = 1; k < count; ++k)
                    s += bones[idx[k]].m_Data[e] * w[k];
                b.m_Data[e] = s;
            }
        }
        Vector3f p;
        // Each channel is copied to a local before its result is written, so skinning in place
        // works as long as both strides are equal and the channels do not overlap.
        std::memcpy(&p, src, 12);
        const Vector3f tp = b.MultiplyPoint3(p);
        std::memcpy(dst, &tp, 12);
        if (normalOffset >= 0)
        {
            Vector3f n;
            std::memcpy(&n, src + normalOffset, 12);
            const Vector3f tn = b.MultiplyVector3(n);
            std::memcpy(dst + normalOffset, &tn, 12);
        }
        if (tangentOffset >= 0)
        {
            float t[4];
            std::memcpy(t, src + tangentOffset, 16);
            const Vector3f tt = b.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
            const float o[4] = {tt.x, tt.y, tt.z, t[3]};
            std::memcpy(dst + tangentOffset, o, 16);
        }
    }
}

// ---- the skin work record ----

namespace
{
size_t AlignUp(size_t n, size_t a)
{
    return (n + a - 1) / a * a;
}
} // namespace

// Negative counts are taken as zero, and null is returned when the allocation fails. The matrices
// and weights are left uninitialised, so the caller has to fill them before the record is
// deformed.
SkinMeshInfo* SkinMeshInfo::Allocate(int boneCount, int blendShapeCount, bool allowIdentity)
{
    const int matrices = boneCount > 0 ? boneCount : (allowIdentity ? 1 : 0);
    const int weights = blendShapeCount > 0 ? blendShapeCount : 0;
    // Rounding the header up to a multiple of 64 puts the first matrix on a 64-byte boundary, as
    // the block itself is; a header of 200 bytes, for instance, would take 256. The weights need
    // only float alignment and follow the matrices without padding.
    const size_t header = AlignUp(sizeof(SkinMeshInfo), 64);
    const size_t size = header + size_t(matrices) * sizeof(Matrix4x4f) + size_t(weights) * sizeof(float);
    void* memory = ZZ_MALLOC_ALIGNED(kMemTempJobAlloc, size, 64);
    if (memory == nullptr)
        return nullptr;
    SkinMeshInfo* info = new (memory) SkinMeshInfo();
    uint8_t* after = static_cast<uint8_t*>(memory) + header;
    // boneCount stays 0 when only the identity room was kept, so DeformSkinnedMesh skips bone
    // skinning even though boneMatrices is set and matrixCapacity is 1.
    info->boneCount = boneCount > 0 ? boneCount : 0;
    info->matrixCapacity = matrices;
    info->boneMatrices = matrices > 0 ? reinterpret_cast<Matrix4x4f*>(after) : nullptr;
    info->blendShapeCount = weights;
    info->blendShapeWeights =
        weights > 0 ? reinterpret_cast<float*>(after + size_t(matrices) * sizeof(Matrix4x4f)) : nullptr;
    return info;
}

// Accepts null. The destructor is called by hand because the record was built with placement new,
// and one free then returns the matrices and weights along with the header. The source, output and
// influence pointers are not released here.
void SkinMeshInfo::Free(SkinMeshInfo* info)
{
    if (info == nullptr)
        return;
    if (info->meshData != nullptr)
        info->meshData->Release(kMemVertexData);
    info->~SkinMeshInfo();
    ZZ_FREE(kMemTempJobAlloc, info);
}

// Chooses between four routes: with neither bones nor shapes the vertices are copied, shapes alone
// write straight to the output, bones alone skin from the source, and both together go through a
// temporary buffer.
void DeformSkinnedMesh(SkinMeshInfo& info)
{
    uint8_t* output = info.mappedOutput != nullptr ? static_cast<uint8_t*>(info.mappedOutput) : info.outputVertices;
    // Waiting first means the matrices are read, and the record freed, only after the work behind
    // the fence has ended. The wait happens even when there turns out to be nothing to deform.
    SyncJobFence(info.matrixFence);
    const size_t bytes = size_t(info.vertexCount) * size_t(info.sourceStride);
    // A count without its data pointer switches that stage off, so a half-filled record falls back
    // to the remaining stage or to the plain copy.
    const bool bones = info.boneCount > 0 && info.boneInfluences != nullptr;
    const bool shapes = info.blendShapeCount > 0 && info.blendShapeData != nullptr;
    if (output != nullptr && info.sourceVertices != nullptr && info.vertexCount > 0)
    {
        if (!bones && !shapes)
        {
            std::memcpy(output, info.sourceVertices, bytes);
            // Positions are read from the source again, not back from the output, so a mapped
            // destination is only ever written on this route. The other channels keep their copied
            // values.
            if (info.applyScaleMatrix && info.boneMatrices != nullptr)
            {
                const Matrix4x4f& m = info.boneMatrices[0];
                for (int32_t v = 0; v < info.vertexCount; ++v)
                {
                    Vector3f p;
                    std::memcpy(&p, info.sourceVertices + size_t(v) * info.sourceStride, 12);
                    const Vector3f tp = m.MultiplyVector3(p);
                    std::memcpy(output + size_t(v) * info.outputStride, &tp, 12);
                }
            }
        }
        else
        {
            const uint8_t* skinSource = info.sourceVertices;
            uint8_t* temporary = nullptr;
            if (shapes && !bones)
                ApplyBlendShapes(info, output);
            else if (shapes)
            {
                // 16 spare bytes: the kernels' loads may start in the last
                // vertex (they stop inside it, the spare keeps it so).
                temporary = static_cast<uint8_t*>(ZZ_MALLOC(kMemTempAlloc, bytes + 16));
                // If the temporary cannot be allocated, skinSource stays on the original vertices
                // and the mesh is skinned without its shapes.
                if (temporary != nullptr)
                {
                    ApplyBlendShapes(info, temporary);
                    skinSource = temporary;
                }
            }
            if (bones)
            {
                // A kernel steps by a stride fixed at compile time, so the offsets and both
                // strides must match exactly. Position and normal at stride 24 qualify; the same
                // channels in a 32-byte vertex do not, and tangents without normals match none of
                // the cases.
                const bool packed =
                    info.sourceStride == info.outputStride &&
                    ((!info.hasNormals && !info.hasTangents && info.sourceStride == 12) ||
                     (info.hasNormals && !info.hasTangents && info.sourceStride == 24 && info.normalOffset == 12) ||
                     (info.hasNormals && info.hasTangents && info.sourceStride == 40 && info.normalOffset == 12 &&
                      info.tangentOffset == 24));
                const SkinKernel kernel =
                    packed ? ChooseSkinKernel(info.bonesPerVertex, info.hasNormals, info.hasTangents) : nullptr;
                // The vertexCount test above meets the kernels' need for at least one vertex.
                if (kernel != nullptr)
                    kernel(info.boneMatrices, skinSource, skinSource + bytes, info.boneInfluences, output);
                else
                {
                    // SkinVerticesGeneric writes only position, normal and tangent, so whole
                    // vertices are copied first to carry over whatever else they hold, such as
                    // texture coordinates.
                    if (skinSource != output)
                        std::memcpy(output, skinSource, bytes);
                    // An absent channel is passed as -1 whatever its offset field holds; the
                    // default of 0 would otherwise make the loop write over the position.
                    SkinVerticesGeneric(info.bonesPerVertex, info.boneMatrices, skinSource, info.sourceStride, output,
                                        info.outputStride, info.hasNormals ? info.normalOffset : -1,
                                        info.hasTangents ? info.tangentOffset : -1, uint32_t(info.vertexCount),
                                        info.boneInfluences);
                }
            }
            if (temporary != nullptr)
                ZZ_FREE(kMemTempAlloc, temporary);
        }
    }
    // This sits outside the test above, so a record with nothing to deform is freed too.
    // Afterwards info refers to released memory, and a caller that left freeAfterRun set must not
    // touch the record again.
    if (info.freeAfterRun)
        SkinMeshInfo::Free(&info);
}
