/*
 * Holds a material's saved values beside a reference-counted block that drawing reads. Building
 * fills the block's property sheet from the shader's defaults and then the saved values; the
 * property setters write both sides. Setters give the material a block of its own before changing
 * it, so a draw that acquired the earlier block keeps its values. Changing a property that affects
 * render state, or a keyword, only marks the state key dirty, and the key is recomputed at the
 * next draw or acquisition. Shader, keyword string, tags and saved values are what gets
 * serialized; the sheet and the key are derived.
 */
#include "Runtime/Shaders/Material.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/Crc32.h"

IMPLEMENT_OBJECT_SERIALIZE(Material)

// Index: shared data; life cycle; building and the state key; properties;
// keywords and tags; copies and instances; drawing; checksum; transfer.

// ---- shared data ----

SharedMaterialData::SharedMaterialData(const SharedMaterialData& other)
    : ThreadSharedObject(), shader(other.shader), shaderKeywords(other.shaderKeywords),
      shadowCasterHash(other.shadowCasterHash), stateKey(other.stateKey), propertiesValid(other.propertiesValid),
      stateDirty(other.stateDirty), materialInstanceID(other.materialInstanceID), tagOverrides(other.tagOverrides)
{
    // The base class is default-constructed above, so the copy starts with a reference count of
    // its own instead of the source's.
    properties.CopyFrom(other.properties);
}

ShaderTag SharedMaterialData::FindTagOverride(ShaderTag name) const
{
    // The list is sorted by name. INT32_MIN is the smallest possible second member, so the search
    // lands on the entry for the name whatever its value: for (7, 3), the probe (7, INT32_MIN)
    // sorts just before it. The result is -1 when there is no override.
    auto at = std::lower_bound(tagOverrides.begin(), tagOverrides.end(), std::make_pair(name, ShaderTag(INT32_MIN)));
    return at != tagOverrides.end() && at->first == name ? at->second : -1;
}

// Callers store the result without AddRef, so the new block's first reference is theirs to
// release.
SharedMaterialData* NewSharedMaterialData()
{
    void* block = ZZ_MALLOC_ALIGNED(kMemMaterial, sizeof(SharedMaterialData), 16);
    return new (block) SharedMaterialData();
}

SharedMaterialData* NewSharedMaterialData(const SharedMaterialData& copyOf)
{
    void* block = ZZ_MALLOC_ALIGNED(kMemMaterial, sizeof(SharedMaterialData), 16);
    return new (block) SharedMaterialData(copyOf);
}

// ---- life cycle ----

namespace
{
// Cached pointers to materials made on demand or at graphics start. The destructor clears
// whichever one matches, so the getters can't return a destroyed material.
Material* g_DefaultMaterial = nullptr;
Material* g_StencilWriteMaterial = nullptr;
Material* g_EmptyMaterial = nullptr;

void CreateEmptyMaterial()
{
    // Keeps the existing material if the callback is invoked again.
    if (g_EmptyMaterial != nullptr)
        return;
    g_EmptyMaterial = Material::CreateObject(4, kMemBaseObject);
    if (g_EmptyMaterial != nullptr)
        g_EmptyMaterial->SetHideFlags(61);
}

// An id that resolves to an object of another type counts as no shader, just like null.
Shader* AsShader(Object* object)
{
    return object != nullptr && object->Is(TypeOf<Shader>()) ? static_cast<Shader*>(object) : nullptr;
}

void ReplaceInMaterials(Shader* shader)
{
    Material::ReplaceShaderInAllMaterials(shader);
}
} // namespace

