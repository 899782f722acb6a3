// Shadow-caster culling: the camera's shadow-culling data, the caster planes
// of each shadowed light, the caster jobs per renderer list, the cascade
// masks and the fade and culling-sphere values of the render loops.

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Math/Intersection.h"

namespace
{
// Clip-space direction of each frustum plane, in the order ExtractProjectionPlanesNormalized fills
// them. Adding two entries gives the middle of the edge those planes share, so both orders must
// change together.
const Vector3f kPlaneDirections[6] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0),  Vector3f(0, -1, 0),
                                      Vector3f(0, 1, 0),  Vector3f(0, 0, -1), Vector3f(0, 0, 1)};
// Neighbours in this ring share a frustum edge, and the entry after a side gives the axis along
// that side's edge with the near or far plane.
const int kSideCycle[4] = {kPlaneLeft, kPlaneBottom, kPlaneRight, kPlaneTop};

Vector3f ClipToWorld(const Matrix4x4f& m, const Vector3f& p)
{
    float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
    float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
    float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
    float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    if (w == 0.0f)
        return Vector3f(0, 0, 0);
    return Vector3f(x / w, y / w, z / w);
}

void FrustumPlanesWithFar(const Matrix4x4f& worldToClip, const Vector3f& position, const Vector3f& viewDirection,
                          float far, Plane out[6])
{
    ExtractProjectionPlanesNormalized(worldToClip, out);
    // The far plane at `far` along the view direction.
    out[kPlaneFar].normal = viewDirection * -1.0f;
    // The normal faces back to the camera, so a point at depth t along the view gets far - t: with
    // far 150, depth 100 gives 50 (inside) and depth 160 gives -10 (outside).
    out[kPlaneFar].distance = Dot(viewDirection, position) + far;
}
} // namespace

// Builds each plane as the fourth matrix row plus or minus row 0, 1 or 2, with normals pointing
// into the volume. The near plane assumes clip z runs from -w to w.
void ExtractProjectionPlanesNormalized(const Matrix4x4f& m, Plane out[6])
{
    for (int i = 0; i < 6; ++i)
    {
        int row = i / 2;
        float sign = (i & 1) ? -1.0f : 1.0f;
        Vector3f n(m.Get(3, 0) + sign * m.Get(row, 0), m.Get(3, 1) + sign * m.Get(row, 1),
                   m.Get(3, 2) + sign * m.Get(row, 2));
        float d = m.Get(3, 3) + sign * m.Get(row, 3);
        float len = Magnitude(n);
        // Dividing normal and d by the same length keeps the plane in place and makes its value a
        // true distance, which the 0.01 tolerance in CalculateShadowCasterCullingPlanes relies on.
        if (len > 0.0f)
        {
            n = n / len;
            d /= len;
        }
        out[i] = Plane(n, d);
    }
}

// Places a sphere ahead of the camera that reaches exactly to the shadow distance. A 60 degree
// field of view gives c = 0.4 * (1 - 60/180) = 0.267, so at distance 150 the centre lies 40 ahead
// and the radius is 110. On false, center and radius are untouched, so the caller sets them first.
bool CalculateShadowCullingSphere(const ShadowCullingCamera& camera, Vector3f& center, float& radius)
{
    if (camera.shadowProjection == 0)
        return false;
    float distance = camera.shadowCullingDistance;
    float c = camera.orthographic ? 0.4f : 0.4f * std::clamp(1.0f - camera.fieldOfView / 180.0f, 0.0f, 1.0f);
    Vector3f z = camera.cameraToWorld.GetAxisZ();
    float len = Magnitude(z);
    Vector3f view = len > 0.00001f ? z * (-1.0f / len) : Vector3f(0, 0, 0);
    center = camera.cameraToWorld.GetPosition() + view * (c * distance);
    radius = (1.0f - c) * distance;
    return true;
}

Vector4f CalculateShadowFadeParameters(float farDistance, float a, float b, float c)
{
    // Here distance * z + w rises from 0 at c - 0.2b to 1 at c: with b and c both 100, z is 0.05
    // and w is -4, so 80 gives 0 and 100 gives 1. The other return makes the same expression 1 at
    // every distance.
    if (c > 0.0f)
    {
        float z = 1.0f / (0.2f * b);
        return Vector4f(1.0f - a, farDistance / b, z, -(c - 0.2f * b) * z);
    }
    return Vector4f(1.0f - a, std::numeric_limits<float>::infinity(), 0.0f, 1.0f);
}

