#pragma once

// The material of a built-in shader setting (halos, flares, the render
// loops' own passes), made once per slot. The slot holds the material by
// instance id, so a destroyed material is made again.

#include "Runtime/Objects/Object.h"

struct BuiltinShaderSettings;
class Material;

// Resolves the setting's shader (its mode is not read) and keeps `slot`
// on it: a new hidden material when the slot is empty, the slot's material
// given the shader when it has another. A shader whose active sub-shader
// has fewer than `minimumPasses` passes is refused with an error and leaves
// the slot alone. Answers the slot's material (null when there is none).
Material* EnsureBuiltinShaderMaterial(const BuiltinShaderSettings& setting, PPtr<Material>& slot, int minimumPasses);
