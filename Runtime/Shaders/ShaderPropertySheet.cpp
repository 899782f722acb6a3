#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
const size_t kTypeBytes[kShaderPropTypeCount] = {4, 16, 64, 32, 4};
const char* const kDerivedSuffix[3] = {"_ST", "_TexelSize", "_HDR"};

bool IsLinear()
{
    return GetActiveColorSpace() == 1;
}
} // namespace

const char* GetTextureDimensionName(int dimension)
{
    static const char* const kNames[] = {"NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray"};
    return dimension >= 0 && dimension <= 6 ? kNames[dimension] : "NONE";
}

float GammaToLinearSpace(float x)
{
    if (x <= 0.04045f)
        return x / 12.92f;
    if (x < 1.0f)
        return std::pow((x + 0.055f) / 1.055f, 2.4f);
    if (x == 1.0f)
        return 1.0f;
    return std::pow(x, 2.2f);
}

float LinearToGammaSpace(float x)
{
    if (x <= 0.0f)
        return 0.0f;
    if (x <= 0.0031308f)
        return x * 12.92f;
    if (x < 1.0f)
        return 1.055f * std::pow(x, 0.4166667f) - 0.055f;
    if (x == 1.0f)
        return 1.0f;
    return std::pow(x, 0.45454547f);
}

void GetTextureDecodeValues(int usageMode, int colorSpaceFlag, float out[4])
{
    const bool flag = colorSpaceFlag != 0;
    float v[4] = {1, 1, 0, 0};
    switch (usageMode)
    {
    case 1:
    case 7:
        v[0] = flag ? 4.5947938f : 2.0f;
        break;
    case 2:
    case 5:
        v[0] = flag ? 34.493244f : 5.0f;
        v[1] = flag ? 2.2f : 1.0f;
        v[3] = 1;
        break;
    case 4:
        v[0] = 2;
        v[2] = -1;
        break;
    default:
        break;
    }
    std::memcpy(out, v, sizeof(v));
}

// ---- construction and storage ----

ShaderPropertySheet::ShaderPropertySheet(MemLabelIdentifier label) : m_Label(label) {}

ShaderPropertySheet::ShaderPropertySheet(MemLabelIdentifier label, const ShaderPropertySheet& other) : m_Label(label)
{
    CopyFrom(other);
}

ShaderPropertySheet::~ShaderPropertySheet()
{
    FreeStorage();
}

void ShaderPropertySheet::FreeStorage()
{
    ZZ_FREE(m_Label, m_IDs);
    ZZ_FREE(m_Label, m_Descs);
    ZZ_FREE(m_Label, m_Values);
    m_IDs = nullptr;
    m_Descs = nullptr;
    m_Values = nullptr;
    m_IdCapacity = 0;
    m_ValueCapacity = 0;
}

void ShaderPropertySheet::GrowIds(int count)
{
    if (count <= m_IdCapacity)
        return;
    int capacity = m_IdCapacity < 8 ? 8 : m_IdCapacity * 2;
    if (capacity < count)
        capacity = count;
    m_IDs = static_cast<int32_t*>(ZZ_REALLOC(m_Label, m_IDs, sizeof(int32_t) * capacity));
    m_Descs = static_cast<uint32_t*>(ZZ_REALLOC(m_Label, m_Descs, sizeof(uint32_t) * capacity));
    m_IdCapacity = capacity;
}

void ShaderPropertySheet::GrowValues(size_t bytes)
{
    if (bytes <= m_ValueCapacity)
        return;
    size_t capacity = m_ValueCapacity < 128 ? 128 : m_ValueCapacity * 2;
    if (capacity < bytes)
        capacity = bytes;
    m_Values = static_cast<uint8_t*>(ZZ_REALLOC(m_Label, m_Values, capacity));
    m_ValueCapacity = capacity;
}

void ShaderPropertySheet::ReserveProperties(int count)
{
    GrowIds(count);
}

