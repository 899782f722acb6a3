#pragma once

// One mesh from many: vertices concatenated (optionally transformed),
// submeshes merged into one or kept one per instance, skins concatenated
// with their bone indices shifted.

#include <cstdint>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class Mesh;

struct CombineInstance
{
    Mesh* mesh = nullptr;
    Mesh* streamOverrideMesh = nullptr;
    int32_t subMeshIndex = 0;
    Matrix4x4f transform = Matrix4x4f::identity;
    Vector4f lightmapScaleOffset{1, 1, 0, 0};
    Vector4f realtimeLightmapScaleOffset{1, 1, 0, 0};
    int32_t vertexOffset = 0;
};
typedef std::vector<CombineInstance> CombineInstances;

// False when nothing was combined (the destination is then unchanged).
bool CombineMeshes(const CombineInstances& instances, Mesh& destination, bool mergeSubMeshes, bool useMatrices);
void CombineMeshVertices(const CombineInstances& valid, const char* name, Mesh& destination, bool useMatrices);
void CombineMeshIndices(const CombineInstances& valid, Mesh& destination, bool mergeSubMeshes,
                        bool useInstanceVertexOffsets);
