#pragma once

// What every pass application is handed: the globally enabled keywords,
// the global properties and a few flags. One global instance lives from
// graphics start-up to graphics shut-down; render loops may pass copies.

#include <cstdint>

#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

struct ShaderPassContext
{
    // Belongs to the render loops that set it; copied with the context.
    uint32_t renderLoopValue = 0;
    ShaderKeywordMask keywords;
    ShaderPropertySheet properties{kMemShader};
    bool stencilEnabled = true;
    bool jobifiedRendering = false;

    ShaderPassContext() = default;
    // A context whose properties live under `label` (per-frame copies take
    // the job allocator).
    explicit ShaderPassContext(MemLabelIdentifier label) : properties{label} {}
    ShaderPassContext(const ShaderPassContext& other) { *this = other; }
    ShaderPassContext& operator=(const ShaderPassContext& other)
    {
        renderLoopValue = other.renderLoopValue;
        keywords = other.keywords;
        properties.CopyFrom(other.properties);
        stencilEnabled = other.stencilEnabled;
        jobifiedRendering = other.jobifiedRendering;
        return *this;
    }
};

void CreateGlobalShaderPassContext();
void DestroyGlobalShaderPassContext();
// Null outside graphics start-up .. shut-down.
ShaderPassContext* GetGlobalShaderPassContextPtr();
ShaderPassContext& GetDefaultPassContext();

class GfxDevice;

namespace ShaderLab
{
// Where a resolved value came from.
enum PropertySource : int
{
    kSourceMaterial = 0,
    kSourceGlobal = 1,
    kSourceBuiltin = 2,
    kSourceInvalidName = 3,
    kSourceNone = 4,
};

struct ResolvedProperty
{
    const void* value = nullptr;
    // Elements the value holds (1 for a single value).
    int arraySize = 1;
    PropertySource source = kSourceNone;
    // The property's index in its sheet (material or global), the built-in
    // slot for built-ins, -1 otherwise.
    int sourceIndex = -1;
};

// A texture as resolved: the device texture and its dimension.
struct ResolvedTexture
{
    int32_t textureId = 0;
    int32_t dimension = 0;
    // Built-in texture slot when source is built-in (the id's low bits).
    PropertySource source = kSourceNone;
    int sourceIndex = -1;
};

// The built-in values come from `device` (the current device when null;
// no device: nothing is built-in).
const float* ResolveFloatProperty(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int id,
                                  ResolvedProperty& out, const GfxDevice* device = nullptr);
const float* ResolveVectorProperty(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int id,
                                   ResolvedProperty& out, const GfxDevice* device = nullptr);
const float* ResolveMatrixProperty(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int id,
                                   ResolvedProperty& out, const GfxDevice* device = nullptr);
const uint32_t* ResolveBufferProperty(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int id,
                                      ResolvedProperty& out, const GfxDevice* device = nullptr);
int ResolveIntProperty(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int id,
                       ResolvedProperty& out, const GfxDevice* device = nullptr);
// `dimension` 1 accepts any. Falls back to the default texture of the
// dimension (source none).
ResolvedTexture ResolveTextureProperty(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int id,
                                       int dimension, const GfxDevice* device = nullptr);
} // namespace ShaderLab

// The texture used for a texture property without one, by dimension. The
// texture module installs it; until then every dimension answers id 0.
typedef int (*DefaultTextureIdProvider)(int dimension);
void SetDefaultTextureIdProvider(DefaultTextureIdProvider provider);
int GetDefaultTextureId(int dimension);
