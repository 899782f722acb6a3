/*
 * Keeps the list of active terrains and, for each camera, turns them into drawn patches, details
 * and trees. The camera's cull callback reaches the single global manager, which works in passes
 * over the terrains that qualify: prepare each and pick patch levels, link neighbouring patch
 * trees, even out levels across the links, then draw. Other calls answer height, size and mesh
 * queries from a TerrainData, or rewrite lightmap indices packed as two 16-bit halves. Module
 * callbacks create and destroy the manager; the terrains in the list are borrowed, not owned.
 */
#include "Runtime/Terrain/TerrainManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleCallbackRegistry.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/ComponentRequirement.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainTreeRenderer.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/PatchQuadTree.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainStartup.h"
#include "Runtime/Transform/Transform.h"

namespace
{
TerrainManager* g_Manager = nullptr;
TerrainColliderHook g_ColliderHook = nullptr;

TerrainData* AsTerrainData(Object* o)
{
    return o != nullptr && o->Is<TerrainData>() ? static_cast<TerrainData*>(o) : nullptr;
}

Terrain* ResolveTerrain(const PPtr<Terrain>& ref)
{
    Object* o = DereferenceInstanceID(ref.GetInstanceID());
    return o != nullptr && o->Is<Terrain>() ? static_cast<Terrain*>(o) : nullptr;
}

void CullTerrainsForCamera(Camera& camera, const CameraCullingParameters& parameters)
{
    if (g_Manager != nullptr)
        g_Manager->CullAllTerrains(camera, parameters.cullingMask);
}

void NoModuleStep() {}
} // namespace

TerrainManager* GetTerrainManager()
{
    return g_Manager;
}

TerrainManager::TerrainManager() = default;
TerrainManager::~TerrainManager() = default;

void* TerrainManager::GetPhysicsHeightField(Heightmap& heightmap)
{
    if (heightmap.GetPhysicsHeightField() == nullptr)
        heightmap.CreatePhysicsHeightField();
    return heightmap.GetPhysicsHeightField();
}

// Samples sit on the cell corners, so n samples span n - 1 cells: 513 samples at scale 2 give
// 1024. The y scale is passed through unchanged.
Vector3f TerrainManager::GetHeightmapSize(const Heightmap& heightmap)
{
    return Vector3f(heightmap.m_Scale.x * float(heightmap.m_Width - 1), heightmap.m_Scale.y,
                    heightmap.m_Scale.z * float(heightmap.m_Height - 1));
}

bool TerrainManager::GetInterpolatedHeight(Object* terrainData, const Vector3f& terrainPosition,
                                           const Vector3f& point, float& outHeight)
{
    TerrainData* data = AsTerrainData(terrainData);
    if (data == nullptr)
        return false;
    const Heightmap& map = data->GetHeightmap();
    // Sampling needs a full grid, so an empty array, or one that doesn't match width times height,
    // is turned down here.
    if (map.m_Heights.empty() || map.m_Heights.size() != size_t(map.m_Width) * size_t(map.m_Height))
        return false;
    // u and v are fractions of the terrain's extent, both ends included: a point 256 units in on a
    // 1024-unit side gives 0.25. The range tests are negated so that a NaN, which fails every
    // comparison, also returns false. outHeight is written only on success.
    const float u = (point.x - terrainPosition.x) * (1.0f / (map.m_Scale.x * float(map.m_Width - 1)));
    if (!(u >= 0.0f && u <= 1.0f))
        return false;
    const float v = (1.0f / (map.m_Scale.z * float(map.m_Height - 1))) * (point.z - terrainPosition.z);
    if (!(v >= 0.0f && v <= 1.0f))
        return false;
    outHeight = terrainPosition.y + map.GetInterpolatedHeight(u, v);
    return true;
}

