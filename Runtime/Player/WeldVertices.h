#pragma once

// Removes duplicate vertices from a vertex array and rewrites a 16-bit index
// array to match. The physics module welds a mesh's positions before it
// builds a collision mesh.

#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Meshes/Mesh.h"

// The mesh's skin record: four weights, then four bone indices.
static_assert(sizeof(BoneInfluence) == 32, "skin records are 32 bytes");

// The remap holds 16-bit vertex numbers, like the indices: at most this many
// vertices can be welded.
enum
{
    kMaxWeldVertexCount = 65536
};

// Positions (and skin data, when not empty) are shrunk to the kept vertices,
// each at the place of its first occurrence; every index is replaced by the
// new index of its vertex; remap[i] is the new index of input vertex i.
// Returns true when at least one vertex was merged. False leaves positions,
// skin data and indices untouched, with the identity in the remap; bad input
// (too many vertices, skin data of another length, an index past the last
// vertex) logs an error, answers false and leaves the remap empty.
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<BoneInfluence>& skin,
                  dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap);

// The physics module's form: no skin data.
bool WeldVertexPositions(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices,
                         dynamic_array<uint16_t>& remap);
