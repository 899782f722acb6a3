#pragma once

// Which shaders the built-in rendering features use (mode 0 switches a
// feature off whatever its shader), which shaders and variant collections
// the build keeps or warms up, the default sprite material, and per graphics
// tier the default rendering path and cascaded shadows.
//
// Main thread only. The global game manager of manager-context slot 6
// (persistent type id 30), loaded from "globalgamemanagers"; read-only
// once loaded.

#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class Shader;
class Material;
class ShaderVariantCollection;

struct BuiltinShaderSettings
{
    enum
    {
        kBuiltinShaderDisabled = 0
    };
    int32_t m_Mode = 1;
    PPtr<Shader> m_Shader;

    // Mode 0 turns the feature off, whatever the shader.
    bool IsEnabled() const { return m_Mode != kBuiltinShaderDisabled; }
    // The shader's instance id when the feature is on, else 0.
    int32_t GetShaderInstanceID() const { return IsEnabled() ? m_Shader.GetInstanceID() : 0; }

    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Shader, "m_Shader");
    }
};

struct TierGraphicsSettings
{
    int32_t renderingPath = 0;
    bool useCascadedShadowMaps = false;

    static const char* GetTypeString() { return "TierGraphicsSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderingPath, "renderingPath");
        transfer.Transfer(useCascadedShadowMaps, "useCascadedShadowMaps");
        transfer.Align();
    }
};

// The built-in types, the arguments of GetBuiltinShaderSettings.
enum BuiltinShaderType
{
    kBuiltinShaderDeferred = 0,
    kBuiltinShaderDeferredReflections = 1,
    kBuiltinShaderLegacyDeferred = 2,
    kBuiltinShaderScreenSpaceShadows = 3,
    kBuiltinShaderDepthNormals = 4,
    kBuiltinShaderMotionVectors = 5,
    kBuiltinShaderLightHalo = 6,
    kBuiltinShaderLensFlare = 7,
    kBuiltinShaderTypeCount = 8,
};

class GraphicsSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(GraphicsSettings)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kTierCount = 3
    };
    GraphicsSettings(MemLabelIdentifier label, ObjectCreationMode mode);

    static void RegisterClass();
    static void InitializeClass();
    static void CleanupClass();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;

    // Any value outside 0..7 gives the deferred setting.
    const BuiltinShaderSettings& GetBuiltinShaderSettings(int type) const;
    BuiltinShaderSettings& GetBuiltinShaderSettings(int type);
    // Tier 0, 1 or 2; outside that range the nearest tier.
    const TierGraphicsSettings& GetTierSettings(int tier) const;
    TierGraphicsSettings& GetTierSettings(int tier);
    // 0 when asked for no default, else the sprite material's instance id.
    int32_t GetDefaultSpriteMaterial(bool none) const;
    // Warms up every preloaded collection that resolves, in list order.
    void PreloadShaders() const;

    std::vector<PPtr<Shader>>& GetAlwaysIncludedShaders() { return m_AlwaysIncludedShaders; }
    std::vector<PPtr<ShaderVariantCollection>>& GetPreloadedShaders() { return m_PreloadedShaders; }
    const std::vector<PPtr<ShaderVariantCollection>>& GetPreloadedShaders() const { return m_PreloadedShaders; }
    void SetSpritesDefaultMaterial(PPtr<Material> material) { m_SpritesDefaultMaterial = material; }

private:
    BuiltinShaderSettings m_Builtin[kBuiltinShaderTypeCount];
    std::vector<PPtr<Shader>> m_AlwaysIncludedShaders;
    std::vector<PPtr<ShaderVariantCollection>> m_PreloadedShaders;
    PPtr<Material> m_SpritesDefaultMaterial;
    TierGraphicsSettings m_Tiers[kTierCount];
};

// Manager-context slot 6: the registered instance or null.
GraphicsSettings* GetGraphicsSettingsPtr();
GraphicsSettings& GetGraphicsSettings();
void SetGraphicsSettings(GraphicsSettings* settings);

template <class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(9);
    // The stored order: depth normals before motion vectors.
    transfer.Transfer(m_Builtin[kBuiltinShaderDeferred], "m_Deferred");
    transfer.Transfer(m_Builtin[kBuiltinShaderDeferredReflections], "m_DeferredReflections");
    transfer.Transfer(m_Builtin[kBuiltinShaderScreenSpaceShadows], "m_ScreenSpaceShadows");
    transfer.Transfer(m_Builtin[kBuiltinShaderLegacyDeferred], "m_LegacyDeferred");
    transfer.Transfer(m_Builtin[kBuiltinShaderDepthNormals], "m_DepthNormals");
    transfer.Transfer(m_Builtin[kBuiltinShaderMotionVectors], "m_MotionVectors");
    transfer.Transfer(m_Builtin[kBuiltinShaderLightHalo], "m_LightHalo");
    transfer.Transfer(m_Builtin[kBuiltinShaderLensFlare], "m_LensFlare");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
    transfer.Transfer(m_SpritesDefaultMaterial, "m_SpritesDefaultMaterial");
    transfer.Transfer(m_Tiers[0], "m_TierSettings_Tier1");
    transfer.Transfer(m_Tiers[1], "m_TierSettings_Tier2");
    transfer.Transfer(m_Tiers[2], "m_TierSettings_Tier3");
}
