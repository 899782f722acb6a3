#pragma once

// The trees of one terrain data: prototypes (a prefab and bend factor each),
// instances (position in 0..1 of the terrain, scales, rotation, colours,
// prototype index) and one run-time record per prototype. Stored inside the
// detail database's record, between the grass settings and the atlas list.

#include <cstdint>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class Material;

struct TreePrototype
{
    PPtr<GameObject> prefab;
    float bendFactor = 1.0f;

    static const char* GetTypeString() { return "TreePrototype"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(prefab, "prefab");
        transfer.Transfer(bendFactor, "bendFactor");
    }
};

struct TreeInstance
{
    Vector3f position{0, 0, 0};
    float widthScale = 0;
    float heightScale = 0;
    float rotation = 0;
    ColorRGBA32 color{0, 0, 0, 0};
    ColorRGBA32 lightmapColor{0, 0, 0, 0};
    int32_t index = 0;
    float squaredDistance = 0; // not stored: the billboard pass's scratch

    static const char* GetTypeString() { return "TreeInstance"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(widthScale, "widthScale");
        transfer.Transfer(heightScale, "heightScale");
        transfer.Transfer(rotation, "rotation");
        PackedColorField packed{color};
        transfer.Transfer(packed, "color");
        PackedColorField packedLightmap{lightmapColor};
        transfer.Transfer(packedLightmap, "lightmapColor");
        transfer.Transfer(index, "index");
    }
};

enum TreePrototypeKind : int32_t
{
    kTreePrototypeInvalid = 0,
    kTreePrototypeMesh = 1,
    kTreePrototypeLOD = 2,
};

// How a prototype is drawn, set up from its prefab. Owns its material
// copies: DestroyMaterialCopies (or the store's) frees them.
struct TreePrototypeRecord
{
    // Looks the prefab over (warnings name it); kind stays invalid when it
    // cannot be drawn.
    void Setup(GameObject* prefab, bool oldData, float bendFactor);
    // The i-th material's colour, cutoff and copies; false when its shader
    // has no billboard shader (the copies stay).
    bool SetupMaterial(int index, Material& material);
    // False (with the warning) for no materials or a missing one.
    static bool CheckTreeMaterials(const dynamic_array<int32_t>& materials, GameObject& prefab);
    void DestroyMaterialCopies();

    int32_t prefab = 0;
    TreePrototypeKind kind = kTreePrototypeInvalid;
    int32_t lodGroup = 0;
    int32_t billboardRenderer = 0;
    int32_t mesh = 0;
    Vector3f centre{0, 0, 0};
    Vector3f extents{0, 0, 0};
    Vector3f scale{1, 1, 1};
    dynamic_array<float> halfOverCutoff{kMemDynamicArray};
    dynamic_array<Material*> meshMaterials{kMemDynamicArray};
    dynamic_array<ColorRGBAf> colors{kMemDynamicArray};
    dynamic_array<Material*> billboardMaterials{kMemDynamicArray};
    float height = 1, top = 1, width = 1, aspect = 1;
    float bendFactor = 0;
};

class TreeStore
{
public:
    explicit TreeStore(Object* owner = nullptr) : m_Owner(owner) {}

    // Rebuilds the records; a prefab that does not resolve is reported and
    // its record stays invalid. Calls the notifier with flags 8 at the end.
    void RefreshPrototypes();
    // Clamps positions to 0..1 and removes instances whose index names no
    // prototype, reporting each distinct non-negative index once.
    void ValidateTrees();
    // Every record's material copies (the owner's clean-up).
    void DestroyMaterialCopies();

    // The owner's users are told through this (the terrain data installs it).
    typedef void (*Notifier)(Object* owner, int flags);
    void SetNotifier(Notifier notifier) { m_Notifier = notifier; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    Object* m_Owner = nullptr;
    std::vector<TreePrototype> m_TreePrototypes;
    std::vector<TreeInstance> m_TreeInstances;
    std::vector<TreePrototypeRecord> m_Records;
    // Read from detail data of version 1 or older: prefab scales ignored.
    bool m_OldData = false;

private:
    Notifier m_Notifier = nullptr;
};
// The detail code's name for it.
typedef TreeStore TreeDatabase;

template <class TransferFunction> void TreeStore::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_TreeInstances, "m_TreeInstances");
    transfer.Transfer(m_TreePrototypes, "m_TreePrototypes");
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1))
        m_OldData = true;
}