Material::Material(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

Material::~Material()
{
    if (g_DefaultMaterial == this)
        g_DefaultMaterial = nullptr;
    if (g_StencilWriteMaterial == this)
        g_StencilWriteMaterial = nullptr;
    if (g_EmptyMaterial == this)
        g_EmptyMaterial = nullptr;
    // Still set only if CleanupOnDestroy has not run, since that releases the block and clears the
    // pointer.
    if (m_Shared != nullptr)
        m_Shared->ReleaseReference();
    m_Shared = nullptr;
}

void Material::RegisterClass()
{
    RegisterObjectClass<Material, NamedObject>("Material", "", 21, false);
    SetReplaceShaderInMaterials(&ReplaceInMaterials);
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // The check keeps a repeated registration from adding the callback twice.
    if (!callbacks.initializedGraphics.IsRegistered(&CreateEmptyMaterial))
        callbacks.initializedGraphics.Register(&CreateEmptyMaterial);
}

Material* Material::CreateObject(int mode, MemLabelIdentifier label)
{
    Material* material =
        static_cast<Material*>(Object::CreateByType(TypeOf<Material>(), 0, label, kCreateObjectDefault));
    if (material == nullptr)
        return nullptr;
    // Both calls create the shared block when it is absent, which is why CreateMaterial and
    // CreateMaterialCopy can use m_Shared without a null check.
    material->Reset();
    material->AfterLoad(mode);
    return material;
}

void Material::CleanupOnDestroy()
{
    ReleaseSharedData();
    NamedObject::CleanupOnDestroy();
}

void Material::ReleaseSharedData()
{
    if (m_Shared == nullptr)
        return;
    m_Shared->propertiesValid = false;
    m_Shared->ReleaseReference();
    m_Shared = nullptr;
}

// Copy on write. A block with one reference is used as it is; with three, this material moves to a
// copy with a count of 1 and the old block drops to 2. Pointers taken into m_Shared before this
// call may refer to the old block afterwards.
void Material::UnshareMaterialData()
{
    if (m_Shared == nullptr || m_Shared->GetRefCount() == 1)
        return;
    SharedMaterialData* copy = NewSharedMaterialData(*m_Shared);
    m_Shared->ReleaseReference();
    m_Shared = copy;
}

void Material::AfterLoad(int mode)
{
    NamedObject::AfterLoad(mode);
    if (m_Shared == nullptr)
        m_Shared = NewSharedMaterialData();
    UnshareMaterialData();
    // The serialized string is the source after a load; the mask is derived from it.
    m_Shared->shaderKeywords.Reset();
    ShaderKeywordMask::SetFromString(m_ShaderKeywords.c_str(), m_Shared->shaderKeywords);
    UnshareMaterialData();
    // Cleared and marked invalid before the build, because BuildProperties returns early without a
    // usable shader and the sheet must then not pass for a valid one.
    m_Shared->properties.Clear(false);
    m_Shared->propertiesValid = false;
    BuildProperties();
}

void Material::Reset()
{
    NamedObject::Reset();
    // Resolved without the error-shader fallback, so the block records null when the material has
    // no shader of its own.
    Shader* shader = ResolveShader();
    if (m_Shared == nullptr)
        m_Shared = NewSharedMaterialData();
    UnshareMaterialData();
    m_Shared->properties.Clear(false);
    m_Shared->propertiesValid = false;
    m_SavedProperties.Clear();
    m_Shared->shader = shader;
    // With neither the material's shader nor the error shader there is nothing to build from, so
    // the sheet stays empty and invalid.
    if (shader == nullptr && GetErrorShader() == nullptr)
        return;
    ResetAfterShaderChange();
}

// Drops what was chosen for the previous shader: the queue goes back to the shader's own and the
// RenderType override is removed, since an empty value means removal. Keywords survive, because
// the mask is read again from the saved string.
void Material::ResetAfterShaderChange()
{
    m_CustomRenderQueue = -1;
    SetOverrideTag("RenderType", "");
    if (m_Shared != nullptr)
    {
        UnshareMaterialData();
        m_Shared->shaderKeywords.Reset();
        ShaderKeywordMask::SetFromString(m_ShaderKeywords.c_str(), m_Shared->shaderKeywords);
    }
    BuildProperties();
}

// ---- shader and queue ----

Shader* Material::ResolveShader() const
{
    // An id of 0 means no shader is assigned.
    return m_Shader != 0 ? AsShader(PPtr<Shader>::Dereference(m_Shader)) : nullptr;
}

// Falls back to the error shader, so it suits drawing and building. Code that must know whether
// the material's own shader exists uses ResolveShader instead.
Shader* Material::GetShader() const
{
    Shader* shader = ResolveShader();
    return shader != nullptr ? shader : GetErrorShader();
}

void Material::SetShader(Shader* shader)
{
    m_Shader = shader != nullptr ? shader->GetInstanceID() : 0;
    ResetAfterShaderChange();
}

int Material::GetActualRenderQueue() const
{
    // Queue 0 is a valid custom value; only a negative one defers to the shader, and 2000 applies
    // when there is no runtime shader either.
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    Shader* shader = GetShader();
    return shader != nullptr && shader->GetRuntimeShader() != nullptr ? shader->GetRuntimeShader()->queue : 2000;
}

int Material::GetPassCount() const
{
    Shader* shader = GetShader();
    ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->subShaders.empty())
        return 0;
    // A negative active index is taken as the first subshader, while one past the end yields 0
    // passes.
    const size_t active = size_t(std::max(0, runtime->activeSubShader));
    return active < runtime->subShaders.size() ? runtime->subShaders[active]->passCount : 0;
}

// ---- building ----

