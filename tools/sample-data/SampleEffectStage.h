#pragma once

// The effect stage (zazav_sample_data --image-effects LIST): level0 as a
// still scene for the camera post effects. A camera at the origin looking
// down +z (near 0.3, far 100, the sky its clear colour) carries the stage's
// reporter and then the listed effect classes in list order, their shaders
// the "Hidden/ZazavFx/" ones; in front of it unlit planes at depths 2, 8
// and 30 in flat colours, a grey ramp of eight steps and a bright patch.
// The planes are in kEffectStagePlanes (centre and size in world units,
// colour), for suites that find them in the frame.

#include <cstdint>
#include <string>
#include <vector>

class SerializedFileWriter;
class Shader;

struct EffectStagePlane
{
    const char* name;
    float x, y, z, sx, sy;
    float color[3];
};
extern const EffectStagePlane kEffectStagePlanes[];
extern const int kEffectStagePlaneCount;
// The sky: the camera's clear colour.
inline constexpr float kEffectStageSky[3] = {0.45f, 0.6f, 0.85f};

// The classes the stage takes (the curves effect's curves have no stored
// form here yet).
extern const char* const kEffectStageClasses[];
extern const int kEffectStageClassCount;

// The list of a stage without effects (the frame the effects' models start from).
inline constexpr const char kEffectStageNone[] = "none";
// Splits "A,B,C" into known class names ("none": the stage alone); false
// with the reason otherwise.
bool ParseEffectStageList(const std::string& text, std::vector<std::string>& classes, std::string& error);
// The planes' materials, in "sharedassets0.assets", from its unlit colour shader.
void AddEffectStageAssets(SerializedFileWriter& w, Shader& unlitShader);
// The effects' and the reporter's scripts, in "globalgamemanagers.assets".
void AddEffectStageScripts(SerializedFileWriter& w);
// Writes level0; `cubeMeshLocalID` is the cube mesh in "sharedassets0.assets".
bool WriteEffectStageScene(const std::string& path, int64_t cubeMeshLocalID, const std::vector<std::string>& classes);