void PrepareShadowCulling(const ShadowCullingCamera& camera, const SceneCullingParameters* sceneCulling,
                          ShadowCullData& out)
{
    out.shadowCullingDistance = camera.shadowCullingDistance;
    out.cameraToWorld = camera.cameraToWorld;
    out.cameraPosition = camera.cameraToWorld.GetPosition();
    Vector3f z = camera.cameraToWorld.GetAxisZ();
    float len = Magnitude(z);
    out.viewDirection = len > 0.00001f ? z * (-1.0f / len) : Vector3f(0, 0, 0);
    out.cullingMatrix = camera.cullingMatrix;
    out.cullingMask = camera.cullingMask;
    out.stereo = camera.stereo;
    out.orthographic = camera.orthographic;
    out.orthographicSize = camera.orthographicSize;
    out.targetWidth = camera.targetWidth;
    out.targetHeight = camera.targetHeight;
    out.pixelHeight = camera.targetHeight;
    out.projectionNear = camera.projectionNear;
    out.projectionFar = camera.projectionFar;
    out.nearDistance = camera.nearDistance;
    out.farDistance = camera.farDistance;
    out.fieldOfView = camera.fieldOfView;
    out.aspect = camera.aspect;
    // The part of the projection's depth that shadows cover, such as 150 / 1000 = 0.15. SetUpEntry
    // passes it on as the far fraction that pulls far corners in.
    out.distanceFraction = camera.projectionFar != 0.0f ? camera.shadowCullingDistance / camera.projectionFar : 1.0f;

    out.cameraWorldToClip = camera.worldToClip;
    out.shadowCullWorldToClip = camera.worldToClip;
    InvertMatrix4x4Full(camera.worldToClip, out.clipToWorld);
    if (!camera.orthographic && camera.projectionNear > 0.0f)
    {
        // An oblique or otherwise bent projection is replaced by a plain one.
        Vector3f corners[8];
        GetFrustumPoints(out.clipToWorld, corners);
        // In a plain perspective frustum each far corner lies on the ray from the camera through
        // its near corner, farther out by far / near: 0.5 and 1000 give 2000.
        float scale = camera.projectionFar / camera.projectionNear;
        bool plain = true;
        for (int i = 0; i < 4 && plain; ++i)
        {
            Vector3f expected = out.cameraPosition + (corners[i] - out.cameraPosition) * scale;
            float lengthSqr = SqrMagnitude(corners[i + 4] - corners[i]);
            if (SqrMagnitude(corners[i + 4] - expected) > 0.01f * lengthSqr)
                plain = false;
        }
        if (!plain)
        {
            Matrix4x4f projection, worldToCamera;
            projection.SetPerspective(camera.fieldOfView, camera.aspect, camera.nearDistance, camera.farDistance);
            InvertMatrix4x4Full(camera.cameraToWorld, worldToCamera);
            MultiplyMatrices4x4(projection, worldToCamera, out.shadowCullWorldToClip);
            // clipToWorld must follow the replaced matrix, because edge corners are taken through
            // it while the planes come from shadowCullWorldToClip.
            InvertMatrix4x4Full(out.shadowCullWorldToClip, out.clipToWorld);
        }
    }
    if (camera.stereo)
    {
        out.stereoWorldToClip[0] = camera.stereoWorldToClip[0];
        out.stereoWorldToClip[1] = camera.stereoWorldToClip[1];
    }
    out.projection.SetPerspective(camera.fieldOfView, camera.aspect, camera.nearDistance, camera.farDistance);
    out.farPlaneOffset = Dot(out.viewDirection, out.cameraPosition);
    FrustumPlanesWithFar(out.shadowCullWorldToClip, out.cameraPosition, out.viewDirection,
                         camera.shadowCullingDistance, out.shadowPlanes);
    for (int i = 0; i < 6; ++i)
        out.cameraPlanes[i] = out.shadowPlanes[i];
    out.cameraPlanes[kPlaneFar].distance = out.farPlaneOffset + camera.farDistance;

    out.cullingSphereCenter = Vector3f(0, 0, 0);
    out.cullingSphereRadius = 1e15f;
    out.cullingSphereEnabled = CalculateShadowCullingSphere(camera, out.cullingSphereCenter, out.cullingSphereRadius);
    out.cullingSphereRadiusSqr = out.cullingSphereRadius * out.cullingSphereRadius;
    std::copy(camera.layerCullDistances, camera.layerCullDistances + kCullingLayerCount, out.layerCullDistances);
    out.layerCullSpherical = camera.layerCullSpherical;
    out.sceneCulling = sceneCulling;
}