bool TerrainManager::CreatePatchMeshes(Object* terrainData, const Vector3f& position, dynamic_array<Mesh*>& out)
{
    TerrainData* data = AsTerrainData(terrainData);
    if (data == nullptr)
        return false;
    PatchQuadTree tree(data, position);
    const int levels = tree.GetLevelCount();
    // With 3 levels n is 8 and 64 entries come out, patch (x, y) at y * 8 + x. A patch that yields
    // no mesh still takes its slot as null, so positions hold and callers must check each entry.
    const int n = 1 << levels;
    out.clear();
    out.reserve(size_t(n) * size_t(n));
    char name[256];
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            Mesh* mesh = BuildPatchMesh(x, y, 0, data->GetHeightmap(), nullptr);
            if (mesh != nullptr)
            {
                std::snprintf(name, sizeof(name), "%s[%i][%i]", data->GetName(), x, y);
                mesh->SetName(name);
            }
            out.push_back(mesh);
        }
    return true;
}

// The tree supplies the patches' boxes, so a mesh is built only for those that pass the overlap
// test. Skipped patches leave no entry, so a position in the list says nothing about x and y.
bool TerrainManager::CollectPatchMeshData(Object* terrainData, const Vector3f& position,
                                          dynamic_array<SharedMeshData*>& out, const AABB& box)
{
    TerrainData* data = AsTerrainData(terrainData);
    if (data == nullptr)
        return false;
    out.clear();
    PatchQuadTree tree(data, position);
    const int n = 1 << tree.GetLevelCount();
    const Heightmap& map = data->GetHeightmap();
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            const PatchNode* node = tree.FindNode(x, y, 0);
            if (node == nullptr)
                continue;
            // Boxes overlap when, on each axis, the centres are closer than the two half-sizes
            // together: extents 1 and 1 with centres 2 apart give 2 < 2, which fails, so boxes
            // that just touch are left out.
            const Vector3f d = node->bounds.center - box.center;
            const Vector3f e = node->bounds.extent + box.extent;
            if (!(std::fabs(d.x) < e.x && std::fabs(d.y) < e.y && std::fabs(d.z) < e.z))
                continue;
            Mesh* mesh = BuildPatchMesh(x, y, 0, map, nullptr);
            if (mesh == nullptr)
                continue;
            // Positions only.
            mesh->RemoveChannel(kShaderChannelNormal);
            mesh->RemoveChannel(kShaderChannelTexCoord0);
            mesh->RemoveChannel(kShaderChannelTexCoord1);
            SharedMeshData* shared = mesh->GetSharedMeshData();
            // The reference is taken before the mesh is destroyed, since the mesh's own hold on
            // the data ends there and the caller's must keep it alive.
            shared->AddRef();
            out.push_back(shared);
            DestroySingleObject(mesh);
        }
    return true;
}

void TerrainManager::CullAllTerrains(Camera& camera, uint32_t layerMask)
{
    CullAllTerrains(&camera, MakePatchLODCamera(camera), layerMask);
}

