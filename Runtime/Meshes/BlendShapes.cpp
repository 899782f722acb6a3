/*
 * Turns channel weights into vertex changes in two ways: over a whole vertex buffer, or as summed
 * offsets for four chosen vertices. Both walk the channels through ForEachBlendShapeChannelFrame,
 * which asks SelectBlendShapeFrames for at most two frames and their shares, then add the sparse
 * records of those frames. Contributions are purely additive, so the destination must hold its
 * base values before the first frame is applied.
 */
#include "Runtime/Meshes/BlendShapes.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Skinning.h"

// Returns how many entries of `frames` and `weights` were filled; entries past that count stay
// unset. Frame numbers are absolute indices into data.shapes. With full weights 50 and 100, a
// weight of 75 gives both frames at 0.5, 25 gives the first at 0.5, and 120 gives the last at 1.
int SelectBlendShapeFrames(const BlendShapeData& data, int channel, float weight, int frames[2], float weights[2])
{
    // Written as a negated comparison so that a NaN weight is rejected too.
    if (channel < 0 || size_t(channel) >= data.channels.size() || !(weight > kBlendShapeWeightEpsilon))
        return 0;
    const MeshBlendShapeChannel& c = data.channels[size_t(channel)];
    // Frames named by a file: all of them must exist, with their weights.
    if (c.frameCount <= 0 || c.frameIndex < 0 || size_t(c.frameIndex) + size_t(c.frameCount) > data.shapes.size() ||
        size_t(c.frameIndex) + size_t(c.frameCount) > data.fullWeights.size())
        return 0;
    const float* full = data.fullWeights.data() + c.frameIndex;
    // Below the first full weight the frame fades in from the undeformed mesh. A single-frame
    // channel also lands here when overdriven: 150 against a full weight of 100 yields 1.5, which
    // the functions that apply a frame cap at 1.
    if (weight < full[0] || c.frameCount == 1)
    {
        frames[0] = c.frameIndex;
        weights[0] = full[0] > 0.0f ? weight / full[0] : 1.0f;
        return 1;
    }
    int lo = 0;
    // Stops at the last frame whose successor is not below the weight, so a weight equal to a
    // frame's full weight gives that frame a share of 1.
    while (lo + 1 < c.frameCount && full[lo + 1] < weight)
        ++lo;
    const int hi = lo + 1;
    if (hi >= c.frameCount)
    {
        // Past the last frame's full weight: the last frame, fully.
        frames[0] = c.frameIndex + lo;
        weights[0] = 1.0f;
        return 1;
    }
    const float span = full[hi] - full[lo];
    // Two frames with equal full weights would divide by zero; the later one then takes the whole
    // share.
    const float t = span > 0.0f ? (weight - full[lo]) / span : 1.0f;
    frames[0] = c.frameIndex + lo;
    weights[0] = 1.0f - t;
    frames[1] = c.frameIndex + hi;
    weights[1] = t;
    return 2;
}

namespace
{
// Goes through memcpy because `at` is a byte address inside an interleaved vertex, with no promise
// of float alignment.
void AddScaled(uint8_t* at, const Vector3f& delta, float weight)
{
    float v[3];
    std::memcpy(v, at, 12);
    v[0] += weight * delta.x;
    v[1] += weight * delta.y;
    v[2] += weight * delta.z;
    std::memcpy(at, v, 12);
}

bool FrameRecordsInRange(const MeshBlendShape& frame, const BlendShapeData& data)
{
    return size_t(frame.firstVertex) + size_t(frame.vertexCount) <= data.vertices.size();
}

// The flags are template parameters, so the choice of channels is made once per frame rather than
// once per record. The position is taken to sit at offset 0 of the vertex. A tangent delta touches
// three floats, which leaves the fourth component as copied from the source.
template <bool Normals, bool Tangents>
void AddBlendShapeDeltas(const BlendShapeVertex* records, uint32_t count, const SkinMeshInfo& info, uint8_t* output,
                         float weight)
{
    const size_t stride = size_t(info.sourceStride);
    for (uint32_t i = 0; i < count; ++i)
    {
        const BlendShapeVertex& r = records[i];
        if (r.index >= uint32_t(info.vertexCount))
            continue; // a record past the mesh changes nothing
        uint8_t* vertex = output + r.index * stride;
        AddScaled(vertex, r.vertex, weight);
        if constexpr (Normals)
            AddScaled(vertex + info.normalOffset, r.normal, weight);
        if constexpr (Tangents)
            AddScaled(vertex + info.tangentOffset, r.tangent, weight);
    }
}
} // namespace

