/*
 * Registers the PreloadData class and supplies the function that turns its asset references into
 * instance ids, used by scene loads and as a persistent-manager hook.
 */
#include "Runtime/Scenes/PreloadData.h"

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

IMPLEMENT_OBJECT_SERIALIZE(PreloadData)

void PreloadData::RegisterClass()
{
    RegisterObjectClass<PreloadData, NamedObject>("PreloadData", "", 150, false);
}

void CollectPreloadDataAssets(Object* preloadData, dynamic_array<int32_t>& out)
{
    if (preloadData == nullptr || !preloadData->Is<PreloadData>())
        return;
    for (const PPtr<Object>& asset : static_cast<PreloadData*>(preloadData)->m_Assets)
        out.push_back(asset.GetInstanceID());
}

void InstallGlobalManagerLoadHooks()
{
    // Static, so the address passed on outlives this call. The current hooks are copied first,
    // which keeps the others unchanged.
    static GlobalManagerLoadHooks hooks;
    hooks = GetPersistentManagerLoadHooks();
    hooks.preloadDataAssets = &CollectPreloadDataAssets;
    SetGlobalManagerLoadHooks(&hooks);
}
