#pragma once

// What a compute program exposes, as the device's
// ResolveComputeProgramResources fills it for the compute shader code: the
// kernel's thread-group size and binding lists, the uniforms it reads, and
// the constant buffers shared by the kernels of one compute shader.

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct ComputeKernelDescription
{
    uint32_t threadGroupSize[3] = {0, 0, 0};
    struct ConstantBufferBinding
    {
        int32_t nameId, binding;
    };
    struct Texture
    {
        int32_t nameId, unit, sampler;
        uint32_t flags;
    };
    struct Image
    {
        int32_t nameId, unit;
    };
    struct Buffer
    {
        int32_t nameId, binding;
    };
    std::vector<ConstantBufferBinding> constantBufferBindings;
    std::vector<Texture> textures;
    std::vector<Image> images;
    // One entry per image (4: a texture image).
    std::vector<uint64_t> imageKinds;
    std::vector<Buffer> buffers;
};

// One member of a shared constant buffer.
struct ComputeConstantMember
{
    int32_t nameId, offset, type, rows, columns, arraySize;
};

// The constant buffers of a compute shader by name; kernels add theirs.
struct ComputeSharedConstantBuffers
{
    struct Buffer
    {
        int32_t nameId;
        int32_t size;
        std::vector<ComputeConstantMember> members;
    };
    std::vector<Buffer> buffers;
};

// The uniforms outside blocks a kernel reads (SetComputeUniform's shapes).
struct ComputeProgramResources
{
    std::vector<ComputeUniformParam> uniforms;
};