void Material::BuildProperties()
{
    Shader* shader = GetShader();
    // Returns before creating the shared block, so m_Shared may still be null after a build. That
    // is why callers test it again.
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return;
    if (m_Shared == nullptr)
        m_Shared = NewSharedMaterialData();
    UnshareMaterialData();
    ShaderLab::RuntimeShader* runtime = shader->GetRuntimeShader();
    if (runtime->defaultProperties != nullptr)
    {
        // The sheet starts as a copy of the shader's defaults and the saved values are assigned
        // over it afterwards, so a default of 0.5 with a saved 0.8 ends as 0.8. Swapping the two
        // steps would lose the saved values.
        m_Shared->properties.CopyFrom(*runtime->defaultProperties);
        m_SavedProperties.AddNewShaderProperties(*runtime->defaultProperties);
    }
    else
        m_Shared->properties.Clear(false);
    m_SavedProperties.AssignToPropertySheet(m_Shared->properties);
    m_Shared->shader = shader;
    // Must be set before UpdateStateKey, which leaves the key at 0 while the properties are
    // invalid.
    m_Shared->propertiesValid = true;
    // Written on each build because a block copied from another material carries that material's
    // id.
    m_Shared->materialInstanceID = GetInstanceID();
    UpdateStateKey();
}

void Material::EnsureBuilt()
{
    if (!IsBuilt())
        BuildProperties();
}

// Recomputes the shadow caster hash and the state key from the material's values and the global
// sheet.
void Material::UpdateStateKey()
{
    if (m_Shared == nullptr)
        return;
    UnshareMaterialData();
    // Cleared before the early return below, so a material whose shader is missing keeps key 0 and
    // is not recomputed at each draw.
    m_Shared->stateDirty = false;
    m_Shared->shadowCasterHash = 0;
    m_Shared->stateKey = 0;
    Shader* shader = ResolveShader();
    if (shader == nullptr || !m_Shared->propertiesValid || shader->GetRuntimeShader() == nullptr)
        return;
    ShaderPassContext* context = GetGlobalShaderPassContextPtr();
    // Global properties feed both values, so they reflect the global sheet as it is at this
    // moment. The context may be null, and then only the material's sheet counts.
    const ShaderPropertySheet* global = context != nullptr ? &context->properties : nullptr;
    int passIndex = 0;
    if (ShaderLab::Pass* caster = shader->GetShadowCasterPass(shader->GetActiveSubShaderIndex(), passIndex))
        m_Shared->shadowCasterHash = caster->state.ComputeParametersHash(caster, m_Shared->shaderKeywords,
                                                                         &m_Shared->properties, global);
    ShaderLab::RuntimeShader* runtime = shader->GetRuntimeShader();
    m_Shared->stateKey = ShaderLab::ComputeStateKey(runtime->stateProperties, &m_Shared->properties, global);
    // Registered together with the sheets it was computed from, since the drawing methods pass the
    // key on as a plain number.
    runtime->AddStateKey(int32_t(m_Shared->stateKey), &m_Shared->properties, global);
}

// Keeps ordinary value changes cheap: the key is marked for recomputation only if the property is
// used by the shadow caster pass or listed among the shader's state properties.
void Material::MarkStateDirtyIfUsed(int id)
{
    Shader* shader = ResolveShader();
    if (shader == nullptr || m_Shared == nullptr || !m_Shared->propertiesValid ||
        shader->GetRuntimeShader() == nullptr)
        return;
    UnshareMaterialData();
    m_Shared->shader = shader;
    int passIndex = 0;
    // The binary search needs propertiesUsed to be sorted; stateProperties below is scanned
    // linearly and may be in any order.
    if (ShaderLab::Pass* caster = shader->GetShadowCasterPass(shader->GetActiveSubShaderIndex(), passIndex))
        if (std::binary_search(caster->propertiesUsed.begin(), caster->propertiesUsed.end(), id))
        {
            m_Shared->stateDirty = true;
            return;
        }
    const std::vector<int32_t>& state = shader->GetRuntimeShader()->stateProperties;
    if (std::find(state.begin(), state.end(), id) != state.end())
        m_Shared->stateDirty = true;
}

// The saved values are left alone, so the next build can restore the sheet from them.
void Material::InvalidateProperties()
{
    if (m_Shared == nullptr)
        return;
    UnshareMaterialData();
    m_Shared->properties.Clear(false);
    m_Shared->propertiesValid = false;
}

// ---- properties ----

void Material::SetFloat(int id, float value)
{
    // Only an existing saved entry is updated. A value with no entry lives in the sheet alone and
    // is dropped at the next build. The entry is written before EnsureBuilt so that a build
    // started there already uses the new value. The colour and texture setters follow the same
    // pattern.
    auto saved = m_SavedProperties.m_Floats.find(id);
    if (saved != m_SavedProperties.m_Floats.end())
        saved->second = value;
    EnsureBuilt();
    if (m_Shared == nullptr)
        return;
    UnshareMaterialData();
    m_Shared->properties.SetFloat(id, value);
    MarkStateDirtyIfUsed(id);
}

void Material::SetColor(int id, const float value[4])
{
    auto saved = m_SavedProperties.m_Colors.find(id);
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second = ColorRGBAf(value[0], value[1], value[2], value[3]);
    EnsureBuilt();
    if (m_Shared == nullptr)
        return;
    UnshareMaterialData();
    m_Shared->properties.SetVector(id, value);
    MarkStateDirtyIfUsed(id);
}

