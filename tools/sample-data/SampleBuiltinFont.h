#pragma once

// The built-in "Arial.ttf" rows of "zazav default resources": the font
// (10102: dynamic, size 16, named "Arial", embedding the installed Liberation
// Sans Regular, found through fontconfig), its material (10100) on
// "Font.shader" (10101) and its glyph texture (10103).

#include <vector>

#include "tools/sample-data/PrimitiveMeshes.h"

// Needs the object model with Font, Material, Shader and Texture2D
// registered; false (nothing added) when the font file is not installed.
bool AddBuiltinFontObjects(std::vector<RawBuiltinObject>& objects);
