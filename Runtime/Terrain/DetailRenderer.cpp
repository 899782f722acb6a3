/*
 * Turns the detail patches near a camera into one-frame mesh renderers. The Camera overload of
 * Render reduces the camera to a position, two axes and frustum planes; the other overload picks a
 * window of patches, gets their meshes from GetPatchMesh, marks the visible ones, fills a property
 * sheet per render mode and hands out the renderers. m_RenderCount stamps the entries a pass
 * touches, which lets the eviction at its end drop those left behind. The terrain data and the
 * materials are kept as instance IDs and resolved when needed, so a destroyed one reads as null.
 */
#include "Runtime/Terrain/DetailRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
// clang-format off
const char kUnableToFindShaders[] = "Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in Graphics settings.";
// clang-format on

const char* const kDetailShaders[DetailRenderer::kRenderModeCount] = {
    "Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
    "Hidden/TerrainEngine/Details/Vertexlit",
    "Hidden/TerrainEngine/Details/WavingDoublePass",
};

// The type test comes before the cast, so an ID that now names an object of another type gives
// null instead of a wrong pointer.
template <class T> T* Resolve(int32_t id)
{
    Object* o = DereferenceInstanceID(id);
    return o != nullptr && o->Is<T>() ? static_cast<T*>(o) : nullptr;
}

Shader* FindShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapper();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

// Lengths up to 0.00001 give the zero vector, which avoids a division by almost nothing. Render
// meets this when the camera looks straight down: world up then lies wholly on the camera's z
// axis, and nothing is left once z is dropped.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.00001f ? v / length : Vector3f(0, 0, 0);
}

void SetVector(ShaderPropertySheet& sheet, const char* name, float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    sheet.SetVector(FastPropertyName(name).index, v);
}
} // namespace

// Makes one material per render mode, with Diffuse standing in for a shader that is not found. A
// mode whose material cannot be created keeps ID 0. The error is logged after the loop, so several
// missing shaders give one message.
DetailRenderer::DetailRenderer(TerrainData* data, const Vector3f& terrainPosition)
    : m_TerrainData(data != nullptr ? data->GetInstanceID() : 0), m_TerrainPosition(terrainPosition)
{
    bool missing = false;
    for (int mode = 0; mode < kRenderModeCount; ++mode)
    {
        Shader* shader = FindShader(kDetailShaders[mode]);
        if (shader == nullptr)
        {
            missing = true;
            shader = FindShader("Diffuse");
        }
        Material* material = Material::CreateMaterial(shader, 61);
        if (material == nullptr)
            continue;
        material->SetFloat(FastPropertyName("_Cutoff").index, 0.375f);
        m_Materials[mode] = material->GetInstanceID();
    }
    if (missing)
        LogErrorObjectF(0, "%s", kUnableToFindShaders);
}

DetailRenderer::~DetailRenderer()
{
    for (int mode = 0; mode < kRenderModeCount; ++mode)
    {
        if (Material* m = Resolve<Material>(m_Materials[mode]))
            DestroySingleObject(m);
        m_Materials[mode] = 0;
        // Gives up this renderer's own reference; intermediate renderers that still hold the sheet
        // keep it alive.
        if (m_Sheets[mode] != nullptr)
            m_Sheets[mode]->Release(kMemShader);
        m_Sheets[mode] = nullptr;
        for (auto& [key, entry] : m_PatchMeshes[mode])
        {
            entry.initialised = false;
            DestroyEntry(entry);
        }
        m_PatchMeshes[mode].clear();
    }
}

// Looks the mesh up by its ID and compares pointers, so a mesh that is already gone is never
// dereferenced. The entry stays in its map, and a second call finds null and does nothing; callers
// erase the entry themselves.
void DetailRenderer::DestroyEntry(DetailPatchMesh& entry)
{
    // The mesh may have gone with a sweep of every object at shutdown.
    if (entry.mesh != nullptr && Resolve<Mesh>(entry.meshID) == entry.mesh)
        DestroySingleObject(entry.mesh);
    entry.mesh = nullptr;
    entry.meshID = 0;
}

