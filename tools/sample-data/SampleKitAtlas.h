#pragma once

// The check panel's sprite atlas: a 32 × 24 point-filtered texture holding
// the sprite "frame" (24 × 24 from the top left, an 8-pixel border of
// (40, 40, 40) around (240, 240, 240)) and the white sprite "white" (4 × 8
// at (26, 8)), drawn so neither moves when the rows are read bottom up; a
// material with it as main texture and the toolkit's "Kite/Transparent
// Colored" shader of "globalgamemanagers"; the UIAtlas fields naming both
// sprites.
#include <cstdint>
#include <string>

#include "Runtime/Memory/DynamicArray.h"

class SerializedFileWriter;

extern const uint8_t kSampleFrameBorder;
extern const uint8_t kSampleFrameInside;

// The texture and the material, in the file `w` writes.
void AddSampleKitAtlasAssets(SerializedFileWriter& w, int64_t textureLocalID, int64_t materialLocalID);
// The atlas texture's texels as an RGBA PNG (top row first), beside the
// data files, for checks that compare drawn sprites with their texels.
extern const char* const kSampleKitAtlasPngFile;
bool WriteSampleKitAtlasPng(const std::string& path);
// The atlas's stored fields after its component header, in their order.
void PutSampleKitAtlasFields(dynamic_array<uint8_t>& out, int64_t materialLocalID);
