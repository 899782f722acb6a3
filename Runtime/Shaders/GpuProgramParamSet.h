#pragma once

// What a GPU program reads (values, textures, random-write targets,
// buffers, constant buffers) and the value streams that carry the current
// values to a device before a draw.

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"

class ShaderPropertySheet;

enum : uint8_t
{
    kGpuParamFlagMatrix = 1,
    kGpuParamFlagMatrixAsVectors = 2,
};

enum : uint32_t
{
    kGpuStreamSectionEnd = 0x0000FFFFu,
    kGpuStreamEnd = 0xFFFFFFFFu,
};

enum GpuConstantBufferKind : int32_t
{
    kConstantBufferOrdinary = 0,
    kConstantBufferPerInstance = 1,
    kConstantBufferSuppliedElsewhere = 2,
};

struct GpuValueParam
{
    int32_t nameId = -1;
    int32_t index = 0;
    int32_t arraySize = 0;
    int32_t type = 0;
    uint8_t rows = 1;
    uint8_t columns = 1;
    uint8_t flags = 0;
};

struct GpuTextureParam
{
    int32_t nameId, unit, sampler, dimension;
};
struct GpuUAVParam
{
    int32_t nameId, index, originalIndex;
};
struct GpuBufferParam
{
    int32_t nameId, index, extra0, extra1;
};

struct GpuConstantBuffer
{
    int32_t nameId = -1;
    std::vector<GpuValueParam> values;
    int32_t size = 0;
    int32_t bindIndex = -1;
    int32_t kind = kConstantBufferOrdinary;
    int32_t floatCount = 0, vectorCount = 0, matrixCount = 0;
};

// Where a stream value came from, kept so a recorded stream can be
// refreshed later.
struct GpuPatchRecord
{
    int32_t sourceIndex;
    int32_t nameId;
    uint64_t offset;
    int32_t textureUnit;
    uint16_t count;
    int16_t sampler;
};

struct GpuPatchInfo
{
    enum Kind
    {
        kFloats,
        kVectors,
        kMatrices,
        kTextures,
        kBuffers,
        kKindCount
    };
    std::vector<GpuPatchRecord> lists[kKindCount];
    uint64_t totals[kKindCount] = {0, 0, 0, 0, 0};
};

// Names of the parameters that are not built-ins, sorted, unique.
typedef std::vector<int32_t> GpuParamNameCollector;

class GpuProgramParamSet
{
public:
    GpuProgramParamSet();

    // `constantBuffer` is an index into the constant buffers or -1.
    void AddValueParam(const char* name, int index, int arraySize, int type, int rows, int columns, int constantBuffer,
                       uint8_t flags, GpuParamNameCollector* collector);
    void AddVectorParam(const char* name, int index, int arraySize, int type, int columns, int constantBuffer,
                        GpuParamNameCollector* collector)
    {
        AddValueParam(name, index, arraySize, type, 1, columns, constantBuffer, 0, collector);
    }
    void AddMatrixParam(const char* name, int index, int arraySize, int type, int rows, int columns, int constantBuffer,
                        GpuParamNameCollector* collector)
    {
        AddValueParam(name, index, arraySize, type, rows, columns, constantBuffer, kGpuParamFlagMatrix, collector);
    }
    void AddTextureParam(const char* name, int unit, int sampler, int dimension, GpuParamNameCollector* collector);
    void AddUAVParam(const char* name, int index, int originalIndex, GpuParamNameCollector* collector);
    void AddBufferParam(const char* name, int index, int extra0, int extra1, GpuParamNameCollector* collector);
    // Returns its index. The kind follows from the name.
    int AddConstantBuffer(const char* name, int size, int bindIndex);
    void SetConstantBufferKind(int index, int kind) { m_ConstantBuffers[size_t(index)].kind = kind; }

    void Finalize();

    // The full writer: every parameter, looked up in the first sheet, the
    // second sheet, then the device's built-ins.
    void WriteValues(const ShaderPropertySheet* first, const ShaderPropertySheet* second, std::vector<uint8_t>& stream,
                     uint64_t baseOffset = 0, GpuPatchInfo* patches = nullptr, bool* missingTexture = nullptr,
                     const GfxDevice* device = nullptr) const;
    // The partial writer: only what `sheet` holds.
    void WriteSheetValues(const ShaderPropertySheet& sheet, std::vector<uint8_t>& stream) const;

    const std::vector<GpuValueParam>& GetValueParams() const { return m_Values; }
    const std::vector<GpuTextureParam>& GetTextureParams() const { return m_Textures; }
    const std::vector<GpuUAVParam>& GetUAVParams() const { return m_UAVs; }
    const std::vector<GpuBufferParam>& GetBufferParams() const { return m_Buffers; }
    const std::vector<GpuConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const BuiltinMatrixParam* GetBuiltinMatrixParams() const { return m_BuiltinMatrices; }
    int GetFloatCount() const { return m_FloatCount; }
    int GetVectorCount() const { return m_VectorCount; }
    int GetMatrixCount() const { return m_MatrixCount; }
    uint32_t GetTotalSize() const { return m_TotalSize; }

private:
    int32_t m_FloatCount = 0, m_VectorCount = 0, m_MatrixCount = 0;
    uint32_t m_TotalSize = 0;
    std::vector<GpuValueParam> m_Values;
    std::vector<GpuTextureParam> m_Textures;
    std::vector<GpuUAVParam> m_UAVs;
    std::vector<GpuBufferParam> m_Buffers;
    std::vector<GpuConstantBuffer> m_ConstantBuffers;
    BuiltinMatrixParams m_BuiltinMatrices;
};

// Binds the texture section at `position` on `stage`; returns the position
// after it.
const uint8_t* ApplyTextureSection(const uint8_t* position, GfxDevice& device, int stage);
