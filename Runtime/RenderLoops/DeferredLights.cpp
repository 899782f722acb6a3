// The lights of the deferred paths: each visible light once (twice for a
// baked light) into the light buffer, as a screen quad or a volume mesh,
// limited by the stencil bits the G-buffer pass wrote.

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/FullScreenOrtho.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/RenderLoops/DeferredInternal.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace deferred
{
namespace
{
// Held as an object reference, not a raw pointer, so a material that has been destroyed in the
// meantime resolves to null and StencilWriteMaterial makes a new one.
PPtr<Material> g_StencilWriteMaterial;
// Light volume meshes by instance id: icosahedron, icosphere, pyramid.
PPtr<Mesh> g_VolumeMeshes[3];

// The slot order must match kNames in LoadLightVolumeMeshes, since the index is the only link
// between a shape and its mesh. A shape without a mesh gives null, as does a mesh that did not
// load, and DrawLightVolume then draws nothing.
Mesh* VolumeMesh(int shape)
{
    switch (shape)
    {
    case kLightShapeIcosahedron:
        return g_VolumeMeshes[0];
    case kLightShapeIcosphere:
        return g_VolumeMeshes[1];
    case kLightShapePyramid:
        return g_VolumeMeshes[2];
    default:
        return nullptr;
    }
}

// Places a unit volume mesh over the light's reach. A spot keeps the rotation and position of
// lightToWorld and has its axes scaled; the other types get a uniform scale by the range and a
// translation, with no rotation.
Matrix4x4f VolumeMatrix(const DeferredLightRecord& light)
{
    Matrix4x4f m = light.lightToWorld;
    if (light.type == kDeferredLightSpot)
    {
        // Dividing by the cotangent gives the half width at the far end of the cone: range 10 with
        // cotangent 2 gives 5, so columns 0 and 1 are scaled by 5 and column 2 by 10. A zero
        // cotangent counts as 1 to avoid a division by zero. Column 3, the position, stays as it
        // is.
        const float side = light.range / (light.spotCotangent != 0 ? light.spotCotangent : 1.0f);
        for (int r = 0; r < 4; ++r)
        {
            m.Get(r, 0) *= side;
            m.Get(r, 1) *= side;
            m.Get(r, 2) *= light.range;
        }
        return m;
    }
    m = Matrix4x4f::identity;
    m.Get(0, 0) = m.Get(1, 1) = m.Get(2, 2) = light.range;
    m.Get(0, 3) = light.position.x;
    m.Get(1, 3) = light.position.y;
    m.Get(2, 3) = light.position.z;
    return m;
}

// Draws the same geometry for the stencil mark and for the shading passes, so both cover the same
// area. A quad is given in viewport units and relies on the orthographic projection
// RenderDeferredLight loads for it; a mesh needs the camera's matrices and the vertex channels
// returned by the SetPass just before, and is skipped when these are null.
void DrawLightVolume(GfxDevice& device, void* camera, const DeferredLightRecord& light, const DeferredLightPlan& plan,
                     const ShaderLab::ChannelAssigns* channels)
{
    if (plan.shape == kLightShapeQuad)
    {
        const int rects = light.twoRects ? 2 : 1;
        for (int i = 0; i < rects; ++i)
        {
            const float* r = light.screenRect[i];
            DrawViewportQuad(device, camera, r[0], r[1], r[2], r[3], plan.quadDepth);
        }
        return;
    }
    Mesh* mesh = VolumeMesh(plan.shape);
    if (mesh == nullptr || channels == nullptr)
        return;
    ChannelAssigns assigns;
    assigns.channelMask = channels->sourceMap;
    DrawMeshWithMatrix(assigns, *mesh, VolumeMatrix(light), -1, 0);
}

// Creates the material on first use. When the mapper or the shader is missing it returns null and
// stores nothing, so the next light that needs a mark tries again.
Material* StencilWriteMaterial()
{
    Material* m = g_StencilWriteMaterial;
    if (m != nullptr)
        return m;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-StencilWrite") : nullptr;
    if (shader == nullptr)
        return nullptr;
    m = Material::CreateMaterial(shader, 61);
    g_StencilWriteMaterial = PPtr<Material>(m != nullptr ? m->GetInstanceID() : 0);
    return m;
}

// Marks the pixels in front of the volume's back faces with bit 4, so
// the light only touches pixels inside the volume; the volume is drawn in
// between.
const ShaderLab::ChannelAssigns* BeginStencilMarkPass(GfxDevice& device, ShaderPassContext& context,
                                                      uint32_t layerBits, int referenceBase)
{
    // The device states below follow SetPass so that they, and not the states of the material's
    // own pass, apply to the draw. Without a material the channels stay null and the caller's
    // DrawLightVolume skips the mesh.
    Material* material = StencilWriteMaterial();
    const ShaderLab::ChannelAssigns* channels = material != nullptr ? material->SetPass(0, context) : nullptr;
    GfxBlendState blend;
    // With no colour written, the volume leaves the light buffer, which is already bound,
    // untouched. EndStencilMarkPass puts the default blend state back.
    blend.renderTargetWriteMask = 0;
    device.SetBlendState(device.CreateBlendState(blend));
    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = 4;
    device.SetDepthState(device.CreateDepthState(depth));
    GfxRasterState raster;
    raster.cullMode = 0;
    device.SetRasterState(device.CreateRasterState(raster));
    // The reference joins the layer bits to the base: with base 192, layer bits of 3 would give
    // 195. Only the depth-fail operation, the last argument, is non-zero, and the write mask
    // confines it to the mark bit, so the bits written by the G-buffer pass survive.
    device.SetStencilState(MakeStencilState(device, true, layerBits != 0 ? 6 : 8, 0xFF, kStencilLightVolumeMark, 0, 0, 5),
                           int(layerBits | uint32_t(referenceBase)));
    return channels;
}

void EndStencilMarkPass(GfxDevice& device)
{
    GfxBlendState all;
    device.SetBlendState(device.CreateBlendState(all));
}

// The light's cookie, or the render settings' spot cookie for a spot
// light without one (the camera module gives it as the cookie id).
void SetLightCookie(Material& material, const DeferredLightRecord& light)
{
    if (light.cookieTextureID != 0)
        material.SetTextureInstanceID(IDs().lightTexture0, light.cookieTextureID);
}

// Gives the matrix from world space to the light's cookie coordinates. A point light uses its own
// matrix unchanged. The caller leaves out area lights, so whatever is neither point nor
// directional is handled as a spot below.
Matrix4x4f WorldToLightMatrix(const DeferredLightRecord& light)
{
    if (light.type == kDeferredLightPoint)
        return light.worldToLight;
    Matrix4x4f t = Matrix4x4f::identity;
    t.Get(0, 3) = 0.5f;
    t.Get(1, 3) = 0.5f;
    Matrix4x4f s = Matrix4x4f::identity;
    if (light.type == kDeferredLightDirectional)
    {
        // The cookie spans cookieSize world units centred on the light: with size 10, x = 5
        // becomes 5 / 10 + 0.5 = 1 and x = -5 becomes 0. The zero z scale drops the distance along
        // the light. A size of 0 counts as 1.
        const float k = light.cookieSize != 0 ? 1.0f / light.cookieSize : 1.0f;
        s.Get(0, 0) = k;
        s.Get(1, 1) = k;
        s.Get(2, 2) = 0;
        Matrix4x4f ts, out;
        MultiplyMatrices4x4(t, s, ts);
        MultiplyMatrices4x4(ts, light.worldToLight, out);
        return out;
    }
    const float c = light.spotCotangent, n = 0.0f, f = light.range;
    Matrix4x4f p;
    for (int i = 0; i < 16; ++i)
        p.m_Data[i] = 0;
    // For a light-space point at depth d and offset x, the x row yields -0.5cx - 0.5d and w yields
    // -d, so after the divide u = 0.5 + 0.5cx / d. With c = 2 and d = 10, the cone's edge at x = 5
    // lands on 1 and the axis on 0.5.
    p.Get(0, 0) = p.Get(1, 1) = c;
    p.Get(2, 2) = (n + f) / (n - f);
    p.Get(2, 3) = 2 * n * f / (n - f);
    p.Get(3, 2) = -1;
    s.Get(0, 0) = -0.5f;
    s.Get(1, 1) = -0.5f;
    Matrix4x4f tp, tps, out;
    MultiplyMatrices4x4(t, p, tp);
    MultiplyMatrices4x4(tp, s, tps);
    MultiplyMatrices4x4(tps, light.worldToLight, out);
    return out;
}

// The light-type keyword picks the built-in light shader's attenuation;
// the shadow keywords come with a shadow map.
void SetLightKeywords(ShaderKeywordMask& keywords, int type)
{
    // The ids are looked up once. All three keywords go off first because the mask is shared and
    // still holds the previous light's type. A type that matches none, such as area or the -1
    // passed at the end of RenderLighting, leaves them all off.
    static const ShaderKeyword spot = ShaderKeywordRegistry::GetOrCreate("SPOT"),
                               directional = ShaderKeywordRegistry::GetOrCreate("DIRECTIONAL"),
                               point = ShaderKeywordRegistry::GetOrCreate("POINT");
    keywords.Disable(spot);
    keywords.Disable(directional);
    keywords.Disable(point);
    if (type == kDeferredLightSpot)
        keywords.Enable(spot);
    else if (type == kDeferredLightDirectional)
        keywords.Enable(directional);
    else if (type == kDeferredLightPoint)
        keywords.Enable(point);
}

void RemoveKeywords(ShaderKeywordMask& keywords, const ShaderKeywordMask& removed)
{
    for (int i = 0; i < 4; ++i)
        keywords.words[i] &= ~removed.words[i];
}

// Missing bounds, or a minimum above the maximum on one axis, mean that no receiver was collected.
// Equal values are not empty, so a flat receiver still counts.
bool ReceiverBoundsEmpty(const LightingInputs& in)
{
    if (in.receiverMin == nullptr || in.receiverMax == nullptr)
        return true;
    for (int a = 0; a < 3; ++a)
        if (in.receiverMin[a] > in.receiverMax[a])
            return true;
    return false;
}

// The light's shadow map, drawn or taken from the camera's cache, with its
// values on the device and the material; false leaves the light unshadowed.
int QualityShadows()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().shadows : 0;
}

bool SetupLightShadows(RenderLoopContext& context, const LightingInputs& in, const DeferredLightEntry& entry,
                       Material& material, ShaderPassContext& passContext, DeferredLightShadows& shadows)
{
    const DeferredLightRecord& light = *entry.light;
    const DeferredSceneHooks& scene = GetDeferredSceneHooks();
    const int qualityShadows = QualityShadows();
    if (qualityShadows == 0 || light.shadowType == 0 || scene.finishShadowMapJob == nullptr ||
        in.cullResults == nullptr)
        return false;
    // Quality 1 brings each shadowed light down to type 1; any other non-zero quality keeps the
    // light's own type.
    const int shadowType = qualityShadows == 1 ? 1 : light.shadowType;
    // The forward loop's receivers sample the cached map later; a
    // directional map is of no use to them without cascades on this tier.
    bool store = in.receiversInForward;
    if (store && light.type == kDeferredLightDirectional)
    {
        const GraphicsSettings* settings = GetGraphicsSettingsPtr();
        store = settings != nullptr && settings->GetTierSettings(GetGraphicsCaps().graphicsTier).useCascadedShadowMaps;
    }
    const bool drawn = scene.finishShadowMapJob(context, *in.cullResults, light.instanceID, shadowType, entry.shadowJob,
                                                store, passContext, shadows);
    // Drawing the map moved the target and the matrices.
    SetCameraMatricesForPass(context, true);
    // Tested only after the camera matrices are back, so a light whose map failed still draws with
    // the right ones.
    if (!drawn || shadows.shadowMap == nullptr)
        return false;
    const PropertyIDs& ids = IDs();
    ShaderPropertySheet& sheet = passContext.properties;
    // The first component is one minus the strength: 0.8 gives 0.2. RenderDeferredLight writes
    // this vector again from the plan before each pass.
    const float data[4] = {1.0f - light.shadowStrength, 0, 0, 0};
    SetGlobalVector(sheet, ids.lightShadowData, data);
    // Half a texel in each direction: a map 1024 wide gives u = 0.5 / 1024, about 0.00049. The
    // maximum with 1 guards the division against a size of 0.
    const float u = 0.5f / float(std::max(shadows.shadowMap->GetWidth(), 1)),
                v = 0.5f / float(std::max(shadows.shadowMap->GetHeight(), 1));
    const float offsets[4][4] = {{-u, -v, 0, 0}, {u, -v, 0, 0}, {-u, v, 0, 0}, {u, v, 0, 0}};
    for (int i = 0; i < 4; ++i)
        SetGlobalVector(sheet, ids.shadowOffsets[i], offsets[i]);
    // A cached cube map was drawn for another frame: the light's position
    // and range go with it again.
    if (light.type == kDeferredLightPoint)
    {
        static const int positionRange = FastPropertyName("_LightPositionRange").index;
        const float value[4] = {light.position.x, light.position.y, light.position.z,
                                light.range > 0 ? 1.0f / light.range : 0.0f};
        SetGlobalVector(sheet, positionRange, value);
    }
    material.SetTextureInstanceID(ids.shadowMapTexture, shadows.shadowMap->GetInstanceID());
    return true;
}

// Draws one light in a fixed order: plan, light constants, shadow map, render target, optional
// stencil mark, then the planned passes. The shadow map comes before the target and projection are
// set up because drawing it changes both. The shared pass context and material carry values from
// light to light, so each call writes its own constants again.
void RenderDeferredLight(RenderLoopContext& context, const LightingInputs& in, const DeferredLightEntry& entry)
{
    const DeferredLightRecord& light = *entry.light;
    GfxDevice& device = GetGfxDevice();
    const PropertyIDs& ids = IDs();
    ShaderPassContext& passContext = GetDefaultPassContext();
    ShaderPropertySheet& sheet = passContext.properties;
    Material& material = *in.material;
    const DeferredCameraData& camera = *in.cameraData;

    DeferredLightPlan plan;
    PlanDeferredLight(light, *in.table, camera.shadowFade, camera.nearPlane, plan);
    SetLightCookie(material, light);
    sheet.SetFloat(ids.lightAsQuad, plan.asQuad ? 1.0f : 0.0f);
    // The fourth component of the position is the inverse squared range, 0.01 for range 10, or 0
    // for a light without range.
    const float range2 = light.range * light.range;
    const float pos[4] = {light.position.x, light.position.y, light.position.z, range2 > 0 ? 1.0f / range2 : 0.0f};
    const float dir[4] = {light.direction.x, light.direction.y, light.direction.z, 0};
    sheet.SetVector(ids.lightPos, pos);
    sheet.SetVector(ids.lightDir, dir);
    sheet.SetVector(ids.lightColor, light.color);
    if (Texture2D* attenuation = GetBuiltinAttenuationTexture())
        material.SetTextureInstanceID(ids.lightTextureB0, attenuation->GetInstanceID());
    if (light.type != kDeferredLightArea)
        SetGlobalMatrix(sheet, ids.worldToLight, WorldToLightMatrix(light));

    DeferredLightShadows shadows;
    const bool shadowed = SetupLightShadows(context, in, entry, material, passContext, shadows);
    device.SetStencilState(MakeStencilState(device, false, 8, 0xFF, 0xFF, 0, 0, 0), 0);
    SetLightKeywords(passContext.keywords, light.type);
    if (shadowed)
        passContext.keywords |= shadows.keywords;
    RenderSurfaceBase* color = in.lightBuffer->GetColorSurface();
    // Binds the light buffer only if something else is bound, for example after a shadow map was
    // drawn.
    if (device.GetActiveRenderColorSurface(0) != color || device.GetActiveRenderDepthSurface() != in.depthSurface ||
        device.GetActiveRenderTargetCount() != 1)
        RenderTexture::SetActiveTargets(1, &color, in.depthSurface, in.lightBuffer, 0, -1, 0, 0);

    // Read after SetupLightShadows has restored the camera's matrices and put back at the end, so
    // the orthographic projection of a quad does not reach the next light's volume mesh.
    const Matrix4x4f projection = device.GetProjectionMatrix();
    if (plan.asQuad)
        LoadFullScreenOrthoMatrix(device, 0.0f, camera.farPlane);
    if (plan.stencilMark)
    {
        const ShaderLab::ChannelAssigns* channels = BeginStencilMarkPass(device, passContext, plan.layerBits, 192);
        DrawLightVolume(device, in.camera, light, plan, channels);
        EndStencilMarkPass(device);
    }
    for (int i = 0; i < plan.passCount; ++i)
    {
        const DeferredLightPassPlan& p = plan.passes[i];
        SetGlobalVector(sheet, ids.lightmapFade, p.lightmapFade);
        SetGlobalVector(sheet, ids.lightShadowData, p.shadowData);
        int src = 1, dst = 1;
        GetDeferredBlend(in.hdr, src, dst);
        if (!in.prepass)
        {
            // The blend factors are material properties, so they have to be written before SetPass
            // applies the material.
            material.SetFloat(ids.srcBlend, float(src));
            material.SetFloat(ids.dstBlend, float(dst));
        }
        const int pass = in.prepass ? (in.hdr ? 1 : 0) : 0;
        const ShaderLab::ChannelAssigns* channels = material.SetPass(pass, passContext);
        if (channels == nullptr)
            continue;
        // Stencil, depth and cull states come after SetPass so that the plan's values win over
        // those of the shader pass.
        device.SetStencilState(MakeStencilState(device, true, 3, p.readMask, p.writeMask, p.stencilOp, p.stencilOp,
                                                p.stencilOp),
                               p.stencilRef);
        GfxDepthState depth;
        depth.depthWrite = 0;
        depth.depthFunc = int8_t(p.depthCompare);
        device.SetDepthState(device.CreateDepthState(depth));
        GfxRasterState raster;
        raster.cullMode = p.cull;
        device.SetRasterState(device.CreateRasterState(raster));
        DrawLightVolume(device, in.camera, light, plan, channels);
    }
    device.SetProjectionMatrix(projection);
    // The shadow keywords must go, or the next light without a shadow map would draw with them. A
    // map is handed back to the pool only when the hook asked for it, and not before the last pass
    // has sampled it.
    if (shadowed)
    {
        RemoveKeywords(passContext.keywords, shadows.keywords);
        if (shadows.releaseAfterDraw)
            GetRenderBufferManager().ReleaseTempBuffer(shadows.shadowMap);
    }
}
// The pre-pass draws its lights the same way, with its own material pass
// (1 with HDR, else 0) and no blend factors.
void RenderPrepassLight(RenderLoopContext& context, const LightingInputs& in, const DeferredLightEntry& entry)
{
    RenderDeferredLight(context, in, entry);
}
} // namespace

