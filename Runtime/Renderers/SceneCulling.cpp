/*
 * Decides which scene nodes survive a camera's or a light's culling, with single-node tests and
 * the list filters built on them. The range functions start a list from the nodes [first, end);
 * the list functions then narrow such a list in place, so they can be chained. The caster tests
 * also build on each other: the point and spot ones begin with the general shadow-caster test. The
 * only shared state is the exclusion function pointer, which has to be set before caster tests
 * that use exclusion run.
 */
#include "Runtime/Renderers/SceneCulling.h"

#include <cmath>

#include "Runtime/Renderers/BaseRenderer.h"

namespace
{
ShadowExclusionIndexFunction g_ExclusionIndex = nullptr;

// r is the reach of the box along the normal, so the box fails only when it lies wholly behind the
// plane. With normal (0,0,1), distance -10 and centre z 8, d is -2: extent z 3 gives 1 and passes,
// extent z 1 gives -1 and fails. Only the sign of the sum counts, so the normal need not have unit
// length.
inline bool BoxInPlane(const AABB& box, const Plane& plane)
{
    const Vector3f& n = plane.normal;
    float d = plane.distance + n.x * box.center.x + n.y * box.center.y + n.z * box.center.z;
    float r = std::fabs(n.x) * box.extent.x + std::fabs(n.y) * box.extent.y + std::fabs(n.z) * box.extent.z;
    return d + r >= 0.0f;
}

inline float SqrDistance(const Vector3f& a, const Vector3f& b)
{
    float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// Rows of the clip matrix combined into the six planes of its frustum
// (left, right, bottom, top, near, far), not normalised.
void ExtractFrustumPlanes(const Matrix4x4f& m, Plane out[6])
{
    for (int i = 0; i < 6; ++i)
    {
        // Each matrix row serves two planes: i = 3 takes row 1 with sign -1, which is the top
        // plane, w - y >= 0.
        int row = i / 2;
        float sign = (i & 1) ? -1.0f : 1.0f;
        out[i].normal = Vector3f(m.Get(3, 0) + sign * m.Get(row, 0), m.Get(3, 1) + sign * m.Get(row, 1),
                                 m.Get(3, 2) + sign * m.Get(row, 2));
        out[i].distance = m.Get(3, 3) + sign * m.Get(row, 3);
    }
}

template <class Test>
void FilterList(IndexList& list, Test test)
{
    // kept never runs ahead of i, so writing into the list being read overwrites only entries
    // already tested.
    int kept = 0;
    for (int i = 0; i < list.count; ++i)
    {
        int index = list.indices[i];
        if (test(index))
            list.indices[kept++] = index;
    }
    list.count = kept;
}
} // namespace

bool IsNodeLODActive(const SceneNode& node, const SceneCullingParameters& p)
{
    if (node.lodGroupIndex == 0)
        return true;
    // A manager index out of range, a missing mask array or a group index past its end hides the
    // node instead of showing it.
    if (node.lodManagerIndex >= kMaxLODManagers)
        return false;
    const uint8_t* masks = p.lodActiveMasks[node.lodManagerIndex];
    if (masks == nullptr || node.lodGroupIndex >= p.lodActiveMaskCounts[node.lodManagerIndex])
        return false;
    // Only the low eight bits of lodMask take part. An active byte of 2 passes a mask of 6, but
    // not one of 4.
    return (masks[node.lodGroupIndex] & uint8_t(node.lodMask)) != 0;
}

// Each plane is tested alone, so a box outside the volume near an edge or corner may still pass. A
// count of 0 passes every box.
bool IsBoxInPlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
        if (!BoxInPlane(box, planes[i]))
            return false;
    return true;
}

bool IsWithinLayerDistance(const SceneNode& node, const AABB& box, const SceneCullingParameters& p)
{
    float distance = p.layerCullDistances[uint32_t(node.layer) & 31];
    // A distance of 0 means no limit for the layer. The sphere test measures to the box centre and
    // ignores the extent, unlike the planar one.
    if (p.layerCullMode == kLayerCullSpherical)
        return distance == 0.0f || SqrDistance(box.center, p.position) <= distance * distance;
    if (p.layerCullMode == kLayerCullPlanar)
    {
        if (distance == 0.0f)
            return true;
        // With the default plane, normal (0,0,-1) and distance 0, a limit of 100 keeps a box
        // centred at z 105 with extent 10: d is -5, r is 10.
        Plane plane = p.layerFarCullPlane;
        plane.distance += distance;
        return BoxInPlane(box, plane);
    }
    return true;
}

void SetShadowExclusionIndexFunction(ShadowExclusionIndexFunction function)
{
    g_ExclusionIndex = function;
}

bool IsShadowCaster(const SceneNode& node, const AABB& box, const ShadowCasterTestData& t)
{
    // The null test must come first. IsSpotLightCaster also relies on it when it uses the renderer
    // without testing it again.
    if (node.renderer == nullptr || node.renderer->GetCastShadows() == 0)
        return false;
    if (t.useExclusion && g_ExclusionIndex != nullptr && g_ExclusionIndex(*node.renderer) != -1)
        return false;
    uint32_t layer = uint32_t(node.layer) & 31;
    if ((t.layerMask & (1u << layer)) == 0)
        return false;
    float distance = t.layerShadowDistances[layer];
    if (distance == 0.0f)
        return true;
    if (t.sphericalShadowDistance)
        return SqrDistance(box.center, t.cameraPosition) <= distance * distance;
    Plane plane = t.shadowDistancePlane;
    // planeOffset shifts the planar limit only; the spherical one has returned above.
    plane.distance += distance + t.planeOffset;
    return BoxInPlane(box, plane);
}

