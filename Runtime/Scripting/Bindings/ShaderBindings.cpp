// Native side of ZazavEngine.Shader and ZazavEngine.Material: finding
// shaders, property ids, typed property access, passes, the render queue,
// creation, copying and keywords. Getters of missing properties answer
// their defaults without a message; a bad pass index is logged, not raised.

#include <cstdint>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/ManagedValueTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// -1 for a null string; else the id of the name in the process-wide table.
int32_t ShaderPropertyNameToID(ScriptingStringPtr name)
{
    ManagedStringArg text(name);
    // Only a null string is turned away. An empty one still goes to the name table and gets
    // whatever id the table answers.
    if (text.IsNull())
        return -1;
    // The converted text only has to last for this call: a temporary lives until the end of the
    // full expression, so the pointer must not be kept beyond it.
    return PropertyNameToID(text.ToUTF8().c_str());
}

// False when that pass of the active subshader needs soft vegetation and
// the current quality level has it off.
bool ShaderPassAllowedByQuality(int pass, const Material& material)
{
    // Each case that cannot be judged answers true: no shader, no runtime shader, no subshaders,
    // or an index out of range. True therefore means "not ruled out by quality", not "this pass
    // exists".
    Shader* shader = material.GetShader();
    ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->subShaders.empty())
        return true;
    // A negative active index falls back to the first subshader, so -1 reads entry 0. This also
    // keeps the conversion to size_t from turning it into a huge number.
    const size_t active = size_t(runtime->activeSubShader < 0 ? 0 : runtime->activeSubShader);
    // With 2 subshaders, an active index of 2 or more is caught here before it is used to index
    // the list.
    if (active >= runtime->subShaders.size())
        return true;
    const ShaderLab::SubShader* sub = runtime->subShaders[active];
    // The sign is tested before the conversion to size_t, and the range before the element is
    // read. An empty slot also counts as allowed, so the flag test below has a real pass to look
    // at.
    if (pass < 0 || size_t(pass) >= sub->passes.size() || sub->passes[size_t(pass)] == nullptr)
        return true;
    // Passes without the flag are never affected by the quality level.
    if ((sub->passes[size_t(pass)]->passFlags & ShaderLab::kPassFlagSoftVegetation) == 0)
        return true;
    const QualitySettings* quality = GetQualitySettingsPtr();
    // The level count is tested ahead of GetCurrent, so a current level is only asked for when
    // there is at least one. With no quality settings or no levels the pass is allowed.
    return quality == nullptr || quality->GetLevelCount() == 0 || quality->GetCurrent().softVegetation;
}

// ---------------------------------------------------------------------------
// Shader

ScriptingObjectPtr Shader_Find(ScriptingStringPtr name)
{
    ManagedStringArg text(name);
    ScriptMapper* mapper = GetScriptMapper();
    // While there is no mapper, any name is answered with null.
    if (mapper == nullptr)
        return nullptr;
    return ScriptingWrapperOf(mapper->FindShader(text.ToUTF8().c_str()));
}

ScriptingBool Shader_get_isSupported(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(ManagedObjectToNative<Shader>(self)->IsSupported());
}

int32_t Shader_PropertyToID(ScriptingStringPtr name)
{
    // SetTextureOffset and SetTextureScale use the same helper for their names, so an id a script
    // gets here is the one they work with.
    return ShaderPropertyNameToID(name);
}

// ---------------------------------------------------------------------------
// Material

ScriptingObjectPtr Material_get_shader(ScriptingObjectPtr self)
{
    return ScriptingWrapperOf(ManagedObjectToNative<Material>(self)->GetShader());
}

void Material_set_shader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    Material* material = ManagedObjectToNative<Material>(self);
    // The address is taken from the managed object as it stands, so an object whose native side is
    // gone passes a null shader on to SetShader. The cast goes through Object first and only then
    // down to Shader, because the stored address is untyped.
    material->SetShader(static_cast<Shader*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(shader))));
}

void Material_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, int32_t id, const float* color)
{
    ManagedObjectToNative<Material>(self)->SetColor(id, color);
}

void Material_INTERNAL_CALL_GetColor(ScriptingObjectPtr self, int32_t id, float* out)
{
    Material* material = ManagedObjectToNative<Material>(self);
    // The four components start at 0, so any that GetColor leaves unwritten reach the script as 0,
    // not as stack contents.
    float value[4] = {0, 0, 0, 0};
    material->GetColor(id, value);
    // The caller's memory is written only once the material has been resolved and read.
    for (int i = 0; i < 4; ++i)
        out[i] = value[i];
}

void Material_SetTexture(ScriptingObjectPtr self, int32_t id, ScriptingObjectPtr texture)
{
    Material* material = ManagedObjectToNative<Material>(self);
    Object* native = static_cast<Object*>(ScriptingObjectGetCachedPtr(texture));
    // The material is given the texture's instance id, not its address. Id 0 stands for no texture
    // and is what a managed texture without a native object turns into.
    material->SetTextureInstanceID(id, native != nullptr ? native->GetInstanceID() : 0);
}

