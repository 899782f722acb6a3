// Drawing a light's shadow map from its finished job: the pooled texture,
// the light's built-ins, the work items the device runs, and the sorted,
// batched caster draws of each cascade or cube face.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/LightCommandBuffers.h"
#include "Runtime/Camera/ShadowMapJob.h"
#include "Runtime/Camera/ShadowUtilities.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/RenderLoops/BillboardCameraHook.h"
#include "Runtime/RenderLoops/DrawBatcher.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Threads/JobQueue.h"

namespace
{
// Draws one light's shadow casters into a pooled render texture and hands that texture back.
// RenderShadowMap waits for the light's job, publishes the light's built-ins, splits the work into
// item records and passes them to the device with RenderShadowMapItem as the function to run. An
// item sets matrices and target for its cube faces, cascade tiles or spot view, then calls
// RenderShadowCasters, which sorts the visible parts by key and draws them in batches. The bias
// travels through the device's built-in vectors, so it must be set before the casters are drawn.
// This list holds one note per item run.
dynamic_array<ShadowMapItemRecord> g_LastItems{kMemRenderer};

// Like the forward loop, this build draws without dynamic batching: the mesh
// renderers' batch callback draws a run's nodes under one transform.
const bool kShadowDynamicBatching = false;

// One work item of a shadow map: its share of the casters (or of the cube
// faces), drawn through the device's asynchronous-command entry point.
struct ShadowMapJobHeaderScratch : GfxAsyncJobRecord
{
    RenderTexture* shadowMap = nullptr;
    ShaderPassContext passContext;
    // The item's own copy: a point light's item holds the whole list and rewrites the masks for
    // each face, other lights' items hold just their share.
    dynamic_array<ShadowMapCaster> casters{kMemTempJobAlloc};
    bool batchingAllowed = true;
    // An inclusive range, used for drawing by point lights alone; other lights leave the default 0
    // to 5, which still shows up in the item's note.
    int firstFace = 0, lastFace = 5;
    void Release() override
    {
        // The record was built with placement new in a labelled block, so it is destroyed by hand
        // and then freed under the label it was allocated with. Nothing may touch the record
        // afterwards.
        this->~ShadowMapJobHeaderScratch();
        FreeWithLabel(this, kMemTempJobAlloc);
    }
};

// One part waiting to be drawn. Sorting moves these small entries and leaves the caster and part
// arrays in place.
struct SortItem
{
    uint64_t key;
    // Index into the item's own caster list, whereas part indexes the header's shared casterParts
    // array.
    uint32_t record;
    uint32_t part;
};

// Writes a built-in vector by name; a name the device does not know is ignored, and index is read
// only after a successful lookup.
void PutVector(GfxDevice& device, const char* name, const Vector4f& v)
{
    int index;
    if (FindBuiltinVectorParam(name, index))
        device.GetBuiltinValues().vectors[index] = v;
}

// The reading counterpart of PutVector: an unknown name gives a zero vector, so a caller cannot
// tell it from a stored zero.
Vector4f GetVector(GfxDevice& device, const char* name)
{
    int index;
    return FindBuiltinVectorParam(name, index) ? device.GetBuiltinValues().vectors[index] : Vector4f(0, 0, 0, 0);
}

// Used for point and spot lights; directional cascades derive their bias from the projection
// instead. A bias of 0.05 stays 0.05 with reversed depth and becomes 0.1 without it.
float DepthBias(const ShadowMapJobHeader& h)
{
    // Clip depth -1..1 spans twice the range of 0..1.
    return GetGraphicsCaps().usesReverseZ ? h.bias : h.bias * 2.0f;
}

// Texels no caster covers keep these values. Call it once per target or cube face, before any
// caster is drawn there, since it wipes the whole active target.
void ClearShadowTarget(GfxDevice& device)
{
    const float white[4] = {1, 1, 1, 1};
    device.Clear(kGfxClearAll, white, 1.0f, 0);
}

// The combined matrix is refreshed last, once both of its inputs are in place; setting one of the
// two alone would leave it out of step.
void SetMatrices(GfxDevice& device, const Matrix4x4f& projection, const Matrix4x4f& view)
{
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.UpdateViewProjectionMatrix();
}

// The billboard renderers' camera vectors and face-camera keyword for the
// caster passes: saved when made, set through the billboard module from a
// view matrix and a position, restored when done.
class ShadowBillboardState
{
public:
    // Takes the snapshot that the destructor puts back, so the object must exist before the first
    // Set call and outlive the last caster draw.
    ShadowBillboardState(GfxDevice& device, ShaderKeywordMask& keywords)
        : m_Device(device), m_Keywords(keywords), m_Keyword(ShaderKeywordRegistry::GetOrCreate("BILLBOARD_FACE_CAMERA_POS"))
    {
        for (int i = 0; i < 3; ++i)
            m_Saved[i] = GetVector(device, kNames[i]);
        m_SavedKeyword = keywords.IsEnabled(m_Keyword);
    }
    ~ShadowBillboardState()
    {
        for (int i = 0; i < 3; ++i)
            PutVector(m_Device, kNames[i], m_Saved[i]);
        SetKeyword(m_SavedKeyword);
    }
    // Copying is ruled out because each copy would restore the saved values again when it dies,
    // possibly in the middle of another pass.
    ShadowBillboardState(const ShadowBillboardState&) = delete;
    ShadowBillboardState& operator=(const ShadowBillboardState&) = delete;