void Material::SetColorComponent(int id, int component, float value)
{
    // Rejected before anything is written, because the index is used for raw access into the
    // colour below.
    if (component < 0 || component > 3)
        return;
    auto saved = m_SavedProperties.m_Colors.find(id);
    // Relies on r, g, b and a being four consecutive floats: component 2 reaches b.
    if (saved != m_SavedProperties.m_Colors.end())
        (&saved->second.r)[component] = value;
    EnsureBuilt();
    if (m_Shared == nullptr)
        return;
    UnshareMaterialData();
    static const float kZero[4] = {0, 0, 0, 0};
    m_Shared->properties.SetVectorComponent(id, component, kZero, 0, value);
    MarkStateDirtyIfUsed(id);
}

void Material::SetMatrix(int id, const float value[16])
{
    // Nothing is written to the saved values here, so a matrix set this way does not outlive a
    // rebuild of the sheet.
    EnsureBuilt();
    if (m_Shared == nullptr)
        return;
    UnshareMaterialData();
    m_Shared->properties.SetMatrix(id, value);
    MarkStateDirtyIfUsed(id);
}

void Material::SetTextureInstanceID(int id, int32_t textureInstanceID)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(id);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture.instanceID = textureInstanceID;
    EnsureBuilt();
    if (m_Shared == nullptr)
        return;
    Shader* shader = ResolveShader();
    // Needs the material's own shader; while only the error shader is available, the id is kept in
    // the saved entry but not put into the sheet.
    if (shader != nullptr && shader->GetRuntimeShader() != nullptr)
    {
        UnshareMaterialData();
        ShaderTextureInfo info;
        // The sheet takes resolved texture details rather than an id; an id that fails to resolve
        // is passed on as null.
        const bool found = ResolveShaderTexture(textureInstanceID, info);
        m_Shared->properties.SetTexture(id, found ? &info : nullptr);
    }
    MarkStateDirtyIfUsed(id);
}

void Material::SetTextureScaleAndOffset(int id, const float scale[2], const float offset[2])
{
    auto saved = m_SavedProperties.m_TexEnvs.find(id);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        saved->second.m_Scale = Vector2f(scale[0], scale[1]);
        saved->second.m_Offset = Vector2f(offset[0], offset[1]);
    }
    EnsureBuilt();
    if (m_Shared == nullptr)
        return;
    UnshareMaterialData();
    m_Shared->properties.SetTextureScaleOffset(id, scale, offset);
    MarkStateDirtyIfUsed(id);
}

void Material::SetTextureScaleAndOffsetComponent(int id, int index, float value)
{
    if (index < 0 || index > 3)
        return;
    auto saved = m_SavedProperties.m_TexEnvs.find(id);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        // Indices 0 and 1 are the scale, 2 and 3 the offset, the same order
        // GetTextureScaleAndOffset returns, so index 3 writes m_Offset.y.
        float* parts[4] = {&saved->second.m_Scale.x, &saved->second.m_Scale.y, &saved->second.m_Offset.x,
                           &saved->second.m_Offset.y};
        *parts[index] = value;
    }
    EnsureBuilt();
    if (m_Shared == nullptr)
        return;
    UnshareMaterialData();
    m_Shared->properties.SetTextureScaleOffsetComponent(id, index, value);
    MarkStateDirtyIfUsed(id);
}

float Material::GetFloat(int id)
{
    EnsureBuilt();
    if (m_Shared == nullptr)
        return 0.0f;
    const int index = m_Shared->properties.FindProperty(id, kShaderPropFloat);
    // A missing property and a stored 0 give the same result; HasProperty tells them apart.
    return index >= 0 ? m_Shared->properties.GetFloat(index) : 0.0f;
}

void Material::GetColor(int id, float out[4])
{
    // Filled first, so a missing property or an unbuilt material yields zeros.
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    EnsureBuilt();
    if (m_Shared == nullptr)
        return;
    const int index = m_Shared->properties.FindProperty(id, kShaderPropVector);
    if (index >= 0)
        m_Shared->properties.GetVector(index, out);
}

bool Material::HasProperty(int id)
{
    EnsureBuilt();
    return m_Shared != nullptr && m_Shared->properties.HasProperty(id);
}

int32_t Material::GetTextureInstanceID(int id)
{
    // Built before the lookup because the build can add entries to the saved values. The id is
    // read from there, not from the sheet, so a texture set without a saved entry reports 0.
    EnsureBuilt();
    auto saved = m_SavedProperties.m_TexEnvs.find(id);
    return saved != m_SavedProperties.m_TexEnvs.end() ? saved->second.m_Texture.instanceID : 0;
}

Object* Material::GetTexture(int id)
{
    const int32_t texture = GetTextureInstanceID(id);
    return texture != 0 ? PPtr<Object>::Dereference(texture) : nullptr;
}

