// Starting a shadow-map job, the job itself (caster gathering and the light
// matrices) and the cascade shader parameters.

#include "Runtime/Camera/ShadowMapJob.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Camera/ShadowUtilities.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/RenderLoops/RenderNodeRoutines.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// A box that has enclosed nothing has its minimum at plus infinity and its maximum at minus
// infinity.
const float kInfinity = std::numeric_limits<float>::infinity();

// Either end still at its starting value is enough to call the box empty.
bool IsEmptyBox(const MinMaxAABB& b)
{
    return (b.min.x == kInfinity && b.min.y == kInfinity && b.min.z == kInfinity) ||
           (b.max.x == -kInfinity && b.max.y == -kInfinity && b.max.z == -kInfinity);
}

void Encapsulate(MinMaxAABB& box, const AABB& b)
{
    box.Encapsulate(b.GetMin());
    box.Encapsulate(b.GetMax());
}

Matrix4x4f Zero()
{
    Matrix4x4f m;
    m.SetZero();
    return m;
}

// The right-hand matrix acts on a point first, so Multiply(projection, view) applies the view and
// then the projection.
Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}

void ShadowMapJobFunc(void* userData)
{
    ShadowMapJob(*static_cast<ShadowMapJobHeader*>(userData));
}

// The rows of each cube face's view rotation, in the order +x, -x, +y, -y, +z, -z. The third
// vector points backwards because the view looks down its negative z axis: face 0 has (-1, 0, 0)
// and looks along +x.
const Vector3f kFaceAxes[6][3] = {
    {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)},
    {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1)},
    {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)},
};
} // namespace

// ---- header ----

ShadowMapJobHeader::ShadowMapJobHeader(const ShadowCullData& data, SharedLightData& l, const MinMaxAABB& receivers)
    : light(&l), receiverBounds(receivers), cullData(data)
{
    // Keeps the light's data alive while the job reads it; the destructor gives this reference
    // back.
    light->AddRef();
    cameraProjection = cameraToWorld = spotView = spotProjection = Matrix4x4f::identity;
    for (int i = 0; i < 4; ++i)
    {
        worldToShadow[i].SetZero();
        splitSpheres[i] = Vector4f(0, 0, 0, 0);
        cascades[i].lightToWorld = cascades[i].view = cascades[i].projection = cascades[i].projectionView =
            cascades[i].shadowMatrix = Zero();
    }
    for (int f = 0; f < 6; ++f)
    {
        faceView[f] = faceProjection[f] = Zero();
        faceDirection[f] = Vector3f(0, 0, 0);
    }
}

ShadowMapJobHeader::~ShadowMapJobHeader()
{
    // The wait comes first because a running job still uses both this header and the light
    // released next.
    SyncJobFence(fence);
    light->ReleaseReference();
}

// ---- matrices ----

Matrix4x4f ApplyReversedDepth(bool reversed, const Matrix4x4f& projection)
{
    Matrix4x4f m = projection;
    // Elements 2, 6, 10 and 14 form the z row of a column-major matrix. Negating them swaps the
    // ends of the depth range, so near goes from -1 to 1 and far from 1 to -1.
    if (reversed)
        for (int i = 2; i < 16; i += 4)
            m[i] = -m[i];
    return m;
}

// Maps view depth -zNear to -1 and -zFar to 1 after the divide by w. With planes 1 and 3 the z row
// is -2, -3: a point at z = -1 gives -1 / 1, and one at z = -3 gives 3 / 3.
Matrix4x4f ShadowPerspective(float cotangent, float aspect, float zNear, float zFar)
{
    Matrix4x4f m = Zero();
    m.Get(0, 0) = cotangent / aspect;
    m.Get(1, 1) = cotangent;
    m.Get(2, 2) = (zNear + zFar) / (zNear - zFar);
    m.Get(3, 2) = -1.0f;
    m.Get(2, 3) = 2.0f * zNear * zFar / (zNear - zFar);
    return m;
}

// Maps the box to -1..1 on each axis, looking down negative z. With l = 0 and r = 4 the x scale is
// 0.5 and the offset -1, so x = 4 lands on 1. The edges of each pair must differ, or the scale
// divides by zero.
Matrix4x4f ShadowOrthographic(float l, float r, float b, float t, float n, float f)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 2.0f / (r - l);
    m.Get(0, 3) = -(l + r) / (r - l);
    m.Get(1, 1) = 2.0f / (t - b);
    m.Get(1, 3) = -(b + t) / (t - b);
    m.Get(2, 2) = -2.0f / (f - n);
    m.Get(2, 3) = -(n + f) / (f - n);
    return m;
}