    // The billboard module's set-up; without it no billboards draw.
    void Set(bool faceCameraPosition, const Matrix4x4f& worldToView, const Vector3f& position)
    {
        if (BillboardCameraSetupFunction setup = GetBillboardCameraSetup())
            setup(m_Keywords, m_Device.GetBuiltinValues(), faceCameraPosition, worldToView, position);
    }

private:
    void SetKeyword(bool on)
    {
        if (on)
            m_Keywords.Enable(m_Keyword);
        else
            m_Keywords.Disable(m_Keyword);
    }
    static constexpr const char* kNames[3] = {"zazav_BillboardNormal", "zazav_BillboardTangent",
                                              "zazav_BillboardCameraParams"};
    GfxDevice& m_Device;
    ShaderKeywordMask& m_Keywords;
    ShaderKeyword m_Keyword;
    Vector4f m_Saved[3];
    bool m_SavedKeyword = false;
};

void RenderShadowCasters(int cascade, const ShadowMapJobHeader& h, ShaderPassContext& context,
                         const dynamic_array<ShadowMapCaster>& casters, RenderNodeQueue& nodes, bool batchingAllowed);

// Draws one item. The casts hold because RenderShadowMap fills the array with
// ShadowMapJobHeaderScratch records and passes the job header as user data.
void RenderShadowMapItem(GfxAsyncJobRecord* record, void* userData)
{
    ShadowMapJobHeaderScratch& item = *static_cast<ShadowMapJobHeaderScratch*>(record);
    ShadowMapJobHeader& h = *static_cast<ShadowMapJobHeader*>(userData);
    GfxDevice& device = *item.device;
    // The old culling state is kept so that the flip for cube faces can be undone at the end and
    // does not reach later draws on this device.
    const bool invertWas = device.GetInvertCulling();
    if (h.lightType == kLightPoint)
        device.SetInvertCulling(true);
    ShadowMapItemRecord note;
    note.firstFace = item.firstFace;
    note.lastFace = item.lastFace;
    note.casterCount = int(item.casters.size());
    g_LastItems.push_back(note);
    ShadowBillboardState billboard(device, item.passContext.keywords);

    if (h.lightType == kLightPoint)
    {
        // Facing a position rather than a view direction gives the same result for all six faces,
        // so one call before the loop is enough.
        billboard.Set(true, Matrix4x4f::identity, h.lightPosition);
        for (int f = item.firstFace; f <= item.lastFace; ++f)
        {
            RenderTexture::SetActive(item.shadowMap, 0, f, 0, 12);
            // Each face belongs to exactly one item, so the item can clear it without wiping what
            // another item drew.
            ClearShadowTarget(device);
            SetMatrices(device, h.faceProjection[f], h.faceView[f]);
            Matrix4x4f viewProjection;
            MultiplyMatrices4x4(h.faceProjection[f], h.faceView[f], viewProjection);
            Plane planes[6];
            ExtractProjectionPlanesNormalized(viewProjection, planes);
            // The mask is rebuilt for each face and uses bit 0, which is the bit the call with
            // cascade 0 tests. A caster whose box straddles two faces is drawn into both.
            for (ShadowMapCaster& c : item.casters)
                c.cascadeMask = IntersectAABBPlanes(*c.bounds, planes, 4) ? 1 : 0;
            RenderShadowCasters(0, h, item.passContext, item.casters, h.nodes, item.batchingAllowed);
        }
    }
    else if (h.lightType == kLightDirectional)
    {
        RenderTexture::SetActive(item.shadowMap, 0, -1, 0, 0);
        const GraphicsCaps& caps = GetGraphicsCaps();
        const ShadowCapabilities& shadowCaps = GetShadowCapabilities();
        // The wider normal bias needs all of these at once: a soft light, shader level 30,
        // cascades in the tier, both build flags, a positive shadow distance, no exclusion and a
        // quality above 1. One failing condition brings the factor back to 1.
        const bool softRule = h.shadowType == 2 && caps.graphicsShaderLevel >= 30 && h.tierCascades &&
                              h.buildHasShadows && h.buildHasSoftShadows && h.qualityShadowDistance > 0 &&
                              !shadowCaps.softShadowsExcluded && h.qualityShadows > 1;
        const float k = softRule ? 2.5f : 1.0f;
        // Only 2 and 4 count as split maps; a count of 3, for example, draws cascade 0 alone.
        const int cells = h.cascadeCount == 2 || h.cascadeCount == 4 ? h.cascadeCount : 1;
        for (int c = 0; c < cells; ++c)
        {
            const ShadowCascade& cascade = h.cascades[c];
            // A skipped cascade leaves its tile at the cleared value, as the whole map was cleared
            // before the items started.
            if (!cascade.valid)
                continue;
            SetMatrices(device, cascade.projection, cascade.view);
            billboard.Set(false, cascade.view, Vector3f(0, 0, 0));
            // Element 10 scales view z into clip z, so multiplying by it turns the bias from view
            // units into clip depth: a bias of 0.05 with -0.02 gives 0.001. A projection with the
            // opposite depth direction flips the sign by itself.
            const float p = cascade.projection[10];
            // The normal bias grows with the coarser texel axis: 0.4 with texels of 0.05 by 0.04
            // gives 0.02, or 0.05 under the soft rule.
            PutVector(device, "zazav_LightShadowBias",
                      Vector4f(-h.bias * p, 1.0f, k * h.normalBias * std::max(cascade.texelSizeX, cascade.texelSizeY),
                               0.0f));
            // Tiles fill row by row: with two columns and 1024 texel tiles, cascade 3 lands in
            // column 1, row 1, at offset 1024, 1024.
            const int column = c % h.columns, row = c / h.columns;
            const RectInt viewport{column * h.tileWidth, row * h.tileHeight, h.tileWidth, h.tileHeight};
            device.SetViewport(viewport);
            // One cascade keeps a texel of the cleared value around the tile,
            // so clamped lookups outside it read unshadowed.
            const bool inset = cells == 1;
            if (inset)
                device.SetScissorRect(RectInt{viewport.x + 1, viewport.y + 1, viewport.width - 2, viewport.height - 2});
            RenderShadowCasters(c, h, item.passContext, item.casters, h.nodes, item.batchingAllowed);
            if (inset)
                device.DisableScissor();
        }
    }
    else
    {
        RenderTexture::SetActive(item.shadowMap, 0, -1, 0, 0);
        SetMatrices(device, h.spotProjection, h.spotView);
        billboard.Set(false, h.spotView, Vector3f(0, 0, 0));
        // The sign follows the header's depth direction, while DepthBias scales by the device's.
        // With a bias of 0.05, both reversed gives -0.05 and neither gives 0.1.
        const float s = h.reversedDepth ? -1.0f : 1.0f;
        PutVector(device, "zazav_LightShadowBias", Vector4f(DepthBias(h) * s, 0, 0, 0));
        RenderShadowCasters(0, h, item.passContext, item.casters, h.nodes, item.batchingAllowed);
    }
    device.SetInvertCulling(invertWas);
    // Caster passes see the after-shadow-map buffers' global properties.
    if (h.light != nullptr)
        ApplyLightCommandBufferProperties(*h.light, kLightEventAfterShadowMap, item.passContext.properties);
}

// Reduces a fade to its sort of keyword: -1 for percentage, 1 for crossfade, 0 for none. Fades of
// 0.3 and 0.7 therefore share a mode.
int CurrentLODMode(float fade)
{
    return fade < 0 ? -1 : (fade > 0 ? 1 : 0);
}

// Works in two stages: it collects a sort entry for each part visible in the given cascade, then
// walks the sorted entries and changes device state only where neighbours differ. The caller must
// already have set the target, the matrices and the bias vector.
void RenderShadowCasters(int cascade, const ShadowMapJobHeader& h, ShaderPassContext& context,
                         const dynamic_array<ShadowMapCaster>& casters, RenderNodeQueue& nodes, bool batchingAllowed)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();

