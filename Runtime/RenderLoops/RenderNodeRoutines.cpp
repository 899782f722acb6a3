/*
 * Routines that a render loop uses for each node and material: binding lightmaps, choosing a
 * sub-shader, filtering passes and deciding whether a node joins the current batch. Lightmap work
 * has two steps: the settings are captured once into a plain LightmapBindingData, then each node's
 * two indices are resolved against that capture into keywords and built-in texture slots. The
 * batch tests are stateful, since each call may update flags that the next call reads. Lighting
 * property ids sit in one file-wide table, filled on first request if registration has not yet
 * run.
 */
#include "Runtime/RenderLoops/RenderNodeRoutines.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"

// The order is the low 16 bits of the word, so 0x00030007 gives 7 and the upper half is ignored.
uint16_t GetNodeSecondaryOrder(const RenderNode& node)
{
    return uint16_t(node.reserved2 & 0xffff);
}

void ApplyNodeTransform(GfxDevice& device, const RenderNode& node, int transformType)
{
    device.SetWorldMatrixAndType(node.worldMatrix, transformType);
}

namespace
{
void SetKeyword(ShaderKeywordMask& keywords, ShaderKeyword k, bool on)
{
    if (on)
        keywords.Enable(k);
    else
        keywords.Disable(k);
}

void SetBuiltinTexture(const char* name, int32_t textureId, int dimension)
{
    GfxDevice* device = GetRealGfxDeviceUnchecked();
    int index;
    // With no device or an unknown name nothing is written, and the slot keeps what it held
    // before.
    if (device == nullptr || !FindBuiltinTextureParam(name, index))
        return;
    BuiltinTextureSlot& slot = device->GetBuiltinValues().textures[index];
    slot.values[0] = uint32_t(textureId);
    slot.values[1] = uint32_t(dimension);
}
} // namespace

// Both outputs are reset first, so without lightmap settings the caller gets an empty capture
// instead of the last one. `out` owns nothing: its static pairs point into `pairs`, which must
// stay alive and unresized while `out` is used, and its dynamic triples point straight into the
// settings' shared data.
void CaptureLightmapBindingData(dynamic_array<LightmapTexturePair>& pairs, LightmapBindingData& out)
{
    out = LightmapBindingData();
    pairs.clear();
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return;
    const SharedLightmapSettingsData& shared = settings->PeekSharedData();
    out.lightmapMode = shared.lightmapsMode;
    out.secondModeValue = shared.secondMode;
    pairs.resize_uninitialized(shared.textureIds.size());
    // Each 64-bit entry packs two texture ids, the low half first: 0x0000000900000005 becomes the
    // pair 5, 9.
    for (size_t i = 0; i < shared.textureIds.size(); ++i)
        pairs[i] = LightmapTexturePair{int32_t(uint32_t(shared.textureIds[i])), int32_t(shared.textureIds[i] >> 32)};
    out.staticPairs = pairs.data();
    out.staticCount = int(pairs.size());
    static_assert(sizeof(DynamicLightmapTriple) == 3 * sizeof(int32_t), "stored as three ids");
    out.dynamicTriples = reinterpret_cast<const DynamicLightmapTriple*>(shared.realtimeLightmaps.data());
    // Three ids make one entry and a remainder is dropped: 7 ids count as 2 triples.
    out.dynamicCount = int(shared.realtimeLightmaps.size() / 3);
}

