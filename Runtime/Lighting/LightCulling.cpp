/*
 * Turns the scene's lights into the grouped active-light array of one view, and creates the
 * shadow-culling entries that point back into it. CullLights drives the work: it filters the
 * LightManager list, sets up directional lights on the calling thread, tests spot and point lights
 * in block jobs, then merges the job output by type. Group positions are derived from the counts
 * alone, so records must be appended in the order directional, spot, point, off-screen spot,
 * off-screen point. An active record carries one reference on its SharedLightData, taken when it
 * is set up and dropped by ActiveLights::Clear. Other modules can add lights through a fixed table
 * of callbacks that runs inside the merge.
 */
#include "Runtime/Lighting/LightCulling.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Lighting/Light.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Textures/Texture.h"

// ---- active-light arrays ----

ActiveLights::ActiveLights(const ActiveLights& other)
{
    *this = other;
}

ActiveLights& ActiveLights::operator=(const ActiveLights& other)
{
    // Without this test Clear would release and empty the very array that is about to be copied.
    if (this == &other)
        return *this;
    Clear();
    lights.reserve(other.lights.size());
    for (const ActiveLight& l : other.lights)
    {
        // The push below copies only the pointer, so the new array needs its own reference or the
        // two Clear calls would release the same one twice.
        if (l.lightData != nullptr)
            l.lightData->AddRef();
        lights.push_back(l);
    }
    hasMainLight = other.hasMainLight;
    numDirLights = other.numDirLights;
    numSpotLights = other.numSpotLights;
    numPointLights = other.numPointLights;
    numOffScreenSpotLights = other.numOffScreenSpotLights;
    numOffScreenPointLights = other.numOffScreenPointLights;
    hasDirShadows = other.hasDirShadows;
    return *this;
}

ActiveLights::~ActiveLights()
{
    Clear();
}

// Gives back one reference per record before dropping the records, and zeroes the counts because
// the First… offsets are computed from them. A null lightData is allowed and skipped.
void ActiveLights::Clear()
{
    for (ActiveLight& l : lights)
        if (l.lightData != nullptr)
            l.lightData->ReleaseReference();
    lights.clear();
    hasMainLight = hasDirShadows = false;
    numDirLights = numSpotLights = numPointLights = numOffScreenSpotLights = numOffScreenPointLights = 0;
}

LightCullResults::~LightCullResults()
{
    // The fences live inside the entries, so the jobs have to finish before the entries are
    // deleted. The active lights are released after this body, when the member is destroyed.
    SyncShadowCulling();
    for (ShadowCullingEntry* e : shadowEntries)
        delete e;
}

void LightCullResults::SyncShadowCulling()
{
    for (ShadowCullingEntry* e : shadowEntries)
        SyncJobFence(e->fence);
}

// ---- additional lights ----

namespace
{
enum
{
    kMaxAdditionalLightsCallbacks = 64
};
AdditionalLightsCallback g_AdditionalLights[kMaxAdditionalLightsCallbacks];
int g_AdditionalLightsCount = 0;
} // namespace

// Callbacks run in registration order. Duplicates are not detected: one registered twice is called
// twice per light type and needs two unregister calls. A full table refuses the callback and
// returns false.
bool RegisterAdditionalLightsCallback(AdditionalLightsCallback callback)
{
    if (g_AdditionalLightsCount == kMaxAdditionalLightsCallbacks)
    {
        LogErrorF("Callback registration failed. Increase kMaxCallback.");
        return false;
    }
    g_AdditionalLights[g_AdditionalLightsCount++] = callback;
    return true;
}

void UnregisterAdditionalLightsCallback(AdditionalLightsCallback callback)
{
    for (int i = 0; i < g_AdditionalLightsCount; ++i)
        if (g_AdditionalLights[i] == callback)
        {
            // Closes the gap by shifting the later callbacks down, which keeps their call order.
            // Only the first match goes, and an unknown callback changes nothing.
            for (int j = i + 1; j < g_AdditionalLightsCount; ++j)
                g_AdditionalLights[j - 1] = g_AdditionalLights[j];
            --g_AdditionalLightsCount;
            return;
        }
}

