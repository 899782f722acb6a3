/*
 * Holds a terrain's stored settings together with the objects it draws with at run time. Data and
 * template are kept as references by id and changed through setters, which also renew what was
 * made from the old ones. The public settings are plain fields, so writing one directly notifies
 * nothing; lightmap values reach existing camera sets through their setters. Transfer defines the
 * stored layout and, on reading, passes both references through the same setters. Splat materials
 * live while the terrain is in the manager, and camera sets are made on demand.
 */
#pragma once

// Terrain (persistent type id 218): places a TerrainData at its game
// object's position and carries how it is drawn. While enabled in an active
// game object it is in the terrain manager, which culls it for every camera;
// per camera it keeps a patch quad tree and a detail renderer, dropped
// after 100 frames unused.
// Changes of the data arrive as TerrainChangedFlags and apply at the next cull.

#include <cstdint>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Terrain/SplatMaterials.h"

class Camera;
class DetailRenderer;
class Material;
class Mesh;
class PatchQuadTree;
class ShaderPropertySheet;
class TerrainData;
class TerrainTreeRenderer;

// What one camera needs to draw one terrain. The three renderers are owned but freed by hand, so
// copying a set moves plain pointers and only one copy may be kept. GetCameraRenderers fills all
// three before storing a set, and the loops over the list rely on that.
struct CameraRenderers
{
    Camera* camera = nullptr;
    PatchQuadTree* patchTree = nullptr;
    DetailRenderer* detailRenderer = nullptr;
    TerrainTreeRenderer* treeRenderer = nullptr;
    uint32_t lastFrame = 0;
};

