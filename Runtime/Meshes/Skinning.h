#pragma once

// CPU skinning: the bone kernels for 1, 2 and 4 influences per vertex, the
// generic strided skinning for layouts the kernels do not take, and the skin
// work record the skinned-mesh renderer fills for one deformation.
//
// Sections: kernels; generic skinning; the skin work record.

#include <cstdint>

#include "Runtime/Threads/JobQueue.h"

class Matrix4x4f;
class GfxBuffer;
class SharedMeshData;
struct BlendShapeData;

// ---- kernels ----

// Source and destination share the packed layout position (12), normal
// (12), tangent (16): strides 12, 24 or 40. Influence records per vertex:
// 1 bone int32 index; 2 bones {w0, w1, i0, i1}; 4 bones BoneInfluence.
// The blended matrix is the weighted sum of all sixteen elements (weights
// used as stored); normals and tangents are not renormalised, the tangent's
// w is copied. Never reads past the last vertex or influence record.
template <bool Normals, bool Tangents>
void SkinVertices1Bone(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const void* influences,
                       uint8_t* destination);
template <bool Normals, bool Tangents>
void SkinVertices2Bones(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const void* influences,
                        uint8_t* destination);
template <bool Normals, bool Tangents>
void SkinVertices4Bones(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const void* influences,
                        uint8_t* destination);

typedef void (*SkinKernel)(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const void* influences,
                           uint8_t* destination);
// The kernel for 1, 2 or 4 bones and the channels; null for tangents without
// normals or another bone count (the generic path serves those).
SkinKernel ChooseSkinKernel(int bonesPerVertex, bool normals, bool tangents);

// ---- generic skinning ----

// Any layout: the channels at their offsets (-1 when absent) in vertices of
// the given strides.
void SkinVerticesGeneric(int bonesPerVertex, const Matrix4x4f* bones, const uint8_t* source, int sourceStride,
                         uint8_t* destination, int destinationStride, int normalOffset, int tangentOffset,
                         uint32_t vertexCount, const void* influences);

// ---- the skin work record ----

// One allocation (TempJobAlloc, 64-byte aligned): this header, then the bone
// matrices, then the blend-shape weights.
struct SkinMeshInfo
{
    // The device's mapped destination; replaces outputVertices when set.
    void* mappedOutput = nullptr;
    void* mappedOutputSecond = nullptr;
    int32_t bonesPerVertex = 0;
    const void* boneInfluences = nullptr;
    int32_t boneCount = 0;
    const uint8_t* sourceVertices = nullptr;
    uint8_t* outputVertices = nullptr;
    int32_t sourceStride = 0;
    int32_t outputStride = 0;
    int32_t normalOffset = 0;
    int32_t tangentOffset = 0;
    bool hasNormals = false;
    bool hasTangents = false;
    int32_t vertexCount = 0;
    Matrix4x4f* boneMatrices = nullptr;
    float* blendShapeWeights = nullptr;
    int32_t blendShapeCount = 0;
    const BlendShapeData* blendShapeData = nullptr;
    JobFence matrixFence;
    bool freeAfterRun = true;
    bool gpuSkinning = false;
    GfxBuffer* gpuSkinSource = nullptr;
    // Held while a job reads the mesh's vertices; released by Free.
    SharedMeshData* meshData = nullptr;

    // With zero bones and allowIdentity, room for one matrix is kept (the
    // cloth's scale matrix).
    static SkinMeshInfo* Allocate(int boneCount, int blendShapeCount, bool allowIdentity);
    static void Free(SkinMeshInfo* info);
    // Matrices reserved (boneCount, or 1 for the identity room).
    int32_t matrixCapacity = 0;
    // No bones: the first matrix (the cloth's world scale) still moves the
    // positions.
    bool applyScaleMatrix = false;
};

// The deformation a job or the device runs on a record: blend shapes into a
// temporary copy, then skinning (or a copy); frees the record when its
// freeAfterRun flag is set.
void DeformSkinnedMesh(SkinMeshInfo& info);
