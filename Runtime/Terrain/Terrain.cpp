/*
 * Connects a terrain component to its data, its materials and the renderers kept per camera.
 * Joining the manager makes the splat materials and registers the game object as a user of the
 * data; leaving undoes both and drops the renderers. Changes of the data gather as flags in
 * m_PendingChanges, and ApplyPendingChanges hands them to the camera sets that exist, so it
 * belongs before those sets are used. GetCameraRenderers finds or makes the set for a camera,
 * giving it the current position and lightmap values. Later lightmap changes are pushed into the
 * existing sets.
 */
#include "Runtime/Terrain/Terrain.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/PatchQuadTree.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainTreeRenderer.h"
#include "Runtime/Transform/Transform.h"

IMPLEMENT_OBJECT_SERIALIZE(Terrain)

// ---- the component ----

namespace
{
// CameraRenderers has no destructor, so dropping a set from the list frees nothing by itself; this
// has to run first. The camera is not owned and is left alone.
void DestroyCameraRenderers(CameraRenderers& set)
{
    DeleteObjectWithLabel(set.patchTree, kMemTerrain);
    set.patchTree = nullptr;
    DeleteObjectWithLabel(set.detailRenderer, kMemTerrain);
    set.detailRenderer = nullptr;
    DeleteObjectWithLabel(set.treeRenderer, kMemTerrain);
    set.treeRenderer = nullptr;
}

// The stamp by which camera sets age. Without a time manager it is 0, so a set stamped in that
// state has an age of 0 and does not expire.
uint32_t CurrentFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? uint32_t(time->GetFrameCount()) : 0u;
}
} // namespace

Terrain::Terrain(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // m_QuadMesh is already null from its initialiser, so Reset has no mesh to destroy here.
    Reset();
}

Terrain::~Terrain() = default;

// Puts the settings back to the values the header's initialisers give, so a new default has to be
// entered in both places. The data and template references, the manager state and the camera sets
// are not touched.
void Terrain::Reset()
{
    Behaviour::Reset();
    m_TreeDistance = 5000.0f;
    m_TreeBillboardDistance = 50.0f;
    m_TreeCrossFadeLength = 5.0f;
    m_TreeMaximumFullLODCount = 50;
    m_DetailObjectDistance = 80.0f;
    m_DetailObjectDensity = 1.0f;
    m_HeightmapPixelError = 5.0f;
    m_SplatMapDistance = 1000.0f;
    m_HeightmapMaximumLOD = 0;
    m_CastShadows = m_DrawHeightmap = m_DrawTreesAndFoliage = true;
    m_ReflectionProbeUsage = 1;
    m_MaterialType = 0;
    m_LegacySpecular = ColorRGBA32(127, 127, 127, 255);
    m_LegacyShininess = 0.078125f;
    m_LightmapIndex = m_LightmapIndexDynamic = 0xFFFF;
    m_LightmapTilingOffset = m_LightmapTilingOffsetDynamic = Vector4f(1, 1, 0, 0);
    m_BakeLightProbesForTrees = true;
    m_DynamicUVST = m_ChunkDynamicUVST = Vector4f(1, 1, 0, 0);
    m_TreeLODBiasScale = 1.0f;
    m_BuildDetailPatches = true;
    m_RenderParts = 7;
    if (m_QuadMesh != nullptr)
        DestroySingleObject(m_QuadMesh);
    m_QuadMesh = nullptr;
    m_LeftNeighbor = m_RightNeighbor = m_BottomNeighbor = m_TopNeighbor = PPtr<Terrain>();
}

void Terrain::CleanupOnDestroy()
{
    // Leaving the manager reads the game object for the user id and resolves the data, so it runs
    // before the base class cleans up.
    if (m_IsInManager)
        RemoveFromManager();
    if (m_QuadMesh != nullptr)
        DestroySingleObject(m_QuadMesh);
    m_QuadMesh = nullptr;
    // The patch trees were handed this same pointer, so it is released after RemoveFromManager has
    // flushed them.
    if (m_PropertySheet != nullptr)
        m_PropertySheet->Release(kMemShader);
    m_PropertySheet = nullptr;
    Behaviour::CleanupOnDestroy();
}

// Resolves the id at each call and checks the type, so data that is gone, or an id of another kind
// of object, gives null. Callers have to test for it.
TerrainData* Terrain::GetTerrainData() const
{
    Object* o = DereferenceInstanceID(m_TerrainData.GetInstanceID());
    return o != nullptr && o->Is<TerrainData>() ? static_cast<TerrainData*>(o) : nullptr;
}

Vector3f Terrain::GetPosition() const
{
    GameObject* go = GetGameObjectPtr();
    Transform* t = go != nullptr ? go->GetTransform() : nullptr;
    return t != nullptr ? t->GetPosition() : Vector3f(0, 0, 0);
}