    dynamic_array<SortItem> items(kMemTempAlloc);
    for (size_t r = 0; r < casters.size(); ++r)
    {
        const ShadowMapCaster& c = casters[r];
        // Bit number cascade of the mask decides; spot lights and cube faces pass 0.
        if (((c.cascadeMask >> cascade) & 1) == 0)
            continue;
        const RenderNode& node = nodes.GetNode(c.nodeIndex);
        const bool twoSided = ((node.flags & kCastShadowsMask) >> kCastShadowsShift) == 2;
        const bool staticBatched = node.staticBatchInfo.subMeshCount != 0;
        // A statically batched node's key stores its first sub-mesh where the depth would go, so
        // computing the depth would be wasted.
        const int depth = staticBatched ? 0 : ShadowCasterCameraDepth(h.cullData.cameraWorldToClip, c.bounds->center);
        // The range is half open and points into the header's array, so it stays valid in an
        // item's copied caster records.
        for (uint64_t p = c.firstPart; p < c.endPart; ++p)
        {
            const ShadowCasterPart& part = h.casterParts[size_t(p)];
            const uint64_t key = ShadowCasterSortKey(twoSided, uint32_t(part.material->materialInstanceID), node.layeringKey, part.subMesh,
                                                     staticBatched, node.staticBatchInfo.firstSubMesh, float(depth));
            items.push_back(SortItem{key, uint32_t(r), uint32_t(p)});
        }
    }
    // Ascending keys put parts with equal material bits side by side. Entries with equal keys have
    // no guaranteed order, since this sort is not stable.
    std::sort(items.begin(), items.end(), [](const SortItem& a, const SortItem& b) { return a.key < b.key; });
    // No device state has been changed up to here, so leaving early needs no restore.
    if (items.empty())
        return;