// Moves clip coordinates from -1..1 to the 0..1 range of a texture: -1 becomes 0 and 1 becomes 1.
// It works before the perspective divide too, because the offset is multiplied by w. The static is
// built once, and C++ makes that first use thread-safe, which matters as jobs call this.
const Matrix4x4f& GetShadowTextureBiasMatrix()
{
    static const Matrix4x4f bias = []
    {
        Matrix4x4f m;
        m.SetIdentity();
        for (int i = 0; i < 3; ++i)
        {
            m.Get(i, i) = 0.5f;
            m.Get(i, 3) = 0.5f;
        }
        return m;
    }();
    return bias;
}

void GetShadowCubeFaceAxes(int face, Vector3f& a, Vector3f& b, Vector3f& c)
{
    // Out-of-range faces are pulled to the nearest valid one, so 7 reads face 5.
    face = std::clamp(face, 0, 5);
    a = kFaceAxes[face][0];
    b = kFaceAxes[face][1];
    c = kFaceAxes[face][2];
}

// ---- starting ----

ShadowMapJobHeader* StartShadowMapJob(const ShadowMapJobRequest& request)
{
    if (request.cullData == nullptr || request.casters == nullptr || request.light == nullptr ||
        request.light->lightData == nullptr)
        return nullptr;
    // With no receivers there is nothing for a shadow to fall on, so no job is made.
    if (IsEmptyBox(request.receiverBounds))
        return nullptr;
    ShadowCullingEntry& entry = *request.casters;
    // The culling job writes the index lists read below, so it has to be finished first.
    SyncJobFence(entry.fence);
    const ShadowCullData& data = *request.cullData;
    SharedLightData& light = *request.light->lightData;

    void* block = AllocateAligned(sizeof(ShadowMapJobHeader), 16, kMemTempJobAlloc, kAllocateOptionNone, "", __LINE__);
    // Built in place in a raw aligned block, so from here on each failing exit goes through
    // ReleaseReference instead of delete.
    ShadowMapJobHeader* h = new (block) ShadowMapJobHeader(data, light, request.receiverBounds);
    h->replacementShader = request.replacementShader;
    h->replacementTag = request.replacementTag;
    h->lightInstanceID = light.m_OwnerInstanceID;

    QualitySettings* qualitySettings = GetQualitySettingsPtr();
    QualitySetting quality;
    if (qualitySettings != nullptr)
        quality = qualitySettings->GetCurrent();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    h->tierCascades = graphics != nullptr && graphics->GetTierSettings(caps.graphicsTier).useCascadedShadowMaps;

    // -1 on the light means it follows the quality level. The shift falls as the resolution rises:
    // setting 3 gives shift 0 and setting 0 gives shift 3.
    const int resolution = light.m_Shadows.m_Resolution == -1 ? quality.shadowResolution : light.m_Shadows.m_Resolution;
    h->resolutionShift = 3 - resolution;
    h->customResolution = light.m_Shadows.m_CustomResolution;
    // Cascades split a perspective view by depth, so an orthographic camera, another light type or
    // a tier without cascades gets a single map.
    int count = 1;
    if (light.m_Type == kLightDirectional && !data.orthographic && h->tierCascades)
        count = quality.shadowCascades;
    h->cascadeCount = count;

    // Split entries past the cascade count grow by 1 % per step.
    const int last = std::clamp(count, 1, 4);
    h->splitDistances[0] = data.projectionNear;
    h->splitDistances[last] = data.shadowCullingDistance;
    h->splitFractions[0] = 0.0f;
    h->splitFractions[last] = 1.0f;
    if (count == 2)
        h->splitFractions[1] = quality.shadowCascade2Split;
    else if (count == 4)
    {
        h->splitFractions[1] = quality.shadowCascade4Split.x;
        h->splitFractions[2] = quality.shadowCascade4Split.y;
        h->splitFractions[3] = quality.shadowCascade4Split.z;
    }
    // Inner edges lie linearly between near and the shadow distance. With near 1, distance 101,
    // two cascades and a split of 0.25 the edges are 1, 26, 101, and the two spare ones become
    // 102.01 and 103.03.
    const float d0 = h->splitDistances[0], dN = h->splitDistances[last];
    for (int k = 1; k < last; ++k)
        h->splitDistances[k] = d0 + (dN - d0) * h->splitFractions[k];
    for (int k = last + 1; k <= 4; ++k)
    {
        h->splitDistances[k] = h->splitDistances[k - 1] * 1.01f;
        h->splitFractions[k] = h->splitFractions[k - 1] * 1.01f;
    }

    h->projectionMode = quality.shadowProjection;
    // FillCascade reads these matrices only in mode 1; in the other modes they stay at identity.
    if (h->projectionMode == 1)
    {
        h->cameraProjection = data.projection;
        h->cameraToWorld = data.cameraToWorld;
    }
    // No squared distance is below minus infinity, so an unused sphere contains no point.
    // FillDirectional overwrites the slots of the cascades it fills.
    for (int i = 0; i < 4; ++i)
        h->splitSpheres[i] = Vector4f(0, 0, 0, -kInfinity);
    for (int i = std::min(count, 4); i < 4; ++i)
        h->worldToShadow[i].SetZero();
    const ShadowCapabilities& shadowCaps = GetShadowCapabilities();
    // Settings are copied into the header on the calling thread, so the job works from fixed
    // values even if they change later.
    h->buildHasShadows = shadowCaps.hasShadows;
    h->buildHasSoftShadows = shadowCaps.hasSoftShadows;
    h->qualityShadows = quality.shadows;
    h->qualityShadowDistance = quality.shadowDistance;
    h->nearPlaneOffset = quality.shadowNearPlaneOffset;

    RenderNodeSourceList lists[kCullingListCount];
    // Pairs each culling list's nodes with the indices that survived culling, so only those become
    // casters.
    for (int i = 0; i < kCullingListCount; ++i)
        lists[i] = RenderNodeSourceList{entry.parameters.lists[i].nodes, entry.output[i].indices, entry.output[i].count};
    RenderNodeFillJob* fill = h->nodes.ScheduleFill(lists, request.lod, kFillShadowCasters);
    if (fill == nullptr)
    {
        h->ReleaseReference();
        return nullptr;
    }

    float px = request.light->screenRect[0].width, py = request.light->screenRect[0].height;
    // In stereo the map has to serve both eyes, so the larger extent is taken on each axis:
    // 300x200 and 280x240 give 300x240.
    if (data.stereo && request.light->hasTwoRects)
    {
        px = std::max(px, request.light->screenRect[1].width);
        py = std::max(py, request.light->screenRect[1].height);
    }
    const int size = CalculateShadowMapSize(data, light.m_Type, px, py, h->resolutionShift, h->customResolution);
    h->width = h->height = size;

    bool formatOK = true;
    if (light.m_Type == kLightPoint)
    {
        if (!shadowCaps.pointLightShadows)
            formatOK = false;
        else if (shadowCaps.pointLightShadowsUseFormat0)
        {
            if (caps.renderTextureFormatSupport[0])
                h->format = 0;
            else
                formatOK = false;
        }
        else
        {
            // The first supported format wins, so the order is a preference: without 14 but with
            // 12 and 15, the map uses 12.
            const int candidates[3] = {14, 12, 15};
            formatOK = false;
            for (int c : candidates)
                if (caps.renderTextureFormatSupport[c])
                {
                    h->format = c;
                    formatOK = true;
                    break;
                }
        }
        h->isCube = true;
    }
    else
    {
        // Two cascades sit side by side, so halving the height keeps their tiles square: 2048
        // becomes 2048x1024 with two 1024x1024 tiles.
        if (count == 2)
            h->height = size / 2;
        // A device without native shadow maps samples a plain depth texture.
        h->format = caps.hasNativeShadowMap && caps.renderTextureFormatSupport[3] ? 3 : 1;
        h->isCube = false;
    }

    // The fill writes into the header's queue, so it must end before the node count is read and
    // before the header can be released. That is why a bad format is only noted above and not
    // returned at once.
    RenderNodeQueue::FinishFill(fill);
    if (!formatOK || h->nodes.GetNodeCount() == 0)
    {
        h->ReleaseReference();
        return nullptr;
    }
    h->reversedDepth = caps.usesReverseZ;
    // The last step, because the job may start at once and reads the fields set above. After this
    // the header belongs to the worker until the fence is synced.
    ScheduleJob(h->fence, &ShadowMapJobFunc, h);
    return h;
}