void ShaderPropertySheet::ReserveValueBytes(size_t bytes)
{
    GrowValues(bytes);
}

void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& other)
{
    if (&other == this)
        return;
    const int count = other.m_Bounds[5];
    GrowIds(count);
    GrowValues(other.m_ValueSize);
    std::memcpy(m_Bounds, other.m_Bounds, sizeof(m_Bounds));
    if (count > 0)
    {
        std::memcpy(m_IDs, other.m_IDs, sizeof(int32_t) * count);
        std::memcpy(m_Descs, other.m_Descs, sizeof(uint32_t) * count);
    }
    if (other.m_ValueSize > 0)
        std::memcpy(m_Values, other.m_Values, other.m_ValueSize);
    m_ValueSize = other.m_ValueSize;
    m_FullHash = other.m_FullHash;
    m_LayoutHash = other.m_LayoutHash;
    m_Flag = other.m_Flag;
}

void ShaderPropertySheet::Clear(bool keepMemory)
{
    std::memset(m_Bounds, 0, sizeof(m_Bounds));
    m_FullHash = 0;
    m_LayoutHash = 0;
    m_ValueSize = 0;
    if (!keepMemory)
        FreeStorage();
}

bool ShaderPropertySheet::AddProperty(int id, int type, size_t valueBytes, int elementCount, uint32_t descFlags,
                                      int& outIndex, int& outOffset)
{
    outIndex = -1;
    outOffset = -1;
    // The descriptor keeps 20 bits of offset: a larger buffer would wrap.
    if (m_ValueSize + valueBytes > kShaderPropMaxValueBytes)
    {
        FastPropertyName name;
        name.index = id;
        LogFormatted(kLogError, 0,
                     "Property (%s) cannot be added: the property sheet's values would exceed %u bytes (%zu + %zu)",
                     name.GetName(), unsigned(kShaderPropMaxValueBytes), m_ValueSize, valueBytes);
        return false;
    }
    const int count = m_Bounds[5];
    GrowIds(count + 1);
    const int index = m_Bounds[type + 1];
    for (int t = type + 1; t <= 5; ++t)
        ++m_Bounds[t];
    const int tail = count - index;
    if (tail > 0)
    {
        std::memmove(m_IDs + index + 1, m_IDs + index, sizeof(int32_t) * tail);
        std::memmove(m_Descs + index + 1, m_Descs + index, sizeof(uint32_t) * tail);
    }
    const uint32_t offset = static_cast<uint32_t>(m_ValueSize);
    m_IDs[index] = id;
    m_Descs[index] = offset | (uint32_t(elementCount) << kShaderPropCountShift) | descFlags;
    GrowValues(m_ValueSize + valueBytes);
    m_ValueSize += valueBytes;
    outIndex = index;
    outOffset = static_cast<int>(offset);
    return true;
}

int ShaderPropertySheet::FindProperty(int id, int type) const
{
    for (int i = m_Bounds[type], end = m_Bounds[type + 1]; i < end; ++i)
        if (m_IDs[i] == id)
            return i;
    return -1;
}

bool ShaderPropertySheet::HasProperty(int id) const
{
    for (int i = 0; i < m_Bounds[5]; ++i)
        if (m_IDs[i] == id)
            return true;
    return false;
}

int ShaderPropertySheet::FindOrAddForSetter(int id, int type, size_t valueBytes, int flags, uint32_t appendFlags)
{
    if ((flags & kShaderPropFlagAppendNew) == 0)
    {
        const int index = FindProperty(id, type);
        if (index >= 0)
        {
            if ((flags & kShaderPropFlagGammaColor) != 0 && (type == kShaderPropFloat || type == kShaderPropVector))
                m_Descs[index] |= kShaderPropGammaFlag;
            return index;
        }
    }
    int index, offset;
    AddProperty(id, type, valueBytes, 0, appendFlags, index, offset);
    return index;
}

