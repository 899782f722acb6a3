#pragma once

// One generated sprite outline: its points (in texture pixels), the pixel
// area it belongs to, its sign ('+' outer, '-' hole), and the snapshot from
// which every simplification restarts.

#include <cstdint>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Memory/DynamicArray.h"

struct OutlinePoint
{
    float x, y;
    float normalX, normalY;
    int32_t convexity;     // +1 convex, -1 concave
    float accumulatedCost; // cost of earlier removals absorbed by this point
    float removalCost;     // -1: may not be removed
    float removalShift;    // how far the neighbours move when this point goes

    OutlinePoint() = default;
    OutlinePoint(float inX, float inY)
        : x(inX), y(inY), normalX(0), normalY(0), convexity(1), accumulatedCost(0), removalCost(-1), removalShift(0)
    {
    }
};
static_assert(sizeof(OutlinePoint) == 32, "outline points are read with a 32-byte stride");

struct OutlineBounds
{
    float minX, minY, maxX, maxY;
};

enum
{
    kOutlineSimplifyVertexRemoval = 1,
};

class OutlinePath
{
public:
    typedef dynamic_array<OutlinePoint> Points;

    Points points;
    int32_t width = 0;
    int32_t height = 0;
    char sign = '+';
    float area = 0.0f;
    OutlineBounds bounds = {0, 0, 0, 0};
    Points initialPoints;
    dynamic_array<int32_t> pendingIndices;

    OutlinePath() = default;
    // Corner-based first simplification, extrusion along the normals, bounds
    // and the snapshot.
    OutlinePath(const dynamic_array<Vector2f>& traced, int width, int height, char sign, float area, float extrude);

    static void RemoveCollinearPoints(Points& points);
    void SetSize(int width, int height);
    void ComputeBounds();
    // Mode 1 removes vertices by cost; any other mode keeps split points.
    void Simplify(int mode, float detail);
    void ClipToBounds();

    // Normal and convexity of point i from its neighbours.
    void ComputeNormal(int i);

private:
    void SimplifyByRemoval(int target);
    void SimplifyBySplitting(int target);
    void ComputeRemovalCost(int i);
    bool RemoveOnePoint();
    bool EdgeCrossesOutline(float ax, float ay, float bx, float by, const int* skipEdges, int skipCount) const;
};