// ---- the job ----

namespace
{
// Turns the queue into casters, each owning a run of casterParts, and drops nodes whose materials
// have no shadow caster pass. The light type must be set beforehand because it decides which boxes
// count towards casterBounds.
void GatherCasters(ShadowMapJobHeader& h)
{
    MinMaxAABB local;
    RenderNodeQueue& queue = h.nodes;
    for (int i = 0; i < queue.GetNodeCount(); ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        const uint64_t first = h.casterParts.size();
        const int n = node.staticBatchInfo.subMeshCount;
        const int f = node.staticBatchInfo.firstSubMesh;
        for (int j = 0; j < node.materialCount && node.materials != nullptr; ++j)
        {
            SharedMaterialData* material = node.materials[j].sharedData;
            if (material == nullptr || material->shader == nullptr)
                continue;
            Shader* shader = h.replacementShader != nullptr ? h.replacementShader : material->shader;
            const int sub = GetReplacementSubShaderIndex(material->shader, h.replacementShader, h.replacementTag, material);
            // A negative index means the replacement shader has no sub-shader for this material,
            // so this part casts nothing.
            if (sub < 0)
                continue;
            int passIndex = 0;
            if (shader->GetShadowCasterPass(sub, passIndex) == nullptr)
                continue;
            ShadowCasterPart part;
            // Materials beyond the last sub-mesh of a static batch draw that last one again. With
            // 3 sub-meshes starting at 10, five materials give 10, 11, 12, 12, 12; with a count of
            // 0 the material index is simply added to the start.
            part.subMesh = (j >= n && n != 0 ? n - 1 : j) + f;
            part.subShaderIndex = sub;
            part.shader = shader;
            part.material = material;
            h.casterParts.push_back(part);
        }
        // No part was added, so the node would be an empty caster.
        if (h.casterParts.size() == first)
            continue;
        // The caster points at the node's own box, so the queue must not change while casters are
        // in use. The last two values bound its parts as a half-open range.
        h.casters.push_back(ShadowMapCaster{&node.worldAABB, i, 1, first, uint64_t(h.casterParts.size())});
        // For a directional light, casters in the camera's view set the bounds and the rest go
        // into a spare box.
        if (h.lightType == kLightDirectional && IntersectAABBFrustum(node.worldAABB, h.cullData.cameraPlanes))
            Encapsulate(h.casterBounds, node.worldAABB);
        else
            Encapsulate(local, node.worldAABB);
    }
    // The spare box steps in when no caster was in view, and for the other light types, whose
    // casters all went there.
    if (IsEmptyBox(h.casterBounds) && !IsEmptyBox(local))
    {
        h.casterBounds.Encapsulate(local.min);
        h.casterBounds.Encapsulate(local.max);
    }
}

// Gives the cascade harmless matrices and clears valid, so FillDirectional skips its tile and
// worldToShadow keeps its cleared value.
void MarkInvalid(ShadowCascade& c)
{
    c.lightToWorld.SetIdentity();
    c.projection = ShadowOrthographic(-1, 1, -1, 1, 0.1f, 10.0f);
    c.valid = false;
}

float LightDot(const Vector3f& p, const Vector3f& position, const Vector3f& axis)
{
    return Dot(p - position, axis);
}

// Fits one cascade's orthographic projection around its slice of the camera frustum. Mode 1
// encloses the slice in a sphere; the other mode clips it to the receivers and takes a tight box.
// Both then share the padding, snapping and matrix steps, and either can end with an invalid
// cascade.
void FillCascade(ShadowMapJobHeader& h, int k, ShadowCascade& c)
{
    const ShadowCullData& data = h.cullData;
    const bool stable = h.projectionMode == 1;
    if (IsEmptyBox(h.casterBounds))
    {
        MarkInvalid(c);
        return;
    }
    Matrix4x4f inverseProjection = Matrix4x4f::identity;
    float factor = 1.0f;
    bool viewSpaceCorners = false;
    if (stable)
    {
        InvertMatrix4x4Full(h.cameraProjection, inverseProjection);
        const Vector4f p(1, 1, 1, 1);
        // The column sums are the inverse projection times (1, 1, 1, 1), which is a far corner of
        // the frustum in view space. A w near zero would make the divide useless, so such a matrix
        // falls back to the world-space corners and factor 1.
        const float x = inverseProjection[0] + inverseProjection[4] + inverseProjection[8] + inverseProjection[12];
        const float y = inverseProjection[1] + inverseProjection[5] + inverseProjection[9] + inverseProjection[13];
        const float z = inverseProjection[2] + inverseProjection[6] + inverseProjection[10] + inverseProjection[14];
        const float w = inverseProjection[3] + inverseProjection[7] + inverseProjection[11] + inverseProjection[15];
        (void)p;
        if (std::fabs(w) > 1e-7f)
        {
            viewSpaceCorners = true;
            const float r = Magnitude(Vector3f(x / w, y / w, z / w)) / data.projectionFar;
            const float v = data.orthographic ? 0.4f : std::clamp(1.0f - data.fieldOfView / 180.0f, 0.0f, 1.0f) * 0.4f;
            // Finds how far along the corner ray a frustum can reach inside a sphere centred at v
            // on the view axis with radius 1 - v, in units of the shadow distance. A square 60
            // degree view has r = 1.291 and v = 0.267, so the factor is about 0.71 and a shadow
            // distance of 100 is covered to a depth of about 71.
            factor = (v + std::sqrt(v * v + r * r * ((1 - v) * (1 - v) - v * v))) / (r * r);
        }
    }
    const float nearClip = data.projectionNear, farClip = data.projectionFar;
    // Turns the covered depth into a position between the clip planes: near 1, far 101 and a depth
    // of 51 give 0.5. A value at or below zero means the shadows end before the near plane.
    const float fraction = (data.shadowCullingDistance * factor - nearClip) / (farClip - nearClip);
    if (fraction <= 1e-5f)
    {
        MarkInvalid(c);
        return;
    }
    Vector3f corners[8], slice[8];
    GetFrustumPoints(viewSpaceCorners ? inverseProjection : data.clipToWorld, corners);
    // Split fractions are relative to the covered part, so 0.25 to 1 with fraction 0.5 slices the
    // frustum from 0.125 to 0.5.
    const float fn = fraction * h.splitFractions[k], ff = fraction * h.splitFractions[k + 1];
    LerpFrustumPoints(corners, fn, ff, slice);
    c.nearDistance = nearClip + (farClip - nearClip) * fn;
    c.farDistance = nearClip + (farClip - nearClip) * ff;

    dynamic_array<Vector3f> clipped(kMemTempJobAlloc);
    if (!stable)
    {
        // Only the part of the slice that holds receivers needs texels, and an empty result means
        // this cascade has none.
        ClipFrustumToBoxAndExtrude(slice, h.lightDirection, h.receiverBounds, clipped);
        if (clipped.empty())
        {
            MarkInvalid(c);
            return;
        }
    }

    const Matrix4x4f& lightMatrix = h.light->m_LightToWorld;
    const Vector3f ax = lightMatrix.GetAxisX(), ay = lightMatrix.GetAxisY(), az = lightMatrix.GetAxisZ();
    const Vector3f casterCentre = (h.casterBounds.min + h.casterBounds.max) * 0.5f;
    const float halfDiagonal = Magnitude(h.casterBounds.max - h.casterBounds.min) * 0.5f;
    // A first position behind the casters that only fixes an origin for measuring the box; the
    // final one follows after snapping.
    Vector3f position = casterCentre - h.lightDirection * (halfDiagonal * 1.2f);
    c.lightToWorld.SetBasisAndTranslation(position, ax, ay, az);

    MinMaxAABB box;
    if (stable)
    {
        Vector3f centre;
        float radius;
        // Measured in view space, the sphere keeps its radius as the camera turns, so the texel
        // size stays constant too.
        CalculateFrustumSliceBoundingSphere(slice, centre, radius);
        // The sphere reaches past its slice, so the far distance follows the sphere's own depth,
        // capped at the shadow distance.
        c.farDistance = std::min(data.shadowCullingDistance, radius + std::fabs(centre.z));
        c.sphereCentre = viewSpaceCorners ? h.cameraToWorld.MultiplyPoint3(centre) : centre;
        c.sphereRadius = radius;
        const Vector3f lc(LightDot(c.sphereCentre, position, ax), LightDot(c.sphereCentre, position, ay),
                          LightDot(c.sphereCentre, position, az));
        // In light space the sphere's box is the same size on each axis, whatever way the light
        // points.
        box.Encapsulate(lc - Vector3f(radius, radius, radius));
        box.Encapsulate(lc + Vector3f(radius, radius, radius));
    }
    else
        for (const Vector3f& p : clipped)
            box.Encapsulate(Vector3f(LightDot(p, position, ax), LightDot(p, position, ay), LightDot(p, position, az)));

    Vector3f e = box.max - box.min;
    if (h.cascadeCount > 1)
    {
        // Tiles share one texture, so the box gains ten texels per axis, five on each side. A
        // width of 100 over 1000 texels becomes 101.
        e.x += e.x / float(h.tileWidth) * 10.0f;
        e.y += e.y / float(h.tileHeight) * 10.0f;
    }
    c.texelSizeX = e.x / float(h.tileWidth);
    c.texelSizeY = e.y / float(h.tileHeight);

    // Texel snapping keeps a moving camera from making the edges crawl.
    Vector3f W = c.lightToWorld.MultiplyPoint3((box.min + box.max) * 0.5f);
    // Doubles, because the remainder of a large world coordinate over a small texel would be lost
    // in float rounding.
    const double wx = double(W.x) * ax.x + double(W.y) * ax.y + double(W.z) * ax.z;
    const double wy = double(W.x) * ay.x + double(W.y) * ay.y + double(W.z) * ay.z;
    // The remainder is taken off the centre: 10.37 with texels of 0.25 leaves 0.12 and moves it to
    // 10.25. The test avoids a remainder by zero, which would be NaN.
    const float sx = c.texelSizeX > 0 ? float(std::fmod(wx, double(c.texelSizeX))) : 0.0f;
    const float sy = c.texelSizeY > 0 ? float(std::fmod(wy, double(c.texelSizeY))) : 0.0f;
    W = W - (ax * sx + ay * sy);

    // Backs off 1.2 half-depths from the centre. For a depth of 20 that is 12, so the box spans 2
    // to 22 and the planes at 1 and 23 leave a margin of 1 on both sides. A positive offset pulls
    // the near plane back further, by ten units for each unit of offset.
    position = W - az * ((e.z / 2.0f) * 1.2f);
    c.lightToWorld.SetPosition(position);
    c.orthoNear = 0.1f * (e.z / 2.0f) - 10.0f * std::max(h.nearPlaneOffset, 0.0f);
    c.orthoFar = 2.3f * (e.z / 2.0f);
    c.projection = ShadowOrthographic(-e.x / 2, e.x / 2, -e.y / 2, e.y / 2, c.orthoNear, c.orthoFar);

    Matrix4x4f inverse;
    InvertMatrix4x4Full(c.lightToWorld, inverse);
    c.view = inverse;
    // The light looks along its positive z axis but the projection expects negative z, so the
    // view's z row is negated.
    for (int col = 0; col < 4; ++col)
        c.view.Get(2, col) = -inverse.Get(2, col);
    // Depth is reversed only inside this product; c.projection keeps the ordinary range.
    c.projectionView = Multiply(ApplyReversedDepth(h.reversedDepth, c.projection), c.view);
    c.shadowMatrix = Multiply(GetShadowTextureBiasMatrix(), c.projectionView);
    c.valid = true;
}

// Lays the cascades out as tiles of one map, fits each of them, marks which casters reach which
// cascade, and lastly builds the world-to-tile matrices. The tile size must be known first because
// FillCascade derives its texel size from it.
void FillDirectional(ShadowMapJobHeader& h)
{
    if (h.cascadeCount == 4)
        h.columns = h.rows = 2;
    else if (h.cascadeCount == 2)
    {
        h.columns = 2;
        h.rows = 1;
    }
    else
        h.columns = h.rows = 1;
    h.tileWidth = h.width / h.columns;
    h.tileHeight = h.height / h.rows;
    h.cascadeCounter = 0;
    const int cells = std::min(h.cascadeCount == 2 || h.cascadeCount == 4 ? h.cascadeCount : 1, 4);
    for (int k = 0; k < cells; ++k)
    {
        ShadowCascade& c = h.cascades[k];
        c = ShadowCascade();
        c.shadowMatrix.SetIdentity();
        c.lightToWorld = c.view = c.projection = c.projectionView = Zero();
        FillCascade(h, k, c);
        // Outside mode 1 the sphere has a radius of 1e9 around the origin, so a sphere test
        // effectively accepts every point.
        h.splitSpheres[h.cascadeCounter] =
            h.projectionMode == 1 ? Vector4f(c.sphereCentre.x, c.sphereCentre.y, c.sphereCentre.z,
                                             c.sphereRadius * c.sphereRadius)
                                  : Vector4f(0, 0, 0, 1e18f);
        h.cascadeCounter += 1;
    }

    // Which cascades each caster reaches.
    dynamic_array<ShadowCasterRecord> records(kMemTempJobAlloc);
    // The records start uninitialised, so the loop below has to write each one.
    records.resize_uninitialized(h.casters.size());
    for (size_t i = 0; i < h.casters.size(); ++i)
    {
        records[i].worldBounds = *h.casters[i].bounds;
        records[i].cascadeMask = 1;
    }
    ShadowCascadeInfo info[4];
    for (int k = 0; k < cells; ++k)
    {
        info[k].enabled = h.cascades[k].valid;
        info[k].sphereCenter = h.cascades[k].sphereCentre;
        info[k].sphereRadius = h.cascades[k].sphereRadius;
        info[k].nearDistance = h.cascades[k].nearDistance;
        info[k].farDistance = h.cascades[k].farDistance;
    }
    // Only mode 1 has real spheres to test casters against. Otherwise each caster is drawn into
    // all cascades: four cells give the mask 15.
    if (h.projectionMode == 1)
        CalculateCascadeMasks(records.data(), int(records.size()), info, cells, h.light->m_WorldToLight,
                              h.lightDirection, h.cullData, true);
    else
        for (auto& r : records)
            r.cascadeMask = uint8_t((1u << cells) - 1u);
    for (size_t i = 0; i < h.casters.size(); ++i)
        h.casters[i].cascadeMask = records[i].cascadeMask;

    for (int k = 0; k < cells; ++k)
    {
        if (!h.cascades[k].valid)
            continue;
        // Cells fill row by row. With two columns, k = 3 is column 1, row 1, and its 0..1
        // coordinates are scaled and moved to 0.5..1 on both axes.
        const int column = k % h.columns, row = k / h.columns;
        Matrix4x4f tile;
        tile.SetIdentity();
        tile.Get(0, 0) = 1.0f / float(h.columns);
        tile.Get(1, 1) = 1.0f / float(h.rows);
        tile.Get(0, 3) = float(column) / float(h.columns);
        tile.Get(1, 3) = float(row) / float(h.rows);
        h.worldToShadow[k] = Multiply(tile, h.cascades[k].shadowMatrix);
    }
}
} // namespace