void Terrain::AddToManager()
{
    if (TerrainManager* manager = GetTerrainManager())
        manager->AddTerrain(*this);
    m_IsInManager = true;
    // Deletes an earlier object before the pointer is overwritten; a repeated call would otherwise
    // leak it.
    DeleteObjectWithLabel(m_SplatMaterials, kMemTerrain);
    m_SplatMaterials = NewWithLabel<SplatMaterials>(
        kMemTerrain, m_TerrainData.GetInstanceID(), m_MaterialType == 3 ? m_MaterialTemplate.GetInstanceID() : 0,
        GetSplatShaderNames(m_MaterialType), m_LegacySpecular, m_LegacyShininess);
    // Shaders come first because Update builds the materials on them.
    m_SplatMaterials->FindShaders();
    m_SplatMaterials->Update();
    // Users are known to the data by game object id, 0 when there is no game object.
    // RemoveFromManager works out the id in the same way to undo this.
    if (TerrainData* data = GetTerrainData())
        data->AddUser(GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetInstanceID() : 0);
}

void Terrain::RemoveFromManager()
{
    if (TerrainManager* manager = GetTerrainManager())
        manager->RemoveTerrain(*this);
    m_IsInManager = false;
    if (TerrainData* data = GetTerrainData())
        data->RemoveUser(GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetInstanceID() : 0);
    DeleteObjectWithLabel(m_SplatMaterials, kMemTerrain);
    m_SplatMaterials = nullptr;
    FlushRenderers();
}

void Terrain::FlushRenderers()
{
    for (CameraRenderers& set : m_CameraRenderers)
        DestroyCameraRenderers(set);
    m_CameraRenderers.clear();
}

// Setting the current id again does nothing. Outside the manager only the reference changes, since
// AddToManager registers the user and makes the materials later.
void Terrain::SetTerrainData(int32_t terrainDataID)
{
    if (terrainDataID == m_TerrainData.GetInstanceID())
        return;
    if (m_IsInManager)
    {
        const int32_t user = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetInstanceID() : 0;
        // GetTerrainData resolves m_TerrainData, so the old data must be released before that
        // member is overwritten below.
        if (TerrainData* old = GetTerrainData())
            old->RemoveUser(user);
        Object* o = DereferenceInstanceID(terrainDataID);
        if (o != nullptr && o->Is<TerrainData>())
            static_cast<TerrainData*>(o)->AddUser(user);
        if (m_SplatMaterials != nullptr && m_SplatMaterials->GetTerrainData() != terrainDataID)
        {
            m_SplatMaterials->SetTerrainData(terrainDataID);
            m_SplatMaterials->Update();
        }
    }
    m_TerrainData = PPtr<TerrainData>(terrainDataID);
    // The sets were constructed on the old data, so none can be carried over; GetCameraRenderers
    // makes new ones on demand.
    FlushRenderers();
}

// The template is remembered under any material type but passed on only for type 3; other types
// pass 0.
void Terrain::SetMaterialTemplate(int32_t materialID)
{
    if (materialID == m_MaterialTemplate.GetInstanceID())
        return;
    m_MaterialTemplate = PPtr<Material>(materialID);
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->SetTemplate(m_MaterialType == 3 ? materialID : 0, GetSplatShaderNames(m_MaterialType));
}

// Needs no test for an unchanged type, as SetTemplate does nothing when both its arguments are
// current. A stored template survives a change to type 1 and is used again on going back to 3.
void Terrain::SetMaterialType(int type)
{
    m_MaterialType = type;
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->SetTemplate(type == 3 ? m_MaterialTemplate.GetInstanceID() : 0, GetSplatShaderNames(type));
}

void Terrain::OnTerrainDataChanged(GameObject& gameObject, int flags)
{
    if (Terrain* terrain = static_cast<Terrain*>(gameObject.QueryComponentByType(TypeOf<Terrain>())))
        terrain->OnTerrainDataChanged(flags);
}

// An immediate flush returns without recording the other bits, because sets made afterwards start
// from the current data. Dirty details are released at once, and their flag is still stored with
// the rest for ApplyPendingChanges.
void Terrain::OnTerrainDataChanged(int flags)
{
    if (flags & kTerrainChangedFlushEverythingImmediately)
    {
        FlushRenderers();
        return;
    }
    if (flags & kTerrainChangedRemoveDirtyDetailsImmediately)
        for (CameraRenderers& set : m_CameraRenderers)
            set.detailRenderer->ReleaseDirtyPatches();
    m_PendingChanges |= uint32_t(flags);
}

