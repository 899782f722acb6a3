/*
 * Turns a canvas's elements into a draw order that puts equal materials and textures next to each
 * other while overlapping elements keep their order. One pass over the input gives each element a
 * depth: a flat one is tested against the earlier ones listed in the grid cells it touches, a
 * barrier takes a depth of its own and the grid starts afresh behind it. The final sort goes by
 * depth, then material, texture and input index.
 */
#include "Runtime/Canvas/CanvasDepthSort.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace UI
{
// The max edges are negated so that one comparison direction serves all four sides in Overlaps: a
// high edge must exceed the other's low edge.
void CanvasSortElement::SetRect(float minX, float minY, float maxX, float maxY)
{
    lowEdges[0] = minX, lowEdges[1] = minY, lowEdges[2] = -maxX, lowEdges[3] = -maxY;
    highEdges[0] = maxX, highEdges[1] = maxY, highEdges[2] = -minX, highEdges[3] = -minY;
}

// Only x and y count. Bounds of 1920 by 1080 with a normalised size of 0 give 0.1 x 1920 = 192; a
// minimum of 120 leaves that, one of 200 raises it.
int32_t CanvasSortBucketSize(size_t elementCount, const float bounds[6], float normalizedSize, int32_t minimumBucket)
{
    int32_t b = 120;
    const bool empty = (bounds[0] == INFINITY && bounds[1] == INFINITY && bounds[2] == INFINITY) ||
                       (bounds[3] == -INFINITY && bounds[4] == -INFINITY && bounds[5] == -INFINITY);
    if (elementCount >= 2 && !empty)
    {
        const float s = normalizedSize == 0 ? 0.1f : normalizedSize;
        const double extent = s * std::max(bounds[3] - bounds[0], bounds[4] - bounds[1]);
        // Non-finite or huge extents must not reach the integer.
        b = std::isfinite(extent) ? int32_t(std::clamp(extent, -2147483648.0, 2147483647.0)) : 120;
    }
    return std::max(b, minimumBucket);
}

namespace
{
// One element as the sort sees it; barriers carry only index and depth.
struct DepthSortEntry
{
    uint32_t elementIndex = 0;
    // Counted from the last barrier inside the grid, from the canvas's start in the final sort.
    int32_t depth = 0;
    int32_t materialID = 0;
    uint32_t textureID = 0;
    float textureInfo[4] = {0, 0, 0, 0}; // not used by the ordering
};

// The elements placed in one cell, each with its low edges beside it.
struct SortBucket
{
    std::vector<DepthSortEntry> entries;
    std::vector<std::array<float, 4>> rects;
};

// Cells by (x, y), x first; the base depth of the run since the last barrier.
struct SortBucketGrid
{
    std::map<std::pair<int32_t, int32_t>, SortBucket> cells;
    int32_t baseDepth = 0;
};

// Strict on all sides, so rectangles that only touch do not overlap: x from 0 to 10 against 10 to
// 20 fails on 10 > 10.
bool Overlaps(const CanvasSortElement& e, const std::array<float, 4>& low)
{
    for (int i = 0; i < 4; ++i)
        if (!(e.highEdges[i] > low[i]))
            return false;
    return true;
}

// True when the two cannot share a batch. Clip rectangles count only while clipping is on, and
// differences up to 1e-6 pass as equal.
bool Incompatible(const CanvasSortElement& a, const CanvasSortElement& b)
{
    if (a.materialID != b.materialID || a.clipping != b.clipping || a.textureID != b.textureID ||
        a.alphaOnlyTexture != b.alphaOnlyTexture)
        return true;
    if (a.clipping)
        for (int i = 0; i < 4; ++i)
            if (std::fabs(a.clipRect[i] - b.clipRect[i]) > 1e-6f)
                return true;
    return false;
}

// Cell range of an edge, clamped so that a huge rectangle visits a bounded
// number of cells. Merging far cells into the border ones is safe: depths
// come from the real overlap tests, cells only narrow down who is tested.
constexpr float kCellLimit = 64;
int32_t CellFloor(float v, float c)
{
    const float f = std::floor(v / c);
    return int32_t(std::isnan(f) ? 0.0f : std::clamp(f, -kCellLimit, kCellLimit));
}
// The upper limit is one more than in CellFloor because the caller subtracts 1 to get the last
// cell: edges 100 and 250 with size 120 give 0 and 3, so cells 0 to 2. NaN edges end up in cell 0.
int32_t CellCeil(float v, float c)
{
    const float f = std::ceil(v / c);
    return int32_t(std::isnan(f) ? 1.0f : std::clamp(f, -kCellLimit + 1, kCellLimit + 1));
}
} // namespace

std::vector<int32_t> ComputeCanvasDepths(const std::vector<CanvasSortElement>& elements, int32_t bucketSize)
{
    std::vector<int32_t> depths(elements.size(), 0);
    SortBucketGrid grid;
    const float c = float(std::max(bucketSize, 1));
    int32_t highest = 0;
    bool inBarrierRun = false;
    std::vector<SortBucket*> visited;
    std::vector<uint32_t> listed;
    for (size_t i = 0; i < elements.size(); ++i)
    {
        const CanvasSortElement& e = elements[i];
        if (!e.flat || e.nestedCanvas)
        {
            // Consecutive barriers each go one deeper. A flat element at 0 followed by two
            // barriers gives 0, 1, 2, and the next flat element starts a run at 3.
            depths[i] = ++highest;
            inBarrierRun = true;
            continue;
        }
        if (inBarrierRun)
        {
            // Everything after the run sorts after it.
            grid.cells.clear();
            grid.baseDepth = highest = highest + 1;
            inBarrierRun = false;
        }
        const int32_t x0 = CellFloor(e.lowEdges[0], c), x1 = CellCeil(e.highEdges[0], c) - 1;
        const int32_t y0 = CellFloor(e.lowEdges[1], c), y1 = CellCeil(e.highEdges[1], c) - 1;
        int32_t d = 0;
        visited.clear();
        for (int32_t x = x0; x <= x1; ++x)
            for (int32_t y = y0; y <= y1; ++y)
            {
                // Creates the cell if it is new. Map nodes do not move on insertion, so the
                // pointers in visited stay good while more cells are added.
                SortBucket& bucket = grid.cells[{x, y}];
                visited.push_back(&bucket);
                int32_t a = -1;
                listed.clear();
                for (size_t k = 0; k < bucket.entries.size(); ++k)
                {
                    if (!Overlaps(e, bucket.rects[k]))
                        continue;
                    const DepthSortEntry& entry = bucket.entries[k];
                    if (entry.depth > a)
                    {
                        // Only the overlapped elements at the greatest depth matter; a deeper one
                        // throws the list away.
                        listed.assign(1, entry.elementIndex);
                        a = entry.depth;
                    }
                    else if (entry.depth == a)
                        listed.push_back(entry.elementIndex);
                }
                int32_t bucketDepth = a + 1;
                if (a >= 0)
                {
                    // Sharing the depth is allowed only if all of them can batch with e: over
                    // depth 2 it stays 2, otherwise it becomes 3.
                    bucketDepth = a;
                    for (uint32_t other : listed)
                        if (Incompatible(elements[other], e))
                        {
                            bucketDepth = a + 1;
                            break;
                        }
                }
                d = std::max(d, bucketDepth);
            }
        DepthSortEntry entry;
        entry.elementIndex = uint32_t(i);
        entry.depth = d;
        entry.materialID = e.materialID;
        entry.textureID = e.textureID;
        const std::array<float, 4> rect = {e.lowEdges[0], e.lowEdges[1], e.lowEdges[2], e.lowEdges[3]};
        // Listed after all cells are read, so the element is never tested against itself.
        for (SortBucket* bucket : visited)
        {
            bucket->entries.push_back(entry);
            bucket->rects.push_back(rect);
        }
        depths[i] = grid.baseDepth + d;
        highest = std::max(highest, depths[i]);
    }
    return depths;
}

std::vector<uint32_t> SortCanvasElements(const std::vector<CanvasSortElement>& elements, int32_t bucketSize)
{
    const std::vector<int32_t> depths = ComputeCanvasDepths(elements, bucketSize);
    std::vector<DepthSortEntry> entries(elements.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        DepthSortEntry& entry = entries[i];
        entry.elementIndex = uint32_t(i);
        entry.depth = depths[i];
        // Barrier entries carry no material or texture.
        const bool barrier = !elements[i].flat || elements[i].nestedCanvas;
        entry.materialID = barrier ? 0 : elements[i].materialID;
        entry.textureID = barrier ? 0 : elements[i].textureID;
    }
    // Indices are unique: a total order, any sort gives the same result.
    std::sort(entries.begin(), entries.end(), [](const DepthSortEntry& a, const DepthSortEntry& b) {
        // Elements found to overlap at one depth are compatible, so they tie on material and
        // texture and the index keeps their order.
        if (a.depth != b.depth)
            return a.depth < b.depth;
        if (a.materialID != b.materialID)
            return a.materialID < b.materialID;
        if (a.textureID != b.textureID)
            return a.textureID < b.textureID;
        return a.elementIndex < b.elementIndex;
    });
    std::vector<uint32_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = entries[i].elementIndex;
    return order;
}
} // namespace UI