void Material::GetTextureScaleAndOffset(int id, float out[4])
{
    // Scale 1 and offset 0 leave texture coordinates unchanged; they are returned when neither the
    // sheet nor the saved values know the property.
    out[0] = out[1] = 1.0f;
    out[2] = out[3] = 0.0f;
    EnsureBuilt();
    if (m_Shared != nullptr)
    {
        const ShaderPropertySheet& sheet = m_Shared->properties;
        const int index = sheet.FindProperty(id, kShaderPropTexture);
        if (index >= 0)
        {
            const ShaderTextureValue* value = sheet.GetTextureValue(sheet.GetValueOffset(index));
            // The stored index counts from the start of the sheet's vectors. With the vector
            // section starting at 5 and an index of 2, property 7 is read. A negative index means
            // no scale and offset are stored, and the defaults above stay.
            if (value->scaleOffsetIndex >= 0)
                sheet.GetVector(sheet.GetBound(kShaderPropVector) + value->scaleOffsetIndex, out);
            return;
        }
    }
    // Reached only when there is no block or the sheet lacks this texture.
    auto saved = m_SavedProperties.m_TexEnvs.find(id);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        out[0] = saved->second.m_Scale.x;
        out[1] = saved->second.m_Scale.y;
        out[2] = saved->second.m_Offset.x;
        out[3] = saved->second.m_Offset.y;
    }
}

// ---- keywords and tags ----

void Material::UpdateShaderKeywordsString()
{
    // Keeps the string in step with the mask, because loading and shader changes rebuild the mask
    // from the string. Callers must already have a block of their own.
    ShaderKeywordMask::ToString(m_Shared->shaderKeywords, m_ShaderKeywords);
    // Keywords go into the shadow caster hash, so the derived values are out of date now.
    m_Shared->stateDirty = true;
}

void Material::EnableKeyword(const char* name)
{
    const ShaderKeyword k = ShaderKeywordRegistry::GetOrCreate(name);
    if (m_Shared == nullptr)
        m_Shared = NewSharedMaterialData();
    UnshareMaterialData();
    // Returning for a keyword already enabled avoids rewriting the string and a needless key
    // update. A negative id means there is no usable keyword.
    if (k < 0 || m_Shared->shaderKeywords.IsEnabled(k))
        return;
    m_Shared->shaderKeywords.Enable(k);
    UpdateShaderKeywordsString();
}

void Material::DisableKeyword(const char* name)
{
    // The lookup registers an unknown name even though it is only being disabled.
    const ShaderKeyword k = ShaderKeywordRegistry::GetOrCreate(name);
    if (m_Shared == nullptr)
        m_Shared = NewSharedMaterialData();
    UnshareMaterialData();
    if (k < 0 || !m_Shared->shaderKeywords.IsEnabled(k))
        return;
    m_Shared->shaderKeywords.Disable(k);
    UpdateShaderKeywordsString();
}

void Material::SetShaderKeywordMask(const ShaderKeywordMask& mask)
{
    if (m_Shared == nullptr)
        m_Shared = NewSharedMaterialData();
    UnshareMaterialData();
    // An equal mask leaves both the string and the state key alone.
    if (m_Shared->shaderKeywords == mask)
        return;
    m_Shared->shaderKeywords = mask;
    UpdateShaderKeywordsString();
}

void Material::SetOverrideTag(const char* name, const char* value)
{
    const ShaderTag nameId = ShaderTagRegistry::GetOrCreate(name);
    // Null and empty both become -1, which SetOverrideTagID takes as a request to remove the
    // override.
    const ShaderTag valueId = value != nullptr && value[0] != '\0' ? ShaderTagRegistry::GetOrCreate(value) : -1;
    SetOverrideTagID(nameId, valueId);
}

void Material::SetOverrideTagID(ShaderTag name, ShaderTag value)
{
    if (m_Shared == nullptr)
        return;
    UnshareMaterialData();
    auto& tags = m_Shared->tagOverrides;
    // The position serves for both update and insertion and keeps the list sorted by name, as
    // FindTagOverride's binary search requires: 5 goes between 2 and 9.
    auto at = std::lower_bound(tags.begin(), tags.end(), name,
                               [](const std::pair<ShaderTag, ShaderTag>& p, ShaderTag n) { return p.first < n; });
    const bool present = at != tags.end() && at->first == name;
    if (value < 0)
    {
        if (present)
            tags.erase(at);
        return;
    }
    if (present)
        at->second = value;
    else
        tags.insert(at, std::make_pair(name, value));
}

// ---- copies and instances ----

Material* Material::CreateMaterial(Shader* shader, int hideFlags)
{
    Material* material = CreateObject(4, kMemBaseObject);
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    if (shader != nullptr)
        material->SetName(shader->GetName());
    // CreateObject has already run Reset and AfterLoad without a shader, so the sheet must be
    // built again once the id is set.
    material->m_Shader = shader != nullptr ? shader->GetInstanceID() : 0;
    material->UnshareMaterialData();
    material->m_Shared->shader = shader;
    material->BuildProperties();
    return material;
}