// Destroys the sets of cameras that no longer ask for them and closes the gaps in the list,
// keeping the order. Pointers from GetCameraRenderers do not survive this.
void Terrain::RemoveStaleRenderers()
{
    const uint32_t frame = CurrentFrame();
    // Kept sets move down in place. The write position never passes i, so no unread set is
    // overwritten.
    size_t kept = 0;
    for (size_t i = 0; i < m_CameraRenderers.size(); ++i)
    {
        CameraRenderers& set = m_CameraRenderers[i];
        // At frame 500 a set last used at 400 has age 100 and stays; one from 399 has 101 and
        // goes. The unsigned difference also holds when the counter wraps: frame 5 minus
        // 0xFFFFFFFE is 7.
        if (set.camera == nullptr || frame - set.lastFrame > 100u)
            DestroyCameraRenderers(set);
        else
            m_CameraRenderers[kept++] = set;
    }
    m_CameraRenderers.resize_uninitialized(kept);
}

// Brings the existing camera sets up to date with the gathered flags, then clears them. Without
// data the flush empties the list, so the loops below have nothing to visit.
void Terrain::ApplyPendingChanges()
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        FlushRenderers();
    const uint32_t pending = m_PendingChanges;
    // A delayed update only refreshes the errors; patches and nodes stay until the full heightmap
    // flag arrives.
    if (pending & kTerrainChangedDelayedHeightmapUpdate)
        for (CameraRenderers& set : m_CameraRenderers)
            set.patchTree->RefreshErrors();
    // The level count may have changed with the heightmap, so patches are released first, the
    // count is set next and the nodes are rebuilt from it. Detail meshes are cleared along with
    // them.
    if ((pending & kTerrainChangedHeightmap) && data != nullptr)
        for (CameraRenderers& set : m_CameraRenderers)
        {
            set.patchTree->ReleaseAllPatches();
            set.patchTree->SetLevelCount(data->GetHeightmap().m_Levels);
            set.patchTree->RebuildNodes();
            set.detailRenderer->ClearPatchMeshes();
        }
    if (pending & kTerrainChangedTreeInstances)
        for (CameraRenderers& set : m_CameraRenderers)
            set.treeRenderer->RebuildBillboardTree();
    // Runs whatever the flags say, so material inputs that changed without one are picked up too.
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->Update();
    m_PendingChanges = 0;
}

// Searches by camera address and stamps the set it finds, even when create is false. A new set is
// made only if create is true and the data resolves; otherwise the result is null.
CameraRenderers* Terrain::GetCameraRenderers(Camera& camera, bool create)
{
    GameObject* go = GetGameObjectPtr();
    const uint32_t layer = go != nullptr ? go->GetLayer() : 0;
    // Layer 8 tests bit 0x100 of the mask. This comes before the stamp, so a camera that stops
    // showing the layer lets its set grow stale.
    if ((camera.GetCullingMask() & (1u << (layer & 31))) == 0)
        return nullptr;
    for (CameraRenderers& set : m_CameraRenderers)
        if (set.camera == &camera)
        {
            set.lastFrame = CurrentFrame();
            return &set;
        }
    TerrainData* data = GetTerrainData();
    if (!create || data == nullptr)
        return nullptr;
    CameraRenderers set;
    set.camera = &camera;
    set.patchTree = NewWithLabel<PatchQuadTree>(kMemTerrain, data, GetPosition());
    set.patchTree->m_PropertySheet = m_PropertySheet;
    set.patchTree->m_LightmapIndices = GetLightmapIndices();
    set.patchTree->m_LightmapScaleOffset[0] = GetLightmapScaleOffset(0);
    set.patchTree->m_LightmapScaleOffset[1] = GetLightmapScaleOffset(1);
    set.detailRenderer = NewWithLabel<DetailRenderer>(kMemTerrain, data, GetPosition());
    PushLightmapData(*set.detailRenderer);
    const Heightmap& map = data->GetHeightmap();
    // Samples lie on the edges, so the span is one less than their count: 513 samples at a scale
    // of 2 give 1024. The y scale is taken as the full height.
    const Vector3f size(map.m_Scale.x * float(map.m_Width - 1), map.m_Scale.y, map.m_Scale.z * float(map.m_Height - 1));
    set.treeRenderer = NewWithLabel<TerrainTreeRenderer>(kMemTerrain, data->GetTreeDatabase(), GetPosition(), size);
    set.lastFrame = CurrentFrame();
    m_CameraRenderers.push_back(set);
    return &m_CameraRenderers.back();
}