// Finds or builds the cache entry of one patch. Density and m_TerrainSize matter only on the first
// request, so a cached mesh keeps the values it was built with until its entry is dropped. Render
// sets m_TerrainSize before it calls this. The reference stays good while other patches are
// inserted, because std::map does not move its nodes.
DetailPatchMesh& DetailRenderer::GetPatchMesh(int x, int y, int renderMode, float density)
{
    TerrainData* data = Resolve<TerrainData>(m_TerrainData);
    const int patchCount = data != nullptr ? data->GetDetailDatabase().m_PatchCount : 0;
    // Row by row numbering: with 16 patches a side, patch (3, 2) has key 3 + 2 * 16 = 35.
    const int key = x + y * patchCount;
    auto [at, inserted] = m_PatchMeshes[renderMode].try_emplace(key);
    DetailPatchMesh& entry = at->second;
    if (inserted)
    {
        entry.x = x;
        entry.y = y;
        entry.initialised = true;
        if (data != nullptr)
            entry.mesh = data->GetDetailDatabase().BuildPatchMesh(x, y, m_TerrainSize, renderMode, density);
        entry.meshID = entry.mesh != nullptr ? entry.mesh->GetInstanceID() : 0;
        // A patch without a mesh is remembered as empty, so later passes do not try to build it
        // again.
        entry.empty = entry.mesh == nullptr;
    }
    entry.lastUsed = m_RenderCount;
    return entry;
}

// Drops cached meshes whose patch is flagged dirty, so the next Render that reaches them builds
// them afresh. The flags are read here but not reset, so this has to run before they are cleared.
void DetailRenderer::ReleaseDirtyPatches()
{
    TerrainData* data = Resolve<TerrainData>(m_TerrainData);
    if (data == nullptr)
        return;
    DetailDatabase& db = data->GetDetailDatabase();
    for (auto& map : m_PatchMeshes)
        for (auto it = map.begin(); it != map.end();)
        {
            // A negative patch count is raised to 0 before the cast, which would otherwise turn it
            // into a huge index.
            const size_t at = size_t(it->second.x) + size_t(it->second.y) * size_t(std::max(db.m_PatchCount, 0));
            if (at < db.m_Patches.size() && db.m_Patches[at].m_Dirty)
            {
                DestroyEntry(it->second);
                it = map.erase(it);
            }
            else
                ++it;
        }
}

void DetailRenderer::ClearPatchMeshes()
{
    for (auto& map : m_PatchMeshes)
    {
        for (auto& [key, entry] : map)
            DestroyEntry(entry);
        map.clear();
    }
}

void DetailRenderer::Render(Camera& camera, int layer, bool buildPatches, float detailDistance, float density)
{
    DetailCamera view;
    view.position = camera.GetPosition();
    const Matrix4x4f& worldToCamera = camera.GetWorldToCameraMatrix();
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    // World up is taken into camera space, loses its depth part and goes back to world space. The
    // result lies in the view plane, so it stays at right angles to the view direction however the
    // camera is pitched.
    Vector3f up = worldToCamera.MultiplyVector3(Vector3f(0, 1, 0));
    up.z = 0.0f;
    view.up = NormalizedOrZero(cameraToWorld.MultiplyVector3(up));
    view.back = NormalizedOrZero(cameraToWorld.MultiplyVector3(Vector3f(0, 0, -1)));
    Plane planes[6];
    // The planes live on this stack frame, so the view that points to them must not outlast the
    // call below.
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);
    view.planes = planes;
    Render(&camera, view, layer, buildPatches, detailDistance, density, nullptr);
}

