#pragma once

// PreloadData: the assets a scene (or the global managers' asset file) loads
// before anything else of its file, and the asset bundles they come from.
// Stored as local object 1 of a shared-assets file; persistent type id 150.

#include <vector>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/LabelAllocator.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class PreloadData : public NamedObject
{
    DECLARE_OBJECT_CLASS(PreloadData)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit PreloadData(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : NamedObject(label, mode), m_Assets(kMemDynamicArray)
    {
    }
    bool ReservedQuery() const override { return true; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_Assets, "m_Assets");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }

    dynamic_array<PPtr<Object>> m_Assets;
    std::vector<ConstantString> m_Dependencies;

    static void RegisterClass();
};

// Appends the instance ids of a PreloadData's assets (nothing for another class).
void CollectPreloadDataAssets(Object* preloadData, dynamic_array<int32_t>& out);
// The persistent manager's global-manager load hooks with the preload-data
// reader added; needs the persistent manager created.
void InstallGlobalManagerLoadHooks();
