#pragma once

// Small operations on render nodes that the loops, the shadow passes and
// command-buffer execution call while drawing: the node's transform, its
// lightmaps and lightmap keywords, whether it samples light probes, the
// replacement sub-shader, the soft-vegetation pass filter; the per-draw
// property sheet of a batch and its join test; and the lighting unit's
// start-up registrations.

#include <cstdint>

#include "Runtime/Math/Vector4.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class GfxDevice;
class Material;
class SharedMaterialData;
class Shader;
struct RenderNode;

// ---- node fields the loops read ----
inline int32_t GetNodeStaticBatchKey(const RenderNode&)
{
    return 0;
}
uint16_t GetNodeSecondaryOrder(const RenderNode& node);
inline int GetNodeShadowCastingMode(uint32_t flags)
{
    return int((flags >> 6) & 3);
}

// ---- lightmaps ----
struct LightmapTexturePair
{
    int32_t color = 0;
    int32_t direction = 0;
};
struct DynamicLightmapTriple
{
    int32_t lightmap = 0;
    int32_t directionality = 0;
    int32_t normal = 0;
};
// What binding reads of the lightmap settings' shared data.
struct LightmapBindingData
{
    int lightmapMode = 0;
    int secondModeValue = 0;
    const LightmapTexturePair* staticPairs = nullptr;
    int staticCount = 0;
    const DynamicLightmapTriple* dynamicTriples = nullptr;
    int dynamicCount = 0;
};

// Where bound lightmap textures go: the device's built-in texture slots.
struct LightmapTextureBindings
{
    int32_t lightmap = 0, lightmapInd = 0;
    int32_t dynamicLightmap = 0, dynamicDirectionality = 0, dynamicNormal = 0;
};

void ApplyNodeTransform(GfxDevice& device, const RenderNode& node, int transformType);
// The current lightmap settings' textures as binding reads them; `pairs`
// holds the static ones (main thread, before a loop's jobs run).
void CaptureLightmapBindingData(dynamic_array<LightmapTexturePair>& pairs, LightmapBindingData& out);
void BindNodeLightmaps(const LightmapBindingData& data, uint16_t staticIndex, uint16_t dynamicIndex,
                       ShaderKeywordMask& keywords, LightmapTextureBindings* out = nullptr);
void SetNodeLightmapDecode(const Vector4f& staticDecode, const Vector4f& dynamicDecode, ShaderPropertySheet& sheet);
bool UsesLightProbes(const RenderNode& node, int probesFlag, int fixedCellFlag);
bool GetSoftVegetationSetting();
bool IsPassAllowedBySoftVegetation(int passIndex, Material& material);
// The sub-shader of the replacement {R, tag} for a material of shader S
// (tags: the material's overrides), or -1.
int GetReplacementSubShaderIndex(Shader* shader, Shader* replacement, int tag, const SharedMaterialData* material);

// ---- batches (the per-draw sheet is the shaders' DynamicPropertySheet) ----

// The part of a batch a node's join is tested against.
struct BatchJoinState
{
    enum
    {
        kMatchInstancingMode = 1,
        kInstancingMode = 2,
        kLastBlockCompatible = 4,
    };
    int32_t currentPropertyKey = 0;
    // The pass's instancing property set (count 0: no instancing).
    const void* instancingProperties = nullptr;
    int instancingPropertyCount = 0;
    int32_t lastCheckedBlockID = 0;
    uint8_t flags = kInstancingMode | kLastBlockCompatible;
    // False while the batch's key is not known (a block whose hash nobody
    // computed): then no key is equal to it.
    bool keyKnown = true;

    // A new batch starts from its first node.
    void Start(int32_t propertyKey, bool propertyKeyKnown, bool matchInstancingMode, bool instancingMode)
    {
        currentPropertyKey = propertyKey;
        keyKnown = propertyKeyKnown;
        lastCheckedBlockID = 0;
        flags = uint8_t(kLastBlockCompatible | (matchInstancingMode ? kMatchInstancingMode : 0) |
                        (instancingMode ? kInstancingMode : 0));
    }
    // The node's property-block key and id, its custom-properties word (bit 1
    // its instancing mode), and the test of its block against the pass's
    // instancing set (asked once per new block id).
    bool CanJoin(int32_t nodePropertyKey, int32_t nodeBlockID, uint32_t customPropertiesWord,
                 bool (*compatible)(const void* instancingProperties, const void* block), const void* block);
    // The same for a node whose block has no known key: it equals no other
    // key or id, so only the mode and the compatibility test decide.
    bool CanJoinUnkeyed(uint32_t customPropertiesWord,
                        bool (*compatible)(const void* instancingProperties, const void* block), const void* block);
};

// Restores a device switch (a byte) when the scope ends.
class RestoreDeviceSwitch
{
public:
    RestoreDeviceSwitch(uint8_t* target) : m_Target(target), m_Saved(*target) {}
    ~RestoreDeviceSwitch() { *m_Target = m_Saved; }
    RestoreDeviceSwitch(const RestoreDeviceSwitch&) = delete;
    RestoreDeviceSwitch& operator=(const RestoreDeviceSwitch&) = delete;

private:
    uint8_t* m_Target;
    uint8_t m_Saved;
};

// The property ids the lighting unit registers at start-up, in order.
struct LightingPropertyIDs
{
    int lightTextureB0, lightTexture0, shadowMapTexture, haloFalloff, lightPos, lightDir, lightColor, lightAsQuad,
        lightmapHDR, dynamicLightmapHDR;
};
void RegisterLightingPropertyNames();
const LightingPropertyIDs& GetLightingPropertyIDs();
