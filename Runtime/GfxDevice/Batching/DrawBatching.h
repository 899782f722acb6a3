#pragma once

// Draw-call batching of render-node runs that share one material pass:
// items of one static batch are drawn with one DrawBuffers over merged index
// ranges; small meshes are transformed on job threads into one DynamicVBO
// chunk and drawn once (dynamic batching); the rest are drawn node by node
// through their own callbacks. The helpers below are also what the device's
// single-threaded dynamic batching (GfxDevice::DynamicBatchMesh) uses.
//
// Sections: limits; the pass and the run; mesh checks; index and vertex
// copies; static batches; dynamic batches; the run.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class Matrix4x4f;
class SharedMeshData;
class VertexData;
struct MeshNodeRenderData;
struct RenderNode;
struct InstancingLayout;

// ---- limits ----
enum : uint32_t
{
    kDynamicBatchMaxMeshVertices = 300,
    kDynamicBatchMaxMeshAttributes = 900,
    kDynamicBatchMaxIndices = 32000,
    kDynamicBatchMaxVertices = 0x10000,
    kStaticBatchMaxIndices = 0xC000,
    kDynamicBatchMeshesPerRecord = 64,
    kDynamicBatchMaxRecords = 88,
    // The channels (colour and texture coordinates) copied as one block.
    kBatchBlockChannelMask = 0x7Cu,
    // Mesh flags word: the node wants unit normals; they go through the
    // inverse transpose (the vertex transform's flag bit 4), then are
    // normalised.
    kBatchMeshFlagNormalizeNormals = 0x10u,
};

// ---- the pass and the run ----

// One item of a run: the node and which of its sub-meshes to draw.
struct RenderNodeBatchItem
{
    int32_t nodeIndex = 0;
    int32_t subMeshIndex = 0;
};

// What the render loop knows of the pass the run is drawn with.
struct RenderNodeBatchPass
{
    // Channels the pass's vertex program reads.
    uint32_t channelMask = 0;
    // The caller allows dynamic batching for this run.
    bool dynamicBatching = false;
    // Set when the run is to be drawn as instanced batches.
    const InstancingLayout* instancing = nullptr;
    uint32_t passFlags = 0;
};

// What batching reads of a render node, in one place.
bool IsNodeStaticBatched(const RenderNode& node);
// The static batch's root: the combined mesh all its renderers draw.
uint32_t GetNodeStaticBatchRoot(const RenderNode& node);
bool IsNodeBatchingForbidden(const RenderNode& node);
bool NodeWantsNormalizedNormals(const RenderNode& node);
// Kind 1 (mesh renderer) and 9 and above carry mesh data; null otherwise.
const MeshNodeRenderData* GetNodeMeshData(const RenderNode& node);
// The node's world matrix and transform type, before its own draw.
void ApplyNodeRendererState(GfxDevice& device, const RenderNode& node);

// ---- mesh checks ----

// False when position, normal or tangent is present in another format than
// 32-bit float; else whether channels 3 to 6 take a multiple of 4 bytes.
bool IsVertexFormatBatchable(const VertexChannelLayout& layout, uint32_t presentChannels);
// At most 300 vertices and 900 attributes (vertices x channels of the mask),
// with a batchable format.
bool CanDynamicBatchMesh(const SharedMeshData* mesh, uint32_t channelMask, uint32_t vertexCount);
// Within the channels 2 to 6, every bit from the lowest set to the highest.
uint32_t WidenBatchChannelMask(uint32_t mask);

// ---- index and vertex copies ----

// Adds (destinationFirstVertex - sourceFirstVertex) to each 16-bit index.
// With stitch (strips), when vertices precede this mesh in the destination,
// the index before `destination` and the new first one come first (a
// degenerate join), and an odd strip repeats its last index to keep the
// winding of the next. Returns the number of indices written.
uint32_t CopyIndicesWithOffset(uint16_t* destination, const uint16_t* source, uint32_t count,
                               uint32_t sourceFirstVertex, uint32_t destinationFirstVertex, bool stitch);