// `s` is the node's static lightmap index, where 0xFFFE and above mean none; `d` is the dynamic
// one, where 0xFFFF means none. Each keyword handled here is set or cleared explicitly, because
// the mask may still carry the previous node's state.
void BindNodeLightmaps(const LightmapBindingData& data, uint16_t s, uint16_t d, ShaderKeywordMask& keywords,
                       LightmapTextureBindings* out)
{
    // Built-in keywords: the registry gives them the same index every time
    // it starts, so the lookups by name are made once.
    static const ShaderKeyword combined = ShaderKeywordRegistry::GetOrCreate("DIRLIGHTMAP_COMBINED");
    static const ShaderKeyword separate = ShaderKeywordRegistry::GetOrCreate("DIRLIGHTMAP_SEPARATE");
    static const ShaderKeyword lightmapOn = ShaderKeywordRegistry::GetOrCreate("LIGHTMAP_ON");
    static const ShaderKeyword dynamicOn = ShaderKeywordRegistry::GetOrCreate("DYNAMICLIGHTMAP_ON");
    const bool hasLightmap = s < 0xFFFE || d != 0xFFFF;
    // Clearing both first leaves at most one directional keyword on. A node with only a dynamic
    // lightmap (s = 0xFFFE, d = 3) still gets one when the modes ask for it.
    SetKeyword(keywords, combined, false);
    SetKeyword(keywords, separate, false);
    if (hasLightmap && data.lightmapMode != 2)
    {
        if (data.secondModeValue == 2)
            SetKeyword(keywords, separate, true);
        if (data.secondModeValue == 1)
            SetKeyword(keywords, combined, true);
    }
    LightmapTextureBindings bound;
    if (s >= 0xFFFE)
        SetKeyword(keywords, lightmapOn, false);
    else
    {
        SetKeyword(keywords, lightmapOn, true);
        LightmapTexturePair pair;
        // An index beyond the captured count keeps the default pair instead of reading past the
        // array; the keyword stays on and the default ids are bound.
        if (int(s) < data.staticCount && data.staticPairs != nullptr)
            pair = data.staticPairs[s];
        bound.lightmap = pair.color;
        bound.lightmapInd = pair.direction;
        SetBuiltinTexture("zazav_Lightmap", pair.color, 2);
        SetBuiltinTexture("zazav_LightmapInd", pair.direction, 2);
    }
    if (d == 0xFFFF)
        SetKeyword(keywords, dynamicOn, false);
    else
    {
        SetKeyword(keywords, dynamicOn, true);
        DynamicLightmapTriple triple;
        if (int(d) < data.dynamicCount && data.dynamicTriples != nullptr)
            triple = data.dynamicTriples[d];
        bound.dynamicLightmap = triple.lightmap;
        SetBuiltinTexture("zazav_DynamicLightmap", triple.lightmap, 2);
        // The second mode decides how much of the triple is bound: 0 the lightmap alone, 1 also
        // the directionality, 2 all three textures. Ids that are not bound keep their defaults in
        // `bound`.
        if (data.secondModeValue != 0)
        {
            bound.dynamicDirectionality = triple.directionality;
            SetBuiltinTexture("zazav_DynamicDirectionality", triple.directionality, 2);
        }
        if (data.secondModeValue == 2)
        {
            bound.dynamicNormal = triple.normal;
            SetBuiltinTexture("zazav_DynamicNormal", triple.normal, 2);
        }
    }
    if (out != nullptr)
        *out = bound;
}

void SetNodeLightmapDecode(const Vector4f& staticDecode, const Vector4f& dynamicDecode, ShaderPropertySheet& sheet)
{
    const LightingPropertyIDs& ids = GetLightingPropertyIDs();
    const float s[4] = {staticDecode.x, staticDecode.y, staticDecode.z, staticDecode.w};
    const float d[4] = {dynamicDecode.x, dynamicDecode.y, dynamicDecode.z, dynamicDecode.w};
    sheet.SetVector(ids.lightmapHDR, s);
    sheet.SetVector(ids.dynamicLightmapHDR, d);
}

// A real lightmap index of either kind rules probes out. Otherwise there are two independent ways
// in: `probesFlag` must equal 1 exactly, while only the lowest bit of `fixedCellFlag` counts, so a
// value of 3 passes there.
bool UsesLightProbes(const RenderNode& node, int probesFlag, int fixedCellFlag)
{
    if (node.lightmapIndex < 0xFFFE || node.lightmapIndexDynamic < 0xFFFE)
        return false;
    if (node.GetLightProbeUsage() != 0 && probesFlag == 1)
        return true;
    return (node.flags & kFixedLightProbeCellBit) != 0 && (fixedCellFlag & 1) != 0;
}

bool GetSoftVegetationSetting()
{
    QualitySettings* q = GetQualitySettingsPtr();
    return q != nullptr && q->GetCurrent().softVegetation;
}

// Only a pass flagged as soft vegetation can be refused, and only while the setting is off. A
// material without a usable shader, or a pass index out of range, is let through.
bool IsPassAllowedBySoftVegetation(int passIndex, Material& material)
{
    Shader* shader = material.GetShader();
    ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->subShaders.empty())
        return true;
    const ShaderLab::SubShader* sub = runtime->subShaders[size_t(runtime->activeSubShader)];
    if (passIndex < 0 || passIndex >= int(sub->passes.size()))
        return true;
    const bool softOnly = (sub->passes[size_t(passIndex)]->passFlags & ShaderLab::kPassFlagSoftVegetation) != 0;
    return !softOnly || GetSoftVegetationSetting();
}

// Without a replacement the shader's own active sub-shader is used. With one, the tag value is
// looked up in the material's override first and then in the node's own shader, and the
// replacement's sub-shader with that same value is chosen; -1 means no match.
int GetReplacementSubShaderIndex(Shader* shader, Shader* replacement, int tag, const SharedMaterialData* material)
{
    ShaderLab::RuntimeShader* own = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (replacement == nullptr)
        return own != nullptr ? own->activeSubShader : -1;
    if (tag < 0)
        return 0;
    ShaderTag value = -1;
    if (material != nullptr)
        value = material->FindTagOverride(tag);
    if (value == -1 && own != nullptr)
        value = own->GetTagValue(tag, true);
    if (value == -1)
        return -1;
    ShaderLab::RuntimeShader* r = replacement->GetRuntimeShader();
    return r != nullptr ? r->FindSubShaderWithTag(tag, value) : -1;
}

