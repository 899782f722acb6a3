// The rules the deferred paths share: light layer stencil bits, the
// G-buffer references, light classes and draw plans, and the probe order.

#include <algorithm>
#include <cmath>

#include "Runtime/RenderLoops/DeferredShading.h"

namespace
{
DeferredRenderHooks g_DeferredHooks;

// Half extents come from the absolute box size, so negative sizes measure like positive ones, and
// null gives 0. The square root is skipped because only the order matters: a 2x2x2 box gives 3, a
// 4x4x4 box gives 12.
float ExtentsSquared(const DeferredProbeRecord* p)
{
    if (p == nullptr)
        return 0;
    const float x = std::fabs(p->boxSize.x) * 0.5f, y = std::fabs(p->boxSize.y) * 0.5f,
                z = std::fabs(p->boxSize.z) * 0.5f;
    return x * x + y * y + z * z;
}
} // namespace

void SetDeferredRenderHooks(const DeferredRenderHooks& hooks)
{
    g_DeferredHooks = hooks;
}

// Returns a reference to the stored object, so a later SetDeferredRenderHooks shows through
// references already held.
const DeferredRenderHooks& GetDeferredRenderHooks()
{
    return g_DeferredHooks;
}

namespace
{
DeferredSceneHooks g_SceneHooks;
}

void SetDeferredSceneHooks(const DeferredSceneHooks& hooks)
{
    g_SceneHooks = hooks;
}

const DeferredSceneHooks& GetDeferredSceneHooks()
{
    return g_SceneHooks;
}

// Gives a stencil bit to layers that at least one light leaves out. With two lights, one lacking
// layer 8 and one lacking layer 10, excludedMask is 0x500, layer 8 gets bit 3 and layer 10 gets
// bit 2.
void BuildLightLayerStencilTable(const DeferredLightRecord* lights, int count, LightLayerStencilTable& out)
{
    uint32_t all = ~0u;
    bool any = false;
    // Lights with a zero mask are skipped, since a single one would clear the running AND and
    // exclude all 32 layers.
    for (int i = 0; i < count; ++i)
        if (lights[i].cullingMask != 0)
        {
            all &= uint32_t(lights[i].cullingMask);
            any = true;
        }
    out.excludedMask = any ? ~all : 0u;
    out.excludedCount = 0;
    int next = 3;
    for (int layer = 0; layer < 32; ++layer)
    {
        out.layerBit[layer] = -1;
        if ((out.excludedMask & (1u << layer)) == 0)
            continue;
        out.excludedCount++;
        // Bits run from 3 down to 0. A fifth excluded layer still raises excludedCount but keeps
        // -1, so the stencil cannot represent it.
        if (next >= 0)
            out.layerBit[layer] = next--;
    }
}

// Collects the bits of layers this light does not light. Excluded layers without a bit add
// nothing.
uint32_t GetLightLayerStencilBits(int32_t cullingMask, const LightLayerStencilTable& table)
{
    if (cullingMask == -1)
        return 0;
    const uint32_t excluded = ~uint32_t(cullingMask);
    uint32_t bits = 0;
    for (int layer = 0; layer < 32; ++layer)
        if ((excluded & (1u << layer)) != 0 && table.layerBit[layer] >= 0)
            bits |= 1u << table.layerBit[layer];
    return bits;
}

// Pass the same table that PlanDeferredLight receives, or the layer bits written here will not
// match those the lights read.
int GetGBufferStencilRef(int layer, bool lightmapped, bool insideShadowDistance, const LightLayerStencilTable& table)
{
    int ref = kStencilDeferredObject;
    if (!lightmapped)
        ref |= kStencilNotLightmapped;
    if (!insideShadowDistance)
        ref |= kStencilBeyondShadows;
    // The range check guards the array index; an out-of-range layer just gets no layer bit.
    if (layer >= 0 && layer < 32 && table.layerBit[layer] >= 0)
        ref |= 1 << table.layerBit[layer];
    return ref;
}

// Area lights are class 2 whatever their baked index; other lights with a negative index are class
// 0. Class 2 is the one that takes two passes.
int GetDeferredLightClass(const DeferredLightRecord& light)
{
    if (light.type == kDeferredLightArea)
        return 2;
    if (light.bakedIndex < 0)
        return 0;
    return light.lightmappingMode == 1 ? 1 : 2;
}

