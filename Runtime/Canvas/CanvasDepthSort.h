#pragma once

// The depth sort of a canvas's batch elements: overlapping elements keep
// their hierarchy order, others may move so that equal material and texture
// form long runs. Flat elements are placed through a grid of buckets; a
// non-flat element or a nested-canvas placeholder is a barrier that
// everything before sorts ahead of and everything after behind.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace UI
{
struct CanvasSortElement
{
    int32_t materialID = 0;
    uint32_t textureID = 0;
    float lowEdges[4] = {0, 0, 0, 0};  // min x, min y, -max x, -max y
    float highEdges[4] = {0, 0, 0, 0}; // max x, max y, -min x, -min y
    float clipRect[4] = {0, 0, 0, 0};
    bool alphaOnlyTexture = false;
    bool clipping = false;
    bool nestedCanvas = false;
    bool flat = true;

    void SetRect(float minX, float minY, float maxX, float maxY);
};

// Bucket size of the grid: 120 with fewer than two elements or empty
// bounds, else the larger extent times the normalised size (0: 0.1),
// truncated; never below `minimumBucket`.
int32_t CanvasSortBucketSize(size_t elementCount, const float bounds[6], float normalizedSize, int32_t minimumBucket);

// Depth of each element, in input order.
std::vector<int32_t> ComputeCanvasDepths(const std::vector<CanvasSortElement>& elements, int32_t bucketSize);

// Element indices ordered by depth, material id, texture id, then index.
std::vector<uint32_t> SortCanvasElements(const std::vector<CanvasSortElement>& elements, int32_t bucketSize);
} // namespace UI
