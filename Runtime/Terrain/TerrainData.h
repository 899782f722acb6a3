#pragma once

// TerrainData (persistent type id 156): the asset a terrain is made of. It
// owns the splat database, the tree store, the detail database (which
// stores the trees) and the heightmap, passes every life-cycle step to
// them, and tells the game objects whose terrains use it of changes
// ("OnTerrainChanged" with 8 after load, 256 before destruction).

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TreeStore.h"

enum TerrainChangedFlags : int
{
    kTerrainChangedHeightmap = 1,
    kTerrainChangedTreeInstances = 2,
    kTerrainChangedDelayedHeightmapUpdate = 4,
    kTerrainChangedFlushEverythingImmediately = 8,
    kTerrainChangedRemoveDirtyDetailsImmediately = 16,
    kTerrainChangedWillBeDestroyed = 256,
};

class GameObject;

// How NotifyUsers reaches a user's Terrain component before the message:
// the terrain component's module installs its Terrain::OnTerrainDataChanged
// here (it sits above this module); the handler finds the component itself.
typedef void (*TerrainDataChangedHandler)(GameObject& gameObject, int flags);
// The previous handler; null uninstalls.
TerrainDataChangedHandler SetTerrainDataChangedHandler(TerrainDataChangedHandler handler);

class TerrainData : public NamedObject
{
    DECLARE_OBJECT_CLASS(TerrainData)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit TerrainData(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~TerrainData() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AfterLoad(int mode) override;
    void AfterReadThreaded() override;
    void CheckConsistency() override;
    void CleanupOnDestroy() override;

    // Sorted, no duplicates.
    void AddUser(int32_t gameObjectID);
    void RemoveUser(int32_t gameObjectID);
    const dynamic_array<int32_t>& GetUsers() const { return m_Users; }
    // Ascending id order; ids that resolve to nothing are skipped. Each
    // game object's terrain hears of it (the handler above), then every
    // component gets "OnTerrainChanged".
    void NotifyUsers(int flags);

    // Shutdown: destroys every live terrain data without notifying anyone.
    static void DestroyAll();

    SplatDatabase& GetSplatDatabase() { return m_SplatDatabase; }
    TreeStore& GetTreeDatabase() { return m_TreeDatabase; }
    DetailDatabase& GetDetailDatabase() { return m_DetailDatabase; }
    Heightmap& GetHeightmap() { return m_Heightmap; }

private:
    void DestroyRuntimeTextures();

    SplatDatabase m_SplatDatabase;
    TreeStore m_TreeDatabase;
    DetailDatabase m_DetailDatabase;
    Heightmap m_Heightmap;
    dynamic_array<int32_t> m_Users{kMemTerrain};
};

template <class TransferFunction> void TerrainData::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // The heightmap holds no references.
        transfer.Transfer(m_SplatDatabase, "m_SplatDatabase", 1);
        transfer.Transfer(m_DetailDatabase, "m_DetailDatabase", 1);
    }
    else
    {
        transfer.Transfer(m_SplatDatabase, "m_SplatDatabase", 1);
        transfer.Transfer(m_DetailDatabase, "m_DetailDatabase", 1);
        transfer.Transfer(m_Heightmap, "m_Heightmap", 1);
    }
}