Material* Material::CreateMaterialCopy(Material& source, int hideFlags)
{
    Material* material = CreateObject(4, kMemBaseObject);
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->m_Shared->shader = material->ResolveShader();
    // Merged before the build so that the source's values reach the new sheet.
    material->m_SavedProperties.AddNewProperties(source.m_SavedProperties);
    material->BuildProperties();
    material->CopySettingsFromOther(source);
    return material;
}

// Copies keywords, custom queue, lightmap flags and tags, but neither the shader nor any property
// values.
void Material::CopySettingsFromOther(Material& other)
{
    EnsureBuilt();
    m_ShaderKeywords = other.m_ShaderKeywords;
    m_CustomRenderQueue = other.m_CustomRenderQueue;
    m_LightmapFlags = other.m_LightmapFlags;
    if (m_Shared == nullptr)
        m_Shared = NewSharedMaterialData();
    UnshareMaterialData();
    if (other.m_Shared != nullptr)
    {
        // The mask is copied as well as the string above, so the two agree without parsing.
        m_Shared->shaderKeywords = other.m_Shared->shaderKeywords;
        // After the unshare above, the blocks can be the same only when a material is copied onto
        // itself.
        if (other.m_Shared != m_Shared)
            m_Shared->tagOverrides = other.m_Shared->tagOverrides;
    }
}

void Material::CopyPropertiesFromMaterial(Material& other)
{
    if (&other == this)
        return;
    // The shader is not copied: this material keeps its own and takes over only the values and
    // settings.
    m_SavedProperties = other.m_SavedProperties;
    if (m_Shared == nullptr)
        m_Shared = NewSharedMaterialData();
    UnshareMaterialData();
    // The source may never have been built, and its sheet would then have nothing to copy.
    other.EnsureBuilt();
    if (other.m_Shared != nullptr)
        m_Shared->properties.CopyFrom(other.m_Shared->properties);
    m_Shared->propertiesValid = true;
    CopySettingsFromOther(other);
    // The key still belongs to the old values, so the next draw or acquisition recomputes it.
    m_Shared->stateDirty = true;
}

namespace
{
MaterialInstanceFactory g_InstanceFactory = nullptr;
}

void SetMaterialInstanceFactory(MaterialInstanceFactory factory)
{
    g_InstanceFactory = factory;
}

Material* Material::GetInstantiatedMaterial(Material* material, Object& renderer, int flags)
{
    (void)flags; // the player is always in play mode: no edit-mode warning
    if (material == nullptr)
        material = GetDefaultMaterial();
    if (material == nullptr)
        return nullptr;
    // The renderer already owns this instance, so passing it in again returns it instead of making
    // a copy of a copy.
    if (material->ownerRendererInstanceID == renderer.GetInstanceID())
        return material;
    material->EnsureBuilt();
    // A factory can supply a derived material type. With none installed, or when it returns null,
    // a plain material is created.
    Material* copy = g_InstanceFactory != nullptr ? g_InstanceFactory(*material) : nullptr;
    if (copy == nullptr)
        copy = CreateObject(4, kMemBaseObject);
    if (copy == nullptr)
        return nullptr;
    copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    copy->m_Shader = material->m_Shader;
    copy->ownerRendererInstanceID = renderer.GetInstanceID();
    // The block made at creation is replaced by a full copy of the source's, so the instance
    // starts with the source's current sheet, including values that have no saved entry.
    copy->ReleaseSharedData();
    copy->m_Shared = material->m_Shared != nullptr ? NewSharedMaterialData(*material->m_Shared) : NewSharedMaterialData();
    // The copied block still carries the source's id.
    copy->m_Shared->materialInstanceID = copy->GetInstanceID();
    copy->CopySettingsFromOther(*material);
    copy->m_SavedProperties = material->m_SavedProperties;
    return copy;
}

Material* Material::GetDefaultMaterial()
{
    if (g_DefaultMaterial != nullptr)
        return g_DefaultMaterial;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Standard") : nullptr;
    // Also taken when there is no mapper. If the error shader is missing too, CreateMaterial
    // accepts null and makes a material without a shader.
    if (shader == nullptr)
        shader = GetErrorShader();
    g_DefaultMaterial = CreateMaterial(shader, 61);
    return g_DefaultMaterial;
}

Material* Material::GetStencilWriteMaterial()
{
    if (g_StencilWriteMaterial != nullptr)
        return g_StencilWriteMaterial;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-StencilWrite") : nullptr;
    if (shader == nullptr)
        shader = GetErrorShader();
    g_StencilWriteMaterial = CreateMaterial(shader, 61);
    return g_StencilWriteMaterial;
}

Material* Material::GetEmptyMaterial()
{
    // Null until the graphics initialisation callback has created it, and again once it is
    // destroyed.
    return g_EmptyMaterial;
}