    device.SetGlobalDepthBias(1.0f, 1.0f);
    DrawBatcher batcher(nullptr, nodes, batchingAllowed, true);
    LODFadeState lod;
    lod.Init(batcher);
    // Reads back what the caller stored for this face, cascade or spot; the second version drops
    // only z, the normal bias.
    const Vector4f fullBias = GetVector(device, "zazav_LightShadowBias");
    const Vector4f noNormalBias(fullBias.x, fullBias.y, 0.0f, fullBias.w);
    const int biasIndex = GetBuiltinVectorID("zazav_LightShadowBias");
    const ShaderKeyword fadePercentage = ShaderKeywordRegistry::GetOrCreate("LOD_FADE_PERCENTAGE");
    const ShaderKeyword fadeCrossfade = ShaderKeywordRegistry::GetOrCreate("LOD_FADE_CROSSFADE");
    // These start values match no real item: modes run from -1 to 1, cull values are 0 or -1, and
    // a shifted key has just 24 bits. The first item therefore sets up its state in full.
    int lastMode = 2, lastCull = -2;
    uint64_t lastTop = ~uint64_t(0);
    bool lastNoNormal = false, anyBias = false;
    ShaderLab::Pass* pass = nullptr;
    int passIndex = 0;
    for (const SortItem& item : items)
    {
        const ShadowMapCaster& c = casters[item.record];
        const ShadowCasterPart& part = h.casterParts[item.part];
        const RenderNode& node = nodes.GetNode(c.nodeIndex);
        // Nodes of type 1 (sprites and similar flat renderers) take no normal bias.
        const bool noNormal = ((node.flags >> 2) & 0xF) == 1;
        // Parts already queued must be drawn with the old bias, so they are flushed before the
        // vector changes. anyBias makes the first item write it regardless.
        if (!anyBias || noNormal != lastNoNormal)
        {
            batcher.Flush();
            if (biasIndex >= 0)
                SetBuiltinVector(batcher, biasIndex, noNormal ? noNormalBias : fullBias);
            lastNoNormal = noNormal;
            anyBias = true;
        }
        const int mode = CurrentLODMode(node.lodFade);
        // Leaves the two-sided bit and the 23 material bits: two-sided with material 5 gives
        // 0x800005. Items that differ only in node field, sub-mesh or depth can keep the applied
        // pass.
        const uint64_t top = item.key >> 40;
        const bool sameBatch = mode == lastMode && top == lastTop && batcher.HasPassState();
        if (!sameBatch)
        {
            // Queued draws belong to the old keywords and cull mode, so they go out before either
            // is touched.
            batcher.Flush();
            context.keywords.Disable(fadePercentage);
            context.keywords.Disable(fadeCrossfade);
            if (mode < 0)
                context.keywords.Enable(fadePercentage);
            else if (mode > 0)
                context.keywords.Enable(fadeCrossfade);
            const bool twoSided = (item.key >> 63) != 0;
            const int cull = twoSided ? 0 : -1;
            if (cull != lastCull)
            {
                device.SetForceCullMode(cull);
                lastCull = cull;
            }
            // A change of fade mode alone keeps the pass found earlier, but still applies it again
            // because the keywords differ.
            if (top != lastTop)
                pass = part.shader->GetShadowCasterPass(part.subShaderIndex, passIndex);
            // The part is left undrawn, and the last values stay as they were, so the next part
            // looks up its own pass.
            if (pass == nullptr)
                continue;
            batcher.ApplyPass(context, *part.material, part.shader, pass, passIndex, node.batchFlag, false);
            lastMode = mode;
            lastTop = top;
        }
        // The batch test compares only the sign of the fade, so the actual value has to be given
        // for each node.
        lod.Set(node.lodFade);
        batcher.Add(DrawBatchEntry{uint32_t(c.nodeIndex), uint32_t(part.subMesh)});
    }
    // Sends out the last run while its view, bias and cull mode are still in force; the restores
    // below must come after it.
    batcher.Flush();
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    device.SetGlobalDepthBias(0.0f, 0.0f);
    device.SetForceCullMode(-1);
    // The same context goes on to the next face or cascade, which must not start with instancing
    // switched on.
    context.keywords.Disable(ShaderKeywordRegistry::GetOrCreate("INSTANCING_ON"));
}
} // namespace

