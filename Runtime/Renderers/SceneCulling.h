#pragma once

// What a camera's scene culling reads and writes, and the culling tests its
// jobs run: node eligibility (layer, renderer, pending removal, LOD), the
// frustum test, the per-layer cull distance, the shadow-caster tests, the
// light-influence test and the visibility-bit pass for sphere lists. Every
// filter keeps the order of what it keeps; the tests take no locks and
// write only their own output list.

#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Memory/DynamicArray.h"

class BaseRenderer;

enum SceneNodeFlags : uint8_t
{
    kSceneNodeWillRenderObject = 1,
    kSceneNodeBoundsDirty = 2,
    kSceneNodeRemovalPending = 4,
};

// One slot of the renderer scene.
struct SceneNode
{
    BaseRenderer* renderer = nullptr; // null for a placeholder
    int32_t layer = 0;
    int32_t occlusionIndex = -1;
    uint16_t lodManagerIndex = 0;
    uint16_t lodGroupIndex = 0; // 0: not in a LOD group
    uint32_t lodMask = 0;
    uint8_t flags = 0;
};

// An int32 array with its count (and the capacity its owner gave it).
struct IndexList
{
    int* indices = nullptr;
    int count = 0;
    int capacity = 0;
};

enum
{
    kCullingListCount = 5,
    kMaxCullingPlanes = 10,
    kMaxLODManagers = 8,
    kCullingLayerCount = 32,
};

enum CullingListIndex
{
    kCullStaticRenderers = 0,
    kCullDynamicRenderers = 1,
    kCullSceneIntermediateRenderers = 2,
    kCullCameraIntermediateRenderers = 3,
    kCullTreeRenderers = 4,
};

enum LayerCullMode
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2,
};

struct CullingListDescriptor
{
    const AABB* bounds = nullptr;
    const SceneNode* nodes = nullptr;
    int count = 0;
};

// The culling output of one list may be narrowed further by a caller.
typedef void (*CustomCullingCallback)(const SceneNode* nodes, const AABB* bounds, IndexList& survivors,
                                      void* userData);

class IUmbra;
struct UmbraTome;
struct UmbraVisibility;

// Four consecutive boxes of a list and which of them were inside the planes
// that culled them (bit j for box j).
struct alignas(16) CullingMemoGroup
{
    AABB boxes[4];
    uint32_t inside;
};

// What a camera's culling keeps from one frame to the next: per list, the
// groups of four boxes its jobs tested and their answers. A group's answer
// is taken again only when its four boxes and the planes are, bit for bit,
// those that gave it; every other group is tested and written anew. The
// culling writes it from its jobs, each its own groups; nothing else may
// touch it until the culling is done.
struct CullingMemo
{
    enum
    {
        kLists = 2, // the static and the dynamic renderers
    };
    Plane planes[kMaxCullingPlanes];
    int planeCount = -1;
    dynamic_array<CullingMemoGroup> groups[kLists] = {dynamic_array<CullingMemoGroup>(kMemRenderer),
                                                      dynamic_array<CullingMemoGroup>(kMemRenderer)};
    // Groups [0, validGroups[k]) of list k hold the last culling's answers.
    int validGroups[kLists] = {};
};

struct SceneCullingParameters
{
    CullingListDescriptor lists[kCullingListCount];
    Plane cullingPlanes[kMaxCullingPlanes];
    int cullingPlaneCount = 0;
    uint32_t cullingMask = 0xffffffffu;
    Vector3f position{0, 0, 0};
    float layerCullDistances[kCullingLayerCount] = {};
    int layerCullMode = kLayerCullNone;
    // Through the camera, facing it: a box passes layer distance d when it
    // is at least partly on the positive side of this plane moved by d.
    Plane layerFarCullPlane{Vector3f(0, 0, -1), 0};
    // Active level bytes per LOD manager, indexed by LOD group index.
    const uint8_t* lodActiveMasks[kMaxLODManagers] = {};
    int lodActiveMaskCounts[kMaxLODManagers] = {};
    CustomCullingCallback customCull = nullptr;
    void* customCullUserData = nullptr;
    // Non-zero forces a single occlusion-query job.
    int extra = 0;
    // Occlusion: the loaded tome, the portal gate states and the camera's
    // world-to-clip matrix.
    const UmbraTome* umbraTome = nullptr;
    const uint8_t* gateStates = nullptr;
    Matrix4x4f worldToClip = Matrix4x4f::identity;
    // The frustum answers of the caller's previous culling, reused where
    // they still hold; none when null.
    CullingMemo* memo = nullptr;
};

