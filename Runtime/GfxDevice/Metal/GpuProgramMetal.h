#pragma once

// Metal GPU programs: a library compiled from the shading-language source of
// the serialized blob, and the entry point of the program's stage. Also the
// writing of parameter values into the per-draw constant blocks.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "platform/metal/Metal.h"

class ConstantBufferRingMetal;
class GfxDevice;

class GpuProgramMetal : public GpuProgram
{
public:
    GpuProgramMetal() { m_Family = 2; }
    ~GpuProgramMetal() override = default;

    const metal::Ref<metal::Function>& GetFunction() const { return m_Function; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name ? name : ""; }
    int GetMetalStage() const { return m_MetalStage; }

    // Compiles the source and takes the entry point for `stage`.
    bool CreateFromSource(metal::Device& device, int stage, const char* source, size_t length, const char* entry);
    // From a blob of program type 23 (vertex) or 24 (fragment).
    void CreateFromBlob(metal::Device& device, int programType, const void* code, size_t size);

private:
    std::string m_Name;
    metal::Ref<metal::Function> m_Function;
    int32_t m_MetalStage = 0;
};

// The library of a source text, or none after printing the error and the
// source.
metal::Ref<metal::Library> CompileLibrary(metal::Device& device, const char* source, size_t length);

// Stores `count` floats converted to component `type` at `destination`.
void StoreConvertedValues(uint8_t* destination, const float* values, int count, int type);

// How a stage's buffer parameters reach their compute buffers.
class MetalComputeBufferBinder
{
public:
    virtual ~MetalComputeBufferBinder() = default;
    virtual void BindComputeBufferParam(int stage, uint32_t bufferId, int bindIndex) = 0;
};

// Writes one stage's value stream: every constant buffer's values at their
// ring addresses, the textures through the device, and the buffer
// parameters. Answers the position after the stream.
const uint8_t* WriteStageValuesMetal(const GpuProgramParamSet& params, const uint8_t* stream, int stage,
                                     ConstantBufferRingMetal& ring, GfxDevice& device,
                                     MetalComputeBufferBinder* buffers, bool applyTextures = true);