void DetailRenderer::Render(Camera* camera, const DetailCamera& view, int layer, bool buildPatches,
                            float detailDistance, float density, dynamic_array<IntermediateRenderer*>* sink)
{
    density = std::clamp(density, 0.0f, 1.0f);
    // NaN passes through std::clamp because its comparisons are all false; the negated test
    // catches it and makes it 0.
    if (!(density >= 0.0f))
        density = 0.0f;
    TerrainData* data = Resolve<TerrainData>(m_TerrainData);
    if (data == nullptr)
        return;
    DetailDatabase& db = data->GetDetailDatabase();
    // The waving clock moves only in play mode. A frame of 0.02 s at strength 0.5 adds 0.02 * 0.5
    // * 0.05 = 0.0005.
    if (GetPlayModeFlag())
        if (TimeManager* time = GetTimeManagerPtr())
            m_WaveTime += time->GetDeltaTime() * db.m_WavingGrassStrength * 0.05f;
    // Raised before any patch is visited, so entries touched in this pass carry a newer stamp than
    // the rest.
    ++m_RenderCount;
    const Heightmap& map = data->GetHeightmap();
    m_TerrainSize = Vector3f(map.m_Scale.x * float(map.m_Width - 1), map.m_Scale.y,
                             map.m_Scale.z * float(map.m_Height - 1));

    // The patch loop below indexes m_Patches without a check, so it needs at least P * P entries.
    // The product is taken in size_t, where it does not overflow as int could.
    const int P = db.m_PatchCount;
    if (P <= 0 || size_t(P) * size_t(P) > db.m_Patches.size())
        return;
    // The atlas has to be rebuilt before its texture ID is given to the materials.
    if (db.m_IsPrototypesDirty)
        db.GenerateTextureAtlas();
    const int mainTex = FastPropertyName("_MainTex").index;
    for (int32_t id : m_Materials)
        if (Material* m = Resolve<Material>(id); m != nullptr && m->HasProperty(mainTex))
            m->SetTextureInstanceID(mainTex, db.m_AtlasTexture != nullptr ? db.m_AtlasTexture->GetInstanceID() : 0);

    // The camera in terrain space, the space of the mesh bounds before they are shifted.
    const Vector3f c = view.position - m_TerrainPosition;
    const float A = detailDistance * detailDistance;
    const float width = m_TerrainSize.x, length = m_TerrainSize.z;
    if (!(width > 0.0f) || !(length > 0.0f))
        return;
    // The window of patches within reach, kept inside the terrain; the
    // sums stay in floats so a far camera cannot overflow them.
    auto clampPatch = [P](float v) { return int(std::clamp(v, 0.0f, float(P - 1))); };
    // The centre is rounded to the nearest patch border, and the extra 1 in the radius makes up
    // for the rounding. With 16 patches over 160 units, a camera at 34 and a reach of 25, the
    // centre is 3 and the radius 4, so the window -1 to 7 is cut to 0 to 7.
    const float cx = std::floor(float(P) * c.x / width + 0.5f);
    const float cz = std::floor(float(P) * c.z / length + 0.5f);
    const float rx = std::ceil(float(P) * detailDistance / width) + 1.0f;
    const float rz = std::ceil(float(P) * detailDistance / length) + 1.0f;
    const int x0 = clampPatch(cx - rx), x1 = clampPatch(cx + rx);
    const int z0 = clampPatch(cz - rz), z1 = clampPatch(cz + rz);

    bool takesPart[kRenderModeCount] = {true, true, true};
    if (m_BillboardSupportOverride >= 0)
        takesPart[0] = m_BillboardSupportOverride != 0;
    else
    {
        Material* billboard = Resolve<Material>(m_Materials[0]);
        Shader* shader = billboard != nullptr ? billboard->GetShader() : nullptr;
        takesPart[0] = shader != nullptr && shader->IsSupported();
    }

    // Only what this pass finds visible is drawn: entries it does not
    // visit (outside the window, or of a mode not taking part) stay hidden.
    for (auto& m : m_PatchMeshes)
        for (auto& [key, entry] : m)
            entry.visible = false;
    for (int y = z0; y <= z1; ++y)
        for (int x = x0; x <= x1; ++x)
        {
            // A patch without objects gets no entry, and one cached earlier is not stamped, so it
            // can be evicted below.
            if (db.m_Patches[size_t(x) + size_t(y) * size_t(P)].numberOfObjects.empty())
                continue;
            for (int mode = 0; mode < kRenderModeCount; ++mode)
            {
                if (!takesPart[mode])
                    continue;
                DetailPatchMesh& entry = GetPatchMesh(x, y, mode, density);
                if (entry.empty || entry.mesh == nullptr)
                {
                    entry.visible = false;
                    continue;
                }
                AABB bounds = entry.mesh->GetBounds();
                // No distance draws nothing, even from inside a patch's box.
                bool visible = A > 0.0f && SqrDistancePointAABB(c, bounds) <= A;
                // The distance test above works in terrain space and the frustum test in world
                // space, so the shift belongs between them. It changes a local copy, not the
                // mesh's bounds.
                bounds.center += m_TerrainPosition;
                if (visible && view.planes != nullptr)
                    visible = IntersectAABBFrustum(bounds, view.planes);
                entry.visible = visible;
            }
        }

    const Vector3f right = NormalizedOrZero(Cross(view.back, view.up));
    const bool linear = GetActiveColorSpace() == 1;
    ColorRGBAf tint = db.WavingGrassTint;
    if (linear)
        tint = ColorRGBAf(GammaToLinearSpace(tint.r), GammaToLinearSpace(tint.g), GammaToLinearSpace(tint.b), tint.a);
    Matrix4x4f world;
    world.SetTranslate(m_TerrainPosition);
    for (int mode = 0; mode < kRenderModeCount; ++mode)
    {
        // Last frame's renderers let go of their sheet after the present: a
        // sheet only this renderer holds is written again in place, so a
        // steady frame allocates none.
        ShaderPropertySheet* sheet = m_Sheets[mode];
        // A sheet that others still hold is left untouched and replaced, so renderers already
        // queued keep the values they were given.
        if (sheet == nullptr || sheet->GetRefCount() != 1)
        {
            if (sheet != nullptr)
                sheet->Release(kMemShader);
            sheet = NewWithLabel<ShaderPropertySheet>(kMemShader, kMemShader);
            m_Sheets[mode] = sheet;
        }
        sheet->SetFloat(FastPropertyName("_maxDistanceSqr").index, A);
        // The last component is the reciprocal of the squared distance: a reach of 50 gives 1 /
        // 2500 = 0.0004, and a reach of 0 gives 0 instead of a division by zero.
        SetVector(*sheet, "_CameraPosition", c.x, c.y, c.z, A > 0.0f ? 1.0f / A : 0.0f);
        SetVector(*sheet, "_WaveAndDistance", m_WaveTime, db.m_WavingGrassSpeed * 0.4f,
                  mode == 1 ? 0.0f : db.m_WavingGrassAmount * 6.0f, A);
        SetVector(*sheet, "_WavingTint", tint.r, tint.g, tint.b, tint.a);
        SetVector(*sheet, "_CameraRight", right.x, right.y, right.z, 0.0f);
        SetVector(*sheet, "_CameraUp", view.up.x, view.up.y, view.up.z, 0.0f);
        // Has to follow the last value written and come before the sheet is handed to a renderer.
        sheet->ComputeHash();
        if (!takesPart[mode])
            continue;
        for (auto& [key, entry] : m_PatchMeshes[mode])
        {
            if (!entry.visible || entry.mesh == nullptr)
                continue;
            MeshIntermediateRenderer* r =
                MeshIntermediateRenderer::CreateUnlisted(world, entry.mesh, m_Materials[mode], layer, 0, true, 0);
            if (r == nullptr)
                continue;
            r->SetCustomProperties(sheet);
            for (int which = 0; which < 2; ++which)
            {
                // 0xFFFF means no lightmap and is passed on as -1, which the unsigned 16-bit field
                // cannot hold.
                r->SetLightmapIndex(m_LightmapIndices[which] == 0xFFFF ? -1 : int(m_LightmapIndices[which]), which);
                r->SetLightmapST(m_LightmapScaleOffsets[which], which);
            }
            // A renderer goes to exactly one taker; with neither camera nor sink it is destroyed
            // here so that it does not leak.
            if (camera != nullptr)
                camera->AddIntermediateRenderer(r);
            else if (sink != nullptr)
                sink->push_back(r);
            else
                DestroyIntermediateRenderer(r);
        }
    }

    // Evicts the entries this pass did not touch. Meshes just given to renderers carry the current
    // stamp and survive.
    if (buildPatches)
        for (auto& map : m_PatchMeshes)
            for (auto it = map.begin(); it != map.end();)
            {
                if (it->second.lastUsed < m_RenderCount)
                {
                    DestroyEntry(it->second);
                    it = map.erase(it);
                }
                else
                    ++it;
            }
}
