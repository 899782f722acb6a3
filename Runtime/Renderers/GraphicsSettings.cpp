/*
 * Holds the manager behind the project-wide rendering choices, and the functions that reach it
 * through its manager slot. Class registration passes on two hooks that install and remove the
 * callback listing the preloaded collections, so graphics start-up asks for the ids when it wants
 * them. Lookups by type or tier turn a bad index into a valid entry instead of failing.
 */
#include "Runtime/Renderers/GraphicsSettings.h"

#include <cassert>

#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"

IMPLEMENT_OBJECT_SERIALIZE(GraphicsSettings)

namespace
{
// Collects instance ids without resolving them; with no settings registered the list is empty.
std::vector<int32_t> PreloadedCollections()
{
    std::vector<int32_t> ids;
    if (const GraphicsSettings* settings = GetGraphicsSettingsPtr())
        for (const PPtr<ShaderVariantCollection>& collection : settings->GetPreloadedShaders())
            ids.push_back(collection.GetInstanceID());
    return ids;
}
} // namespace

GraphicsSettings::GraphicsSettings(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

void GraphicsSettings::RegisterClass()
{
    RegisterObjectClass<GraphicsSettings, GlobalGameManager>("GraphicsSettings", "", 30, false, false,
                                                             &GraphicsSettings::InitializeClass, nullptr,
                                                             &GraphicsSettings::CleanupClass);
}

void GraphicsSettings::InitializeClass()
{
    // Graphics start-up warms the collections this manager lists.
    SetPreloadedShaderCollections(&PreloadedCollections);
}

// Undoes InitializeClass, so the callback does not stay installed after the class is cleaned up.
void GraphicsSettings::CleanupClass()
{
    SetPreloadedShaderCollections(nullptr);
}

// Modes return to 1 and tiers to path 0 without cascades; the shader references, both shader lists
// and the sprite material keep their values.
void GraphicsSettings::Reset()
{
    GlobalGameManager::Reset();
    for (BuiltinShaderSettings& builtin : m_Builtin)
        builtin.m_Mode = 1;
    for (TierGraphicsSettings& tier : m_Tiers)
        tier = TierGraphicsSettings();
}

const BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int type) const
{
    return m_Builtin[type >= 0 && type < kBuiltinShaderTypeCount ? type : kBuiltinShaderDeferred];
}

// The result is writable, so a write through type 8 or -1 lands in the deferred entry.
BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int type)
{
    return m_Builtin[type >= 0 && type < kBuiltinShaderTypeCount ? type : kBuiltinShaderDeferred];
}

const TierGraphicsSettings& GraphicsSettings::GetTierSettings(int tier) const
{
    // With three tiers, -1 reads entry 0 and 5 reads entry 2.
    return m_Tiers[tier < 0 ? 0 : tier >= kTierCount ? kTierCount - 1 : tier];
}

TierGraphicsSettings& GraphicsSettings::GetTierSettings(int tier)
{
    return m_Tiers[tier < 0 ? 0 : tier >= kTierCount ? kTierCount - 1 : tier];
}

int32_t GraphicsSettings::GetDefaultSpriteMaterial(bool none) const
{
    return none ? 0 : m_SpritesDefaultMaterial.GetInstanceID();
}

void GraphicsSettings::PreloadShaders() const
{
    for (const PPtr<ShaderVariantCollection>& entry : m_PreloadedShaders)
    {
        Object* object = PPtr<ShaderVariantCollection>::Dereference(entry.GetInstanceID());
        // An id can resolve to nothing or to another type, so the type is tested before the cast
        // and such entries are skipped.
        if (object != nullptr && object->Is(TypeOf<ShaderVariantCollection>()))
            static_cast<ShaderVariantCollection*>(object)->WarmUp();
    }
}

GraphicsSettings* GetGraphicsSettingsPtr()
{
    return static_cast<GraphicsSettings*>(GetManagerIfExists(kManagerGraphicsSettings));
}

// The manager must already be registered: the assert disappears under NDEBUG. Code that may run
// without it calls GetGraphicsSettingsPtr and tests for null.
GraphicsSettings& GetGraphicsSettings()
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    assert(settings != nullptr && "no graphics settings registered");
    return *settings;
}

void SetGraphicsSettings(GraphicsSettings* settings)
{
    SetManagerInSlot(kManagerGraphicsSettings, settings);
}