ScriptingObjectPtr Material_GetTexture(ScriptingObjectPtr self, int32_t id)
{
    return ScriptingWrapperOf(ManagedObjectToNative<Material>(self)->GetTexture(id));
}

// The id is taken before `this` is resolved; the other half of the pair is
// kept as the material has it (scale (1, 1), offset (0, 0) when missing).
void SetTextureScaleOrOffset(ScriptingObjectPtr self, ScriptingStringPtr name, const ManagedVector2* value, bool offset)
{
    // A null name becomes -1 here, and both material calls below then receive that id.
    const int32_t id = ShaderPropertyNameToID(name);
    Material* material = ManagedObjectToNative<Material>(self);
    float current[4];
    // The four floats arrive as scale x, scale y, offset x, offset y. They are read first because
    // the setter at the end takes both halves, while the script supplies only one.
    material->GetTextureScaleAndOffset(id, current);
    float scale[2] = {current[0], current[1]};
    float shift[2] = {current[2], current[3]};
    // Only the half chosen here is overwritten. With (2, 2, 0.5, 0) stored and the offset set to
    // (0.25, 0.75), scale stays (2, 2) and shift becomes (0.25, 0.75).
    float* target = offset ? shift : scale;
    target[0] = value->x;
    target[1] = value->y;
    // Both halves are written back together, the untouched one with the values just read.
    material->SetTextureScaleAndOffset(id, scale, shift);
}

void SetTextureOffset(ScriptingObjectPtr self, ScriptingStringPtr name, const ManagedVector2* offset)
{
    // The last argument picks the half to replace: true for the offset, false for the scale.
    SetTextureScaleOrOffset(self, name, offset, true);
}

void SetTextureScale(ScriptingObjectPtr self, ScriptingStringPtr name, const ManagedVector2* scale)
{
    SetTextureScaleOrOffset(self, name, scale, false);
}

void Material_INTERNAL_CALL_SetMatrix(ScriptingObjectPtr self, int32_t id, const float* matrix)
{
    ManagedObjectToNative<Material>(self)->SetMatrix(id, matrix);
}

void Material_SetFloat(ScriptingObjectPtr self, int32_t id, float value)
{
    ManagedObjectToNative<Material>(self)->SetFloat(id, value);
}

float Material_GetFloat(ScriptingObjectPtr self, int32_t id)
{
    return ManagedObjectToNative<Material>(self)->GetFloat(id);
}

ScriptingBool Material_HasProperty(ScriptingObjectPtr self, int32_t id)
{
    return ScriptingBoolFromNative(ManagedObjectToNative<Material>(self)->HasProperty(id));
}

int32_t Material_get_passCount(ScriptingObjectPtr self)
{
    return ManagedObjectToNative<Material>(self)->GetPassCount();
}

// The pass goes through three steps in order: the range test, the quality test, then the
// material's own SetPass. Only the last one updates the shared record of the last set pass; a
// refusal before it leaves the record as the previous call left it.
ScriptingBool Material_SetPass(ScriptingObjectPtr self, int32_t pass)
{
    Material* material = ManagedObjectToNative<Material>(self);
    // The count is read once, so the number in the message is the one the test used.
    const int passCount = material->GetPassCount();
    // With 2 passes, 0 and 1 go on, while 2 and -1 are logged against the material and answered
    // with false.
    if (pass < 0 || pass >= passCount)
    {
        LogErrorObjectF(material->GetInstanceID(),
                        "Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.", pass,
                        material->GetName(), passCount);
        return ScriptingBoolFromNative(false);
    }
    // A pass refused for quality gives false without a message, unlike a bad index. The index is
    // already known to be in range here.
    if (!ShaderPassAllowedByQuality(pass, *material))
        return ScriptingBoolFromNative(false);
    // This has to stay a reference: the assignments below must reach the shared record, not a
    // local copy.
    ScriptingLastSetPass& last = GetScriptingLastSetPass();
    Shader* shader = material->GetShader();
    // The shader is remembered by instance id, with 0 when the material has none, so the record
    // holds no pointer to it.
    last.shaderInstanceID = shader != nullptr ? shader->GetInstanceID() : 0;
    // The result is stored even when it is null, so after a failed SetPass the record no longer
    // shows the earlier success. The returned flag is just whether this pointer is set.
    last.result = material->SetPass(pass, GetDefaultPassContext(), 0);
    return ScriptingBoolFromNative(last.result != nullptr);
}

int32_t Material_get_renderQueue(ScriptingObjectPtr self)
{
    // This reads the actual queue while the setter writes the custom one, so do not treat the pair
    // as plain access to a single field.
    return ManagedObjectToNative<Material>(self)->GetActualRenderQueue();
}

