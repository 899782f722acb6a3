#pragma once

// The built-in GUI skin of "zazav default resources": "GameSkin/GameSkin.guiskin"
// (11000), a GUISkin script object (its script, "GUISkin", at 12001) with
// the twenty built-in styles on the font "Arial.ttf" (10102), and its 26
// textures (11001 to 11026) drawn here. The button is flat grey 200 in its
// normal state.

#include <cstdint>
#include <vector>

#include "tools/sample-data/PrimitiveMeshes.h"

enum : int64_t
{
    kSampleGameSkinLocalID = 11000,
    kSampleGameSkinFirstTextureLocalID = 11001,
    kSampleGameSkinScriptLocalID = 12001,
};
// The normal button's grey.
constexpr uint8_t kSampleGameSkinButtonGrey = 200;

// Needs Texture2D and MonoScript registered.
void AddGameSkinObjects(std::vector<RawBuiltinObject>& out);