class Terrain : public Behaviour
{
    DECLARE_OBJECT_CLASS(Terrain)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit Terrain(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Terrain() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CleanupOnDestroy() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Pass an id, not a pointer; 0 or an id that resolves to no TerrainData leaves the terrain
    // without data.
    void SetTerrainData(int32_t terrainDataID);
    void SetMaterialTemplate(int32_t materialID);
    TerrainData* GetTerrainData() const;
    int32_t GetTerrainDataID() const { return m_TerrainData.GetInstanceID(); }
    int32_t GetMaterialTemplateID() const { return m_MaterialTemplate.GetInstanceID(); }
    int GetMaterialType() const { return m_MaterialType; }
    void SetMaterialType(int type);
    // Finds the game object's terrain; the data's change handler.
    static void OnTerrainDataChanged(GameObject& gameObject, int flags);
    void OnTerrainDataChanged(int flags);

    void RemoveStaleRenderers();
    void ApplyPendingChanges();
    // The result points into the list, so it holds only until a set is added or removed.
    CameraRenderers* GetCameraRenderers(Camera& camera, bool create);
    void FlushRenderers();

    void SetLightmapIndices(uint32_t packed);
    // The dynamic index is widened before the shift, since a uint16_t would be promoted to int and
    // 0xFFFF << 16 does not fit there. The defaults give 0xFFFFFFFF.
    uint32_t GetLightmapIndices() const { return uint32_t(m_LightmapIndex) | uint32_t(m_LightmapIndexDynamic) << 16; }
    void SetLightmapScaleOffset(const Vector4f& scaleOffset, int index);
    Vector4f GetLightmapScaleOffset(int index) const;
    Mesh* GetQuadMesh();
    AABB GetWorldBounds() const;
    Vector3f GetPosition() const;
    bool IsInManager() const { return m_IsInManager; }
    SplatMaterials* GetSplatMaterials() const { return m_SplatMaterials; }
    // This is the live list, not a copy; removing a set through it means freeing its renderers
    // too.
    dynamic_array<CameraRenderers>& GetCameraRendererList() { return m_CameraRenderers; }
    uint32_t GetPendingChanges() const { return m_PendingChanges; }
    bool DrawsHeightmap() const { return (m_RenderParts & 1) != 0 && m_DrawHeightmap; }
    // A distance of 0 switches details off altogether, a test that DrawsTrees does not make.
    bool DrawsDetails() const
    {
        return (m_RenderParts & 4) != 0 && m_DrawTreesAndFoliage && m_DetailObjectDistance > 0.001f;
    }
    bool DrawsTrees() const { return (m_RenderParts & 2) != 0 && m_DrawTreesAndFoliage; }

    // Stored.
    float m_TreeDistance = 5000.0f;
    float m_TreeBillboardDistance = 50.0f;
    float m_TreeCrossFadeLength = 5.0f;
    int32_t m_TreeMaximumFullLODCount = 50;
    float m_DetailObjectDistance = 80.0f;
    float m_DetailObjectDensity = 1.0f;
    float m_HeightmapPixelError = 5.0f;
    float m_SplatMapDistance = 1000.0f;
    int32_t m_HeightmapMaximumLOD = 0;
    bool m_CastShadows = true;
    bool m_DrawHeightmap = true;
    bool m_DrawTreesAndFoliage = true;
    int32_t m_ReflectionProbeUsage = 1;
    // Type 3 draws with m_MaterialTemplate. Change it through SetMaterialType, or splat materials
    // that already exist keep the old shaders.
    int32_t m_MaterialType = 0;
    ColorRGBA32 m_LegacySpecular{127, 127, 127, 255};
    float m_LegacyShininess = 0.078125f;
    uint16_t m_LightmapIndex = 0xFFFF;
    uint16_t m_LightmapIndexDynamic = 0xFFFF;
    // x and y scale, z and w offset; (1, 1, 0, 0) changes nothing.
    Vector4f m_LightmapTilingOffset{1, 1, 0, 0};
    Vector4f m_LightmapTilingOffsetDynamic{1, 1, 0, 0};
    bool m_BakeLightProbesForTrees = true;
    // Joined into the dynamic tiling by GetLightmapScaleOffset, so the stored tiling itself stays
    // free of it.
    Vector4f m_DynamicUVST{1, 1, 0, 0};
    Vector4f m_ChunkDynamicUVST{1, 1, 0, 0};

    // Run time.
    ShaderPropertySheet* m_PropertySheet = nullptr;
    float m_TreeLODBiasScale = 1.0f;
    bool m_BuildDetailPatches = true;
    // Bit 1 is the heightmap, 2 the trees and 4 the details. A value of 5 draws heightmap and
    // details without trees; each part also needs its own draw setting.
    uint32_t m_RenderParts = 7;
    PPtr<Terrain> m_LeftNeighbor, m_RightNeighbor, m_BottomNeighbor, m_TopNeighbor;
    bool m_HasLastPosition = false;
    Vector3f m_LastPosition{0, 0, 0};
    bool m_WarnedNeighbor[4] = {false, false, false, false}; // left, top, right, bottom

private:
    void ReadTerrainData(const PPtr<TerrainData>& value) { SetTerrainData(value.GetInstanceID()); }
    void PushLightmapScaleOffset();
    void PushLightmapData(DetailRenderer& renderer) const;

    // Set through SetTerrainData, which moves the user registration and flushes the camera sets; a
    // direct write would skip both.
    PPtr<TerrainData> m_TerrainData;
    PPtr<Material> m_MaterialTemplate;
    // Tells SetTerrainData whether a user registration has to move from the old data to the new.
    bool m_IsInManager = false;
    // Null outside the manager, which is why the material setters test it first.
    SplatMaterials* m_SplatMaterials = nullptr;
    Mesh* m_QuadMesh = nullptr;
    // Flags add up here by OR, so several changes between two calls of ApplyPendingChanges are
    // handled once.
    uint32_t m_PendingChanges = 0;
    dynamic_array<CameraRenderers> m_CameraRenderers{kMemDynamicArray};
};

// Field order and the Align calls make up the stream layout, so any change to them needs a new
// version and a way to read the old one.
template <class TransferFunction> void Terrain::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(3);
    // Read into a local: if the member already held the new id, SetTerrainData would see no change
    // and skip the user registration and the flush. The template below is handled likewise.
    PPtr<TerrainData> data = m_TerrainData;
    transfer.Transfer(data, "m_TerrainData");
    transfer.Transfer(m_TreeDistance, "m_TreeDistance");
    transfer.Transfer(m_TreeBillboardDistance, "m_TreeBillboardDistance");
    transfer.Transfer(m_TreeCrossFadeLength, "m_TreeCrossFadeLength");
    transfer.Transfer(m_TreeMaximumFullLODCount, "m_TreeMaximumFullLODCount");
    transfer.Transfer(m_DetailObjectDistance, "m_DetailObjectDistance");
    transfer.Transfer(m_DetailObjectDensity, "m_DetailObjectDensity");
    transfer.Transfer(m_HeightmapPixelError, "m_HeightmapPixelError");
    transfer.Transfer(m_SplatMapDistance, "m_SplatMapDistance");
    transfer.Transfer(m_HeightmapMaximumLOD, "m_HeightmapMaximumLOD");
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_DrawHeightmap, "m_DrawHeightmap");
    transfer.Transfer(m_DrawTreesAndFoliage, "m_DrawTreesAndFoliage");
    // Three one-byte flags precede this, and the next field takes four bytes.
    transfer.Align();
    transfer.Transfer(m_ReflectionProbeUsage, "m_ReflectionProbeUsage");
    transfer.Transfer(m_MaterialType, "m_MaterialType");
    transfer.Transfer(m_LegacySpecular, "m_LegacySpecular");
    transfer.Transfer(m_LegacyShininess, "m_LegacyShininess");
    PPtr<Material> templ = m_MaterialTemplate;
    transfer.Transfer(templ, "m_MaterialTemplate");
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", 0x800001);
    transfer.Transfer(m_LightmapIndexDynamic, "m_LightmapIndexDynamic", 0x800001);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", 0x800001);
    transfer.Transfer(m_LightmapTilingOffsetDynamic, "m_LightmapTilingOffsetDynamic", 0x800001);
    transfer.Transfer(m_BakeLightProbesForTrees, "m_BakeLightProbesForTrees");
    transfer.Align();
    transfer.Transfer(m_DynamicUVST, "m_DynamicUVST", 0x800001);
    transfer.Transfer(m_ChunkDynamicUVST, "m_ChunkDynamicUVST", 0x800001);
    // Writing and reference remapping skip the setters. For versions up to 2 the type just read is
    // replaced: a nonzero template id gives 3, none gives 1.
    if constexpr (TransferFunction::IsReading() && !TransferFunction::IsRemapPPtrTransfer())
    {
        SetTerrainData(data.GetInstanceID());
        SetMaterialTemplate(templ.GetInstanceID());
        // Older data chose its shaders by whether it had a template.
        if (transfer.IsVersionSmallerOrEqual(2))
            m_MaterialType = templ.GetInstanceID() != 0 ? 3 : 1;
    }
}

// The change handler of every TerrainData; installed with the terrain classes.
void InstallTerrainDataChangedHandler();