bool ShaderPropertySheet::IsConverting(int index) const
{
    return (m_Descs[index] & kShaderPropGammaFlag) != 0 && IsLinear();
}

// ---- single values ----

void ShaderPropertySheet::SetFloat(int id, float value, int flags)
{
    const uint32_t gamma = (flags & kShaderPropFlagGammaColor) != 0 ? uint32_t(kShaderPropGammaFlag) : 0u;
    const int index = FindOrAddForSetter(id, kShaderPropFloat, 4, flags, gamma);
    if (index < 0)
        return;
    if (IsConverting(index))
        value = GammaToLinearSpace(value);
    std::memcpy(m_Values + GetValueOffset(index), &value, 4);
}

void ShaderPropertySheet::WriteVectorAt(int index, const float value[4])
{
    float v[4] = {value[0], value[1], value[2], value[3]};
    if (IsConverting(index))
        for (int i = 0; i < 3; ++i)
            v[i] = GammaToLinearSpace(v[i]);
    std::memcpy(m_Values + GetValueOffset(index), v, 16);
}

void ShaderPropertySheet::SetVector(int id, const float value[4], int flags)
{
    const uint32_t gamma = (flags & kShaderPropFlagGammaColor) != 0 ? uint32_t(kShaderPropGammaFlag) : 0u;
    const int index = FindOrAddForSetter(id, kShaderPropVector, 16, flags, gamma);
    if (index >= 0)
        WriteVectorAt(index, value);
}

void ShaderPropertySheet::SetVectorComponent(int id, int component, const float defaultValue[4], int flags, float value)
{
    if (component < 0 || component > 3)
        return;
    int index = (flags & kShaderPropFlagAppendNew) != 0 ? -1 : FindProperty(id, kShaderPropVector);
    if (index < 0)
    {
        SetVector(id, defaultValue, flags | kShaderPropFlagAppendNew);
        index = FindProperty(id, kShaderPropVector);
        if (index < 0)
            return;
    }
    else if ((flags & kShaderPropFlagGammaColor) != 0)
        m_Descs[index] |= kShaderPropGammaFlag;
    if (component < 3 && IsConverting(index))
        value = GammaToLinearSpace(value);
    std::memcpy(m_Values + GetValueOffset(index) + 4 * component, &value, 4);
}

void ShaderPropertySheet::SetMatrix(int id, const float value[16], int flags)
{
    const int index = FindOrAddForSetter(id, kShaderPropMatrix, 64, flags & kShaderPropFlagAppendNew, 0);
    if (index >= 0)
        std::memcpy(m_Values + GetValueOffset(index), value, 64);
}

void ShaderPropertySheet::SetBuffer(int id, uint32_t value, int flags)
{
    const int index = FindOrAddForSetter(id, kShaderPropBuffer, 4, flags & kShaderPropFlagAppendNew, 0);
    if (index >= 0)
        std::memcpy(m_Values + GetValueOffset(index), &value, 4);
}

float ShaderPropertySheet::GetFloat(int index) const
{
    float v;
    std::memcpy(&v, m_Values + GetValueOffset(index), 4);
    return IsConverting(index) ? LinearToGammaSpace(v) : v;
}

void ShaderPropertySheet::GetVector(int index, float out[4]) const
{
    std::memcpy(out, m_Values + GetValueOffset(index), 16);
    if (IsConverting(index))
        for (int i = 0; i < 3; ++i)
            out[i] = LinearToGammaSpace(out[i]);
}

// ---- textures ----