// Tests run from cheap to costly: instancing mode, equal property key, the remembered answer for
// the last block, and only then the compatibility callback. The callback's result is stored in
// `flags`, so a run of nodes sharing a block asks once.
bool BatchJoinState::CanJoin(int32_t nodePropertyKey, int32_t nodeBlockID, uint32_t customPropertiesWord,
                             bool (*compatible)(const void*, const void*), const void* block)
{
    // Bit 1 of the word must agree with the batch's mode: a word of 2 joins only while
    // kInstancingMode is set.
    if ((flags & kMatchInstancingMode) != 0 &&
        ((customPropertiesWord >> 1) & 1) != uint32_t((flags & kInstancingMode) != 0))
        return false;
    if (keyKnown && nodePropertyKey == currentPropertyKey)
        return true;
    // Past this point the properties are not known to be equal, so only instanced properties could
    // carry the difference; with none, the batch has to end.
    if (instancingPropertyCount == 0)
        return false;
    if (nodeBlockID == lastCheckedBlockID)
        return (flags & kLastBlockCompatible) != 0;
    lastCheckedBlockID = nodeBlockID;
    const bool compat = nodeBlockID == 0 || (compatible != nullptr && compatible(instancingProperties, block));
    const bool previous = (flags & kLastBlockCompatible) != 0;
    flags = uint8_t(compat ? (flags | kLastBlockCompatible) : (flags & ~kLastBlockCompatible));
    // Both the last answer and the new one must be yes. With the flag clear, a compatible block 5
    // sets it but returns false; the next node with block 5 takes the remembered answer and
    // returns true.
    return previous && compat;
}

// The variant for a node without a property key or block id: nothing identifies the block, so the
// callback runs on each call that gets that far. It shares the compatibility flag with CanJoin but
// leaves lastCheckedBlockID alone.
bool BatchJoinState::CanJoinUnkeyed(uint32_t customPropertiesWord, bool (*compatible)(const void*, const void*),
                                    const void* block)
{
    if ((flags & kMatchInstancingMode) != 0 &&
        ((customPropertiesWord >> 1) & 1) != uint32_t((flags & kInstancingMode) != 0))
        return false;
    if (instancingPropertyCount == 0)
        return false;
    const bool compat = compatible != nullptr && compatible(instancingProperties, block);
    const bool previous = (flags & kLastBlockCompatible) != 0;
    flags = uint8_t(compat ? (flags | kLastBlockCompatible) : (flags & ~kLastBlockCompatible));
    return previous && compat;
}

namespace
{
LightingPropertyIDs g_LightingIDs{};
} // namespace

void RegisterLightingPropertyNames()
{
    // Start-up records of equal order run in no fixed order: before the
    // registry exists a name would be queued with a temporary's address.
    if (!FastPropertyName::IsRegistryCreated())
        FastPropertyName::InitializeRegistry();
    static const char* const kNames[] = {
        "_LightTextureB0", "_LightTexture0", "_ShadowMapTexture", "_HaloFalloff",       "_LightPos",
        "_LightDir",       "_LightColor",    "_LightAsQuad",      "zazav_Lightmap_HDR", "zazav_DynamicLightmap_HDR"};
    // Entries pair up with kNames by position, and the loop's length comes from kNames, so a new
    // name needs its target at the same place here.
    int* out[] = {&g_LightingIDs.lightTextureB0,    &g_LightingIDs.lightTexture0, &g_LightingIDs.shadowMapTexture,
                  &g_LightingIDs.haloFalloff,       &g_LightingIDs.lightPos,      &g_LightingIDs.lightDir,
                  &g_LightingIDs.lightColor,        &g_LightingIDs.lightAsQuad,   &g_LightingIDs.lightmapHDR,
                  &g_LightingIDs.dynamicLightmapHDR};
    for (size_t i = 0; i < sizeof(kNames) / sizeof(kNames[0]); ++i)
        *out[i] = FastPropertyName(kNames[i]).index;
}

const LightingPropertyIDs& GetLightingPropertyIDs()
{
    // Zero is the table's initial state. Both the first and the last id must be zero to count as
    // unregistered, so a single id of 0 does not trigger registration again.
    if (g_LightingIDs.lightTextureB0 == 0 && g_LightingIDs.dynamicLightmapHDR == 0)
        RegisterLightingPropertyNames();
    return g_LightingIDs;
}