// Every listed terrain finishes one pass before the next pass starts: evening out levels across a
// border needs the levels on both sides already chosen for this camera, and drawing needs the
// evened-out result.
void TerrainManager::CullAllTerrains(Camera* camera, const PatchLODCamera& lodCamera, uint32_t layerMask)
{
    struct Entry
    {
        Terrain* terrain;
        CameraRenderers* renderers;
    };
    dynamic_array<Entry> listed(kMemTempAlloc);
    listed.reserve(m_Active.size());
    for (Terrain* t : m_Active)
    {
        GameObject* go = t->GetGameObjectPtr();
        // A terrain without a game object counts as layer 0; layer 8, for instance, is tested
        // against bit 0x100.
        const uint32_t layer = go != nullptr ? go->GetLayer() : 0;
        if ((layerMask & (1u << (layer & 31))) == 0 || camera == nullptr)
            continue;
        const Vector3f p = t->GetPosition();
        if (!t->m_HasLastPosition || p.x != t->m_LastPosition.x || p.y != t->m_LastPosition.y ||
            p.z != t->m_LastPosition.z)
        {
            // The first cull only stores the position.
            if (t->m_HasLastPosition)
                t->FlushRenderers();
            t->m_LastPosition = p;
            t->m_HasLastPosition = true;
        }
        t->RemoveStaleRenderers();
        // The base map is built before the materials bind it; the materials'
        // refresh may ask for another build (their needs changed).
        if (TerrainData* painted = t->GetTerrainData(); painted != nullptr && painted->GetSplatDatabase().m_BasemapDirty)
            painted->GetSplatDatabase().RecalculateBasemap(false);
        t->ApplyPendingChanges();
        // ApplyPendingChanges can set the dirty flag again, so the map is built once more and the
        // materials are then updated to take up the new one.
        if (TerrainData* painted = t->GetTerrainData(); painted != nullptr && painted->GetSplatDatabase().m_BasemapDirty)
        {
            painted->GetSplatDatabase().RecalculateBasemap(false);
            if (SplatMaterials* splat = t->GetSplatMaterials())
                splat->Update();
        }
        CameraRenderers* r = t->GetCameraRenderers(*camera, true);
        if (r == nullptr)
            continue;
        TerrainData* data = t->GetTerrainData();
        if (data == nullptr)
            continue;
        const Heightmap& map = data->GetHeightmap();
        // Width or depth comes to zero for a one-sample side or a zero scale; such a terrain is
        // left out of all later passes.
        if (map.m_Scale.x * float(map.m_Width - 1) == 0.0f || map.m_Scale.z * float(map.m_Height - 1) == 0.0f)
            continue;
        listed.push_back(Entry{t, r});
        // With m_RenderParts equal to 1 the splat distance becomes FLT_MAX, so no finite distance
        // lies beyond it.
        if (t->DrawsHeightmap())
            r->patchTree->SelectLOD(lodCamera, t->m_HeightmapMaximumLOD, t->m_HeightmapPixelError,
                                    t->m_RenderParts == 1 ? FLT_MAX : t->m_SplatMapDistance);
    }

    // Neighbours: only those culled for this camera with their heightmaps drawn.
    static const char* const kSideWarnings[4] = {
        "Left neighbor of the terrain has a different heightmap resolution. Stop neighboring.",
        "Top neighbor of the terrain has a different heightmap resolution. Stop neighboring.",
        "Right neighbor of the terrain has a different heightmap resolution. Stop neighboring.",
        "Bottom neighbor of the terrain has a different heightmap resolution. Stop neighboring.",
    };
    for (Entry& e : listed)
    {
        Terrain& t = *e.terrain;
        if (!t.DrawsHeightmap())
            continue;
        const PPtr<Terrain>* refs[4] = {&t.m_LeftNeighbor, &t.m_TopNeighbor, &t.m_RightNeighbor, &t.m_BottomNeighbor};
        PatchQuadTree* trees[4] = {nullptr, nullptr, nullptr, nullptr};
        for (int side = 0; side < 4; ++side)
        {
            Terrain* n = ResolveTerrain(*refs[side]);
            if (n == nullptr || !n->DrawsHeightmap())
                continue;
            CameraRenderers* nr = n->GetCameraRenderers(*camera, false);
            if (nr == nullptr)
                continue;
            if (nr->patchTree->GetLevelCount() != e.renderers->patchTree->GetLevelCount())
            {
                // The flag is kept per side, so a lasting mismatch is logged once for that side
                // rather than at each cull.
                if (!t.m_WarnedNeighbor[side])
                {
                    t.m_WarnedNeighbor[side] = true;
                    LogWarningObjectF(t.GetInstanceID(), "%s", kSideWarnings[side]);
                }
                continue;
            }
            trees[side] = nr->patchTree;
        }
        // trees is filled in the order left, top, right, bottom, but is passed as left, right,
        // top, bottom; hence 0, 2, 1, 3. A null entry stands for a side without a usable
        // neighbour, and passing all four each time replaces the links of the last cull.
        e.renderers->patchTree->SetNeighbours(trees[0], trees[2], trees[1], trees[3]);
    }
    for (Entry& e : listed)
        if (e.terrain->DrawsHeightmap())
            e.renderers->patchTree->EnforceNeighbourLevels(e.renderers->patchTree->GetRoot());

    for (Entry& e : listed)
    {
        Terrain& t = *e.terrain;
        if (t.DrawsHeightmap())
            DrawHeightmap(t, *e.renderers, camera);
        if (t.DrawsDetails())
        {
            GameObject* go = t.GetGameObjectPtr();
            e.renderers->detailRenderer->Render(*camera, go != nullptr ? int(go->GetLayer()) : 0,
                                                t.m_BuildDetailPatches, t.m_DetailObjectDistance,
                                                t.m_DetailObjectDensity);
        }
        if (t.DrawsTrees())
        {
            GameObject* go = t.GetGameObjectPtr();
            e.renderers->treeRenderer->PrepareForCamera(*camera, go != nullptr ? int(go->GetLayer()) : 0,
                                                        t.m_TreeDistance, t.m_TreeBillboardDistance,
                                                        t.m_TreeCrossFadeLength);
        }
    }
}

