#pragma once

// The deferred paths' built-in shaders: deferred shading (the light pass and
// the final decode), deferred reflections, pre-pass lighting, the stencil
// marking of light volumes and the depth-normals combine. Our own GLSL ES
// programs, written into "globalgamemanagers" beside the other pass shaders
// and found through the shader name map and the graphics settings'
// built-in shader slots.

#include <cstdint>
#include <string>
#include <vector>

class SerializedFileWriter;
class ScriptMapper;
class GraphicsSettings;
struct SerializedShader;

struct DeferredShaderPass
{
    // The program without keywords, then the programs of keyword sets.
    std::string program;
    std::vector<std::pair<std::vector<std::string>, std::string>> variants;
    // Light mode tag (empty: none).
    std::string lightMode;
    // Blend from material properties ("_SrcBlend"/"_DstBlend") or fixed
    // factors (-1 leaves the default One/Zero).
    const char* srcBlendName = nullptr;
    const char* dstBlendName = nullptr;
    int srcBlend = -1, dstBlend = -1;
    // Stencil test against "_StencilNonBackground" (the deferred pixels).
    bool stencilDeferredOnly = false;
    bool depthWriteOff = false;
    // Compare function code (8 Always); -1 keeps the default.
    int zTest = -1;
    // Colour write mask; -1 keeps every channel.
    int colorMask = -1;
};

struct DeferredShaderDesc
{
    const char* name;
    std::vector<DeferredShaderPass> passes;
    // (name, type, texture dimension)
    std::vector<std::pair<const char*, std::pair<int, int>>> properties;
};

std::vector<DeferredShaderDesc> DeferredShaderDescs();
// The parsed form of one description (one sub-shader, its passes' states).
SerializedShader BuildDeferredShader(const DeferredShaderDesc& desc);
// The sample shadow caster's GLSL ES program (positions in attribute 0):
// without `cube` it writes depth only (spot and directional maps); with
// `cube`, the "SHADOWS_CUBE" variant drawn into a point light's faces, it
// writes the distance to the light times "_LightPositionRange".w, which the
// deferred light passes compare against.
std::string ShadowCasterProgram(bool cube);
// Adds the shaders from local id `firstLocalID` on; fills the name map and
// the graphics settings' deferred, deferred-reflections and pre-pass slots.
void AddDeferredShaders(SerializedFileWriter& writer, int64_t firstLocalID, ScriptMapper* mapper,
                        GraphicsSettings* settings);
