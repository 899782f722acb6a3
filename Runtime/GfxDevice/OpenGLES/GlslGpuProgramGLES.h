#pragma once

// GlslGpuProgramGLES: one linked GL program built from one combined GLSL
// text holding every stage of a pass ("#ifdef VERTEX", "#ifdef FRAGMENT",
// ... blocks around a common part). Construction cuts the text into stages,
// prepares each for the driver, binds the vertex attributes by name, links,
// then reflects the program's parameters and lays out its uniform cache. A
// program that could not be built stays constructed and unsupported.
//
// The parameter half (reflection, applying value streams, built-in
// matrices) is in GlslParametersGLES.cpp.

#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderSourceUtilities.h"

class GfxDeviceGLES;
class GpuProgramParamSet;

class GlslGpuProgramGLES : public GpuProgram
{
public:
    GlslGpuProgramGLES(const char* text, size_t length, CreateGpuProgramOutput& output);
    ~GlslGpuProgramGLES() override;
    virtual GlslGpuProgramGLES* AsGlslProgram() { return this; }

    UniformCacheGLES uniformCache;
    uint32_t shaderObjects[6] = {};
    uint8_t stagePresent[6] = {};
    uint32_t program = 0;
    int32_t geometryInputTopology = 0;
    int32_t patchOutputVertices = 0;
    // The channels the vertex stage reads, in attribute-location order.
    uint32_t channelMask = 0;

    bool HasTessellation() const { return stagePresent[4] != 0 || stagePresent[5] != 0; }

    // Exposed for tests: the steps of the build.
    bool SplitProgramStages(const std::string& text);
    bool CompileAndLinkStages(const std::string& vertex, const std::string& fragment, const std::string& geometry,
                              const std::string& hull, const std::string& domain);
    static std::string PrepareFragmentSource(const std::string& text);
    static std::string InsertAfterVersionHeader(const std::string& text, const std::string& insertion);
    static uint32_t BindVertexAttributeLocations(const std::string& vertex, uint32_t program);

private:
    std::string m_ShaderName;
};

// Reflects a linked program into a parameter set and finalises it. Compute
// reflection passes its own set.
void ReflectProgramParameters(GfxDeviceGLES& device, uint32_t program, GpuProgramParamSet& params);
// Adds every constant buffer of the set to the device's uniform buffers.
void RegisterProgramConstantBuffers(GfxDeviceGLES& device, const GpuProgramParamSet& params);
// The cache layout of a finalised set: plain values, then every buffer's members.
void BuildUniformCacheLayout(UniformCacheGLES& cache, const GpuProgramParamSet& params);

// Installs the GLSL builder into the program factory.
void InstallGLSLProgramBuilderGLES();