void Material::ReplaceShaderInAllMaterials(Shader* shader)
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<Material>(), materials, false);
    // Looked up only when a material uses the shader: at shut-down the
    // error shader may already be gone while other shaders still go.
    Shader* error = nullptr;
    bool errorLookedUp = false;
    for (Object* object : materials)
    {
        // Checked by the C++ type too: a class table rebuilt without this
        // class (tools, tests) must not hand out other objects.
        Material* material = dynamic_cast<Material*>(object);
        if (material == nullptr || material->m_Shared == nullptr)
            continue;
        material->UnshareMaterialData();
        if (material->m_Shared->shader != shader)
            continue;
        if (!errorLookedUp)
        {
            error = GetErrorShader();
            errorLookedUp = true;
        }
        // Only the block's pointer changes. The material keeps its shader id, and a later build
        // resolves that id afresh.
        material->m_Shared->shader = error;
    }
}

// ---- drawing ----

const ShaderLab::ChannelAssigns* Material::SetPass(int passIndex, ShaderPassContext& context, int subShaderIndex)
{
    // The fallback version is used, so a material whose shader is missing draws with the error
    // shader.
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return nullptr;
    ShaderLab::RuntimeShader* runtime = shader->GetRuntimeShader();
    // Callers keep the indices in range; a bad one draws nothing.
    if (subShaderIndex < 0 || size_t(subShaderIndex) >= runtime->subShaders.size())
        return nullptr;
    ShaderLab::SubShader* sub = runtime->subShaders[size_t(subShaderIndex)];
    if (passIndex < 0 || size_t(passIndex) >= sub->passes.size())
        return nullptr;
    return ApplyPass(sub->passes[size_t(passIndex)], context, shader, passIndex);
}

const ShaderLab::ChannelAssigns* Material::ApplyPass(ShaderLab::Pass* pass, ShaderPassContext& context,
                                                     Shader* shader, int passIndex)
{
    // The material's keywords are added to the context for this pass only. With keyword 1 on in
    // the context and 4 on the material, the pass sees both and the context returns to 1 alone.
    // Without the restore, 4 would leak into later draws. The early return below comes before the
    // mask is changed.
    const ShaderKeywordMask saved = context.keywords;
    EnsureBuilt();
    if (m_Shared == nullptr || pass == nullptr)
        return nullptr;
    // Deferring the update to this point lets several property changes share one recomputation.
    if (m_Shared->stateDirty)
        UpdateStateKey();
    context.keywords |= m_Shared->shaderKeywords;
    ShaderLab::SubProgram* programs[kShaderTypeCount] = {};
    const ShaderLab::ChannelAssigns* channels = pass->ApplyPass(int32_t(m_Shared->stateKey), &m_Shared->properties,
                                                                context, shader, passIndex, nullptr, programs);
    context.keywords = saved;
    return channels;
}

const ShaderLab::ChannelAssigns* Material::ApplyPassWithSharedData(SharedMaterialData& data,
                                                                  ShaderPassContext& context, Shader* shader,
                                                                  ShaderLab::Pass* pass, int passIndex,
                                                                  RecordedGrabMap* grabs,
                                                                  ShaderLab::SubProgram** programs)
{
    // Works on a block alone, without a material, so nothing is built or refreshed here: the key
    // in the block must already be current. AcquireSharedMaterialData sees to that before handing
    // a block out.
    if (pass == nullptr)
        return nullptr;
    const ShaderKeywordMask saved = context.keywords;
    context.keywords |= data.shaderKeywords;
    ShaderLab::SubProgram* local[kShaderTypeCount] = {};
    const ShaderLab::ChannelAssigns* channels =
        pass->ApplyPass(int32_t(data.stateKey), &data.properties, context, shader, passIndex, grabs, local);
    // Optional output; callers that do not need the chosen programs pass null.
    if (programs != nullptr)
        for (int i = 0; i < kShaderTypeCount; ++i)
            programs[i] = local[i];
    context.keywords = saved;
    return channels;
}

SharedMaterialData* Material::AcquireSharedMaterialData()
{
    EnsureBuilt();
    if (m_Shared == nullptr)
        return nullptr;
    if (m_Shared->stateDirty)
        UpdateStateKey();
    // The caller must release this reference. While it is held, a setter on the material copies
    // the block first, so the caller's values do not change under it.
    m_Shared->AddRef();
    return m_Shared;
}

SharedMaterialData* Material::TryAcquireSharedMaterialData()
{
    // Unlike AcquireSharedMaterialData, this neither builds nor updates the key; it returns null
    // when no ready block exists.
    SharedMaterialData* data = GetReadySharedMaterialData();
    if (data != nullptr)
        data->AddRef();
    return data;
}

// ---- checksum ----