// Index 0 is returned as stored. Any other index joins two transforms, m_DynamicUVST first and the
// dynamic tiling after it. With d = (0.5, 0.5, 0.25, 0) and uv = (0.5, 0.5, 0.5, 0) the result is
// (0.25, 0.25, 0.5, 0).
Vector4f Terrain::GetLightmapScaleOffset(int index) const
{
    if (index == 0)
        return m_LightmapTilingOffset;
    const Vector4f& d = m_LightmapTilingOffsetDynamic;
    const Vector4f& uv = m_DynamicUVST;
    return Vector4f(d.x * uv.x, d.y * uv.y, d.z + d.x * uv.z, d.w + d.y * uv.w);
}

// Stores the value before m_DynamicUVST is joined in. Unchanged values return early and spare the
// push to the camera sets.
void Terrain::SetLightmapScaleOffset(const Vector4f& scaleOffset, int index)
{
    Vector4f& stored = index == 0 ? m_LightmapTilingOffset : m_LightmapTilingOffsetDynamic;
    if (stored.x == scaleOffset.x && stored.y == scaleOffset.y && stored.z == scaleOffset.z &&
        stored.w == scaleOffset.w)
        return;
    stored = scaleOffset;
    PushLightmapScaleOffset();
}

// The low half is the first index and the high half the dynamic one: 0x00020001 stores 1 and 2.
void Terrain::SetLightmapIndices(uint32_t packed)
{
    if (packed == GetLightmapIndices())
        return;
    m_LightmapIndex = uint16_t(packed & 0xFFFFu);
    m_LightmapIndexDynamic = uint16_t(packed >> 16);
    PushLightmapScaleOffset();
}

// Sends the indices as well as the scales and offsets, so both setters can share it.
void Terrain::PushLightmapScaleOffset()
{
    for (CameraRenderers& set : m_CameraRenderers)
    {
        set.patchTree->m_LightmapIndices = GetLightmapIndices();
        set.patchTree->m_LightmapScaleOffset[0] = GetLightmapScaleOffset(0);
        set.patchTree->m_LightmapScaleOffset[1] = GetLightmapScaleOffset(1);
        PushLightmapData(*set.detailRenderer);
    }
}

void Terrain::PushLightmapData(DetailRenderer& renderer) const
{
    renderer.m_LightmapIndices[0] = m_LightmapIndex;
    renderer.m_LightmapIndices[1] = m_LightmapIndexDynamic;
    renderer.m_LightmapScaleOffsets[0] = GetLightmapScaleOffset(0);
    renderer.m_LightmapScaleOffsets[1] = GetLightmapScaleOffset(1);
}

// Made at the first call and owned by the terrain, which destroys it in Reset and
// CleanupOnDestroy. If creation fails the member stays null and the next call tries again.
Mesh* Terrain::GetQuadMesh()
{
    if (m_QuadMesh != nullptr)
        return m_QuadMesh;
    Mesh* mesh = static_cast<Mesh*>(Object::CreateByType(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    if (mesh->GetInstanceID() == 0)
        Object::AssignInstanceID(mesh);
    mesh->Reset();
    mesh->AfterLoad(4);
    mesh->SetHideFlags(61);
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1)};
    const float uvs[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    // Two triangles share the edge from vertex 1 to vertex 2 and wind the same way, covering the
    // unit square in x and z.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    mesh->SetVertices(positions, 4);
    mesh->SetUv(0, uvs, 2, 4);
    mesh->SetIndicesFromUInt16(indices, 6, 0, kPrimitiveTriangles, true);
    mesh->UploadToGfxDevice();
    m_QuadMesh = mesh;
    return mesh;
}

AABB Terrain::GetWorldBounds() const
{
    // Without data: an empty box at the terrain's position.
    AABB box(GetPosition(), Vector3f(0, 0, 0));
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return box;
    const Heightmap& map = data->GetHeightmap();
    // An out-of-range level count gives 0 patches and so the empty box, as does a height list with
    // fewer than two values per patch.
    const size_t patches = map.m_Levels >= 0 && map.m_Levels <= Heightmap::kMaxLevels
                               ? size_t(Heightmap::PatchCount(map.m_Levels))
                               : 0;
    if (patches == 0 || map.m_MinMaxPatchHeights.size() < 2 * patches)
        return box;
    AABB root = map.GetPatchBounds(0, 0, map.m_Levels);
    // Patch bounds are relative to the terrain, so only the position is added; rotation and scale
    // of the transform play no part.
    root.center += box.center;
    return root;
}

void Terrain::RegisterClass()
{
    RegisterObjectClass<Terrain, Behaviour>("Terrain", "", 218, false);
}

namespace
{
void TerrainDataChanged(GameObject& gameObject, int flags)
{
    Terrain::OnTerrainDataChanged(gameObject, flags);
}
} // namespace

// Gives the data side a plain function to call, which leads to the terrain on the changed game
// object.
void InstallTerrainDataChangedHandler()
{
    SetTerrainDataChangedHandler(&TerrainDataChanged);
}
