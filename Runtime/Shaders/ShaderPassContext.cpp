#include "Runtime/Shaders/ShaderPassContext.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
DefaultTextureIdProvider g_DefaultTextures = nullptr;

const float kZero[4] = {0, 0, 0, 0};
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

const BuiltinShaderValues* BuiltinsOf(const GfxDevice* device)
{
    if (device == nullptr)
        device = GetGfxDeviceUnchecked();
    return device != nullptr ? &device->GetBuiltinValues() : nullptr;
}

uint32_t Tag(int id)
{
    return static_cast<uint32_t>(id) & kFastPropertyNameTagMask;
}

int Slot(int id)
{
    return static_cast<int>(static_cast<uint32_t>(id) & kFastPropertyNameIndexMask);
}

// Material sheet, then global sheet.
const void* FromSheets(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int id, int type,
                       ShaderLab::ResolvedProperty& out)
{
    const ShaderPropertySheet* sheets[2] = {material, global};
    for (int s = 0; s < 2; ++s)
    {
        if (sheets[s] == nullptr)
            continue;
        const int index = sheets[s]->FindProperty(id, type);
        if (index < 0)
            continue;
        const int count = sheets[s]->GetArraySize(index);
        out.value = sheets[s]->GetValuePtr(sheets[s]->GetValueOffset(index));
        out.arraySize = count == 0 ? 1 : count;
        out.source = s == 0 ? ShaderLab::kSourceMaterial : ShaderLab::kSourceGlobal;
        out.sourceIndex = index;
        return out.value;
    }
    return nullptr;
}

const void* Default(ShaderLab::ResolvedProperty& out, const void* value, ShaderLab::PropertySource source)
{
    out.value = value;
    out.arraySize = 1;
    out.source = source;
    out.sourceIndex = -1;
    return value;
}

const float* ResolveVectorLike(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int id, int type,
                               ShaderLab::ResolvedProperty& out, const GfxDevice* device)
{
    if (id == -1)
        return static_cast<const float*>(Default(out, kZero, ShaderLab::kSourceInvalidName));
    if (Tag(id) != 0)
    {
        const BuiltinShaderValues* builtins = BuiltinsOf(device);
        if (Tag(id) == kBuiltinVectorNameTag && Slot(id) < kBuiltinVectorCount && builtins != nullptr)
        {
            out.value = &builtins->vectors[Slot(id)];
            out.arraySize = GetBuiltinVectorArraySize(Slot(id));
            out.source = ShaderLab::kSourceBuiltin;
            out.sourceIndex = Slot(id);
            return static_cast<const float*>(out.value);
        }
        return static_cast<const float*>(Default(out, kZero, ShaderLab::kSourceNone));
    }
    if (const void* v = FromSheets(material, global, id, type, out))
        return static_cast<const float*>(v);
    return static_cast<const float*>(Default(out, kZero, ShaderLab::kSourceNone));
}
} // namespace

void SetDefaultTextureIdProvider(DefaultTextureIdProvider provider)
{
    g_DefaultTextures = provider;
}

int GetDefaultTextureId(int dimension)
{
    return g_DefaultTextures != nullptr ? g_DefaultTextures(dimension) : 0;
}

namespace ShaderLab
{
const float* ResolveFloatProperty(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int id,
                                  ResolvedProperty& out, const GfxDevice* device)
{
    return ResolveVectorLike(material, global, id, kShaderPropFloat, out, device);
}

const float* ResolveVectorProperty(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int id,
                                   ResolvedProperty& out, const GfxDevice* device)
{
    return ResolveVectorLike(material, global, id, kShaderPropVector, out, device);
}

const float* ResolveMatrixProperty(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int id,
                                   ResolvedProperty& out, const GfxDevice* device)
{
    if (id == -1)
        return static_cast<const float*>(Default(out, kIdentity, kSourceInvalidName));
    if (Tag(id) != 0)
    {
        const BuiltinShaderValues* builtins = BuiltinsOf(device);
        if (Tag(id) == kBuiltinMatrixNameTag && Slot(id) < kBuiltinMatrixCount && builtins != nullptr)
        {
            out.value = &builtins->matrices[Slot(id)];
            out.arraySize = GetBuiltinMatrixArraySize(Slot(id));
            out.source = kSourceBuiltin;
            out.sourceIndex = Slot(id);
            return static_cast<const float*>(out.value);
        }
        return static_cast<const float*>(Default(out, kIdentity, kSourceNone));
    }
    if (const void* v = FromSheets(material, global, id, kShaderPropMatrix, out))
        return static_cast<const float*>(v);
    return static_cast<const float*>(Default(out, kIdentity, kSourceNone));
}

const uint32_t* ResolveBufferProperty(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int id,
                                      ResolvedProperty& out, const GfxDevice*)
{
    // The device keeps no built-in buffers yet: a tagged id finds nothing.
    if (id == -1)
    {
        Default(out, nullptr, kSourceInvalidName);
        return nullptr;
    }
    if (Tag(id) == 0)
        if (const void* v = FromSheets(material, global, id, kShaderPropBuffer, out))
            return static_cast<const uint32_t*>(v);
    Default(out, nullptr, kSourceNone);
    return nullptr;
}

int ResolveIntProperty(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int id,
                       ResolvedProperty& out, const GfxDevice* device)
{
    // Integers travel as floats in the sheets.
    const float* value = ResolveFloatProperty(material, global, id, out, device);
    return static_cast<int>(value[0]);
}

ResolvedTexture ResolveTextureProperty(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int id,
                                       int dimension, const GfxDevice* device)
{
    ResolvedTexture result;
    const BuiltinShaderValues* builtins = BuiltinsOf(device);
    auto builtin = [&](int slot) -> bool
    {
        if (builtins == nullptr || slot < 0 || slot >= kBuiltinTextureCount)
            return false;
        const BuiltinTextureSlot& s = builtins->textures[slot];
        const int texDim = static_cast<int>(s.values[1]);
        if (s.values[0] == 0 || (dimension != kTexDimAny && texDim != dimension))
            return false;
        result.textureId = static_cast<int32_t>(s.values[0]);
        result.dimension = texDim;
        result.source = kSourceBuiltin;
        result.sourceIndex = slot;
        return true;
    };
    if (id == -1)
    {
        result.textureId = GetDefaultTextureId(dimension);
        result.dimension = dimension;
        result.source = kSourceInvalidName;
        return result;
    }
    if (Tag(id) == kBuiltinTextureNameTag && builtin(Slot(id)))
        return result;

    const ShaderPropertySheet* sheets[2] = {material, global};
    for (int s = 0; s < 2; ++s)
    {
        if (sheets[s] == nullptr)
            continue;
        const int index = sheets[s]->FindProperty(id, kShaderPropTexture);
        if (index < 0)
            continue;
        const ShaderTextureValue* value = sheets[s]->GetTextureValue(sheets[s]->GetValueOffset(index));
        if (value->textureId != 0 && (dimension == kTexDimAny || value->dimension == dimension))
        {
            result.textureId = value->textureId;
            result.dimension = value->dimension;
            result.source = s == 0 ? kSourceMaterial : kSourceGlobal;
            result.sourceIndex = index;
            return result;
        }
        // An entry that names a built-in default falls back to it.
        if (value->defaultName != -1 && Tag(value->defaultName) == kBuiltinTextureNameTag &&
            builtin(Slot(value->defaultName)))
            return result;
    }
    result.textureId = GetDefaultTextureId(dimension);
    result.dimension = dimension;
    result.source = kSourceNone;
    return result;
}
} // namespace ShaderLab