// Projects the point with rows 2 and 3 of the matrix only, as x and y do not matter for ordering.
// A depth of 0.5 gives 8191 and anything from 1 up gives 16383.
int ShadowCasterCameraDepth(const Matrix4x4f& m, const Vector3f& p)
{
    const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    const float d = w != 0.0f ? z / w : 0.0f;
    // Written as a negated test so that a NaN also ends up as 0 and never reaches the integer
    // conversion.
    if (!(d >= 0.0f))
        return 0;
    return int(std::min(d, 1.0f) * 16383.0f);
}

// Packs the fields from most to least significant: two-sided in bit 63, material in 40 to 62, node
// field in 24 to 39, sub-mesh in 16 to 23, depth in 0 to 15. Oversized values are cut to their
// field and cannot spill into the next. RenderShadowCasters relies on bits 40 and up for its batch
// test, so moving a field means changing both places.
uint64_t ShadowCasterSortKey(bool twoSided, uint32_t materialSortID, uint32_t nodeSortField, int subMesh,
                             bool staticBatched, int firstStaticSubMesh, float cameraDepth)
{
    uint64_t key = 0;
    key |= uint64_t(twoSided ? 1 : 0) << 63;
    key |= uint64_t(materialSortID & 0x7FFFFF) << 40;
    key |= uint64_t(nodeSortField & 0xFFFF) << 24;
    // Static batches leave the sub-mesh field at 0 and order by first static sub-mesh in the low
    // bits, which takes precedence over any depth.
    key |= uint64_t(staticBatched ? 0 : (uint32_t(subMesh) & 0xFF)) << 16;
    key |= uint64_t(staticBatched ? (uint32_t(firstStaticSubMesh) & 0xFFFF) : (uint32_t(cameraDepth) & 0xFFFF));
    return key;
}