// Expects a terrain from the cull's list: its data is used without a null check because the cull
// has already dropped terrains without any.
void TerrainManager::DrawHeightmap(Terrain& t, CameraRenderers& renderers, Camera* camera)
{
    TerrainData* data = t.GetTerrainData();
    PatchRenderParameters params;
    params.camera = camera;
    GameObject* go = t.GetGameObjectPtr();
    params.layer = go != nullptr ? int(go->GetLayer()) : 0;
    params.castShadows = t.m_CastShadows;
    params.reflectionProbeUsage = t.m_ReflectionProbeUsage;
    Transform* transform = go != nullptr ? go->GetTransform() : nullptr;
    params.probeAnchor = t.m_ReflectionProbeUsage > 0 && transform != nullptr ? transform->GetInstanceID() : 0;
    // The array lives in this stack frame and params only points at it, so it must stay in scope
    // until UpdateRenderers returns.
    int32_t passes[SplatMaterials::kMaxPassMaterials] = {};
    if (SplatMaterials* splat = t.GetSplatMaterials())
    {
        params.passMaterialCount = splat->GetPassMaterials(passes);
        params.farMaterial = splat->GetBaseMapMaterial();
    }
    params.passMaterials = passes;
    renderers.patchTree->UpdateRenderers(renderers.patchTree->GetRoot(), data->GetHeightmap(), params);
}

// Goes through the Terrain objects found in memory, not just the active list, and leaves
// persistent ones alone. Both 16-bit halves end as 0xFFFF, with a scale of 1 and an offset of 0 in
// both slots.
void TerrainManager::ClearLightmapData()
{
    dynamic_array<Object*> terrains(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<Terrain>(), terrains, false);
    for (Object* o : terrains)
    {
        if (o->IsPersistent())
            continue;
        Terrain* t = static_cast<Terrain*>(o);
        t->SetLightmapIndices((t->GetLightmapIndices() & 0xFFFF0000u) | 0xFFFFu);
        t->SetLightmapIndices(0xFFFFFFFFu);
        t->SetLightmapScaleOffset(Vector4f(1, 1, 0, 0), 0);
        t->SetLightmapScaleOffset(Vector4f(1, 1, 0, 0), 1);
    }
}

// New terrains go to the end, so the first active terrain is the one added earliest of those still
// listed; the search keeps a second call from listing it twice.
void TerrainManager::AddTerrain(Terrain& terrain)
{
    if (std::find(m_Active.begin(), m_Active.end(), &terrain) == m_Active.end())
        m_Active.push_back(&terrain);
}

// A terrain that is not listed is no error. The list holds plain pointers, so a terrain must be
// taken out before it is destroyed.
void TerrainManager::RemoveTerrain(Terrain& terrain)
{
    m_Active.remove(&terrain);
}

void TerrainManager::UnloadGraphicsResources()
{
    for (Terrain* t : m_Active)
        for (CameraRenderers& set : t->GetCameraRendererList())
            set.patchTree->ReleaseGraphicsResources();
}

void TerrainManager::WalkActiveTerrains() const
{
    for (Terrain* t : m_Active)
        (void)t;
}

int32_t TerrainManager::GetBaseMapMaterial(Terrain& terrain) const
{
    SplatMaterials* splat = terrain.GetSplatMaterials();
    return splat != nullptr ? splat->GetBaseMapMaterial() : 0;
}

int TerrainManager::GetMainTexProperty()
{
    return GetTerrainShaderIds().mainTex.index;
}

AABB TerrainManager::GetTerrainBounds(Terrain& terrain)
{
    return terrain.GetWorldBounds();
}

TerrainData* TerrainManager::GetTerrainData(Terrain& terrain)
{
    return terrain.GetTerrainData();
}

