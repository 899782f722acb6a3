#pragma once

// Shader input values by property id, grouped by type (float, vector,
// matrix, texture, buffer). Ids and descriptors sit in two parallel arrays,
// values in one buffer where they never move; textures keep their "_ST",
// "_TexelSize" and "_HDR" vectors beside them.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Math/Hash.h" // MurmurHash2A of the layout and values
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Memory/ThreadSharedObject.h"

enum ShaderPropertyType : int
{
    kShaderPropFloat = 0,
    kShaderPropVector = 1,
    kShaderPropMatrix = 2,
    kShaderPropTexture = 3,
    kShaderPropBuffer = 4,
    kShaderPropTypeCount = 5,
};

enum : uint32_t
{
    kShaderPropOffsetMask = 0xFFFFFu,
    kShaderPropCountShift = 20,
    kShaderPropCountMask = 0x3FFu,
    kShaderPropGammaFlag = 1u << 30,
    kShaderPropDerivedFlag = 1u << 31,
    kShaderPropMaxArraySize = 1023,
    kShaderPropMaxValueBytes = 1u << 20,
};

// Setter flags.
enum : int
{
    kShaderPropFlagGammaColor = 1,
    kShaderPropFlagAppendNew = 2,
};

// Texture dimension codes.
enum : int
{
    kTexDimNone = 0,
    kTexDimAny = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDim2DArray = 5,
    kTexDimCubeArray = 6,
};
const char* GetTextureDimensionName(int dimension);

struct ShaderTextureValue
{
    int32_t textureId = 0;
    int32_t dimension = 0;
    int32_t declaredDimension = 1;
    uint32_t bindFlags = 0;
    int32_t defaultName = -1;
    int32_t scaleOffsetIndex = -1;
    int32_t texelSizeIndex = -1;
    int32_t decodeIndex = -1;
};
static_assert(sizeof(ShaderTextureValue) == 32, "texture values are 32 bytes");

// What the sheet reads from a texture object (the texture classes fill it).
struct ShaderTextureInfo
{
    int32_t ownTextureId = 0;      // the device texture
    int32_t reportedTextureId = 0; // what the texture reports as its id
    int32_t dimension = kTexDim2D;
    uint32_t bindFlags = 0;
    int32_t width = 1, height = 1;         // primary size
    int32_t dataWidth = 1, dataHeight = 1; // data size
    float texelWidth = 1.0f, texelHeight = 1.0f;
    int32_t usageMode = 0;
    int32_t colorSpace = 0;
};

// Texture objects sit above this module: the texture classes install the
// lookup that fills a ShaderTextureInfo for a texture's instance id. False
// (and nothing filled) for an id that is no live texture, or before then.
typedef bool (*ShaderTextureResolver)(int32_t instanceID, ShaderTextureInfo& out);
void SetShaderTextureResolver(ShaderTextureResolver resolver);
bool ResolveShaderTexture(int32_t instanceID, ShaderTextureInfo& out);

// A texture as the threaded device describes it.
struct ShaderTextureDesc
{
    int32_t textureId = 0;
    int32_t dimension = 0;
    uint32_t bindFlags = 0;
    float texelSize[4] = {1, 1, 1, 1};
    float decode[4] = {1, 1, 0, 0};
};

// What a shader declares for a texture property.
struct ShaderTextureDeclaration
{
    int32_t dimension = kTexDim2D;
    const char* defaultTextureName = "";
};

void GetTextureDecodeValues(int usageMode, int colorSpaceFlag, float out[4]);
float GammaToLinearSpace(float x);
float LinearToGammaSpace(float x);

class ShaderPropertySheet : public ThreadSharedObject
{
public:
    explicit ShaderPropertySheet(MemLabelIdentifier label = kMemShader);
    ShaderPropertySheet(MemLabelIdentifier label, const ShaderPropertySheet& other);
    ~ShaderPropertySheet() override;
    ShaderPropertySheet(const ShaderPropertySheet&) = delete;
    ShaderPropertySheet& operator=(const ShaderPropertySheet&) = delete;

    virtual bool IsDynamic() const { return false; }

    void CopyFrom(const ShaderPropertySheet& other);
    void Clear(bool keepMemory);
    void ReserveProperties(int count);
    void ReserveValueBytes(size_t bytes);

    // ---- lookup ----
    int FindProperty(int id, int type) const;
    int FindMatrix(int id) const { return OffsetOf(FindProperty(id, kShaderPropMatrix)); }
    int FindTexture(int id) const { return OffsetOf(FindProperty(id, kShaderPropTexture)); }
    int FindBuffer(int id) const { return OffsetOf(FindProperty(id, kShaderPropBuffer)); }
    bool HasProperty(int id) const;

    // ---- single values ----
    void SetFloat(int id, float value, int flags = 0);
    void SetVector(int id, const float value[4], int flags = 0);
    void SetVectorComponent(int id, int component, const float defaultValue[4], int flags, float value);
    void SetMatrix(int id, const float value[16], int flags = 0);
    void SetBuffer(int id, uint32_t value, int flags = 0);
    float GetFloat(int index) const;
    void GetVector(int index, float out[4]) const;