uint32_t Material::ComputeCRC()
{
    // Built first: the keyword mask lives in the shared data.
    if (m_Shared == nullptr)
        BuildProperties();
    uint32_t crc = 0;
    // Each result seeds the next call, so the order of the fields and of the map entries is part
    // of the checksum. Render queue, lightmap flags and tags are not included, and changing them
    // leaves it the same.
    auto add = [&crc](const void* data, size_t size) { crc = ComputeCRC32(data, size, crc); };
    add(&m_Shader, 4);
    uint64_t words[4] = {0, 0, 0, 0};
    if (m_Shared != nullptr)
        std::memcpy(words, m_Shared->shaderKeywords.words, sizeof(words));
    for (uint64_t w : words)
    {
        // Written out lowest byte first, so the mask contributes the same bytes on any host:
        // 0x0102 gives 02, 01 and six zeros.
        uint8_t bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = uint8_t(w >> (8 * i));
        add(bytes, 8);
    }
    for (const auto& entry : m_SavedProperties.m_TexEnvs)
    {
        add(&entry.first, 4);
        add(&entry.second.m_Scale, 8);
        add(&entry.second.m_Offset, 8);
        add(&entry.second.m_Texture.instanceID, 4);
    }
    for (const auto& entry : m_SavedProperties.m_Floats)
    {
        add(&entry.first, 4);
        add(&entry.second, 4);
    }
    for (const auto& entry : m_SavedProperties.m_Colors)
    {
        add(&entry.first, 4);
        // Sixteen bytes cover the four floats of the colour.
        add(&entry.second, 16);
    }
    return crc;
}

// ---- transfer ----

void Material::PrepareForWrite()
{
    // A valid block means BuildProperties has already merged the shader's defaults into the saved
    // values. Otherwise they are merged here, so that a material never built is written with them
    // as well.
    if (m_Shared != nullptr && m_Shared->propertiesValid)
        return;
    Shader* shader = ResolveShader();
    if (shader != nullptr && shader->GetRuntimeShader() != nullptr &&
        shader->GetRuntimeShader()->defaultProperties != nullptr)
        m_SavedProperties.AddNewShaderProperties(*shader->GetRuntimeShader()->defaultProperties);
}

template <class TF> void Material::TransferTags(TF& transfer)
{
    // Tags are stored as text because the numeric ids are handed out by the registry at run time
    // and may differ in the next run.
    std::map<std::string, std::string> strings;
    if constexpr (TF::IsWriting())
    {
        if (m_Shared != nullptr)
            for (const auto& pair : m_Shared->tagOverrides)
                strings[ShaderTagRegistry::GetName(pair.first)] = ShaderTagRegistry::GetName(pair.second);
    }
    transfer.Transfer(strings, "stringTagMap");
    if constexpr (TF::IsReading())
    {
        if (m_Shared == nullptr)
            m_Shared = NewSharedMaterialData();
        UnshareMaterialData();
        // Loaded tags replace the existing ones rather than merging with them.
        m_Shared->tagOverrides.clear();
        for (const auto& entry : strings)
        {
            const ShaderTag name = ShaderTagRegistry::GetOrCreate(entry.first.c_str());
            const ShaderTag value = ShaderTagRegistry::GetOrCreate(entry.second.c_str());
            auto& tags = m_Shared->tagOverrides;
            // The map runs in alphabetical order, but the list must be ordered by id. If the first
            // name has id 9 and the second id 4, the second is inserted in front.
            auto at = std::lower_bound(tags.begin(), tags.end(), name,
                                       [](const std::pair<ShaderTag, ShaderTag>& p, ShaderTag n) { return p.first < n; });
            if (at != tags.end() && at->first == name)
                at->second = value;
            else
                tags.insert(at, std::make_pair(name, value));
        }
    }
}

template <class TF> void Material::Transfer(TF& transfer)
{
    transfer.SetVersion(6);
    // Must run before any field is transferred, as it can add to the saved values written at the
    // end.
    if constexpr (TF::IsWriting())
        PrepareForWrite();
    NamedObject::Transfer(transfer);
    PPtr<Shader> shader(m_Shader);
    transfer.Transfer(shader, "m_Shader");
    // Copied back only where the transfer may have changed the id: on reading and when remapping
    // references.
    if constexpr (TF::IsReading() || TF::IsRemapPPtrTransfer())
        m_Shader = shader.GetInstanceID();
    // These fields hold no object references, so a remapping pass skips them.
    if constexpr (!TF::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
        transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
        transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
        TransferTags(transfer);
    }
    // Runs for remapping too, because the saved texture entries refer to objects.
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}

// Derived materials (procedural ones) run this transfer before their own.
template void Material::Transfer(StreamWriteTransfer&);
// The template's body is in this source file, so a derived class elsewhere can link only against
// transfer types instantiated here.
template void Material::Transfer(StreamReadTransfer&);
template void Material::Transfer(SwappedStreamReadTransfer&);
template void Material::Transfer(RemapReferencesTransfer&);
template void Material::Transfer(TypeTreeBuildTransfer&);
template void Material::Transfer(ConvertingReadTransfer&);
