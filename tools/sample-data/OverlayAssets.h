#pragma once

// The sample's own overlay assets: the GLSL ES shaders of GUI textures
// ("Hidden/Internal-GUITexture"), halos and lens flares, and the start-up
// splash's engine logo ("ZazavSplash-cube.png", a texture and its sprite)
// and development watermark ("ZazavWaterMark-dev.png").

#include <cstdint>
#include <vector>

#include "tools/sample-data/PrimitiveMeshes.h"

class GraphicsSettings;
class ScriptMapper;
class SerializedFileWriter;

// Local ids of the overlay shaders in "globalgamemanagers".
enum : int64_t
{
    kOverlayShaderFirstLocalID = 1500,
};
// The watermark's local id in the built-in resources.
enum : int64_t
{
    kSampleWatermarkLocalID = 10405,
};

// Adds the three shaders to `w`; the name map learns each by name, the
// graphics settings name the halo and flare ones and include all three.
void AddOverlayShaders(SerializedFileWriter& w, ScriptMapper* mapper, GraphicsSettings* settings);

// The logo texture (10403), its sprite (10404) and the watermark, in their
// stored form, for the built-in resource file; needs Texture2D and Sprite
// registered.
void AddSplashImages(std::vector<RawBuiltinObject>& out);