int ShaderPropertySheet::GetOrAddDerivedVector(int textureId, const char* suffix)
{
    FastPropertyName texture;
    texture.index = textureId;
    // Built on the stack: sheets made every frame (GUI draws) look the name up
    // without touching the heap.
    const char* base = texture.GetName();
    char local[256];
    std::string longName;
    const char* name = local;
    if (std::snprintf(local, sizeof local, "%s%s", base, suffix) >= int(sizeof local))
    {
        longName = std::string(base) + suffix;
        name = longName.c_str();
    }
    const int id = PropertyNameToID(name);
    int index = FindProperty(id, kShaderPropVector);
    if (index >= 0)
    {
        m_Descs[index] |= kShaderPropDerivedFlag;
        return index - m_Bounds[1];
    }
    int offset;
    if (!AddProperty(id, kShaderPropVector, 16, 0, kShaderPropDerivedFlag, index, offset))
        return -1;
    static const float kZero[4] = {0, 0, 0, 0};
    std::memcpy(m_Values + offset, kZero, 16);
    return index - m_Bounds[1];
}

void ShaderPropertySheet::SetDerivedVector(int textureOffset, int textureId, int which, const float value[4])
{
    int32_t* slot = &GetTextureValue(textureOffset)->scaleOffsetIndex + which;
    int index = *slot;
    if (index < 0)
    {
        index = GetOrAddDerivedVector(textureId, kDerivedSuffix[which]);
        if (index < 0)
            return;
        // Appending may have moved the values buffer.
        slot = &GetTextureValue(textureOffset)->scaleOffsetIndex + which;
        *slot = index;
    }
    std::memcpy(m_Values + GetValueOffset(m_Bounds[1] + index), value, 16);
}

int ShaderPropertySheet::AddTextureProperty(int id, const ShaderTextureDeclaration* declaration)
{
    int index, offset;
    if (!AddProperty(id, kShaderPropTexture, 32, 0, 0, index, offset))
        return -1;
    ShaderTextureValue value;
    if (declaration != nullptr)
    {
        value.declaredDimension = declaration->dimension;
        FastPropertyName def;
        def.Init(declaration->defaultTextureName);
        value.defaultName = def.index;
    }
    std::memcpy(m_Values + offset, &value, sizeof(value));
    static const float kST[4] = {1, 1, 0, 0};
    static const float kTexel[4] = {1, 1, 1, 1};
    float decode[4];
    GetTextureDecodeValues(0, 0, decode);
    SetScaleOffsetVector(offset, id, kST);
    SetTexelSizeVector(offset, id, kTexel);
    SetDecodeVector(offset, id, decode);
    return offset;
}

int ShaderPropertySheet::GetOrAddTextureProperty(int id)
{
    const int offset = FindTexture(id);
    return offset >= 0 ? offset : AddTextureProperty(id, nullptr);
}

void ShaderPropertySheet::SetTextureRecord(int textureOffset, int textureId, int dimension, uint32_t bindFlags,
                                           int propertyId)
{
    ShaderTextureValue* value = GetTextureValue(textureOffset);
    value->textureId = textureId;
    value->dimension = dimension;
    if ((textureId != 0 || dimension != 0) && value->declaredDimension != kTexDimAny &&
        value->declaredDimension != dimension)
    {
        FastPropertyName name;
        name.index = propertyId;
        LogFormatted(kLogError, 0, "Error assigning %s texture to %s texture property '%s': Dimensions must match",
                     GetTextureDimensionName(dimension), GetTextureDimensionName(value->declaredDimension),
                     name.GetName());
    }
    value->bindFlags = bindFlags;
}

void ShaderPropertySheet::UpdateTextureProperty(int textureOffset, int id, const ShaderTextureInfo* texture,
                                                bool ownMode)
{
    if (texture == nullptr)
    {
        SetTextureRecord(textureOffset, 0, 0, 0, id);
        static const float kTexel[4] = {1, 1, 1, 1};
        static const float kDecode[4] = {1, 1, 0, 0};
        SetTexelSizeVector(textureOffset, id, kTexel);
        SetDecodeVector(textureOffset, id, kDecode);
        return;
    }
    SetTextureRecord(textureOffset, ownMode ? texture->ownTextureId : texture->reportedTextureId, texture->dimension,
                     texture->bindFlags, id);
    const float texel[4] = {texture->texelWidth, texture->texelHeight,
                            float(ownMode ? texture->dataWidth : texture->width),
                            float(ownMode ? texture->dataHeight : texture->height)};
    SetTexelSizeVector(textureOffset, id, texel);
    float decode[4];
    GetTextureDecodeValues(texture->usageMode, IsLinear() ? texture->colorSpace : 0, decode);
    SetDecodeVector(textureOffset, id, decode);
}

