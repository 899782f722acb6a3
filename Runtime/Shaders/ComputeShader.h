#pragma once

// ComputeShader: GPU compute programs as an asset. The stored form is a list
// of variants, one per target renderer and feature level, each with its
// compiled kernels and the constant buffers they share. After loading, the
// variant that fits the current device is chosen, each kernel becomes a
// device program with fixed 16-entry binding tables, and the constant buffers
// get one zero-filled CPU shadow block and their device buffers. Persistent
// type id 72. Main thread only.
//
// Sections: the stored records; ComputeShaderRuntimeKernel; ComputeShader.

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/ComputeKernel.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"

// ---- stored records (also the in-memory model) ----

struct ComputeBufferCounter
{
    int32_t bindpoint = 0;
    int32_t offset = 0;
    static const char* GetTypeString() { return "ComputeBufferCounter"; }
    template <class TF> void Transfer(TF& transfer);
};

struct ComputeShaderResource
{
    FastPropertyName name;
    FastPropertyName generatedName;
    int32_t bindPoint = 0;
    ComputeBufferCounter counter;
    static const char* GetTypeString() { return "ComputeShaderResource"; }
    template <class TF> void Transfer(TF& transfer);
};

struct ComputeShaderBuiltinSampler
{
    int32_t sampler = 0;
    int32_t bindPoint = 0;
    static const char* GetTypeString() { return "ComputeShaderBuiltinSampler"; }
    template <class TF> void Transfer(TF& transfer);
};

struct ComputeShaderParam
{
    FastPropertyName name;
    int32_t type = 0;
    int32_t offset = 0;
    int32_t arraySize = 0;
    int32_t rowCount = 0;
    int32_t colCount = 0;
    static const char* GetTypeString() { return "ComputeShaderParam"; }
    template <class TF> void Transfer(TF& transfer);
};

struct ComputeShaderCB
{
    FastPropertyName name;
    int32_t byteSize = 0;
    std::vector<ComputeShaderParam> params;
    static const char* GetTypeString() { return "ComputeShaderCB"; }
    template <class TF> void Transfer(TF& transfer);
};

struct ComputeShaderKernel
{
    FastPropertyName name;
    std::vector<ComputeShaderResource> cbs;
    std::vector<ComputeShaderResource> textures;
    std::vector<ComputeShaderBuiltinSampler> builtinSamplers;
    std::vector<ComputeShaderResource> inBuffers;
    std::vector<ComputeShaderResource> outBuffers;
    // Handed to the device unchanged (GLSL source, or Metal source followed
    // by the thread-group size).
    dynamic_array<uint8_t> code{kMemShader};
    // x, y, z, whatever count the stream stored.
    uint32_t threadGroupSize[3] = {0, 0, 0};
    static const char* GetTypeString() { return "ComputeShaderKernel"; }
    template <class TF> void Transfer(TF& transfer);
};

struct ComputeShaderVariant
{
    int32_t targetRenderer = 0;
    int32_t targetLevel = 0;
    std::vector<ComputeShaderKernel> kernels;
    std::vector<ComputeShaderCB> constantBuffers;
    bool resourcesResolved = false;
    static const char* GetTypeString() { return "ComputeShaderVariant"; }
    template <class TF> void Transfer(TF& transfer);
};

// ---- runtime binding tables of one kernel ----

enum
{
    kComputeBindingTableSize = 16,
    // The largest constant buffer a device binds (64 KiB); a stored size
    // above it refuses the asset.
    kComputeMaxConstantBufferSize = 65536,
};

struct ComputeShaderCounterBinding
{
    int32_t bindpoint = 0;
    int32_t offset = 0;
};

struct ComputeShaderRuntimeKernel
{
    ComputeProgramHandle program = nullptr;
    int32_t constantBufferBindPoint[kComputeBindingTableSize];
    int32_t textureBindPoint[kComputeBindingTableSize];
    int32_t textureId[kComputeBindingTableSize] = {};
    int32_t textureDimension[kComputeBindingTableSize];
    uint32_t builtinSampler[kComputeBindingTableSize];
    int32_t inBindPoint[kComputeBindingTableSize];
    ComputeShaderCounterBinding inCounter[kComputeBindingTableSize];
    int32_t inId[kComputeBindingTableSize] = {};
    int32_t outBindPoint[kComputeBindingTableSize];
    ComputeShaderCounterBinding outCounter[kComputeBindingTableSize];
    int32_t outIdA[kComputeBindingTableSize] = {};
    int32_t outIdB[kComputeBindingTableSize] = {};
    int32_t outDimension[kComputeBindingTableSize];
    // Filled by the device's resolve step, emptied on release.
    ComputeProgramResources deviceBindings;
};

// ---- the asset ----

class ComputeShader : public NamedObject
{
    DECLARE_OBJECT_CLASS(ComputeShader)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit ComputeShader(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ComputeShader() override;

    template <class TF> void Transfer(TF& transfer);
    static void RegisterClass();

    void AfterLoad(int mode) override;
    void CleanupOnDestroy() override { Cleanup(); }
    void Cleanup() { ReleaseDeviceResources(); }

    // The variant for a renderer code (22: the current device) and level;
    // appends an empty one when none fits, so it never fails.
    ComputeShaderVariant& GetVariant(int renderer, int level);
    void CreateRuntimeKernels();
    // Hands the device objects back; the runtime tables stay.
    void ReleaseDeviceResources();
    void DestroyRuntimeKernels();

    std::vector<ComputeShaderVariant>& GetVariants() { return m_Variants; }
    const ComputeShaderRuntimeKernel* GetRuntimeKernels() const { return m_RuntimeKernels; }
    int GetKernelCount() const { return m_KernelCount; }
    const uint8_t* GetConstantBufferData() const { return m_ConstantBufferData; }
    int GetConstantBufferDataSize() const { return m_ConstantBufferDataSize; }
    const int32_t* GetConstantBufferOffsets() const { return m_ConstantBufferOffset; }
    const int32_t* GetConstantBufferSizes() const { return m_ConstantBufferSize; }
    const ComputeConstantBufferHandle* GetConstantBufferHandles() const { return m_ConstantBufferHandle; }

    // The renderer code that stands for "the current device".
    static constexpr int kCurrentRenderer = 22;

private:
    bool FitsBindingTables(const ComputeShaderVariant& variant) const;

    std::vector<ComputeShaderVariant> m_Variants;
    ComputeShaderRuntimeKernel* m_RuntimeKernels = nullptr;
    int32_t m_KernelCount = 0;
    uint8_t* m_ConstantBufferData = nullptr;
    int32_t m_ConstantBufferDataSize = 0;
    int32_t m_ConstantBufferOffset[kComputeBindingTableSize] = {};
    int32_t m_ConstantBufferSize[kComputeBindingTableSize] = {};
    ComputeConstantBufferHandle m_ConstantBufferHandle[kComputeBindingTableSize] = {};
    // How many device constant buffers the last creation asked for.
    int32_t m_CreatedConstantBufferCount = 0;
};
