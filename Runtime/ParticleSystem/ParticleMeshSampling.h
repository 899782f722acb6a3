#pragma once

// Random points on a mesh for the mesh shapes, four at a time (one
// generator lane each): a vertex, a point on a triangle's edges or a point
// inside a triangle, with its normal and colour. Two colour layouts: four
// floats or four bytes per vertex.

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"

struct ShapeMeshTriangle;
struct SkinMeshInfo;

// Base pointer and byte stride per channel; stride 0 stands for one
// constant value (a missing normal or colour channel).
struct MeshSampleChannels
{
    const uint8_t* position = nullptr;
    uint32_t positionStride = 0;
    const uint8_t* normal = nullptr;
    uint32_t normalStride = 0;
    const uint8_t* color = nullptr;
    uint32_t colorStride = 0;
};

struct MeshSamples4
{
    Vector3f position[4];
    Vector3f normal[4];
    ColorRGBA32 color[4];
};

// What the samplers read: the triangle table (largest first, at least one
// entry), its total area, one colour per sub-mesh ordinal, the placement
// settings and the skinning snapshot (null for a static mesh).
struct MeshSampleSource
{
    MeshSampleChannels channels;
    const ShapeMeshTriangle* triangles = nullptr;
    uint32_t triangleCount = 0;
    float totalArea = 0.0f;
    const ColorRGBA32* subMeshColors = nullptr;
    float normalOffset = 0.0f;
    float positionScale = 1.0f;
    const SkinMeshInfo* skin = nullptr;
};

// Byte colours when ByteColors, else four floats. Random steps per lane:
// vertex 2, edge 2, triangle 3.
template <bool ByteColors>
void SampleMeshVertex(MeshSamples4& out, const MeshSampleSource& source, Xorshift128x4& random);
template <bool ByteColors>
void SampleMeshEdge(MeshSamples4& out, const MeshSampleSource& source, Xorshift128x4& random);
template <bool ByteColors>
void SampleMeshTriangle(MeshSamples4& out, const MeshSampleSource& source, Xorshift128x4& random);

// Corner `corner[k]` of triangle `triangle[k]` per lane, skinned when the
// source has a snapshot.
template <bool ByteColors>
void FetchMeshCorners(const MeshSampleSource& source, const uint32_t triangle[4], const uint32_t corner[4],
                      Vector3f position[4], Vector3f normal[4], ColorRGBA32 color[4]);

// Per byte: c * k / 255 rounded (the mesh tint of a particle colour).
uint32_t TintColor32(uint32_t particle, ColorRGBA32 sample);
// Per byte, saturating: sum of c * k / 255 over the three corners, k the
// weight truncated to a byte.
ColorRGBA32 BlendCornerColors(const ColorRGBA32 corners[3], const float weights[3]);