void ShaderPropertySheet::StoreScaleOffset(int textureOffset, int id, float sx, float sy, float ox, float oy)
{
    const float kEpsilon = 0.000001f;
    float v[4] = {sx, sy, ox, oy};
    if (std::fabs(sx - 1.0f) <= kEpsilon && std::fabs(sy - 1.0f) <= kEpsilon)
        v[0] = v[1] = 1.0f;
    if (std::fabs(ox) <= kEpsilon && std::fabs(oy) <= kEpsilon)
        v[2] = v[3] = 0.0f;
    SetScaleOffsetVector(textureOffset, id, v);
}

void ShaderPropertySheet::SetTexture(int id, const ShaderTextureInfo* texture)
{
    const int offset = GetOrAddTextureProperty(id);
    if (offset >= 0)
        UpdateTextureProperty(offset, id, texture, true);
}

void ShaderPropertySheet::SetTextureWithPlacement(int id, const ShaderTextureInfo* texture, const float scale[2],
                                                  const float offset[2])
{
    const int at = GetOrAddTextureProperty(id);
    if (at < 0)
        return;
    UpdateTextureProperty(at, id, texture, true);
    StoreScaleOffset(at, id, scale[0], scale[1], offset[0], offset[1]);
}

void ShaderPropertySheet::SetTextureWithPlacementReported(int id, const ShaderTextureInfo* texture,
                                                          const float scale[2], const float offset[2])
{
    const int at = GetOrAddTextureProperty(id);
    if (at < 0)
        return;
    UpdateTextureProperty(at, id, texture, false);
    StoreScaleOffset(at, id, scale[0], scale[1], offset[0], offset[1]);
}

void ShaderPropertySheet::SetTextureFromDesc(int id, const ShaderTextureDesc* desc)
{
    const int at = GetOrAddTextureProperty(id);
    if (at < 0)
        return;
    if (desc == nullptr || desc->textureId == 0)
    {
        UpdateTextureProperty(at, id, nullptr, true);
        return;
    }
    SetTextureRecord(at, desc->textureId, desc->dimension, desc->bindFlags, id);
    SetTexelSizeVector(at, id, desc->texelSize);
    SetDecodeVector(at, id, desc->decode);
}

void ShaderPropertySheet::SetTextureFromTextureID(int id, int textureId, int width, int height, float texelWidth,
                                                  float texelHeight)
{
    const int at = GetOrAddTextureProperty(id);
    if (at < 0)
        return;
    if (textureId != 0)
    {
        SetTextureRecord(at, textureId, kTexDim2D, 0, id);
        const float texel[4] = {texelWidth, texelHeight, float(width), float(height)};
        SetTexelSizeVector(at, id, texel);
    }
    else
    {
        SetTextureRecord(at, 0, 0, 0, id);
        static const float kTexel[4] = {1, 1, 1, 1};
        SetTexelSizeVector(at, id, kTexel);
    }
    static const float kDecode[4] = {1, 1, 0, 0};
    SetDecodeVector(at, id, kDecode);
}

void ShaderPropertySheet::SetTextureRaw(int id, int textureId, int dimension, uint32_t bindFlags)
{
    int at = FindTexture(id);
    if (at < 0)
    {
        int index;
        if (!AddProperty(id, kShaderPropTexture, 32, 0, 0, index, at))
            return;
        const ShaderTextureValue fresh;
        std::memcpy(m_Values + at, &fresh, sizeof(fresh));
    }
    SetTextureRecord(at, textureId, dimension, bindFlags, id);
}

