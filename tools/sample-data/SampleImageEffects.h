#pragma once

// The camera post effects' built-in shaders, "Hidden/ZazavFx/<name>": blits
// in GLSL ES 3.00 (the OpenGL ES 3 device's; they use textureSize and 3D
// samplers, which GLSL ES 1.00 lacks), each pass's formula in a comment on
// its second line. The names and the properties are the ones the effects of
// game/effects/image set.

#include <string>
#include <vector>

class GraphicsSettings;
class ScriptMapper;
class SerializedFileWriter;

struct ImageEffectShader
{
    std::string name;                 // "Hidden/ZazavFx/..."
    std::vector<std::string> passes;  // GLSL ES 3.00, VERTEX and FRAGMENT
    std::vector<std::string> samplers; // texture properties besides "_MainTex"
};

// Local ids of the shaders in "globalgamemanagers".
inline constexpr long long kImageEffectShaderFirstLocalID = 2450;

std::vector<ImageEffectShader> ImageEffectShaders();
// Adds the shaders to `w`, the name map learns each by name and the
// graphics settings include them all.
void AddImageEffectShaders(SerializedFileWriter& w, ScriptMapper* mapper, GraphicsSettings* settings);