void LoadLightVolumeMeshes()
{
    const DeferredRenderHooks& hooks = GetDeferredRenderHooks();
    static const char* const kNames[3] = {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"};
    for (int i = 0; i < 3; ++i)
    {
        // Meshes that still resolve are kept. A failed load stores id 0, which resolves to null,
        // so the load is tried again on the next call.
        if (static_cast<Mesh*>(g_VolumeMeshes[i]) != nullptr)
            continue;
        Mesh* mesh = hooks.loadBuiltinMesh != nullptr ? hooks.loadBuiltinMesh(kNames[i]) : nullptr;
        g_VolumeMeshes[i] = PPtr<Mesh>(mesh != nullptr ? mesh->GetInstanceID() : 0);
    }
}

// A shadow-casting light's job starts here, before any light is drawn, so
// that its culling overlaps the lights drawn before it.
void InitDeferredLightEntry(RenderLoopContext& context, const LightingInputs& in, DeferredLightEntry& entry,
                            const DeferredLightRecord& light)
{
    // The entry points into the caller's light array, which must not grow or move until the list
    // has been drawn and released. A null job means none was started.
    entry.light = &light;
    entry.shadowJob = nullptr;
    const DeferredSceneHooks& scene = GetDeferredSceneHooks();
    if (light.shadowType == 0 || QualityShadows() == 0 || scene.startShadowMapJob == nullptr ||
        in.cullResults == nullptr || ReceiverBoundsEmpty(in))
        return;
    entry.shadowJob = scene.startShadowMapJob(context, *in.cullResults, light.instanceID, in.receiverMin,
                                              in.receiverMax);
}

// Starts the shadow jobs of all listed lights while building the list. The other lights need
// deferredDraw to be listed; the main light is added whenever its index is valid.
void BuildDeferredLightList(RenderLoopContext& context, const LightingInputs& in, DeferredLightList& out)
{
    const dynamic_array<DeferredLightRecord>& lights = *in.lights;
    const int mainLight = in.mainLight;
    out.entries.clear();
    out.entries.reserve(lights.size());
    for (size_t i = 0; i < lights.size(); ++i)
        if (int(i) != mainLight && lights[i].deferredDraw)
        {
            DeferredLightEntry entry;
            InitDeferredLightEntry(context, in, entry, lights[i]);
            out.entries.push_back(entry);
        }
    // The main light is drawn last.
    if (mainLight >= 0 && size_t(mainLight) < lights.size())
    {
        DeferredLightEntry entry;
        InitDeferredLightEntry(context, in, entry, lights[size_t(mainLight)]);
        out.entries.push_back(entry);
    }
}

void ReleaseDeferredLightList(DeferredLightList& list)
{
    const DeferredSceneHooks& scene = GetDeferredSceneHooks();
    for (DeferredLightEntry& entry : list.entries)
        if (entry.shadowJob != nullptr && scene.releaseShadowMapJob != nullptr)
            scene.releaseShadowMapJob(entry.shadowJob);
    list.entries.clear();
}

// Saves the wireframe mode and the three matrices, draws the list between camera events 6 and 7,
// and puts them back. The world matrix is set to identity for the lights, whose volumes are
// already placed in world space. The early return comes before any state is touched. The result
// counts the lights processed.
int RenderLighting(RenderLoopContext& context, const LightingInputs& in, DeferredLoopStats* stats)
{
    if (in.material == nullptr || in.lightBuffer == nullptr || in.lights == nullptr)
        return 0;
    GfxDevice& device = GetGfxDevice();
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    const Matrix4x4f world = device.GetWorldMatrix(), view = device.GetViewMatrix(),
                     projection = device.GetProjectionMatrix();
    device.SetWorldMatrix(Matrix4x4f::identity);
    RunCameraEvent(context, 6, stats);
    LoadLightVolumeMeshes();
    DeferredLightList list;
    BuildDeferredLightList(context, in, list);
    int drawn = 0;
    for (const DeferredLightEntry& entry : list.entries)
    {
        if (in.prepass)
            RenderPrepassLight(context, in, entry);
        else
            RenderDeferredLight(context, in, entry);
        ++drawn;
    }
    ReleaseDeferredLightList(list);
    SetLightKeywords(GetDefaultPassContext().keywords, -1);
    device.SetStencilState(MakeStencilState(device, false, 8, 0xFF, 0xFF, 0, 0, 0), 0);
    RunCameraEvent(context, 7, stats);
    device.SetWorldMatrix(world);
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    device.SetWireframe(wireframe);
    return drawn;
}
} // namespace deferred
