/*
 * Carries one terrain asset through load, change and destruction by handing each step to its
 * splat, tree, detail and heightmap parts in a set order. Game objects register by id, and a
 * change goes out to each that still resolves: first through a single installed handler, then as a
 * message. Run-time textures are released on one of two paths: a normal destruction notifies users
 * and frees them in CleanupOnDestroy, while DestroyAll raises a flag that skips both and leaves
 * the freeing to the destructor.
 */
#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Textures/Texture2D.h"

IMPLEMENT_OBJECT_SERIALIZE(TerrainData)

namespace
{
// Set while DestroyAll runs: its destructions notify no one.
bool g_DestroyingAll = false;
TerrainDataChangedHandler g_ChangedHandler = nullptr;

// The notifier signature carries a plain Object, so the cast finds the way back; an owner of
// another type is ignored.
void NotifyOwner(Object* owner, int flags)
{
    if (TerrainData* data = dynamic_cast<TerrainData*>(owner))
        data->NotifyUsers(flags);
}

// Takes the pointer by reference and nulls it, so a second call on the same field does nothing;
// the destructor relies on this after CleanupOnDestroy.
void DestroyTexture(Texture2D*& texture)
{
    // A base map the loading thread built may never have been registered.
    if (texture != nullptr && texture->GetInstanceID() == 0)
        DeleteUnregisteredObject(texture);
    else if (texture != nullptr)
        DestroySingleObject(texture);
    texture = nullptr;
}

void InitializeTerrainDataClass()
{
    GetGlobalCallbacks().engineCleanupBegin.Register(&TerrainData::DestroyAll);
}

void CleanupTerrainDataClass()
{
    GetGlobalCallbacks().engineCleanupBegin.Unregister(&TerrainData::DestroyAll);
}
} // namespace

TerrainDataChangedHandler SetTerrainDataChangedHandler(TerrainDataChangedHandler handler)
{
    TerrainDataChangedHandler previous = g_ChangedHandler;
    g_ChangedHandler = handler;
    return previous;
}

// Members are built in the header's order, so the tree store exists before the detail database
// receives its address, and outlives it at destruction.
TerrainData::TerrainData(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_SplatDatabase(this), m_TreeDatabase(this), m_DetailDatabase(this, &m_TreeDatabase),
      m_Heightmap(this)
{
    m_TreeDatabase.SetNotifier(&NotifyOwner);
}

TerrainData::~TerrainData()
{
    // Destruction without Cleanup (DestroyAll) must not leak the run-time
    // textures or the trees' material copies.
    DestroyRuntimeTextures();
    m_TreeDatabase.DestroyMaterialCopies();
}

void TerrainData::DestroyRuntimeTextures()
{
    // Must come before the pointers are used: DestroyTexture reads the instance id through them.
    m_SplatDatabase.ForgetDestroyedTextures();
    DestroyTexture(m_SplatDatabase.m_BaseMap);
    DestroyTexture(m_SplatDatabase.m_SpecularMetallicMap);
    m_SplatDatabase.m_BaseMapID = m_SplatDatabase.m_SpecularMetallicMapID = 0;
    DestroyTexture(m_DetailDatabase.m_AtlasTexture);
}

void TerrainData::AfterReadThreaded()
{
    m_DetailDatabase.m_IsPrototypesDirty = true;
    m_DetailDatabase.GenerateTextureAtlasThreaded();
    m_SplatDatabase.RecalculateBasemap(true);
}

void TerrainData::CheckConsistency()
{
    m_Heightmap.CheckConsistency();
    m_TreeDatabase.ValidateTrees();
    m_DetailDatabase.RemoveInvalidLayers();
}

void TerrainData::AfterLoad(int)
{
    m_TreeDatabase.RefreshPrototypes(); // notifies with 8 itself
    // Users react before the heightmap, splat and detail steps below have run, so a receiver can't
    // count on their results.
    NotifyUsers(kTerrainChangedFlushEverythingImmediately);
    m_Heightmap.AfterLoad();
    m_SplatDatabase.AfterLoad();
    m_DetailDatabase.GenerateTextureAtlas();
}

void TerrainData::CleanupOnDestroy()
{
    NamedObject::CleanupOnDestroy();
    if (g_DestroyingAll)
        return;
    // Terrains drop what they built from this data while it is intact.
    NotifyUsers(kTerrainChangedWillBeDestroyed);
    m_SplatDatabase.ForgetDestroyedTextures();
    DestroyTexture(m_SplatDatabase.m_BaseMap);
    DestroyTexture(m_SplatDatabase.m_SpecularMetallicMap);
    m_SplatDatabase.m_BaseMapID = m_SplatDatabase.m_SpecularMetallicMapID = 0;
    m_TreeDatabase.DestroyMaterialCopies();
    m_TreeDatabase.m_Records.clear();
    DestroyTexture(m_DetailDatabase.m_AtlasTexture);
}

// Binary search keeps the set sorted: adding 5 to {3, 9} stops at 9 and gives {3, 5, 9}, and
// adding 9 again changes nothing.
void TerrainData::AddUser(int32_t id)
{
    int32_t* at = std::lower_bound(m_Users.begin(), m_Users.end(), id);
    if (at == m_Users.end() || *at != id)
        m_Users.insert(at, id);
}

void TerrainData::RemoveUser(int32_t id)
{
    int32_t* at = std::lower_bound(m_Users.begin(), m_Users.end(), id);
    if (at != m_Users.end() && *at == id)
        m_Users.erase(at);
}

void TerrainData::NotifyUsers(int flags)
{
    // A receiver may change the set: walk a copy.
    const dynamic_array<int32_t> users(m_Users);
    for (int32_t id : users)
    {
        // Each id is resolved only when its turn comes, so a user destroyed by an earlier receiver
        // yields null and is skipped.
        GameObject* go = dynamic_cast<GameObject*>(static_cast<Object*>(PPtr<Object>(id)));
        if (go == nullptr)
            continue;
        if (g_ChangedHandler != nullptr)
            g_ChangedHandler(*go, flags);
        MessageData data(TypeOf<int>(), flags);
        go->SendMessageAny(kOnTerrainChanged, data);
    }
}

void TerrainData::DestroyAll()
{
    // The list is gathered first because destroying objects changes the set being searched.
    dynamic_array<Object*> all(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<TerrainData>(), all, false);
    g_DestroyingAll = true;
    for (Object* data : all)
        DestroySingleObject(data);
    g_DestroyingAll = false;
}

void TerrainData::RegisterClass()
{
    RegisterObjectClass<TerrainData, NamedObject>("TerrainData", "", 156, false, false, &InitializeTerrainDataClass,
                                                  nullptr, &CleanupTerrainDataClass);
}
