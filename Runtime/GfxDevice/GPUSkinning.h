#pragma once

// What a skinning request hands the device beside its buffers: the skin
// stream (bone weights and indices per vertex), the vertex count, bones per
// vertex (1, 2 or 4), which of position, normal and tangent are skinned, and
// whether every queued request runs now.

#include <cstdint>

class GfxBuffer;

struct GPUSkinningInfo
{
    GfxBuffer* skinBuffer = nullptr;
    uint32_t vertexCount = 0;
    int32_t bonesPerVertex = 4;
    // Bits 0 (position), 1 (normal) and 7 (tangent).
    uint32_t channelMask = 1;
    bool runNow = true;
};