// ---- tests and records ----

bool IsValidLightForCulling(const SharedLightData& d, uint32_t mask)
{
    if (d.m_Type == kLightArea)
        return false;
    // These are the lights BakeType rates 2, as are area lights, so a light that passes this
    // function has bake type 0 or 1.
    if (d.m_BakedIndex >= 0 && d.m_Lightmapping != 1)
        return false;
    if ((d.m_CullingMask & mask) == 0)
        return false;
    if (d.m_Intensity < 0.001f)
        return false;
    if (d.m_Type == kLightPoint && d.m_Range < 1e-8f)
        return false;
    if (d.m_Type == kLightSpot && (d.m_Range < 0.001f || d.m_SpotAngle < 0.001f))
        return false;
    return true;
}

int FindBrightestLight(const SharedLightData* const* lights, int count)
{
    int best = -1;
    // Starts below zero so that a light of importance 0 can still be chosen. The result is -1 only
    // when no light outranks this, for instance when the array is empty or all lights are marked
    // not important.
    float bestImportance = -1.0f;
    for (int i = 0; i < count; ++i)
    {
        if (lights[i]->m_RenderMode == kLightRenderModeNotImportant)
            continue;
        float importance = MainLightImportance(*lights[i]);
        if (importance > bestImportance)
        {
            bestImportance = importance;
            best = i;
        }
    }
    return best;
}

namespace
{
int BakeType(const SharedLightData& d)
{
    if (d.m_Type == kLightArea)
        return 2;
    if (d.m_BakedIndex < 0)
        return 0;
    return d.m_Lightmapping == 1 ? 1 : 2;
}

// Takes the reference that the record owns from here on. The record returned by the setup
// functions must therefore end up in an ActiveLights array, or its holder must release lightData
// itself.
void FillCommon(ActiveLight& a, SharedLightData& d)
{
    d.AddRef();
    a.lightData = &d;
    a.shadowedLightIndex = -1;
    a.lightmapBakeType = BakeType(d);
    a.cullingMask = d.m_CullingMask;
    a.hasCookie = d.m_HasCookie;
    a.cookie = LightCookieBinding();
    // hasCookie is copied from the light regardless of this lookup, so it can be true while the
    // binding keeps texture ID 0. The type check comes before the cast because the ID may resolve
    // to an object that is not a texture.
    if (d.m_HasCookie && d.m_Cookie != 0)
    {
        Object* o = PPtr<Object>::Dereference(d.m_Cookie);
        if (o != nullptr && o->Is<Texture>())
        {
            Texture* t = static_cast<Texture*>(o);
            a.cookie.textureID = int32_t(t->GetTextureID());
            a.cookie.dimension = t->GetDimension();
            a.cookie.width = t->GetDataWidth();
            a.cookie.height = t->GetDataHeight();
        }
    }
    a.lightRenderMode = d.m_RenderMode;
    a.lightType = d.m_Type;
    a.luminance = d.GetLuminance();
}
} // namespace

ActiveLight SetupDirectionalActiveLight(SharedLightData& d)
{
    ActiveLight a;
    FillCommon(a, d);
    a.insideShadowRange = true;
    a.isVisibleInPrepass = true;
    // A directional light has no position limits, so infinite extents and full-screen rectangles
    // keep it from being rejected by bounds or screen area.
    float inf = std::numeric_limits<float>::infinity();
    a.boundsCenter = Vector3f(0, 0, 0);
    a.boundsExtents = Vector3f(inf, inf, inf);
    a.screenRect[0] = a.screenRect[1] = LightScreenRect{0, 0, 1, 1};
    a.isOffscreenVertexLit = false;
    a.visibilityFade = 1.0f;
    a.position = d.GetPosition();
    a.range = d.GetEffectiveRange();
    return a;
}

