#pragma once

// The render node: the fixed-size, self-contained record culling writes for
// each visible renderer, so that sorting, the render loops and the render
// thread never touch a renderer object. Every reference a node holds (the
// property sheet, each material's shared data, what its type record keeps)
// is released by the node queue that owns the node.

#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class BaseRenderer;
class RenderNodeQueue;
class SharedMaterialData;
class ShaderPropertySheet;
class PagedBuffer;
struct ChannelAssigns;
struct RenderNode;

// Four weights, the hull offset and the cell the light-probe search ended in.
struct LightProbeSamplingCoordinates
{
    float weights[4] = {0, 0, 0, 0};
    float hullOffset = 0;
    int32_t cellIndex = -1;
};

// The sub-mesh range of a renderer in a static batch.
struct StaticBatchInfo
{
    uint16_t firstSubMesh = 0;
    uint16_t subMeshCount = 0;

    static const char* GetTypeString() { return "StaticBatchInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstSubMesh, "firstSubMesh");
        transfer.Transfer(subMeshCount, "subMeshCount");
    }
};

// One material of a node: its shared rendering data (one reference) and
// its custom render queue (-1 for the default material).
struct RenderNodeMaterial
{
    SharedMaterialData* sharedData;
    int32_t customRenderQueue;
    int32_t reserved;
};
static_assert(sizeof(RenderNodeMaterial) == 16, "material entries are 16 bytes");

typedef void (*RenderNodeDrawFunction)(const RenderNode& node, const ChannelAssigns& channels, int subsetIndex);
typedef void (*RenderNodeBatchDrawFunction)(const RenderNode* nodes, const int* indices, int count,
                                            const ChannelAssigns& channels, int subsetIndex);
typedef void (*RenderNodeCleanupFunction)(RenderNodeQueue& queue, uint32_t nodeIndex);
struct ShaderPassContext;
// What a callback node (a projector's) runs at its place in the queue order.
typedef void (*RenderNodeCallbackFunction)(RenderNodeQueue& queue, uint32_t nodeIndex, ShaderPassContext& context);

// The node-kind word of callback nodes; renderer nodes keep 0.
enum
{
    kRenderNodeKindCallback = 1,
};

enum RenderNodeFlagBits : uint32_t
{
    kRendererTypeMask = 0x3f,
    kCastShadowsShift = 6,
    kCastShadowsMask = 3u << 6,
    kReceiveShadowsBit = 1u << 8,
    kSkinnedMotionVectorsBit = 1u << 9,
    kMotionVectorsShift = 10,
    kMotionVectorsMask = 3u << 10,
    kRendererVisibleBit = 1u << 12,
    kFixedLightProbeCellBit = 1u << 13,
    kReflectionProbeUsageShift = 14,
    kReflectionProbeUsageMask = 3u << 14,
    kLightProbeUsageShift = 16,
    kLightProbeUsageMask = 3u << 16,
    kRendererFlagsMask = 0xffffff,
};

struct RenderNode
{
    // Ordered by use: a frame's passes over the nodes (the object lists, the
    // sort, the lights, the draw) read the first 128 bytes and the matrix;
    // the rest is read by the passes few nodes take.
    RenderNodeMaterial* materials;
    void* typeRecord;
    ShaderPropertySheet* customProperties;
    RenderNodeDrawFunction drawFunction;
    RenderNodeBatchDrawFunction batchDrawFunction;
    uint32_t flags;
    int32_t materialCount;
    uint32_t transformType;
    StaticBatchInfo staticBatchInfo;
    float lodFade;
    uint32_t batchFlag;

    AABB worldAABB;
    // Subtracted from the node's sort distance (a positive bias sorts it
    // nearer, so it draws later among transparent objects).
    float sortBias;
    uint32_t layeringKey;
    uint16_t lightmapIndex;
    uint16_t lightmapIndexDynamic;
    int16_t lightProbeProxyVolumeIndex;
    int16_t subsetIndexOffset;
    int32_t layer;
    uint32_t reserved2;
    uint32_t rendererData;
    int32_t instanceID;
    int32_t lastLightProbeTetIndex;
    uint32_t reserved1;

    Matrix4x4f worldMatrix;

    Matrix4x4f prevWorldMatrix;
    Vector4f lightmapST;
    Vector4f lightmapSTDynamic;
    AABB localAABB;
    AABB reflectionProbeSampleAABB;
    LightProbeSamplingCoordinates lightProbeCoordinates;
    uint32_t reserved0;
    uint32_t customPropertiesWordA;
    uint32_t customPropertiesWordB;
    int16_t reflectionProbeIndexA;
    int16_t reflectionProbeIndexB;
    RenderNodeDrawFunction drawMotionVectorsFunction;
    RenderNodeCleanupFunction cleanupFunction;
    BaseRenderer* renderer;

    int GetRendererType() const { return int(flags & kRendererTypeMask); }
    int GetLightProbeUsage() const { return int((flags & kLightProbeUsageMask) >> kLightProbeUsageShift); }

    // Callback nodes keep their kind in reserved1, their queue in layer and
    // their callback in the draw-one slot. The slot is only ever called as
    // the type it was stored as; the cast goes through void(*)(), the
    // generic function pointer, which compilers accept as such.
    bool IsCallbackNode() const { return reserved1 == kRenderNodeKindCallback; }
    int GetCallbackQueue() const { return layer; }
    RenderNodeCallbackFunction GetCallback() const
    {
        return reinterpret_cast<RenderNodeCallbackFunction>(reinterpret_cast<void (*)()>(drawFunction));
    }
    void SetCallback(RenderNodeCallbackFunction callback)
    {
        drawFunction = reinterpret_cast<RenderNodeDrawFunction>(reinterpret_cast<void (*)()>(callback));
    }
};

// What BaseRenderer::FlattenToRenderNode is asked for.
struct RenderNodeFlattenRequest
{
    BaseRenderer* renderer;
    float lodFade;
    uint32_t nodeIndex;
    PagedBuffer* materialBuffer;
};
