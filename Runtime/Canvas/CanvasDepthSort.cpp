#include "Runtime/Canvas/CanvasDepthSort.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace UI
{
void CanvasSortElement::SetRect(float minX, float minY, float maxX, float maxY)
{
    lowEdges[0] = minX, lowEdges[1] = minY, lowEdges[2] = -maxX, lowEdges[3] = -maxY;
    highEdges[0] = maxX, highEdges[1] = maxY, highEdges[2] = -minX, highEdges[3] = -minY;
}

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
struct BucketEntry
{
    uint32_t element;
    int32_t depth;
    float low[4];
};

bool Overlaps(const CanvasSortElement& e, const float low[4])
{
    for (int i = 0; i < 4; ++i)
        if (!(e.highEdges[i] > low[i]))
            return false;
    return true;
}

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
int32_t CellCeil(float v, float c)
{
    const float f = std::ceil(v / c);
    return int32_t(std::isnan(f) ? 1.0f : std::clamp(f, -kCellLimit + 1, kCellLimit + 1));
}
} // namespace

std::vector<int32_t> ComputeCanvasDepths(const std::vector<CanvasSortElement>& elements, int32_t bucketSize)
{
    std::vector<int32_t> depths(elements.size(), 0);
    std::map<std::pair<int32_t, int32_t>, std::vector<BucketEntry>> grid;
    const float c = float(std::max(bucketSize, 1));
    int32_t base = 0, highest = 0;
    bool inBarrierRun = false;
    for (size_t i = 0; i < elements.size(); ++i)
    {
        const CanvasSortElement& e = elements[i];
        if (!e.flat || e.nestedCanvas)
        {
            depths[i] = ++highest;
            inBarrierRun = true;
            continue;
        }
        if (inBarrierRun)
        {
            grid.clear();
            base = highest = highest + 1;
            inBarrierRun = false;
        }
        const int32_t x0 = CellFloor(e.lowEdges[0], c), x1 = CellCeil(e.highEdges[0], c) - 1;
        const int32_t y0 = CellFloor(e.lowEdges[1], c), y1 = CellCeil(e.highEdges[1], c) - 1;
        int32_t d = 0;
        std::vector<std::vector<BucketEntry>*> visited;
        for (int32_t x = x0; x <= x1; ++x)
            for (int32_t y = y0; y <= y1; ++y)
            {
                std::vector<BucketEntry>& bucket = grid[{x, y}];
                visited.push_back(&bucket);
                int32_t a = -1;
                std::vector<uint32_t> listed;
                for (const BucketEntry& entry : bucket)
                {
                    if (!Overlaps(e, entry.low))
                        continue;
                    if (entry.depth > a)
                    {
                        listed.assign(1, entry.element);
                        a = entry.depth;
                    }
                    else if (entry.depth == a)
                        listed.push_back(entry.element);
                }
                int32_t bucketDepth = a + 1;
                if (a >= 0)
                {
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
        BucketEntry entry{uint32_t(i), d, {e.lowEdges[0], e.lowEdges[1], e.lowEdges[2], e.lowEdges[3]}};
        for (std::vector<BucketEntry>* bucket : visited)
            bucket->push_back(entry);
        depths[i] = base + d;
        highest = std::max(highest, depths[i]);
    }
    return depths;
}

std::vector<uint32_t> SortCanvasElements(const std::vector<CanvasSortElement>& elements, int32_t bucketSize)
{
    const std::vector<int32_t> depths = ComputeCanvasDepths(elements, bucketSize);
    std::vector<uint32_t> order(elements.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = uint32_t(i);
    auto barrier = [&](uint32_t i) { return !elements[i].flat || elements[i].nestedCanvas; };
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        if (depths[a] != depths[b])
            return depths[a] < depths[b];
        // Barrier entries carry no material or texture.
        const int32_t ma = barrier(a) ? 0 : elements[a].materialID, mb = barrier(b) ? 0 : elements[b].materialID;
        if (ma != mb)
            return ma < mb;
        const uint32_t ta = barrier(a) ? 0 : elements[a].textureID, tb = barrier(b) ? 0 : elements[b].textureID;
        if (ta != tb)
            return ta < tb;
        return a < b;
    });
    return order;
}
} // namespace UI