// Point lights split by face, so the result is 1, 2, 3 or 6, each dividing six evenly: 500 casters
// on 6 workers give 3 items of two faces. Other lights split the casters: 300 on 8 workers give 3
// items. One worker or an empty list gives 1.
int ShadowMapItemCount(int lightType, int workers, int n)
{
    if (lightType == kLightPoint)
    {
        if (workers >= 6 && n > 768)
            return 6;
        if (workers >= 3 && n > 384)
            return 3;
        if (n > 256 && workers > 1)
            return 2;
        return 1;
    }
    return std::max(1, std::min(workers, n / 128 + 1));
}

const dynamic_array<ShadowMapItemRecord>& GetLastShadowMapItems()
{
    return g_LastItems;
}

// The order matters: texture first, then the wait for the job, built-ins and clear, the
// before-buffers, the casters, and the after-buffers last. Null comes back without a device,
// without a pooled texture, or when creating the texture fails.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& h, ShaderPassContext& context)
{
    // Cleared before the early returns, so a failed call leaves an empty list and not the items of
    // the previous light.
    g_LastItems.clear();
    if (!IsGfxDevicePresent())
        return nullptr;
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* map = pool.GetTempBuffer(h.width, h.height, 1, h.format,
                                            h.isCube ? uint32_t(RenderBufferManager::kRBCubemap) : 0u, 1, 0, 1);
    if (map == nullptr)
        return nullptr;
    // Any format other than 3 gets mode 0, even for a soft light.
    const bool filtered = h.format == 3 &&
                          (GetShadowCapabilities().filteredNativeShadowMaps || h.tierCascades || h.shadowType > 1);
    map->SetFilterMode(filtered ? 1 : 0);
    map->SetName("Shadowmap");
    map->ApplySettings();
    if (!map->IsCreated() && !map->Create())
    {
        // The caller gets null and has nothing to return, so the texture goes back to the pool
        // here.
        pool.ReleaseTempBuffer(map);
        return nullptr;
    }
    if (h.light != nullptr)
    {
        PrepareLightCommandBuffers(*h.light, kLightEventBeforeShadowMap, h.nodes);
        PrepareLightCommandBuffers(*h.light, kLightEventAfterShadowMap, h.nodes);
    }
    // From here on the casters, parts and matrices written by the job may be read. Moving a use of
    // them above this wait would race with the worker.
    SyncJobFence(h.fence);

    GfxDevice& device = GetGfxDevice();
    // The fourth component tells the cases apart: 0 marks a direction, 1 a position.
    if (h.lightType == kLightDirectional)
        PutVector(device, "_WorldSpaceLightPos0", Vector4f(h.lightDirection.x, h.lightDirection.y, h.lightDirection.z, 0));
    else if (h.lightType == kLightPoint)
    {
        // The last component is the reciprocal range, 0.1 for a range of 10, so distances can be
        // scaled by a multiplication.
        PutVector(device, "_LightPositionRange",
                  Vector4f(h.lightPosition.x, h.lightPosition.y, h.lightPosition.z, 1.0f / h.lightRange));
        PutVector(device, "_WorldSpaceLightPos0", Vector4f(h.lightPosition.x, h.lightPosition.y, h.lightPosition.z, 1));
        PutVector(device, "zazav_LightShadowBias", Vector4f(DepthBias(h), 0, 0, 0));
    }
    else
        PutVector(device, "_WorldSpaceLightPos0", Vector4f(h.lightPosition.x, h.lightPosition.y, h.lightPosition.z, 1));
    // Several items draw into this one target, so it is cleared once here; a clear inside an item
    // would erase the casters of the others. Cube faces are cleared by the item that owns them.
    if (h.lightType != kLightPoint)
    {
        RenderTexture::SetActive(map, 0, -1, 0, 12);
        ClearShadowTarget(device);
    }
    if (h.light != nullptr)
        ExecuteLightCommandBuffers(*h.light, kLightEventBeforeShadowMap, context, h.nodes);

    ShaderPassContext* global = GetGlobalShaderPassContextPtr();
    // A positive drawWorkers setting overrides the job system's own count.
    const int available = GetShadowCapabilities().drawWorkers > 0 ? GetShadowCapabilities().drawWorkers
                                                                  : int(GetJobWorkerCount());
    // Without jobified rendering the count is 1, which makes ShadowMapItemCount return a single
    // item for any light.
    const int workers = global != nullptr && global->jobifiedRendering ? std::max(available, 1) : 1;
    const int n = int(h.casters.size());
    const int count = ShadowMapItemCount(h.lightType, workers, n);
    GfxAsyncJobRecord* stackItems[32];
    GfxAsyncJobRecord** items = stackItems;
    dynamic_array<GfxAsyncJobRecord*> heapItems(kMemTempAlloc);
    // The stack array has room for 32 pointers. With 40 workers and 6000 casters there are 40
    // items, so the heap array takes over; it is declared outside the branch to stay alive for the
    // call below.
    if (size_t(count) * sizeof(void*) >= 2000 || count > 32)
    {
        heapItems.resize_uninitialized(size_t(count));
        items = heapItems.data();
    }
    const ShaderKeyword stereoInstancing = ShaderKeywordRegistry::GetOrCreate("STEREO_INSTANCING_ON");
    // Rounded down, with the last item taking the remainder: 301 casters in 3 items give 100, 100
    // and 101. The count is at least 1, so there is no division by zero.
    const int share = n / count;
    for (int i = 0; i < count; ++i)
    {
        void* block = AllocateAligned(sizeof(ShadowMapJobHeaderScratch), 16, kMemTempJobAlloc, kAllocateOptionNone, "", __LINE__);
        ShadowMapJobHeaderScratch* item = new (block) ShadowMapJobHeaderScratch();
        item->shadowMap = map;
        // Batching needs this thread's dynamic buffers: off for jobified drawing.
        item->batchingAllowed = kShadowDynamicBatching && !context.jobifiedRendering;
        // Each item gets its own context, so the keyword changes below and during drawing do not
        // alter the caller's.
        item->passContext = context;
        item->passContext.keywords.Disable(stereoInstancing);
        // A point light's faces hold distances to the light, not depth: its
        // casters draw with "SHADOWS_CUBE" alone of the shadow kinds.
        ShaderKeywordMask& keywords = item->passContext.keywords;
        keywords.Disable(GetShadowKeyword(kShadowKeywordCube));
        if (h.lightType == kLightPoint)
        {
            keywords.Disable(GetShadowKeyword(kShadowKeywordDepth));
            keywords.Disable(GetShadowKeyword(kShadowKeywordScreen));
            keywords.Enable(GetShadowKeyword(kShadowKeywordCube));
        }
        if (h.lightType == kLightPoint)
        {
            // With 3 items, item 1 covers faces 2 and 3.
            const int faces = 6 / count;
            item->firstFace = faces * i;
            item->lastFace = faces * i + faces - 1;
            // Any caster may touch any face, so the whole list is copied; a shared one would not
            // do, as each item overwrites the masks.
            item->casters.assign(h.casters.begin(), h.casters.end());
        }
        else
        {
            const int first = share * i;
            const int end = i == count - 1 ? n : first + share;
            item->casters.assign(h.casters.begin() + first, h.casters.begin() + end);
        }
        items[i] = item;
    }
    // The records are not used or freed by this function after the call; their memory is given
    // back through Release.
    device.ExecuteAsync(count, &RenderShadowMapItem, items, &h, h.fence);
    // The target is switched back only when there are buffers to run.
    if (h.light != nullptr && GetLightCommandBufferCount(*h.light, kLightEventAfterShadowMap) > 0)
    {
        // After the casters, with the shadow map the target again.
        RenderTexture::SetActive(map, 0, -1, 0, 0);
        ExecuteLightCommandBuffers(*h.light, kLightEventAfterShadowMap, context, h.nodes);
    }
    return map;
}