// Builds the volume in which a caster can throw a shadow into the frustum. Planes point inwards; L
// is the direction of travel for a directional light, else the light's position. A plane is kept
// when no caster beyond it can matter; the rest are dropped so that casters towards the light stay
// in. The gaps are closed with planes through each edge between a kept and a dropped plane. Light
// falling straight down on a level box keeps the bottom and drops the top. A nonzero planeMask
// entry keeps that plane out of the result.
int CalculateShadowCasterCullingPlanes(bool orthographic, const Plane cameraPlanes[6], const Matrix4x4f& clipToWorld,
                                       const Vector3f& cameraPosition, int lightType, const Vector3f& L,
                                       const uint8_t planeMask[6], float nearFraction, float farFraction,
                                       Plane out[kMaxCullingPlanes])
{
    bool directional = lightType == kLightDirectional;
    Plane planes[6];
    bool facing[6] = {};
    bool degenerate[6] = {};
    bool dropped[6] = {};
    int count = 0;
    for (int i = 0; i < 6; ++i)
    {
        planes[i] = cameraPlanes[i];
        if (directional)
            facing[i] = Dot(planes[i].normal, L) < 0.0f;
        else
        {
            // Signed distance from the plane to the light. Within 0.01 the light counts as lying
            // on the plane, which is kept but makes no edge planes. At s = -0.005 the plane moves
            // out by 0.005 to pass through the light. With no mask, a light well inside the
            // frustum keeps all six planes and adds none.
            float s = Dot(planes[i].normal, L) + planes[i].distance;
            if (s <= -0.01f)
                dropped[i] = true;
            else
            {
                facing[i] = true;
                degenerate[i] = s < 0.01f;
                if (s < 0.0f)
                    planes[i].distance -= s;
            }
        }
        if (facing[i] && planeMask[i] == 0 && count < kMaxCullingPlanes)
            out[count++] = planes[i];
    }
    (void)dropped;

    // Adds the plane that holds the edge shared by planes a and b and runs along the light. c only
    // names the edge's axis: for left, bottom and far the ends are the clip corners (-1, -1, -1)
    // and (-1, -1, 1).
    auto edgePlane = [&](int a, int b, int c) {
        if (count >= kMaxCullingPlanes)
            return;
        Vector3f base = kPlaneDirections[a] + kPlaneDirections[b];
        Vector3f p0 = ClipToWorld(clipToWorld, base - kPlaneDirections[c]);
        Vector3f p1 = ClipToWorld(clipToWorld, base + kPlaneDirections[c]);
        if (!orthographic)
        {
            // End points on the near side move by the near fraction, on the
            // far side by the far fraction.
            float f0 = (base - kPlaneDirections[c]).z > 0.0f ? farFraction : nearFraction;
            // Scaling from the camera position slides a corner along its own view ray, so it stays
            // on the same side planes. Orthographic corners have no common ray origin, so they
            // skip this.
            float f1 = (base + kPlaneDirections[c]).z > 0.0f ? farFraction : nearFraction;
            p0 = cameraPosition + (p0 - cameraPosition) * f0;
            p1 = cameraPosition + (p1 - cameraPosition) * f1;
        }
        Vector3f edge = p1 - p0;
        Vector3f normal;
        if (directional)
        {
            float el = Magnitude(edge);
            if (el <= 0.0f)
                return;
            normal = Cross(edge / el, L);
            if (Magnitude(normal) < 0.001f)
                return;
        }
        else
        {
            normal = Cross(edge, L - p0);
            float nl = Magnitude(normal);
            if (nl <= 0.0f)
                return;
            normal = normal / nl;
        }
        // The cross product's sign depends on the edge's direction, so the normal is turned to
        // agree with the two inward normals.
        if (Dot(normal, planes[a].normal + planes[b].normal) < 0.0f)
            normal = normal * -1.0f;
        out[count++] = Plane(normal, -Dot(normal, p0));
    };

    // Edges between neighbouring sides. Only an edge with one kept and one dropped plane is on the
    // outline seen from the light; the & 3 wraps from top back to left.
    for (int k = 0; k < 4; ++k)
    {
        int a = kSideCycle[k], b = kSideCycle[(k + 1) & 3];
        if (planeMask[a] || planeMask[b] || facing[a] == facing[b] || degenerate[a] || degenerate[b])
            continue;
        edgePlane(a, b, kPlaneFar);
    }
    for (int cap : {kPlaneNear, kPlaneFar})
    {
        if (planeMask[cap])
            continue;
        // The near and far planes each meet all four sides. Only the cap's own mask is tested, so
        // a masked side can still yield an edge plane; CalculateCascadeMasks masks all sides and
        // depends on this.
        for (int k = 0; k < 4; ++k)
        {
            int side = kSideCycle[k];
            if (facing[cap] == facing[side] || degenerate[cap] || degenerate[side])
                continue;
            edgePlane(cap, side, kSideCycle[(k + 1) & 3]);
        }
    }
    return count;
}