// How many indices CopyIndicesWithOffset writes (joins: vertices precede).
uint32_t StitchedIndexCount(uint32_t count, bool stitch, bool joins);
// Quads a, b, c, d become a, b, c, a, c, d; returns 6 per whole quad.
uint32_t ExpandQuadsToTriangles(uint16_t* destination, const uint16_t* source, uint32_t count);

// Where a mesh's channels are read from and how the output is laid out:
// position (float x 3), normal (float x 3), the colour and texture block,
// tangent (float x 4), in that order.
struct BatchVertexLayout
{
    uint32_t channelMask = 0;
    uint32_t stride = 0;
    uint32_t normalOffset = 0;
    uint32_t blockOffset = 0;
    uint32_t blockSize = 0;
    uint32_t tangentOffset = 0;
    VertexChannelLayout declaration = {};
};
// The output layout for the mesh's channels that the widened pass mask asks
// for; false when the block channels are not one contiguous run of bytes.
bool BuildBatchVertexLayout(const VertexData& vertices, uint32_t passChannelMask, BatchVertexLayout& out);

struct BatchChannelSources
{
    const uint8_t* position = nullptr;
    const uint8_t* normal = nullptr;
    const uint8_t* tangent = nullptr;
    const uint8_t* block = nullptr;
    uint32_t positionStride = 0, normalStride = 0, tangentStride = 0, blockStride = 0;
};
BatchChannelSources GetBatchChannelSources(const VertexData& vertices, const BatchVertexLayout& layout);

// Transforms `vertexCount` vertices from `firstVertex` into the layout;
// returns the vertex count.
uint32_t TransformBatchVertices(uint8_t* destination, const BatchChannelSources& sources, uint32_t firstVertex,
                                uint32_t vertexCount, const BatchVertexLayout& layout, uint32_t flags,
                                const Matrix4x4f& matrix);

// The fixed-layout variant renderer code uses: source and destination
// vertices are position (float x 3), normal (float x 3, channel bit 1),
// tangent (float x 4, with bit 7 besides bit 1), then colour (4 bytes) and
// one texture coordinate (float x 2): 24, 36 or 52 bytes. Indices are
// copied with `indexOffset` added (unchanged when it is 0). Returns the
// vertex count.
uint32_t TransformFixedLayoutVertices(uint8_t* destination, uint16_t* destinationIndices, uint32_t channelFlags,
                                      const uint8_t* source, const Matrix4x4f& matrix, uint32_t vertexCount,
                                      const uint16_t* sourceIndices, uint32_t indexCount, uint32_t transformFlags,
                                      uint32_t indexOffset);
// 24, 36 or 52 for the channel flags above.
uint32_t FixedLayoutVertexStride(uint32_t channelFlags);

// ---- static batches ----

// The merged ranges of a static-batch run: a sub-mesh that continues the
// previous range's triangle indices extends it. Returns the range count
// (at most `count`).
int BuildStaticBatchRanges(const SharedMeshData& mesh, const RenderNodeBatchItem* items, int count, bool tessellation,
                           DrawBuffersRange* out);
void DrawStaticBatch(GfxDevice& device, const Matrix4x4f& worldMatrix, const MeshNodeRenderData& meshData,
                     const RenderNodeBatchItem* items, int count, const RenderNodeBatchPass& pass);

// ---- dynamic batches ----

// Transforms the items' meshes on job threads into DynamicVBO chunks and
// draws each chunk once.
void DrawDynamicBatch(GfxDevice& device, const RenderNode* nodes, const RenderNodeBatchItem* items, int count,
                      const RenderNodeBatchPass& pass, uint32_t channelMask, int topology);

// ---- the run ----

// Draws a run of items for one pass with as few device calls as possible.
void RenderMultipleMeshes(const RenderNode* nodes, const RenderNodeBatchItem* items, int count,
                          const RenderNodeBatchPass& pass);

// The instanced path a run with an instancing layout goes to; the
// instancing code installs it.
typedef void (*InstancedRunFunction)(const RenderNode* nodes, const RenderNodeBatchItem* items, int count,
                                     const RenderNodeBatchPass& pass);
void SetInstancedRunFunction(InstancedRunFunction function);