    // ---- textures ----
    int GetOrAddTextureProperty(int id);
    int AddTextureProperty(int id, const ShaderTextureDeclaration* declaration);
    void SetTexture(int id, const ShaderTextureInfo* texture);
    void SetTextureWithPlacement(int id, const ShaderTextureInfo* texture, const float scale[2], const float offset[2]);
    void SetTextureWithPlacementReported(int id, const ShaderTextureInfo* texture, const float scale[2],
                                         const float offset[2]);
    void SetTextureFromDesc(int id, const ShaderTextureDesc* desc);
    void SetTextureFromTextureID(int id, int textureId, int width, int height, float texelWidth, float texelHeight);
    void SetTextureRaw(int id, int textureId, int dimension, uint32_t bindFlags);
    void SetTextureValue(int id, const ShaderTextureValue& value);
    void SetTextureScaleOffset(int id, const float scale[2], const float offset[2]);
    void SetTextureScaleOffsetComponent(int id, int component, float value);
    void CopyTextureProperty(int id, const ShaderPropertySheet& source);
    void CopyVectorProperty(const ShaderPropertySheet& source, int sourceIndex);

    // ---- arrays ----
    int SetArray(int id, int type, const void* source, size_t elementSize, size_t count);
    void AddArray(int id, int type, int count);
    const void* GetArray(int index, int& count) const;
    const void* GetArrayData(int index) const;

    // ---- hashing and the render-thread blob ----
    void ComputeHash();
    uint32_t GetFullHash() const { return m_FullHash; }
    uint32_t GetLayoutHash() const { return m_LayoutHash; }
    size_t GetSerializedSize() const;
    void WriteBlob(void* destination) const;
    // False, and the sheet left empty, when the blob does not add up.
    bool ReadBlob(const void* source, size_t size);

    // ---- raw access ----
    int GetPropertyCount() const { return m_Bounds[5]; }
    int GetBound(int i) const { return m_Bounds[i]; }
    int GetID(int index) const { return m_IDs[index]; }
    uint32_t GetDescriptor(int index) const { return m_Descs[index]; }
    int GetValueOffset(int index) const { return static_cast<int>(m_Descs[index] & kShaderPropOffsetMask); }
    int GetArraySize(int index) const
    {
        return static_cast<int>((m_Descs[index] >> kShaderPropCountShift) & kShaderPropCountMask);
    }
    size_t GetValueBytes() const { return m_ValueSize; }
    const uint8_t* GetValueData() const { return m_Values; }
    uint8_t* GetValueData() { return m_Values; }
    const void* GetValuePtr(int offset) const { return m_Values + offset; }
    ShaderTextureValue* GetTextureValue(int offset) { return reinterpret_cast<ShaderTextureValue*>(m_Values + offset); }
    const ShaderTextureValue* GetTextureValue(int offset) const
    {
        return reinterpret_cast<const ShaderTextureValue*>(m_Values + offset);
    }
    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }

    // Appends a property at the end of its type's range. False (nothing
    // added, an error logged) when the value buffer would pass 1 MiB.
    bool AddProperty(int id, int type, size_t valueBytes, int elementCount, uint32_t descFlags, int& outIndex,
                     int& outOffset);

protected:
    int OffsetOf(int index) const { return index < 0 ? -1 : GetValueOffset(index); }
    // Finds or appends the single value of a setter; -1 when refused.
    int FindOrAddForSetter(int id, int type, size_t valueBytes, int flags, uint32_t appendFlags);
    bool IsConverting(int index) const;
    void WriteVectorAt(int index, const float value[4]);
    int GetOrAddDerivedVector(int textureId, const char* suffix);
    void SetDerivedVector(int textureOffset, int textureId, int which, const float value[4]);
    void SetScaleOffsetVector(int textureOffset, int textureId, const float v[4])
    {
        SetDerivedVector(textureOffset, textureId, 0, v);
    }
    void SetTexelSizeVector(int textureOffset, int textureId, const float v[4])
    {
        SetDerivedVector(textureOffset, textureId, 1, v);
    }
    void SetDecodeVector(int textureOffset, int textureId, const float v[4])
    {
        SetDerivedVector(textureOffset, textureId, 2, v);
    }
    void SetTextureRecord(int textureOffset, int textureId, int dimension, uint32_t bindFlags, int propertyId);
    void UpdateTextureProperty(int textureOffset, int id, const ShaderTextureInfo* texture, bool ownMode);
    void StoreScaleOffset(int textureOffset, int id, float sx, float sy, float ox, float oy);
    void GrowIds(int count);
    void GrowValues(size_t bytes);
    void FreeStorage();

    int32_t m_Bounds[6] = {0, 0, 0, 0, 0, 0};
    int32_t* m_IDs = nullptr;
    uint32_t* m_Descs = nullptr;
    int m_IdCapacity = 0;
    uint8_t* m_Values = nullptr;
    size_t m_ValueSize = 0;
    size_t m_ValueCapacity = 0;
    uint32_t m_FullHash = 0;
    uint32_t m_LayoutHash = 0;
    MemLabelIdentifier m_Label;
    uint8_t m_Flag = 1;
};

// The per-draw sheet of the render loops: properties added while drawing
// wait in the pending list until committed.
class DynamicPropertySheet : public ShaderPropertySheet
{
public:
    explicit DynamicPropertySheet(MemLabelIdentifier label) : ShaderPropertySheet(label) {}
    ~DynamicPropertySheet() override;

    bool IsDynamic() const override { return m_PendingCount != 0; }

    // Appends the value to the value buffer and the entry to the pending
    // list (types 0-2); false when the value buffer would pass 1 MiB.
    bool AddPending(int type, int id, const void* value, int elementCount);
    int GetPendingCount() const { return m_PendingCount; }
    void CommitPendingProperties();

private:
    struct Pending
    {
        int32_t type;
        int32_t id;
        uint32_t desc;
    };
    Pending* m_Pending = nullptr;
    int m_PendingCount = 0;
    int m_PendingCapacity = 0;
};

