#pragma once

// What the terrain module sets up once at program start-up: the shader
// property ids its renderers set, the pool the patch renderers come from,
// and the table of the sixteen patch index patterns (one per edge mask).

#include <cstdint>

#include "Runtime/Shaders/FastPropertyName.h"

class FixedBlockPool;

struct TerrainShaderIds
{
    FastPropertyName mainTexDetailPrototype; // a prototype mesh's material texture
    FastPropertyName cutoff;
    FastPropertyName mainTexDetail;
    FastPropertyName maxDistanceSqr;
    FastPropertyName cameraPosition;
    FastPropertyName waveAndDistance;
    FastPropertyName wavingTint;
    FastPropertyName cameraRight;
    FastPropertyName cameraUp;
    FastPropertyName control;
    FastPropertyName specColor;
    FastPropertyName shininess;
    FastPropertyName smoothness;
    FastPropertyName specularTex;
    FastPropertyName metallicTex;
    // Twenty in a row: layer n of a kind is n after the kind's first.
    FastPropertyName splat[4];
    FastPropertyName normal[4];
    FastPropertyName specular[4];
    FastPropertyName metallic[4];
    FastPropertyName smoothnessLayer[4];
    FastPropertyName mainTex; // splat and base-map materials; the manager hands it out
    FastPropertyName wind;
    FastPropertyName windQuality;
    FastPropertyName windEnabled;
};

const TerrainShaderIds& GetTerrainShaderIds();
// The names in the order start-up looks them up.
int GetTerrainShaderIdCount();
const char* GetTerrainShaderIdName(int index);

// Null before start-up ran the pool's record, and after shutdown.
FixedBlockPool* GetQuadTreeNodeRendererPool();
// The two records' callbacks, as tests run them without the player.
void CreateQuadTreeNodeRendererPool(void* = nullptr);
void DestroyQuadTreeNodeRendererPool(void* = nullptr);
void CreatePatchPatternTable(void* = nullptr);
void DestroyPatchPatternTable(void* = nullptr);

struct PatchIndexPattern
{
    uint32_t count = 0;
    uint16_t* indices = nullptr;
};

enum
{
    kPatchSide = 17,
    kPatchVertexCount = 17 * 17,
    kPatchEdgeMaskCount = 16,
    kPatchFullEdgeMask = 15,
};

// Bits of an edge mask: a set bit is a side at full resolution, a clear one
// is stitched to a neighbour a level coarser.
enum PatchEdge
{
    kPatchEdgeLeft = 1,   // x = 0
    kPatchEdgeRight = 2,  // x = 16
    kPatchEdgeTop = 4,    // z = 16
    kPatchEdgeBottom = 8, // z = 0
};

// The triangle list of a mask (vertex (x, z) is 17 x + z), built on first
// request and kept; the table is made at start-up (made here when it was
// not). Indices of a mask outside 0..15 are those of its low four bits.
const PatchIndexPattern& GetPatchIndexPattern(uint32_t mask);
