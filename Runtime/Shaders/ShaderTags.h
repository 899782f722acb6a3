#pragma once

// Tag names and values as ids; letter case does not matter ("True" and
// "true" are one id). The first 13 ids are fixed at start-up.

#include <cstdint>
#include <string>

typedef int32_t ShaderTag;

enum : int
{
    kShaderTagLightMode = 0,
    kShaderTagShadowCaster = 1,
    kShaderTagShadowCollector = 2,
    kShaderTagVertex = 3,
    kShaderTagVertexLM = 4,
    kShaderTagVertexLMRGBM = 5,
    kShaderTagTrue = 6,
    kShaderTagQueue = 7,
    kShaderTagRequireOptions = 8,
    kShaderTagForceNoShadowCasting = 9,
    kShaderTagIgnoreProjector = 10,
    kShaderTagShadowSupport = 11,
    kShaderTagPassFlags = 12,
    kBuiltinShaderTagCount = 13,
};

namespace ShaderTagRegistry
{
void Initialize();
void Shutdown();
ShaderTag GetOrCreate(const char* text);
// "<unknown tag>" for an id nobody holds.
std::string GetName(ShaderTag id);
} // namespace ShaderTagRegistry