void PlanDeferredLight(const DeferredLightRecord& light, const LightLayerStencilTable& table,
                       const float fade[4], float nearPlane, DeferredLightPlan& out)
{
    out = DeferredLightPlan();
    out.lightClass = GetDeferredLightClass(light);
    const bool local = light.type == kDeferredLightSpot || light.type == kDeferredLightPoint;
    out.asQuad = (light.intersectsNear && light.intersectsFar) || light.type == kDeferredLightDirectional ||
                 light.type == kDeferredLightArea;
    // Slightly beyond the near plane, so the quad is not clipped by it.
    out.quadDepth = nearPlane * 1.001f;
    if (out.asQuad || !local)
        out.shape = kLightShapeQuad;
    else if (light.type == kDeferredLightSpot)
        out.shape = kLightShapePyramid;
    else
        out.shape = light.screenRect[0][3] > 0.25f ? kLightShapeIcosphere : kLightShapeIcosahedron;
    out.layerBits = GetLightLayerStencilBits(light.cullingMask, table);
    // Marking needs a closed volume clear of both planes, so quads never use it.
    out.stencilMark = !light.intersectsNear && !light.intersectsFar && out.lightClass == 0 && local;
    out.passCount = out.lightClass == 2 ? 2 : 1;
    static const int kRefs[3][2] = {{0, 0}, {64, 0}, {64, 0}};
    static const uint8_t kMasks[3] = {0x80, 0xC0, 0x80};
    const bool nearOnly = light.intersectsNear && !light.intersectsFar && local;
    for (int i = 0; i < out.passCount; ++i)
    {
        DeferredLightPassPlan& p = out.passes[i];
        // fade[2] and fade[3] go to shadowData in the first pass and to lightmapFade in the
        // second, so each pass has them in just one place.
        const bool first = out.lightClass == 0 || i == 0;
        p.lightmapFade[0] = fade[0];
        p.lightmapFade[1] = fade[1];
        p.lightmapFade[2] = first ? 0 : fade[2];
        p.lightmapFade[3] = first ? 0 : fade[3];
        p.shadowData[0] = 1.0f - light.shadowStrength;
        p.shadowData[1] = fade[1];
        p.shadowData[2] = first ? fade[2] : 0;
        p.shadowData[3] = first ? fade[3] : 0;
        // Layer bits join the read mask but not the reference, so an equal test rejects pixels
        // whose layer this light excludes.
        p.readMask = uint8_t(out.layerBits | kMasks[out.lightClass]);
        p.writeMask = 0xFF;
        p.stencilRef = kRefs[out.lightClass][i] + 128;
        p.stencilOp = 0;
        if (out.stencilMark)
        {
            p.readMask |= kStencilLightVolumeMark;
            p.stencilRef |= kStencilLightVolumeMark;
            // Narrowing the write mask keeps the marking from changing the other stencil bits.
            p.writeMask = kStencilLightVolumeMark;
            p.stencilOp = 1;
        }
        p.depthCompare = nearOnly ? 5 : 4;
        p.cull = nearOnly ? 1 : 2;
    }
}

// Lower importance sorts first, then the larger box. Null counts as importance 1 with zero
// extents. Full ties return false both ways, as a strict sort order requires.
bool CompareReflectionProbes(const DeferredProbeRecord* a, const DeferredProbeRecord* b)
{
    const int ia = a != nullptr ? a->importance : 1, ib = b != nullptr ? b->importance : 1;
    if (ia != ib)
        return ia < ib;
    return ExtentsSquared(a) > ExtentsSquared(b);
}

void PlanReflectionProbe(const DeferredProbeRecord& probe, float depth, float nearPlane, float farPlane,
                         DeferredProbeDraw& out)
{
    out = DeferredProbeDraw();
    const float d = probe.blendDistance;
    const Vector3f e(std::fabs(probe.boxSize.x) * 0.5f, std::fabs(probe.boxSize.y) * 0.5f,
                     std::fabs(probe.boxSize.z) * 0.5f);
    const Vector3f& c = probe.boxCenter;
    out.volume = Matrix4x4f::identity;
    // The blend distance widens both sides: size 10 with blend 1 scales to 12. boxMin and boxMax
    // below stay unwidened.
    out.volume.Get(0, 0) = 2 * (e.x + d);
    out.volume.Get(1, 1) = 2 * (e.y + d);
    out.volume.Get(2, 2) = 2 * (e.z + d);
    out.volume.Get(0, 3) = c.x;
    out.volume.Get(1, 3) = c.y;
    out.volume.Get(2, 3) = c.z;
    out.probePosition[0] = probe.position.x;
    out.probePosition[1] = probe.position.y;
    out.probePosition[2] = probe.position.z;
    out.probePosition[3] = probe.boxProjection ? 1.0f : 0.0f;
    const float lo[3] = {c.x - e.x, c.y - e.y, c.z - e.z}, hi[3] = {c.x + e.x, c.y + e.y, c.z + e.z};
    for (int i = 0; i < 3; ++i)
    {
        out.boxMin[i] = lo[i];
        out.boxMax[i] = hi[i];
    }
    // Keeps this value above zero even when the probe has no blend distance.
    out.probe1Position[3] = std::max(d, 0.001f);
    const float ex = e.x + d, ey = e.y + d, ez = e.z + d;
    // Radius of the sphere around the widened box, which makes the plane tests independent of view
    // direction. Extents 2, 2, 1 give 3, so at depth 10 the probe spans 7 to 13 and a far plane at
    // 13 counts as crossed.
    const float r = std::sqrt(ex * ex + ey * ey + ez * ez);
    out.crossesFar = farPlane * 0.999f <= depth + r;
    out.crossesNear = nearPlane * 1.001f >= depth - r;
}