// Runs on a worker after StartShadowMapJob. It copies the light's values first, since gathering
// and the matrix code read them from the header, then builds faces, cascades or a single view
// according to the light type.
void ShadowMapJob(ShadowMapJobHeader& h)
{
    const SharedLightData& light = *h.light;
    h.lightType = light.m_Type;
    h.lightRange = light.m_Type == kLightArea ? light.m_AreaRange : light.m_Range;
    h.shadowType = light.m_Shadows.m_Type;
    h.bias = light.m_Shadows.m_Bias;
    h.normalBias = light.m_Shadows.m_NormalBias;
    h.lightPosition = light.m_LightToWorld.GetPosition();
    h.lightDirection = light.m_LightToWorld.GetAxisZ();

    GatherCasters(h);
    for (int i = 0; i < 4; ++i)
    {
        h.worldToShadow[i].SetZero();
        // A cleared matrix then yields depth 1 instead of 0, the near end when depth is reversed.
        if (h.reversedDepth)
            h.worldToShadow[i][14] = 1.0f;
    }
    if (h.casters.empty())
        return;

    // The light's near plane has a floor of 1 % of the range, at most 0.1: range 5 gives 0.05 and
    // range 50 gives 0.1, while a setting of 0.3 wins over both.
    const float near = std::max(light.m_Shadows.m_NearPlane, std::min(0.01f * h.lightRange, 0.1f));
    if (h.lightType == kLightPoint)
    {
        for (int f = 0; f < 6; ++f)
        {
            Matrix4x4f rows;
            rows.SetIdentity();
            for (int col = 0; col < 3; ++col)
            {
                rows.Get(0, col) = kFaceAxes[f][0][col];
                rows.Get(1, col) = kFaceAxes[f][1][col];
                rows.Get(2, col) = kFaceAxes[f][2][col];
            }
            Matrix4x4f translate;
            translate.SetTranslate(h.lightPosition * -1.0f);
            // The point is first moved relative to the light and then rotated into the face's
            // axes.
            h.faceView[f] = Multiply(rows, translate);
            h.faceDirection[f] = kFaceAxes[f][2] * -1.0f;
            // The cotangent of 45 degrees gives each face a 90 degree view, so six faces close the
            // cube. The far plane lies 1 % past the range, so geometry right at the range is not
            // cut off.
            h.faceProjection[f] = ShadowPerspective(1.0f / std::tan(0.25f * 3.14159265358979f), 1.0f, near,
                                                    1.01f * h.lightRange);
        }
    }
    else if (h.lightType == kLightDirectional)
        FillDirectional(h);
    else
    {
        Matrix4x4f flip;
        // As with the cascades, the light's forward z has to become the negative z that the
        // projection expects.
        flip.SetScale(Vector3f(1, 1, -1));
        h.spotView = Multiply(flip, light.m_WorldToLight);
        h.spotProjection = ShadowPerspective(light.m_CotanHalfSpotAngle, 1.0f, near, h.lightRange);
        h.worldToShadow[0] = Multiply(GetShadowTextureBiasMatrix(),
                                      Multiply(ApplyReversedDepth(h.reversedDepth, h.spotProjection), h.spotView));
    }
}

