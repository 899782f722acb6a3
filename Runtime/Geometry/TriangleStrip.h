#pragma once

// Triangle strips of 16-bit indices to triangle lists, and one strip from a
// triangle list through the mesh code's strip builder.

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"

// Positions whose three indices are pairwise different.
int CountStripTriangles(const uint16_t* strip, int count);
// Append the triangles; odd positions swap their first two indices so that
// every triangle keeps the winding of the first.
void DestripifyTo16(const uint16_t* strip, int count, dynamic_array<uint16_t>& out);
void DestripifyTo32(const uint16_t* strip, int count, dynamic_array<uint32_t>& out);

// The strip builder of the mesh code. Init takes the triangle list; Build
// produces the strips (their count, each one's length, the indices of all).
class MeshStripBuilder
{
public:
    virtual ~MeshStripBuilder() {}
    virtual bool Init(int triangleCount, const uint32_t* indices) = 0;
    virtual bool Build(int& stripCount, const int*& stripLengths, const uint32_t*& stripIndices) = 0;
};
// The mesh module installs its builder factory; without one StripifyTriangles
// answers false. The factory's builder is destroyed with delete after use.
typedef MeshStripBuilder* (*MeshStripBuilderFactory)();
void SetMeshStripBuilderFactory(MeshStripBuilderFactory factory);

// One strip for indexCount / 3 triangles; false (out empty) unless the
// builder covers the list with exactly one strip.
bool StripifyTriangles(const uint32_t* indices, int indexCount, dynamic_array<uint32_t>& out);