// Builds the record of a spot or point light; types other than point take the spot path. The
// bounds have to be filled before the shadow-range part, which passes them to the caster test. A
// light found to be hidden here still returns a record, so the caller's group counts stay right.
ActiveLight SetupLocalActiveLight(const LightCullingParameters& view, SharedLightData& d, const Vector4f& sphere,
                                  const LightScreenRect rects[2], bool twoRects, bool onScreen, float fade)
{
    ActiveLight a;
    FillCommon(a, d);
    a.isVisibleInPrepass = onScreen;
    a.hasTwoRects = twoRects;
    a.screenRect[0] = rects[0];
    a.screenRect[1] = twoRects ? rects[1] : LightScreenRect();
    a.visibilityFade = fade;
    a.boundingSphere = sphere;
    a.position = d.GetPosition();
    a.range = d.GetEffectiveRange();
    a.isOffscreenVertexLit = !onScreen;

    Vector3f centre(sphere.x, sphere.y, sphere.z);
    float radius = sphere.w;
    const Vector3f& n = view.cameraForward;
    // With this offset the dot product gives depth along the view direction, measured from the
    // camera. For a camera at z = 10 looking along +z, a centre at z = 25 has depth 15, and a
    // radius of 5 makes the nearest depth 10.
    float planeD = -Dot(n, view.cameraPosition);
    float depth = Dot(n, centre) + planeD;
    float nearD = view.nearDistance, farD = view.farDistance;
    float nearest = depth - radius;
    if (d.m_Type == kLightPoint)
    {
        a.boundsCenter = centre;
        a.boundsExtents = Vector3f(radius, radius, radius);
        // The enlarged radius makes the flag trip before the sphere itself reaches the plane. With
        // radius 10, depth 12.9 and near distance 0.3, 12.9 - 12.7 = 0.2 counts as intersecting
        // although the sphere starts at depth 2.9.
        a.intersectsNear = depth - 1.27f * radius <= nearD * 1.001f;
        a.intersectsFar = depth + 1.27f * radius >= farD * 0.999f;
    }
    else
    {
        Vector3f p[5];
        GetPyramidPoints(d.m_LightToWorld, d.m_Range, d.m_CotanHalfSpotAngle, p);
        float minD = std::numeric_limits<float>::infinity(), maxD = -minD;
        MinMaxAABB box;
        for (const Vector3f& v : p)
        {
            float pd = Dot(n, v) + planeD;
            minD = std::min(minD, pd);
            maxD = std::max(maxD, pd);
            box.Encapsulate(v);
        }
        a.intersectsNear = minD <= nearD * 1.001f;
        a.intersectsFar = maxD >= farD * 0.999f;
        // The sphere is centred on the light and also extends behind it, so the pyramid usually
        // gives the tighter start. The larger of the two depths is kept, and a spot that begins
        // past the far distance is hidden below.
        nearest = std::max(minD, depth - radius);
        if (nearest > farD)
        {
            a.isVisibleInPrepass = false;
            a.screenRect[0] = a.screenRect[1] = LightScreenRect();
        }
        a.boundsCenter = (box.min + box.max) * 0.5f;
        a.boundsExtents = (box.max - box.min) * 0.5f;
    }
    // A shadow distance at or before the near distance turns shadows off for all local lights of
    // the view.
    bool shadowsPossible = view.shadowDistance > view.nearDistance;
    a.insideShadowRange = nearest < view.shadowDistance && shadowsPossible;
    // The cheap sphere test goes first and the callback runs only if the spheres touch. With radii
    // 10 and 15, a centre distance of 30 exceeds 25, so the light loses its shadow range without a
    // callback.
    if (a.insideShadowRange && view.hasShadowCullingSphere)
    {
        float dist = Magnitude(centre - view.shadowCullingSphereCenter);
        if (dist > radius + view.shadowCullingSphereRadius)
            a.insideShadowRange = false;
        else if (view.shadowCasterTest != nullptr &&
                 !view.shadowCasterTest(AABB(a.boundsCenter, a.boundsExtents), view.shadowCasterTestUserData))
            a.insideShadowRange = false;
    }
    // A light of bake type 1 is hidden altogether once it is out of shadow range, not just left
    // unshadowed. AddShadowEntries then skips it too, as it requires both flags.
    if (a.lightmapBakeType == 1 && !a.insideShadowRange)
    {
        a.isVisibleInPrepass = false;
        a.screenRect[0] = a.screenRect[1] = LightScreenRect();
    }
    return a;
}