void ShaderPropertySheet::SetTextureValue(int id, const ShaderTextureValue& value)
{
    const int at = GetOrAddTextureProperty(id);
    if (at < 0)
        return;
    ShaderTextureValue* dst = GetTextureValue(at);
    dst->textureId = value.textureId;
    dst->dimension = value.dimension;
    dst->declaredDimension = value.declaredDimension;
    dst->bindFlags = value.bindFlags;
    dst->defaultName = value.defaultName;
    dst->scaleOffsetIndex = dst->texelSizeIndex = dst->decodeIndex = -1;
}

void ShaderPropertySheet::SetTextureScaleOffset(int id, const float scale[2], const float offset[2])
{
    const int at = GetOrAddTextureProperty(id);
    if (at >= 0)
        StoreScaleOffset(at, id, scale[0], scale[1], offset[0], offset[1]);
}

void ShaderPropertySheet::SetTextureScaleOffsetComponent(int id, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    const int at = GetOrAddTextureProperty(id);
    if (at < 0)
        return;
    float v[4] = {1, 1, 0, 0};
    const int index = GetTextureValue(at)->scaleOffsetIndex;
    if (index >= 0)
        std::memcpy(v, m_Values + GetValueOffset(m_Bounds[1] + index), 16);
    v[component] = value;
    StoreScaleOffset(at, id, v[0], v[1], v[2], v[3]);
}

void ShaderPropertySheet::CopyVectorProperty(const ShaderPropertySheet& source, int sourceIndex)
{
    const int id = source.m_IDs[sourceIndex];
    float v[4];
    std::memcpy(v, source.m_Values + source.GetValueOffset(sourceIndex), 16);
    // The stored value as it stands: no conversion on the way.
    int index = FindProperty(id, kShaderPropVector);
    if (index < 0)
    {
        int offset;
        if (!AddProperty(id, kShaderPropVector, 16, 0, 0, index, offset))
            return;
    }
    std::memcpy(m_Values + GetValueOffset(index), v, 16);
    m_Descs[index] |= source.m_Descs[sourceIndex] & (kShaderPropGammaFlag | kShaderPropDerivedFlag);
}

void ShaderPropertySheet::CopyTextureProperty(int id, const ShaderPropertySheet& source)
{
    const int from = source.FindTexture(id);
    if (from < 0)
        return;
    const ShaderTextureValue src = *source.GetTextureValue(from);
    SetTextureValue(id, src);
    const int32_t derived[3] = {src.scaleOffsetIndex, src.texelSizeIndex, src.decodeIndex};
    for (int i = 0; i < 3; ++i)
        if (derived[i] >= 0)
            CopyVectorProperty(source, source.m_Bounds[1] + derived[i]);
}

// ---- arrays ----

int ShaderPropertySheet::SetArray(int id, int type, const void* source, size_t elementSize, size_t count)
{
    if (count == 0 || type < kShaderPropFloat || type > kShaderPropMatrix)
        return -1;
    FastPropertyName name;
    name.index = id;
    int index = FindProperty(id, type);
    if (index < 0)
    {
        if (count > kShaderPropMaxArraySize)
        {
            LogFormatted(kLogWarning, 0, "Property (%s) exceeds maximum allowed array size (%zu). Cap to (%d).",
                         name.GetName(), count, int(kShaderPropMaxArraySize));
            count = kShaderPropMaxArraySize;
        }
        int offset;
        if (!AddProperty(id, type, count * elementSize, static_cast<int>(count), 0, index, offset))
            return -1;
    }
    else
    {
        const size_t previous = static_cast<size_t>(GetArraySize(index));
        if (previous < count)
        {
            LogFormatted(kLogWarning, 0,
                         "Property (%s) exceeds previous array size (%zu vs %zu). Cap to previous size.",
                         name.GetName(), count, previous);
            count = previous;
        }
    }
    uint8_t* dst = m_Values + GetValueOffset(index);
    if (source != nullptr)
        std::memcpy(dst, source, count * elementSize);
    else
        std::memset(dst, 0, count * elementSize);
    return index;
}