// ---- caster jobs ----

namespace
{
constexpr int kMaxCasterRanges = 16;

// Shared by the range jobs of one entry. A job writes only kept[index] and its own slice of the
// caster array, so no lock is needed. entry and data are borrowed and must live until the jobs
// finish; CasterCombine deletes the struct.
struct CasterJobData
{
    ShadowCullingEntry* entry;
    const ShadowCullData* data;
    ShadowCasterTestData test;
    int lightType;
    bool typeTests;
    bool customFilter;
    int listOf[kCullingListCount * kMaxCasterRanges];
    BlockRange ranges[kCullingListCount * kMaxCasterRanges];
    int kept[kCullingListCount * kMaxCasterRanges];
    int rangeCount = 0;
};

void CasterRangeJob(void* userData, unsigned index)
{
    CasterJobData& job = *static_cast<CasterJobData*>(userData);
    int list = job.listOf[index];
    const BlockRange& range = job.ranges[index];
    const SceneCullingParameters& p = job.entry->parameters;
    const CullingListDescriptor& d = p.lists[list];
    int* out = job.entry->casters[list].data() + range.startIndex;
    int kept = 0;
    for (int i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
    {
        const SceneNode& node = d.nodes[i];
        const AABB& box = d.bounds[i];
        if (!IsNodeEligible(node, p) || !IsBoxInPlanes(box, p.cullingPlanes, p.cullingPlaneCount) ||
            !IsWithinLayerDistance(node, box, p))
            continue;
        if (job.typeTests)
        {
            if (job.lightType == kLightSpot && !IsSpotLightCaster(node, box, job.test))
                continue;
            if (job.lightType == kLightPoint && !IsPointLightCaster(node, box, job.test))
                continue;
        }
        out[kept++] = i;
    }
    job.kept[index] = kept;
}

// Closes the gaps between the jobs' slices in place. With ranges starting at 0 and 100 that kept
// 30 and 20, entries 100 to 119 move to 30 to 49 and the count is 50. A list's ranges must come in
// rising order, so that the write position never passes the read position.
void CasterCombine(void* userData)
{
    CasterJobData* job = static_cast<CasterJobData*>(userData);
    ShadowCullingEntry& e = *job->entry;
    int written[kCullingListCount] = {};
    for (int r = 0; r < job->rangeCount; ++r)
    {
        int list = job->listOf[r];
        int* base = e.casters[list].data();
        for (int k = 0; k < job->kept[r]; ++k)
            base[written[list]++] = base[job->ranges[r].startIndex + k];
    }
    for (int list = 0; list < kCullingListCount; ++list)
    {
        e.output[list].indices = e.casters[list].data();
        e.output[list].count = written[list];
        e.output[list].capacity = int(e.casters[list].size());
        if (job->customFilter && e.parameters.customCull != nullptr && written[list] > 0)
            e.parameters.customCull(e.parameters.lists[list].nodes, e.parameters.lists[list].bounds, e.output[list],
                                    e.parameters.customCullUserData);
    }
    delete job;
}

// Must run before StartCasterJobs, which reads the lists and planes set here. The shared
// parameters are copied first, because the copy would otherwise overwrite the light's own planes.
void SetUpEntry(ShadowCullingEntry& e, const ActiveLight& light, const ShadowCullData& data)
{
    if (data.sceneCulling != nullptr)
        e.parameters = *data.sceneCulling;
    const SharedLightData& d = *light.lightData;
    bool directional = d.m_Type == kLightDirectional;
    Vector3f L = directional ? d.GetForward() : d.GetPosition();
    const uint8_t noMask[6] = {};
    e.planeCount = CalculateShadowCasterCullingPlanes(data.orthographic, data.cameraPlanes, data.clipToWorld,
                                                      data.cameraPosition, d.m_Type, L, noMask, 1.0f,
                                                      data.distanceFraction, e.planes);
    for (int i = 0; i < e.planeCount; ++i)
        e.parameters.cullingPlanes[i] = e.planes[i];
    e.parameters.cullingPlaneCount = e.planeCount;
    e.parameters.position = data.cameraPosition;
    e.lightDirection = directional ? d.GetForward() * -1.0f : Vector3f(0, 0, 0);
}

void StartCasterJobs(ShadowCullingEntry& e, const ActiveLight& light, const ShadowCullData& data, bool customFilter)
{
    CasterJobData* job = new CasterJobData();
    job->entry = &e;
    job->data = &data;
    job->customFilter = customFilter;
    const SharedLightData& d = *light.lightData;
    job->lightType = d.m_Type;
    job->typeTests = d.m_Type == kLightSpot || d.m_Type == kLightPoint;
    ShadowCasterTestData& t = job->test;
    t.layerMask = data.cullingMask & d.m_CullingMask;
    t.useExclusion = d.m_Type != kLightArea && d.m_BakedIndex >= 0 && d.m_Lightmapping == 1;
    t.cameraPosition = data.cameraPosition;
    t.lightCenter = d.GetPosition();
    t.lightRadius = d.m_Range;
    if (d.m_Type == kLightSpot)
    {
        Matrix4x4f projection, flip, tmp;
        projection.SetPerspectiveCotan(d.m_CotanHalfSpotAngle, 0.0001f, d.m_Range);
        flip.SetScale(Vector3f(1, 1, -1));
        MultiplyMatrices4x4(projection, flip, tmp);
        // Read from the right: a world point goes into light space, has its z mirrored, and is
        // then projected.
        MultiplyMatrices4x4(tmp, d.m_WorldToLight, t.spotProjectionWorldToLight);
        ExtractProjectionPlanesNormalized(t.spotProjectionWorldToLight, t.spotPlanes);
    }
    for (int list = 0; list < kCullingListCount; ++list)
    {
        int n = e.parameters.lists[list].count;
        // Sized for the case that every node is kept, and before scheduling, since the jobs write
        // through data() and a later resize could move the array.
        e.casters[list].resize_uninitialized(size_t(n));
        e.output[list] = IndexList();
        if (n == 0)
            continue;
        int jobs = CalculateJobCount(n, 4096);
        BlockRange ranges[kMaxCasterRanges];
        int made = ConfigureBlockRanges(ranges, n, std::min(jobs, int(kMaxCasterRanges)));
        for (int r = 0; r < made; ++r)
        {
            job->listOf[job->rangeCount] = list;
            job->ranges[job->rangeCount] = ranges[r];
            job->kept[job->rangeCount] = 0;
            ++job->rangeCount;
        }
    }
    // With nothing to schedule, the combine step is called directly so that the outputs are still
    // set and the job is freed.
    if (job->rangeCount == 0)
    {
        CasterCombine(job);
        return;
    }
    // From here CasterCombine owns the job, so it must not be touched again. e.output is complete
    // only once e.fence has finished.
    ScheduleJobForEach(e.fence, &CasterRangeJob, job, job->rangeCount, &CasterCombine);
}
} // namespace

// Starts the jobs for entries from first up to but not including end, clipped to the entries there
// are, without waiting. `results` and `data` must stay alive until each entry's fence is done.
void CullShadowCasters(int first, int end, LightCullResults& results, const ShadowCullData& data)
{
    for (int i = first; i < end && i < int(results.shadowEntries.size()); ++i)
    {
        ShadowCullingEntry& e = *results.shadowEntries[i];
        const ActiveLight& light = results.activeLights.lights[e.activeLightIndex];
        SetUpEntry(e, light, data);
        StartCasterJobs(e, light, data, false);
    }
}

// Takes the first count entries and also lets the scene's customCull callback filter each
// finished, non-empty list. When data.cullShadowCasters is false it leaves the entries as they
// were.
void CullShadowCastersWithOcclusion(int count, LightCullResults& results, const ShadowCullData& data)
{
    if (count == 0 || !data.cullShadowCasters)
        return;
    // The occlusion module's shadow query is not part of this build: the
    // static list is culled like the others.
    for (int i = 0; i < count && i < int(results.shadowEntries.size()); ++i)
    {
        ShadowCullingEntry& e = *results.shadowEntries[i];
        const ActiveLight& light = results.activeLights.lights[e.activeLightIndex];
        SetUpEntry(e, light, data);
        StartCasterJobs(e, light, data, true);
    }
}

// Clears bit c of a caster's cascadeMask when the caster can't throw a shadow into cascade c.
// Planes are built once per cascade, then each caster is tested against them. A single cascade of
// a non-directional light leaves the masks unchanged.
void CalculateCascadeMasks(ShadowCasterRecord* casters, int casterCount, const ShadowCascadeInfo* cascades,
                           int n, const Matrix4x4f& lightMatrix, const Vector3f& lightDirection,
                           const ShadowCullData& data, bool directional)
{
    (void)lightDirection;
    if (n == 1 && !directional)
        return;
    n = std::min(n, 8);
    Vector3f lightCentres[8];
    Plane cascadePlanes[8][kMaxCullingPlanes];
    int cascadePlaneCounts[8] = {};
    for (int c = 0; c < n; ++c)
    {
        if (!cascades[c].enabled)
            continue;
        if (directional)
            lightCentres[c] = lightMatrix.MultiplyPoint3(cascades[c].sphereCenter);
        if (n > 1)
        {
            Plane planes[6];
            for (int i = 0; i < 6; ++i)
                planes[i] = data.shadowPlanes[i];
            planes[kPlaneNear].distance = -Dot(planes[kPlaneNear].normal, data.cameraPosition + data.viewDirection *
                                                                                   cascades[c].nearDistance);
            planes[kPlaneFar].distance = -Dot(planes[kPlaneFar].normal, data.cameraPosition + data.viewDirection *
                                                                                 cascades[c].farDistance);
            // The sides are left out, as is the outer cap of the first and last cascade, so the
            // result holds the caps between cascades and the edge planes on them. With four
            // cascades, cascade 0 uses only its far cap and cascade 3 only its near cap.
            uint8_t mask[6] = {1, 1, 1, 1, uint8_t(c == 0 ? 1 : 0), uint8_t(c == n - 1 ? 1 : 0)};
            Vector3f L = lightDirection * -1.0f;
            // The fractions scale the projection's own corners to the cascade: with a projection
            // from 0.5 to 1000, a cascade from 10 to 30 gives 20 and 0.03.
            cascadePlaneCounts[c] = CalculateShadowCasterCullingPlanes(
                data.orthographic, planes, data.clipToWorld, data.cameraPosition, directional ? kLightDirectional : 0,
                L, mask, cascades[c].nearDistance / data.projectionNear, cascades[c].farDistance / data.projectionFar,
                cascadePlanes[c]);
        }
    }
    for (int k = 0; k < casterCount; ++k)
    {
        ShadowCasterRecord& caster = casters[k];
        uint8_t mask = uint8_t((1u << n) - 1u);
        for (int c = 0; c < n; ++c)
        {
            if (!cascades[c].enabled)
                continue;
            if (directional)
            {
                Vector3f centre = lightMatrix.MultiplyPoint3(caster.worldBounds.center);
                float dx = centre.x - lightCentres[c].x, dy = centre.y - lightCentres[c].y;
                // Only x and y in light space count, because a caster anywhere along the light's
                // path can reach the cascade. An extent of (3, 4, 0) and a sphere radius of 10
                // give a reach of 15, so an offset of (12, 9) still passes and (12, 10) doesn't.
                float reach = Magnitude(caster.worldBounds.extent) + cascades[c].sphereRadius;
                if (dx * dx + dy * dy > reach * reach)
                    mask &= uint8_t(~(1u << c));
            }
            if (n > 1 && (mask & (1u << c)) != 0 &&
                !IsBoxInPlanes(caster.worldBounds, cascadePlanes[c], cascadePlaneCounts[c]))
                mask &= uint8_t(~(1u << c));
        }
        caster.cascadeMask = mask;
    }
}