// Projects the light's hull for each eye and converts the clip-space bounds to 0..1 rectangles. An
// eye that does not see the hull gets a zero rectangle and a clear bit; a mask of 0 makes
// CullLights treat the light as off-screen.
void CalculateLightScreenRects(const LightCullingParameters& view, const SharedLightData& d, LightScreenRect rects[2],
                               uint32_t& eyeMask)
{
    // The light volume as a closed polygon set.
    Vector3f vertices[24];
    uint8_t counts[6];
    int polygonCount = 0;
    Vector3f pos = d.GetPosition();
    if (d.m_Type == kLightPoint)
    {
        float r = d.m_Range;
        Vector3f c[8];
        // Bits 0, 1 and 2 of the corner index choose the sign on x, y and z, so corner 5 is (+r,
        // -r, +r). The face table lists corners around the perimeter: 0, 1, 3, 2 is the -z face,
        // while 0, 1, 2, 3 would cross itself.
        for (int i = 0; i < 8; ++i)
            c[i] = pos + Vector3f((i & 1) ? r : -r, (i & 2) ? r : -r, (i & 4) ? r : -r);
        static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                         {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        int v = 0;
        for (const auto& f : kFaces)
        {
            for (int k = 0; k < 4; ++k)
                vertices[v++] = c[f[k]];
            counts[polygonCount++] = 4;
        }
    }
    else
    {
        Vector3f p[5];
        GetPyramidPoints(d.m_LightToWorld, d.m_Range, d.m_CotanHalfSpotAngle, p);
        int v = 0;
        // Points 1 to 4 form the base and point 0 joins each base edge as a triangle, with the
        // last one wrapping from 4 to 1. That uses 4 + 4 × 3 = 16 vertices of the 24 that a box
        // needs.
        for (int k = 1; k <= 4; ++k)
            vertices[v++] = p[k];
        counts[polygonCount++] = 4;
        for (int k = 1; k <= 4; ++k)
        {
            vertices[v++] = p[0];
            vertices[v++] = p[k];
            vertices[v++] = p[k == 4 ? 1 : k + 1];
            counts[polygonCount++] = 3;
        }
    }
    Plane nearPlane;
    nearPlane.SetNormalAndPosition(view.cameraForward, view.cameraPosition + view.cameraForward * view.nearDistance);
    // The shift scales with the light's range and the plane's distance, so it does not vanish in
    // rounding at large coordinates. Range 10 and distance -90 give 1e-4 × 100 = 0.01.
    nearPlane.distance -= 1e-4f * (d.m_Range + std::fabs(nearPlane.distance));
    eyeMask = 0;
    int eyes = view.stereo ? 2 : 1;
    for (int e = 0; e < 2; ++e)
        rects[e] = LightScreenRect();
    for (int e = 0; e < eyes; ++e)
    {
        MinMaxAABB bounds;
        CalculateProjectedPolygonBounds(vertices, counts, polygonCount, nearPlane, view.worldToClip[e], bounds);
        // Bounds without positive width and height count as not visible. Otherwise -1..1 maps to
        // 0..1: x from -0.5 to 0.5 becomes x = 0.25 with width 0.5.
        if (bounds.min.x < bounds.max.x && bounds.min.y < bounds.max.y)
        {
            rects[e] = LightScreenRect{(bounds.min.x + 1) * 0.5f, (bounds.min.y + 1) * 0.5f,
                                       (bounds.max.x - bounds.min.x) * 0.5f, (bounds.max.y - bounds.min.y) * 0.5f};
            eyeMask |= 1u << e;
        }
    }
}

// ---- the culling ----

namespace
{
// The data pointer is borrowed from the light without a reference, so it is good only while
// CullLights runs and the lights stay unchanged. The sphere holds the centre in xyz and the radius
// in w.
struct LocalLight
{
    SharedLightData* data;
    Vector4f sphere;
    bool shadows;
};

// The index refers to the whole local array, not to the job's block, so it stays valid after
// outputs are compacted or merged.
struct LocalCullOutput
{
    int index;
    float fade;
    LightScreenRect rects[2];
    uint32_t eyeMask;
};

// Shared by all the blocks without locks: a job writes only the output slots of its own range and
// its own count elements. The arrays of 16 match the job limit passed to CalculateJobCount.
struct LocalCullJob
{
    const LightCullingParameters* view;
    const LocalLight* lights;
    BlockRange ranges[16];
    // Per job, one slot per light of its range: visible first, near after.
    dynamic_array<LocalCullOutput> visible{kMemTempJobAlloc};
    dynamic_array<LocalCullOutput> nearLights{kMemTempJobAlloc};
    int visibleCount[16] = {};
    int nearCount[16] = {};
};

void LocalCullJobFunc(void* userData, unsigned jobIndex)
{
    LocalCullJob& job = *static_cast<LocalCullJob*>(userData);
    const BlockRange& range = job.ranges[jobIndex];
    const LightCullingParameters& view = *job.view;
    LocalCullOutput* visible = job.visible.data() + range.startIndex;
    LocalCullOutput* nearOut = job.nearLights.data() + range.startIndex;
    int v = 0, n = 0;
    for (int i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
    {
        const LocalLight& l = job.lights[i];
        Vector3f centre(l.sphere.x, l.sphere.y, l.sphere.z);
        float r = l.sphere.w;
        float f = DistanceBehindPlanes(centre, view.cullingPlanes, view.cullingPlaneCount);
        // A sphere that reaches inside the planes is visible at full fade. One outside by less
        // than its own radius is kept as a near light that fades linearly: radius 10 at distance
        // 15 gives 1 - 5 / 10 = 0.5, and at distance 20 it is dropped.
        if (r > f)
        {
            LocalCullOutput& o = visible[v++];
            o.index = i;
            o.fade = 1.0f;
            CalculateLightScreenRects(view, *l.data, o.rects, o.eyeMask);
        }
        else if (f < 2.0f * r)
        {
            LocalCullOutput& o = nearOut[n++];
            o.index = i;
            o.fade = 1.0f - (f - r) / r;
            o.eyeMask = 0;
            o.rects[0] = o.rects[1] = LightScreenRect();
        }
    }
    if (view.occlusionLightFilter != nullptr && v > 0)
    {
        // The filter narrows light indices; map them back to the outputs.
        dynamic_array<Vector4f> spheres(kMemTempJobAlloc);
        dynamic_array<int> indices(kMemTempJobAlloc);
        for (int k = 0; k < v; ++k)
        {
            spheres.push_back(job.lights[visible[k].index].sphere);
            indices.push_back(k);
        }
        int count = v;
        view.occlusionLightFilter(spheres.data(), indices.data(), count, view.occlusionUserData);
        int kept = 0;
        // Compacts in place, which relies on the filter keeping the indices in ascending order;
        // otherwise a slot could be overwritten before it is read. If 1 and 3 remain of four, slot
        // 0 takes output 1 and slot 1 takes output 3.
        for (int k = 0; k < count; ++k)
            visible[kept++] = visible[indices[k]];
        v = kept;
    }
    job.visibleCount[jobIndex] = v;
    job.nearCount[jobIndex] = n;
}

// Appends entries for the lights in [first, end) that are visible, in shadow range and have a
// shadow type. Light and entry store each other's index, so neither array may be reordered
// afterwards. The results object owns the entries and deletes them in its destructor.
void AddShadowEntries(LightCullResults& results, int first, int end, const ShadowCullData* data)
{
    for (int i = first; i < end; ++i)
    {
        ActiveLight& a = results.activeLights.lights[i];
        if (a.isVisibleInPrepass && a.insideShadowRange && a.lightData->m_Shadows.m_Type != 0)
        {
            a.shadowedLightIndex = int32_t(results.shadowEntries.size());
            ShadowCullingEntry* e = new ShadowCullingEntry();
            e->activeLightIndex = i;
            results.shadowEntries.push_back(e);
        }
        else
            a.shadowedLightIndex = -1;
    }
    (void)data;
}
} // namespace

void CullLights(const LightCullingParameters& view, LightCullResults& results, const ShadowCullData* shadowData)
{
    ActiveLights& out = results.activeLights;
    out.Clear();
    LightManager* manager = GetLightManagerPtr();
    int total = manager != nullptr ? manager->Count() : 0;
    // Registered callbacks alone are reason enough to go on, since they may add lights to a scene
    // that has none.
    if (total == 0 && g_AdditionalLightsCount == 0)
        return;

    dynamic_array<SharedLightData*> directional(kMemTempJobAlloc);
    dynamic_array<LocalLight> local(kMemTempJobAlloc);
    directional.reserve(total);
    local.reserve(total);
    if (manager != nullptr)
        manager->ForEach([&](Light& light) {
            SharedLightData& d = const_cast<SharedLightData&>(light.GetLightData());
            if (!IsValidLightForCulling(d, view.cullingMask))
                return;
            if (d.m_Type == kLightDirectional)
                directional.push_back(&d);
            else if (d.m_Type == kLightSpot || d.m_Type == kLightPoint)
            {
                // A spot's rim lies farther from its origin than its range, so the sphere is
                // widened by the inverse cosine. A half angle of 60 degrees has an inverse cosine
                // of 2, and range 10 then gives radius 20.
                float r = d.m_Range * (d.m_Type == kLightSpot ? d.m_InvCosHalfSpotAngle : 1.0f);
                Vector3f p = d.GetPosition();
                local.push_back(LocalLight{&d, Vector4f(p.x, p.y, p.z, r), d.m_Shadows.m_Type != 0});
            }
            else
                LogErrorObjectF(light.GetInstanceID(), "Unsupported light type");
        });
    out.lights.reserve(directional.size() + local.size());

    // Directional lights: the main light first, the others in list order.
    int main = FindBrightestLight(directional.data(), int(directional.size()));
    if (main >= 0)
    {
        out.lights.push_back(SetupDirectionalActiveLight(*directional[main]));
        out.hasMainLight = true;
    }
    // The main light is not added again, but it still passes through the shadow check. With three
    // lights and main = 2 the resulting order is 2, 0, 1.
    for (int i = 0; i < int(directional.size()); ++i)
    {
        if (i != main)
            out.lights.push_back(SetupDirectionalActiveLight(*directional[i]));
        if (directional[i]->m_Shadows.m_Type != 0)
            out.hasDirShadows = true;
    }
    out.numDirLights = int(directional.size());
    AddShadowEntries(results, 0, out.numDirLights, shadowData);
    // Used as the end of the range [0, dirEntries) of directional entries, which assumes that the
    // entry list was empty when this function was called.
    int dirEntries = int(results.shadowEntries.size());

    // The local job runs while the directional casters are culled.
    LocalCullJob job;
    job.view = &view;
    job.lights = local.data();
    job.visible.resize_uninitialized(local.size());
    job.nearLights.resize_uninitialized(local.size());
    JobFence localFence;
    int jobCount = 0;
    if (!local.empty())
    {
        jobCount = ConfigureBlockRanges(job.ranges, int(local.size()), CalculateJobCount(int(local.size()), 16));
        ScheduleJobForEach(localFence, &LocalCullJobFunc, &job, jobCount);
    }
    if (shadowData != nullptr && view.cullShadows && dirEntries > 0)
        CullShadowCastersWithOcclusion(dirEntries, results, *shadowData);
    // The job output can be read only after this wait. The job block and the light array are also
    // locals of this function, so the jobs must be done before it returns.
    SyncJobFence(localFence);

    // Combine in job order: on-screen by type, then off-screen (near first).
    dynamic_array<LocalCullOutput> offscreen(kMemTempJobAlloc);
    // Near lights go in first. Lights that passed the planes but have no screen rectangle follow
    // in the merge below, so within a type the near ones come before them.
    for (int j = 0; j < jobCount; ++j)
        for (int k = 0; k < job.nearCount[j]; ++k)
            offscreen.push_back(job.nearLights[job.ranges[j].startIndex + k]);
    int groupCounts[2] = {0, 0};
    const int kTypes[2] = {kLightSpot, kLightPoint};
    for (int t = 0; t < 2; ++t)
    {
        int count = 0;
        for (int j = 0; j < jobCount; ++j)
            for (int k = 0; k < job.visibleCount[j]; ++k)
            {
                const LocalCullOutput& o = job.visible[job.ranges[j].startIndex + k];
                const LocalLight& l = local[o.index];
                if (l.data->m_Type != kTypes[t])
                    continue;
                if (o.eyeMask != 0)
                {
                    out.lights.push_back(
                        SetupLocalActiveLight(view, *l.data, l.sphere, o.rects, view.stereo, true, 1.0f));
                    ++count;
                }
                else
                {
                    LocalCullOutput off = o;
                    off.fade = 1.0f;
                    offscreen.push_back(off);
                }
            }
        // The callbacks run before the next type starts, so their lights land in the current
        // group. A callback must raise the count by exactly the number it appends, or the later
        // group offsets shift.
        for (int c = 0; c < g_AdditionalLightsCount; ++c)
            g_AdditionalLights[c](view, results, out, count, kTypes[t]);
        groupCounts[t] = count;
    }
    out.numSpotLights = groupCounts[0];
    out.numPointLights = groupCounts[1];
    int offCounts[2] = {0, 0};
    LightScreenRect zero[2];
    // Both types share one off-screen list, so it is walked once per type to give consecutive spot
    // and point groups. Passing onScreen as false sets isOffscreenVertexLit and keeps these
    // records out of the prepass.
    for (int t = 0; t < 2; ++t)
        for (const LocalCullOutput& o : offscreen)
        {
            const LocalLight& l = local[o.index];
            if (l.data->m_Type != kTypes[t])
                continue;
            out.lights.push_back(SetupLocalActiveLight(view, *l.data, l.sphere, zero, false, false, o.fade));
            ++offCounts[t];
        }
    out.numOffScreenSpotLights = offCounts[0];
    out.numOffScreenPointLights = offCounts[1];

    QualitySettings* quality = GetQualitySettingsPtr();
    // Missing quality settings count as shadows being allowed.
    bool qualityShadows = quality == nullptr || quality->GetCurrent().shadows != 0;
    if (qualityShadows && view.cullShadows)
    {
        int before = int(results.shadowEntries.size());
        // The range covers on-screen spots and points, including those from callbacks, and needs
        // their counts to be stored already. Entries are created even without shadowData; only the
        // caster culling is then left out.
        AddShadowEntries(results, out.numDirLights, out.FirstOffScreenSpot(), shadowData);
        int after = int(results.shadowEntries.size());
        if (after > before && shadowData != nullptr)
            CullShadowCasters(before, after, results, *shadowData);
    }
}
