#pragma once

// Blend-shape application: each channel's weight picks one frame, or two
// neighbouring frames interpolated, and the frames' sparse deltas are added
// to the vertices they list.

#include <cstdint>

struct BlendShapeData;
struct MeshBlendShape;
struct SkinMeshInfo;

// Weights at or below this change nothing.
constexpr float kBlendShapeWeightEpsilon = 0.0001f;

// Copies the record's source vertices (vertexCount x sourceStride bytes) to
// `output` and adds every channel's contribution.
void ApplyBlendShapes(const SkinMeshInfo& info, uint8_t* output);
// Adds one frame's deltas at `weight` (skipped at or below 0.0001, capped
// at 1).
void ApplyBlendShapeFrame(const MeshBlendShape& frame, const BlendShapeData& data, const SkinMeshInfo& info,
                          uint8_t* output, float weight);

// Calls `apply(frameIndex, frameWeight)` for the frames a channel weight
// selects (none, one or two). A weight past the last frame's full weight
// applies the last frame fully: no frame past the channel is reached.
template <class Apply>
void ForEachBlendShapeChannelFrame(const BlendShapeData& data, int channel, float weight, Apply&& apply);
int SelectBlendShapeFrames(const BlendShapeData& data, int channel, float weight, int frames[2], float weights[2]);

template <class Apply>
void ForEachBlendShapeChannelFrame(const BlendShapeData& data, int channel, float weight, Apply&& apply)
{
    int frames[2];
    float weights[2];
    const int n = SelectBlendShapeFrames(data, channel, weight, frames, weights);
    for (int i = 0; i < n; ++i)
        apply(frames[i], weights[i]);
}

// Blend-shape offsets of four vertices, laid out four-wide (x0..x3, y0..y3,
// z0..z3); normals may be null.
void AccumulateBlendShapeOffsets(const BlendShapeData& data, const float* weights, int weightCount,
                                 const uint32_t vertexIndices[4], float positions[12], float* normals);
void AccumulateBlendShapeFrameOffsets(const MeshBlendShape& frame, const BlendShapeData& data, float weight,
                                      const uint32_t vertexIndices[4], float positions[12], float* normals);