void ApplyBlendShapeFrame(const MeshBlendShape& frame, const BlendShapeData& data, const SkinMeshInfo& info,
                          uint8_t* output, float weight)
{
    if (weight <= kBlendShapeWeightEpsilon || !FrameRecordsInRange(frame, data))
        return;
    weight = std::min(weight, 1.0f);
    const BlendShapeVertex* records = data.vertices.data() + frame.firstVertex;
    // Tangent deltas are added only together with normal deltas; if either the mesh or the frame
    // lacks normals, just the positions move.
    if (info.hasNormals && info.hasTangents && frame.hasNormals && frame.hasTangents)
        AddBlendShapeDeltas<true, true>(records, frame.vertexCount, info, output, weight);
    else if (info.hasNormals && frame.hasNormals)
        AddBlendShapeDeltas<true, false>(records, frame.vertexCount, info, output, weight);
    else
        AddBlendShapeDeltas<false, false>(records, frame.vertexCount, info, output, weight);
}

void ApplyBlendShapes(const SkinMeshInfo& info, uint8_t* output)
{
    if (info.vertexCount <= 0 || info.sourceVertices == nullptr || output == nullptr)
        return;
    // In-place use is allowed: the copy is skipped when both pointers match, as memcpy must not be
    // given overlapping ranges.
    if (output != info.sourceVertices)
        std::memcpy(output, info.sourceVertices, size_t(info.vertexCount) * size_t(info.sourceStride));
    if (info.blendShapeData == nullptr || info.blendShapeWeights == nullptr)
        return;
    const BlendShapeData& data = *info.blendShapeData;
    const int channels = std::min<int>(info.blendShapeCount, int(data.channels.size()));
    for (int c = 0; c < channels; ++c)
        ForEachBlendShapeChannelFrame(data, c, info.blendShapeWeights[c], [&](int frame, float w) {
            ApplyBlendShapeFrame(data.shapes[size_t(frame)], data, info, output, w);
        });
}

// Adds to `positions` and `normals` without clearing them, so the caller sets their starting
// values.
void AccumulateBlendShapeFrameOffsets(const MeshBlendShape& frame, const BlendShapeData& data, float weight,
                                      const uint32_t vertexIndices[4], float positions[12], float* normals)
{
    if (weight <= kBlendShapeWeightEpsilon || !FrameRecordsInRange(frame, data))
        return;
    weight = std::min(weight, 1.0f);
    const BlendShapeVertex* begin = data.vertices.data() + frame.firstVertex;
    const BlendShapeVertex* end = begin + frame.vertexCount;
    for (int k = 0; k < 4; ++k)
    {
        // The binary search needs the frame's records sorted by ascending vertex index. A vertex
        // without a record is not moved by this frame.
        const BlendShapeVertex* it = std::lower_bound(
            begin, end, vertexIndices[k], [](const BlendShapeVertex& v, uint32_t index) { return v.index < index; });
        if (it == end || it->index != vertexIndices[k])
            continue;
        positions[k] += weight * it->vertex.x;
        positions[4 + k] += weight * it->vertex.y;
        positions[8 + k] += weight * it->vertex.z;
        if (normals != nullptr && frame.hasNormals)
        {
            normals[k] += weight * it->normal.x;
            normals[4 + k] += weight * it->normal.y;
            normals[8 + k] += weight * it->normal.z;
        }
    }
}

void AccumulateBlendShapeOffsets(const BlendShapeData& data, const float* weights, int weightCount,
                                 const uint32_t vertexIndices[4], float positions[12], float* normals)
{
    if (weights == nullptr)
        return;
    const int channels = std::min<int>(weightCount, int(data.channels.size()));
    for (int c = 0; c < channels; ++c)
        ForEachBlendShapeChannelFrame(data, c, weights[c], [&](int frame, float w) {
            AccumulateBlendShapeFrameOffsets(data.shapes[size_t(frame)], data, w, vertexIndices, positions, normals);
        });
}