struct CullingOutput
{
    IndexList visible[kCullingListCount];
    // The union of the flags of the nodes each list kept: a list without
    // kSceneNodeWillRenderObject here has no such node. All bits where the
    // culling could not tell.
    uint8_t visibleNodeFlags[kCullingListCount] = {0xff, 0xff, 0xff, 0xff, 0xff};
    bool useOcclusion = false;
    UmbraVisibility* occlusionQuery = nullptr;
};

// ---- tests ----
// Whether a node in a LOD group has one of its levels active for p.
bool IsNodeLODActive(const SceneNode& node, const SceneCullingParameters& p);
// Inline: the culling loops ask it of every node, and most are in no LOD
// group. The mask is p's culling mask, which a loop keeps at hand.
inline bool IsNodeEligible(const SceneNode& node, uint32_t cullingMask, const SceneCullingParameters& p)
{
    if ((cullingMask & (1u << (uint32_t(node.layer) & 31))) == 0)
        return false;
    if (node.renderer == nullptr || (node.flags & kSceneNodeRemovalPending) != 0)
        return false;
    return node.lodGroupIndex == 0 || IsNodeLODActive(node, p);
}
inline bool IsNodeEligible(const SceneNode& node, const SceneCullingParameters& p)
{
    return IsNodeEligible(node, p.cullingMask, p);
}
bool IsBoxInPlanes(const AABB& box, const Plane* planes, int count);
bool IsWithinLayerDistance(const SceneNode& node, const AABB& box, const SceneCullingParameters& p);

// The test a shadow-caster filter applies with the parameters it shares.
struct ShadowCasterTestData
{
    uint32_t layerMask = 0xffffffffu;
    bool useExclusion = false;
    float layerShadowDistances[kCullingLayerCount] = {};
    bool sphericalShadowDistance = false;
    Vector3f cameraPosition{0, 0, 0};
    Plane shadowDistancePlane{Vector3f(0, 0, -1), 0};
    float planeOffset = 0;
    // Point lights.
    Vector3f lightCenter{0, 0, 0};
    float lightRadius = 0;
    // Spot lights: six world-space planes and (projection x world-to-light).
    Plane spotPlanes[6];
    Matrix4x4f spotProjectionWorldToLight = Matrix4x4f::identity;
};
// The renderer's exclusion index; renderers that are not excluded give -1.
typedef int (*ShadowExclusionIndexFunction)(const BaseRenderer& renderer);
void SetShadowExclusionIndexFunction(ShadowExclusionIndexFunction function);

bool IsShadowCaster(const SceneNode& node, const AABB& box, const ShadowCasterTestData& t);
bool IsPointLightCaster(const SceneNode& node, const AABB& box, const ShadowCasterTestData& t);
bool IsSpotLightCaster(const SceneNode& node, const AABB& box, const ShadowCasterTestData& t);

// A light's culling record for the light-influence test.
struct LightInfluenceRecord
{
    bool sphere = false;
    Plane plane{Vector3f(0, 0, 1), 0};
    Vector3f center{0, 0, 0};
    float sqrRadius = 0;
};
bool DoesLightInfluenceBox(const AABB& box, const LightInfluenceRecord& light);

// ---- filters ----
// Over a range [first, end) the kept indices go to out (count written);
// over a list the list is narrowed in place.
void FrustumCullRange(const CullingListDescriptor& list, const SceneCullingParameters& p, int first, int end,
                      IndexList& out);
void FrustumCullList(const CullingListDescriptor& list, const SceneCullingParameters& p, IndexList& inOut);
void EligibleRange(const CullingListDescriptor& list, const SceneCullingParameters& p, int first, int end,
                   IndexList& out);
void LayerDistanceCullList(const CullingListDescriptor& list, const SceneCullingParameters& p, IndexList& inOut);
void EligibleAndLayerDistanceCullList(const CullingListDescriptor& list, const SceneCullingParameters& p,
                                      IndexList& inOut);
void DirectionalCasterCullList(const CullingListDescriptor& list, const ShadowCasterTestData& t, IndexList& inOut);
void PointCasterCullList(const CullingListDescriptor& list, const ShadowCasterTestData& t, IndexList& inOut);
void SpotCasterCullList(const CullingListDescriptor& list, const ShadowCasterTestData& t, IndexList& inOut);
// Spheres are (x, y, z, radius); bit is set in states[i] when the sphere is
// at least partly inside every plane, else cleared when clear is set.
void MarkVisibleSpheres(const float* spheres, int first, int end, const Plane* planes, int planeCount,
                        uint8_t* states, uint8_t bit, bool clear);