void ShaderPropertySheet::AddArray(int id, int type, int count)
{
    if (count <= 0 || type < kShaderPropFloat || type > kShaderPropMatrix || FindProperty(id, type) >= 0)
        return;
    if (count > int(kShaderPropMaxArraySize))
    {
        FastPropertyName name;
        name.index = id;
        LogFormatted(kLogWarning, 0, "Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).",
                     name.GetName(), count, int(kShaderPropMaxArraySize));
        count = kShaderPropMaxArraySize;
    }
    int index, offset;
    AddProperty(id, type, size_t(count) * kTypeBytes[type], count, 0, index, offset);
}

const void* ShaderPropertySheet::GetArray(int index, int& count) const
{
    count = GetArraySize(index);
    return count == 0 ? nullptr : m_Values + GetValueOffset(index);
}

const void* ShaderPropertySheet::GetArrayData(int index) const
{
    return GetArraySize(index) == 0 ? nullptr : m_Values + GetValueOffset(index);
}

// ---- hashes and blob ----

void ShaderPropertySheet::ComputeHash()
{
    const int count = m_Bounds[5];
    if (count == 0)
    {
        m_FullHash = m_LayoutHash = 0;
        return;
    }
    uint32_t h = MurmurHash2A(m_IDs, 4 * size_t(count), 0x9747B28Cu);
    h = MurmurHash2A(m_Descs, 4 * size_t(count), h);
    m_LayoutHash = h;
    m_FullHash = MurmurHash2A(m_Values, static_cast<uint32_t>(m_ValueSize), h);
}

size_t ShaderPropertySheet::GetSerializedSize() const
{
    return m_ValueSize + 8 * size_t(m_Bounds[5]) + 32;
}

void ShaderPropertySheet::WriteBlob(void* destination) const
{
    uint8_t* p = static_cast<uint8_t*>(destination);
    const int count = m_Bounds[5];
    std::memcpy(p, m_Bounds, 24);
    p += 24;
    if (count > 0)
    {
        std::memcpy(p, m_IDs, 4 * size_t(count));
        p += 4 * size_t(count);
        std::memcpy(p, m_Descs, 4 * size_t(count));
        p += 4 * size_t(count);
    }
    if (m_ValueSize > 0)
        std::memcpy(p, m_Values, m_ValueSize);
    p += m_ValueSize;
    std::memcpy(p, &m_FullHash, 4);
    std::memcpy(p + 4, &m_LayoutHash, 4);
}

bool ShaderPropertySheet::ReadBlob(const void* source, size_t size)
{
    Clear(true);
    if (size < 32)
        return false;
    const uint8_t* p = static_cast<const uint8_t*>(source);
    int32_t bounds[6];
    std::memcpy(bounds, p, 24);
    const int64_t count = bounds[5];
    bool valid = bounds[0] == 0 && count >= 0 && 32 + 8 * uint64_t(count) <= size;
    for (int i = 0; valid && i < 5; ++i)
        valid = bounds[i] <= bounds[i + 1];
    if (!valid)
        return false;
    const size_t valueBytes = size - 32 - 8 * size_t(count);
    if (valueBytes > kShaderPropMaxValueBytes)
        return false;
    GrowIds(static_cast<int>(count));
    GrowValues(valueBytes);
    p += 24;
    if (count > 0)
    {
        std::memcpy(m_IDs, p, 4 * size_t(count));
        p += 4 * size_t(count);
        std::memcpy(m_Descs, p, 4 * size_t(count));
        p += 4 * size_t(count);
    }
    if (valueBytes > 0)
        std::memcpy(m_Values, p, valueBytes);
    p += valueBytes;
    std::memcpy(&m_FullHash, p, 4);
    std::memcpy(&m_LayoutHash, p + 4, 4);
    std::memcpy(m_Bounds, bounds, 24);
    m_ValueSize = valueBytes;
    return true;
}