Vector3f TerrainManager::GetTerrainPosition(Terrain& terrain)
{
    return terrain.GetPosition();
}

Mesh* TerrainManager::GetTerrainQuadMesh(Terrain& terrain)
{
    return terrain.GetQuadMesh();
}

// The static index goes in the low 16 bits, the dynamic one in the high 16. With offsets 5 and 2,
// indices 3 and 0xFFFF become 8 and 0xFFFF, packed as 0xFFFF0008. Each sum wraps at 16 bits.
void TerrainManager::OffsetLightmapIndices(const int32_t* objects, int count, int staticOffset, int dynamicOffset)
{
    for (int i = 0; i < count; ++i)
    {
        Object* o = instance_id_map_detail::FindLive(objects[i]);
        if (o == nullptr || !o->Is<Terrain>())
            continue;
        Terrain* t = static_cast<Terrain*>(o);
        uint32_t s = t->m_LightmapIndex, d = t->m_LightmapIndexDynamic;
        if (s < 0xFFFEu)
            s = (s + uint32_t(staticOffset)) & 0xFFFFu;
        if (d < 0xFFFEu)
            d = (d + uint32_t(dynamicOffset)) & 0xFFFFu;
        t->SetLightmapIndices(s | d << 16);
    }
}

// An index below the threshold is kept, as are 0xFFFE and 0xFFFF. Unsigned wrap-around makes
// negative deltas work: threshold 4 and delta 0xFFFFFFFF turn 6 into 5 and leave 3 as it is.
void TerrainManager::ShiftLightmapIndices(uint64_t staticPair, uint64_t dynamicPair)
{
    auto shift = [](uint32_t i, uint64_t pair) {
        const uint32_t threshold = uint32_t(pair);
        const uint32_t delta = uint32_t(pair >> 32);
        return i >= threshold && i < 0xFFFEu ? (i + delta) & 0xFFFFu : i;
    };
    for (Terrain* t : m_Active)
    {
        const uint32_t s = shift(t->m_LightmapIndex, staticPair);
        const uint32_t d = shift(t->m_LightmapIndexDynamic, dynamicPair);
        t->SetLightmapIndices(s | d << 16);
    }
}

// Null data is allowed: the terrain is then given id 0, and the collider hook still runs and
// receives the null.
GameObject* TerrainManager::CreateTerrainGameObject(TerrainData* data)
{
    GameObject* go = CreateGameObjectWithComponents("Terrain", true, 0, "Transform", "Terrain", nullptr);
    if (go == nullptr)
        return nullptr;
    if (Terrain* t = static_cast<Terrain*>(go->QueryComponentByType(TypeOf<Terrain>())))
        t->SetTerrainData(data != nullptr ? data->GetInstanceID() : 0);
    if (g_ColliderHook != nullptr)
        g_ColliderHook(*go, data);
    return go;
}

TerrainColliderHook SetTerrainColliderHook(TerrainColliderHook hook)
{
    const TerrainColliderHook previous = g_ColliderHook;
    g_ColliderHook = hook;
    return previous;
}

void CreateTerrainManager()
{
    if (g_Manager != nullptr)
        return;
    g_Manager = NewWithLabel<TerrainManager>(kMemTerrain);
    SetITerrainManager(g_Manager);
    SetCameraTerrainCullFunction(&CullTerrainsForCamera);
}

// Clears the engine's interface pointer only while it still names this manager, so a replacement
// installed since is left in place. The camera callback goes before the object does.
void DestroyTerrainManager()
{
    if (g_Manager == nullptr)
        return;
    if (GetITerrainManager() == g_Manager)
        SetITerrainManager(nullptr);
    SetCameraTerrainCullFunction(nullptr);
    DeleteObjectWithLabel(g_Manager, kMemTerrain);
    g_Manager = nullptr;
}

// One check on the first callback stands for all three, as they are registered together; a second
// call adds nothing.
void RegisterTerrainManagerCallbacks()
{
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    if (registry.initializeModule.IsRegistered(&CreateTerrainManager))
        return;
    registry.initializeModule.Register(&CreateTerrainManager);
    registry.registerModuleClasses.Register(&NoModuleStep);
    registry.cleanupModule.Register(&DestroyTerrainManager);
}
