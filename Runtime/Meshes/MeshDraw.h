#pragma once

// Drawing a mesh now with the pass the caller bound, and the draw callbacks
// render nodes carry for mesh renderers and for line and trail geometry.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"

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
// Draws mesh records one after another with the pass bound now, each as
// DrawMeshNodeRecord does: the buffers, declaration and range are worked out
// again only when a record's meshes or the sub-mesh differ from the previous
// record's (the records of one run are held, so equal pointers are the same
// data). One lives for one run of one pass on one thread, and the programs
// bound when it works a draw out stay bound while it reuses it: whoever draws
// anything else between two of its draws calls Forget() first.
class MeshRecordRunDrawer
{
public:
    MeshRecordRunDrawer(GfxDevice& device, uint32_t channelMask) : m_Device(device), m_ChannelMask(channelMask) {}
    MeshRecordRunDrawer(const MeshRecordRunDrawer&) = delete;
    MeshRecordRunDrawer& operator=(const MeshRecordRunDrawer&) = delete;

    void Draw(const MeshNodeRenderData* data, const ShaderPropertySheet* properties, int submesh)
    {
        if (data == nullptr)
            return;
        if (!m_Valid || data->meshData != m_MeshData || data->renderingData != m_RenderingData ||
            data->additionalData != m_AdditionalData || data->additionalRenderingData != m_AdditionalRenderingData ||
            data->skinnedVertexBuffer != m_SkinnedVertexBuffer || submesh != m_Submesh)
            Prepare(*data, submesh);
        if (!m_Drawable)
            return;
        if (properties != nullptr)
            m_Device.ApplyBuiltinsToBoundProgramsShared(*properties);
        if (m_Range.indexCount != 0)
            m_Device.DrawBuffers(m_Buffers.indexBuffer, m_Buffers.streams, m_StreamCount, &m_Range, 1,
                                 m_Buffers.declaration);
    }

    void Forget() { m_Valid = false; }
    // Another pass: its channels, nothing of the last draw kept.
    void Restart(uint32_t channelMask)
    {
        m_ChannelMask = channelMask;
        m_Valid = false;
    }

private:
    void Prepare(const MeshNodeRenderData& data, int submesh);

    GfxDevice& m_Device;
    uint32_t m_ChannelMask;
    bool m_Valid = false;
    bool m_Drawable = false;
    int m_Submesh = 0;
    int m_StreamCount = 0;
    const SharedMeshData* m_MeshData = nullptr;
    const SharedMeshData* m_AdditionalData = nullptr;
    const SharedMeshRenderingData* m_RenderingData = nullptr;
    const SharedMeshRenderingData* m_AdditionalRenderingData = nullptr;
    const GfxBuffer* m_SkinnedVertexBuffer = nullptr;
    DrawBuffersRange m_Range;
    MeshBuffers m_Buffers;
};

// Drops what the open scope keeps (before draws of another kind).
void ForgetMeshNodeDraws();
void DrawMeshNode(const MeshRenderNode* nodes, int index, const ChannelAssigns& channels, int submesh);
// The same for one node's mesh record and own values (either may be null).
void DrawMeshNodeRecord(const MeshNodeRenderData* data, const ShaderPropertySheet* properties,
                        const ChannelAssigns& channels, int submesh);
void DrawDynamicGeometryNode(const MeshRenderNode* nodes, int index, const ChannelAssigns& channels);
void DrawDynamicGeometryNodes(const MeshRenderNode* nodes, const int* indices, int count,
                              const ChannelAssigns& channels);

// Position, colour and first texture coordinate (mask 13), resolved with
// the static formats at graphics start-up.
StaticVertexFormat& DynamicGeometryVertexFormat();