bool IsPointLightCaster(const SceneNode& node, const AABB& box, const ShadowCasterTestData& t)
{
    return IsShadowCaster(node, box, t) && SqrDistancePointAABB(t.lightCenter, box) < t.lightRadius * t.lightRadius;
}

bool IsSpotLightCaster(const SceneNode& node, const AABB& box, const ShadowCasterTestData& t)
{
    // This is the cheap first pass on the world box. The second tests the local box against planes
    // taken from the combined matrix, which are in the object's own space, so a rotated object is
    // not judged by its larger world box.
    if (!IsShadowCaster(node, box, t) || !IsBoxInPlanes(box, t.spotPlanes, 6))
        return false;
    const TransformInfo& info = node.renderer->GetTransformInfoRaw();
    Matrix4x4f m;
    MultiplyMatrices4x4(t.spotProjectionWorldToLight, info.worldMatrix, m);
    Plane planes[6];
    ExtractFrustumPlanes(m, planes);
    return IsBoxInPlanes(info.localAABB, planes, 6);
}

bool DoesLightInfluenceBox(const AABB& box, const LightInfluenceRecord& light)
{
    if (!light.sphere)
        return BoxInPlane(box, light.plane);
    // A shortcut: the centre belongs to the box, so if it is within the radius the nearest point
    // is too.
    if (SqrDistance(box.center, light.center) < light.sqrRadius)
        return true;
    return SqrDistancePointAABB(light.center, box) < light.sqrRadius;
}

void FrustumCullRange(const CullingListDescriptor& list, const SceneCullingParameters& p, int first, int end,
                      IndexList& out)
{
    // The indices written are positions in the whole list, not offsets from first, and out must
    // have room for end - first of them.
    int kept = 0;
    for (int i = first; i < end; ++i)
        if (IsBoxInPlanes(list.bounds[i], p.cullingPlanes, p.cullingPlaneCount))
            out.indices[kept++] = i;
    out.count = kept;
}

void FrustumCullList(const CullingListDescriptor& list, const SceneCullingParameters& p, IndexList& inOut)
{
    FilterList(inOut, [&](int i) { return IsBoxInPlanes(list.bounds[i], p.cullingPlanes, p.cullingPlaneCount); });
}

void EligibleRange(const CullingListDescriptor& list, const SceneCullingParameters& p, int first, int end,
                   IndexList& out)
{
    int kept = 0;
    for (int i = first; i < end; ++i)
        if (IsNodeEligible(list.nodes[i], p))
            out.indices[kept++] = i;
    out.count = kept;
}

void LayerDistanceCullList(const CullingListDescriptor& list, const SceneCullingParameters& p, IndexList& inOut)
{
    // In other modes every node would pass, so the list is left alone without a walk.
    if (p.layerCullMode != kLayerCullPlanar && p.layerCullMode != kLayerCullSpherical)
        return;
    FilterList(inOut, [&](int i) { return IsWithinLayerDistance(list.nodes[i], list.bounds[i], p); });
}

void EligibleAndLayerDistanceCullList(const CullingListDescriptor& list, const SceneCullingParameters& p,
                                      IndexList& inOut)
{
    FilterList(inOut, [&](int i)
               { return IsNodeEligible(list.nodes[i], p) && IsWithinLayerDistance(list.nodes[i], list.bounds[i], p); });
}

void DirectionalCasterCullList(const CullingListDescriptor& list, const ShadowCasterTestData& t, IndexList& inOut)
{
    FilterList(inOut, [&](int i) { return IsShadowCaster(list.nodes[i], list.bounds[i], t); });
}

void PointCasterCullList(const CullingListDescriptor& list, const ShadowCasterTestData& t, IndexList& inOut)
{
    FilterList(inOut, [&](int i) { return IsPointLightCaster(list.nodes[i], list.bounds[i], t); });
}

void SpotCasterCullList(const CullingListDescriptor& list, const ShadowCasterTestData& t, IndexList& inOut)
{
    FilterList(inOut, [&](int i) { return IsSpotLightCaster(list.nodes[i], list.bounds[i], t); });
}

void MarkVisibleSpheres(const float* spheres, int first, int end, const Plane* planes, int planeCount,
                        uint8_t* states, uint8_t bit, bool clear)
{
    for (int i = first; i < end; ++i)
    {
        // The radius is compared with the plane value directly, so unlike in BoxInPlane the
        // normals must have unit length. A value of -5 passes with radius 6 and fails with radius
        // 4.
        const float* s = spheres + size_t(i) * 4;
        bool inside = true;
        for (int k = 0; k < planeCount && inside; ++k)
            inside = planes[k].normal.x * s[0] + planes[k].normal.y * s[1] + planes[k].normal.z * s[2] +
                         planes[k].distance >=
                     -s[3];
        if (inside)
            states[i] |= bit;
        else if (clear)
            states[i] &= uint8_t(~bit);
    }
}
