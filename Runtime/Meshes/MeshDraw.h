#pragma once

// Drawing a mesh now with the pass the caller bound, and the draw callbacks
// render nodes carry for mesh renderers and for line and trail geometry.

#include <cstdint>

class GfxDevice;
class Mesh;
class Matrix4x4f;
class ShaderPropertySheet;
struct MeshBuffers;
struct MeshNodeRenderData;
struct Quaternionf;
struct Vector3f;
struct DynamicVBOChunkHandle;
struct StaticVertexFormat;

// What the bound shader reads: its channel mask (the channel assignment).
struct ChannelAssigns
{
    uint32_t channelMask = 0;
};

void DrawMeshBuffers(const MeshBuffers& buffers, Mesh& mesh, const ChannelAssigns& channels, int submesh);
void DrawMeshSubMesh(const ChannelAssigns& channels, Mesh& mesh, int submesh);
// submesh -1 draws every submesh; the world matrix is restored afterwards.
void DrawMeshWithMatrix(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int submesh,
                        int matrixKind);
void DrawMeshNow(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int submesh);
void DrawMeshWithTRS(const ChannelAssigns& channels, Mesh& mesh, const Vector3f& position,
                     const Quaternionf& rotation, int submesh);
void DrawMeshFirstSubMesh(const ChannelAssigns& channels, Mesh& mesh);

// The dynamic geometry a line or trail renderer wrote into its node: a
// chunk of the device's DynamicVBO and the two counts of its draw.
struct DynamicGeometryNodeRecord
{
    DynamicVBOChunkHandle* chunk = nullptr;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
};

// The part of a render node these callbacks read.
struct MeshRenderNode
{
    MeshNodeRenderData* meshData = nullptr;
    const ShaderPropertySheet* properties = nullptr;
    const DynamicGeometryNodeRecord* dynamicGeometry = nullptr;
};

MeshNodeRenderData* GetMeshNodeRenderData(const MeshRenderNode* nodes, int index);
// While one lives on a thread, DrawMeshNode keeps what it worked out for a
// node (buffers, declaration, range) and reuses it for the next node that
// draws the same mesh records the same way: the nodes of one run hold their
// references, so the records cannot be replaced under it. Scopes nest.
class MeshNodeDrawRunScope
{
public:
    MeshNodeDrawRunScope();
    ~MeshNodeDrawRunScope();
    MeshNodeDrawRunScope(const MeshNodeDrawRunScope&) = delete;
    MeshNodeDrawRunScope& operator=(const MeshNodeDrawRunScope&) = delete;
};
// Drops what the open scope keeps (before draws of another kind).
void ForgetMeshNodeDraws();
void DrawMeshNode(const MeshRenderNode* nodes, int index, const ChannelAssigns& channels, int submesh);
void DrawDynamicGeometryNode(const MeshRenderNode* nodes, int index, const ChannelAssigns& channels);
void DrawDynamicGeometryNodes(const MeshRenderNode* nodes, const int* indices, int count,
                              const ChannelAssigns& channels);

// Position, colour and first texture coordinate (mask 13), resolved with
// the static formats at graphics start-up.
StaticVertexFormat& DynamicGeometryVertexFormat();