void Material_set_renderQueue(ScriptingObjectPtr self, int32_t queue)
{
    ManagedObjectToNative<Material>(self)->SetCustomRenderQueue(queue);
}

void Material_Internal_CreateWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    Shader* native = ManagedObjectToNative<Shader>(shader);
    Material* material = Material::CreateMaterial(native, 0);
    // The managed object already exists when this runs, so the new native material is attached to
    // it and no second wrapper is made.
    AttachScriptingWrapper(self, material);
}

void Material_Internal_CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    Material* native = ManagedObjectToNative<Material>(source);
    // The copy is made from a reference, so the source has to be resolved first; only then is
    // there a new material to attach to the managed object.
    Material* material = Material::CreateMaterialCopy(*native, 0);
    AttachScriptingWrapper(self, material);
}

void Material_CopyPropertiesFromMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    // The source's address is read directly, so that a missing native material can be reported
    // with a message here.
    Material* other = static_cast<Material*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(source)));
    if (other == nullptr)
    {
        LogErrorF("Trying to copy properties from null material.");
        return;
    }
    // The target is resolved only after the source is known to exist, so a null source ends at the
    // message without the target being looked at.
    ManagedObjectToNative<Material>(self)->CopyPropertiesFromMaterial(*other);
}

void Material_EnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    // The string argument is set up before the material is resolved, the same order as in
    // DisableKeyword.
    ManagedStringArg text(keyword);
    Material* material = ManagedObjectToNative<Material>(self);
    material->EnableKeyword(text.ToUTF8().c_str());
}

void Material_DisableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    ManagedStringArg text(keyword);
    Material* material = ManagedObjectToNative<Material>(self);
    material->DisableKeyword(text.ToUTF8().c_str());
}
} // namespace

// The managed name and the function name need not match: INTERNAL_CALL_SetTextureOffset and
// INTERNAL_CALL_SetTextureScale are served by SetTextureOffset and SetTextureScale. Only the
// pairing in the row counts, so check both columns when renaming either side.
#define ZZ_SHADER_BINDINGS(ROW)                                                                                        \
    ROW("ZazavEngine.Material::get_shader", Material_get_shader)                                                       \
    ROW("ZazavEngine.Material::set_shader", Material_set_shader)                                                       \
    ROW("ZazavEngine.Material::INTERNAL_CALL_SetColor", Material_INTERNAL_CALL_SetColor)                               \
    ROW("ZazavEngine.Material::INTERNAL_CALL_GetColor", Material_INTERNAL_CALL_GetColor)                               \
    ROW("ZazavEngine.Material::SetTexture", Material_SetTexture)                                                       \
    ROW("ZazavEngine.Material::GetTexture", Material_GetTexture)                                                       \
    ROW("ZazavEngine.Material::INTERNAL_CALL_SetTextureOffset", SetTextureOffset)                                      \
    ROW("ZazavEngine.Material::INTERNAL_CALL_SetTextureScale", SetTextureScale)                                        \
    ROW("ZazavEngine.Material::INTERNAL_CALL_SetMatrix", Material_INTERNAL_CALL_SetMatrix)                             \
    ROW("ZazavEngine.Material::SetFloat", Material_SetFloat)                                                           \
    ROW("ZazavEngine.Material::GetFloat", Material_GetFloat)                                                           \
    ROW("ZazavEngine.Material::HasProperty", Material_HasProperty)                                                     \
    ROW("ZazavEngine.Material::get_passCount", Material_get_passCount)                                                 \
    ROW("ZazavEngine.Material::SetPass", Material_SetPass)                                                             \
    ROW("ZazavEngine.Material::get_renderQueue", Material_get_renderQueue)                                             \
    ROW("ZazavEngine.Material::set_renderQueue", Material_set_renderQueue)                                             \
    ROW("ZazavEngine.Material::Internal_CreateWithShader", Material_Internal_CreateWithShader)                         \
    ROW("ZazavEngine.Material::Internal_CreateWithMaterial", Material_Internal_CreateWithMaterial)                     \
    ROW("ZazavEngine.Material::CopyPropertiesFromMaterial", Material_CopyPropertiesFromMaterial)                       \
    ROW("ZazavEngine.Material::EnableKeyword", Material_EnableKeyword)                                                 \
    ROW("ZazavEngine.Material::DisableKeyword", Material_DisableKeyword)                                               \
    ROW("ZazavEngine.Shader::Find", Shader_Find)                                                                       \
    ROW("ZazavEngine.Shader::get_isSupported", Shader_get_isSupported)                                                 \
    ROW("ZazavEngine.Shader::PropertyToID", Shader_PropertyToID)

// The row list is handed over by name and expanded by this macro, so the table follows any change
// to the list.
ZZ_DEFINE_BINDING_TABLE(GetShaderBindings, ZZ_SHADER_BINDINGS)