// ---- cascade parameters ----

void SetCascadeShaderParameters(const Matrix4x4f worldToShadow[4], int cascadeCount, const float splitDistances[5],
                                const Vector4f splitSpheres[4], ShaderPassContext& context)
{
    // Without a device only the keyword at the end is updated, so the context is right in either
    // case.
    if (IsGfxDevicePresent())
    {
        BuiltinShaderValues& values = GetGfxDevice().GetBuiltinValues();
        auto vector = [&](const char* name, const Vector4f& v)
        {
            int index;
            if (FindBuiltinVectorParam(name, index))
                values.vectors[index] = v;
        };
        char name[40];
        // Starts at 1 because the caller sets matrix 0 itself.
        for (int k = 1; k < 4; ++k)
        {
            std::snprintf(name, sizeof name, "zazav_WorldToShadow%d", k);
            int index;
            if (FindBuiltinMatrixParam(name, index))
                values.matrices[index] = worldToShadow[k];
        }
        vector("_LightSplitsNear", Vector4f(splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]));
        // The same edges moved on by one, so each cascade's far value is the next one's near
        // value.
        vector("_LightSplitsFar", Vector4f(splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]));
        for (int k = 0; k < 4; ++k)
        {
            std::snprintf(name, sizeof name, "zazav_ShadowSplitSpheres%d", k);
            vector(name, splitSpheres[k]);
        }
        vector("zazav_ShadowSplitSqRadii",
               Vector4f(splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w, splitSpheres[3].w));
        float s[4];
        // The length of this axis measures how strongly a cascade scales world units, and the
        // ratios compare cascade 0 with the others: lengths 0.1 and 0.05 give 2. The small addend
        // keeps a cleared matrix from causing a division by zero.
        for (int k = 0; k < 4; ++k)
            s[k] = Magnitude(worldToShadow[k].GetAxisX()) + 1e-6f;
        vector("zazav_ShadowCascadeScales", Vector4f(1.0f, s[0] / s[1], s[0] / s[2], s[0] / s[3]));
    }
    // Both branches are needed because the context is reused and could still carry the keyword
    // from an earlier light.
    if (cascadeCount <= 1)
        context.keywords.Enable(GetShadowKeyword(kShadowKeywordSingleCascade));
    else
        context.keywords.Disable(GetShadowKeyword(kShadowKeywordSingleCascade));
}
