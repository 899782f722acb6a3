#pragma once

// The editable polygon mesh carving cuts in: a tile's vertices and convex
// polygons relative to the tile centre, cut by footprint hulls into pieces
// outside them, the pieces merged back into convex polygons of at most 6
// vertices, then cleaned and joined again. All storage is TempAlloc scratch.

#include <cstdint>

#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Navigation/NavCarveHull.h"

struct NavTilePoly;

// A spatial hash over a vertex array: cells of 10 x tolerance, chains held
// in an int32 array beside the vertices, so lookups allocate nothing.
struct VertexWelder
{
    float tolerance = 0.0f;
    dynamic_array<Vector3f>* vertices = nullptr;
    dynamic_array<int32_t> chain{kMemTempAlloc};
    dynamic_array<int32_t> buckets{kMemTempAlloc};

    // bucketCount is a power of two (2048 for the mesh, 64 for detail meshes).
    void Init(dynamic_array<Vector3f>& verts, int bucketCount, float tol);
    // Empties the vertex array and the buckets.
    void Clear();
    // Appends p without merging.
    int Add(const Vector3f& p);
    // The nearest stored vertex closer than the tolerance, else Add(p).
    int FindOrAdd(const Vector3f& p);
};

// A cut polygon grows by at most one vertex per plane; hulls carry at most
// kCarveMaxHullPlanes planes (a plane index travels in 7 bits of a tag).
constexpr int kCarveMaxCutVertices = 6 + kCarveMaxHullPlanes;
// Vertex indices are 16-bit, inner neighbour values polygon + 1 below 0x8000.
constexpr int kCarveMaxVertices = 65535;
constexpr int kCarveMaxPolygons = 32767;

// Up to 6 points of a piece while cutting and merging.
struct CarvePiece
{
    Vector3f points[6];
    int count = 0;
};

class DynamicMesh
{
public:
    struct Poly
    {
        uint16_t neighbours[6];
        uint16_t vertices[6];
        uint8_t vertexCount;
        uint8_t status; // 0 input tile polygon, 1 piece made by carving
    };
    struct Edge
    {
        uint16_t vertex[2];
        uint16_t poly[2];
        uint16_t slot[2];
    };
    struct DetailHull
    {
        dynamic_array<Plane> planes{kMemTempAlloc};
        dynamic_array<int32_t> polys{kMemTempAlloc};
    };

    explicit DynamicMesh(float tileSize);

    void Reserve(int vertexCount, int polygonCount);
    int AddVertex(const Vector3f& p) { return m_Welder.Add(p); }
    void AddTilePolygon(const NavTilePoly& poly, int32_t source);
    void AddPolygon(const Vector3f* points, int count, int32_t source, uint8_t status);
    int GetPolygonPoints(int polygon, Vector3f* out) const;

    // True when at least one polygon was cut.
    bool ClipPolys(const dynamic_array<DetailHull>& hulls);
    void Cleanup();

    // Past the 16-bit vertex or the polygon limit: the result cannot be
    // written as a tile.
    bool Overflowed() const;

    float weldTolerance;
    dynamic_array<Poly> polys{kMemTempAlloc};
    dynamic_array<Vector3f> vertices{kMemTempAlloc};
    dynamic_array<int32_t> sourcePolys{kMemTempAlloc};

    // The steps, public so they can be checked one by one. Q and tags hold
    // kCarveMaxCutVertices entries; returns Q's new count.
    int IntersectPolygonWithHull(Vector3f* Q, int count, const dynamic_array<Plane>& planes, uint8_t* tags) const;
    void BuildRemainderTriangles(const Vector3f* P, int n, const Vector3f* Q, int m, const uint8_t* tags,
                                 const dynamic_array<Plane>& planes, dynamic_array<CarvePiece>& out) const;
    void RemoveDegeneratePolygons();
    void RemoveRepeatedVertices();
    void CompactVertices();
    void BuildNeighbours();
    void CollapsePolygon(int index);
    void ReplaceVertex(uint16_t from, uint16_t to);

private:
    void RemovePolygonSwapBack(int index);

    VertexWelder m_Welder;
    bool m_VertexOverflow = false;
};

// Joins two convex point lists across one shared edge when the union is
// convex (every corner turning more than 0.01) and has at most 6 points.
bool MergePolygons(CarvePiece& out, const CarvePiece& a, const CarvePiece& b);
void MergePolygonList(dynamic_array<CarvePiece>& pieces);