// ---- dynamic sheets ----

DynamicPropertySheet::~DynamicPropertySheet()
{
    ZZ_FREE(m_Label, m_Pending);
}

bool DynamicPropertySheet::AddPending(int type, int id, const void* value, int elementCount)
{
    if (type < kShaderPropFloat || type > kShaderPropMatrix || elementCount < 0 ||
        elementCount > int(kShaderPropMaxArraySize))
        return false;
    const size_t bytes = kTypeBytes[type] * size_t(elementCount == 0 ? 1 : elementCount);
    if (m_ValueSize + bytes > kShaderPropMaxValueBytes)
    {
        FastPropertyName name;
        name.index = id;
        LogFormatted(kLogError, 0,
                     "Property (%s) cannot be added: the property sheet's values would exceed %u bytes (%zu + %zu)",
                     name.GetName(), unsigned(kShaderPropMaxValueBytes), m_ValueSize, bytes);
        return false;
    }
    if (m_PendingCount == m_PendingCapacity)
    {
        m_PendingCapacity = m_PendingCapacity < 8 ? 8 : m_PendingCapacity * 2;
        m_Pending = static_cast<Pending*>(ZZ_REALLOC(m_Label, m_Pending, sizeof(Pending) * m_PendingCapacity));
    }
    const uint32_t offset = static_cast<uint32_t>(m_ValueSize);
    GrowValues(m_ValueSize + bytes);
    std::memcpy(m_Values + offset, value, bytes);
    m_ValueSize += bytes;
    m_Pending[m_PendingCount++] = Pending{type, id, offset | (uint32_t(elementCount) << kShaderPropCountShift)};
    return true;
}

void DynamicPropertySheet::CommitPendingProperties()
{
    if (m_PendingCount == 0)
        return;
    int perType[3] = {0, 0, 0};
    for (int i = 0; i < m_PendingCount; ++i)
        ++perType[m_Pending[i].type];
    const int oldCount = m_Bounds[5];
    GrowIds(oldCount + m_PendingCount);
    int shift[6];
    shift[0] = 0;
    for (int t = 0; t < 5; ++t)
        shift[t + 1] = shift[t] + (t < 3 ? perType[t] : 0);
    // Move each range up by the pending entries of the lower types, highest
    // type first so nothing is overwritten before it moved.
    for (int t = 4; t >= 0; --t)
    {
        const int begin = m_Bounds[t], end = m_Bounds[t + 1];
        const int by = shift[t];
        if (by == 0)
            continue;
        for (int i = end - 1; i >= begin; --i)
        {
            m_IDs[i + by] = m_IDs[i];
            m_Descs[i + by] = m_Descs[i];
        }
    }
    int insert[3];
    for (int t = 0; t < 3; ++t)
        insert[t] = m_Bounds[t + 1] + shift[t];
    for (int t = 1; t <= 5; ++t)
        m_Bounds[t] += shift[t];
    for (int i = 0; i < m_PendingCount; ++i)
    {
        const Pending& p = m_Pending[i];
        const int at = insert[p.type]++;
        m_IDs[at] = p.id;
        m_Descs[at] = p.desc;
    }
    m_PendingCount = 0;
}

namespace
{
ShaderTextureResolver g_TextureResolver = nullptr;
}

void SetShaderTextureResolver(ShaderTextureResolver resolver)
{
    g_TextureResolver = resolver;
}

bool ResolveShaderTexture(int32_t instanceID, ShaderTextureInfo& out)
{
    return instanceID != 0 && g_TextureResolver != nullptr && g_TextureResolver(instanceID, out);
}
