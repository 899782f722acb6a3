#pragma once

// The check panel's bitmap font: a 128 × 8 point-filtered texture of eleven
// 5 × 7 glyphs ("Z", "a", "v", "z" and those of "Clicked", white with the
// glyph in the alpha), cells of 8 pixels with a fixed advance of 6, drawn
// so no glyph moves when the rows are read bottom up; a material with the
// toolkit's "Kite/Transparent Colored" shader; the UIFont fields with its
// glyph records, at pixel size 4 (a 32-pixel line).
#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"

class SerializedFileWriter;

extern const int32_t kSampleFontPixelSize;

// The texture and the material, in the file `w` writes.
void AddSampleKitFontAssets(SerializedFileWriter& w, int64_t textureLocalID, int64_t materialLocalID);
// The font's stored fields after its component header, in their order.
void PutSampleKitFontFields(dynamic_array<uint8_t>& out, int64_t materialLocalID);
