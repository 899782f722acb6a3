#pragma once

// What the GI runtime holds for one system (named by its input system
// hash) as an ordinary texture, for inspection: albedo (kind 1), emission
// (2), the solved output of atlas texture 0 or 1 (3, 4) or the lit input
// points (7), and a stamp that moves whenever such a texture would change.

#include <cstdint>

#include "Runtime/Utilities/Hash128.h"

class EnlightenRuntimeManager;
class Texture2D;

// w = floor(sqrt(n)), at least 1; h = floor(n / w) + 1.
void GetGIDebugPointTextureSize(int32_t pointCount, int32_t& width, int32_t& height);

// A new texture named "Zazav GI textype:%d (%dx%d)", or null when the kind
// has no source or the system lacks it.
Texture2D* BuildGIDebugTexture(EnlightenRuntimeManager& manager, const Hash128& inputSystemHash, int kind);
Hash128 GetGIDebugTextureStamp(const EnlightenRuntimeManager& manager, const Hash128& inputSystemHash, int kind);
