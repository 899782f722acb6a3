/*
 * Builds a tree of padded boxes over a copy of the spheres and walks it to collect candidate
 * indices for a segment. Build reorders the copy in place so that each leaf owns one contiguous
 * run of items, and lays the nodes out depth first with the root at index 0. Query descends from
 * that root with its own stack and only reads the two arrays, so a result holds for the spheres
 * given to the last Build. Clear, or a Build from an empty list, leaves no nodes and Query then
 * appends nothing.
 */
#include "platform/physics/PxQueryPruner.h"

#include <algorithm>
#include <cmath>

namespace physx
{
namespace
{
const uint32_t kLeafSize = 4;

// Padding that covers the exact cull's own slack (a relative 1e-4 on the
// squared reach plus 1e-6) and float rounding at the spheres' coordinates.
float Pad(float radius, const float centre[3])
{
    const float far = std::max({std::fabs(centre[0]), std::fabs(centre[1]), std::fabs(centre[2])});
    return radius * 1e-3f + far * 1e-5f + 1e-3f;
}
} // namespace

void PxQueryPruner::Clear()
{
    mNodes.clear();
    mItems.clear();
}

void PxQueryPruner::Build(const std::vector<Sphere>& spheres)
{
    mNodes.clear();
    mItems = spheres;
    if (mItems.empty())
        return;
    // This is an estimate, not a bound: 10 items reserve 6 nodes but need 7. Growth is harmless
    // because BuildRange addresses nodes by index.
    mNodes.reserve(2 * (mItems.size() / kLeafSize + 1));
    BuildRange(0, uint32_t(mItems.size()));
}

uint32_t PxQueryPruner::BuildRange(uint32_t begin, uint32_t end)
{
    const uint32_t at = uint32_t(mNodes.size());
    // The slot is claimed before the children are built so that the parent precedes them. The
    // finished node is stored by index at the end, since the recursion may reallocate mNodes.
    mNodes.push_back(Node{});
    Node node{};
    for (int k = 0; k < 3; ++k)
    {
        node.lo[k] = INFINITY;
        node.hi[k] = -INFINITY;
    }
    float clo[3] = {INFINITY, INFINITY, INFINITY}, chi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (uint32_t i = begin; i < end; ++i)
    {
        const Sphere& s = mItems[i];
        const float r = s.radius + Pad(s.radius, s.centre);
        for (int k = 0; k < 3; ++k)
        {
            node.lo[k] = std::min(node.lo[k], s.centre[k] - r);
            node.hi[k] = std::max(node.hi[k], s.centre[k] + r);
            clo[k] = std::min(clo[k], s.centre[k]);
            chi[k] = std::max(chi[k], s.centre[k]);
        }
    }
    if (end - begin <= kLeafSize)
    {
        node.first = begin;
        node.count = end - begin;
        mNodes[at] = node;
        return at;
    }
    // Median split along the widest spread of centres.
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (chi[k] - clo[k] > chi[axis] - clo[axis])
            axis = k;
    // Splitting by count keeps both halves non-empty even when all centres coincide; 5 items
    // become 2 and 3. A count of 0 can therefore mark inner nodes.
    const uint32_t mid = begin + (end - begin) / 2;
    std::nth_element(mItems.begin() + begin, mItems.begin() + mid, mItems.begin() + end,
                     [axis](const Sphere& a, const Sphere& b) { return a.centre[axis] < b.centre[axis]; });
    // The left child must be built first: it lands at index at + 1, which Query relies on, so only
    // the right child's index is stored.
    BuildRange(begin, mid);
    node.first = BuildRange(mid, end);
    node.count = 0;
    mNodes[at] = node;
    return at;
}

void PxQueryPruner::Query(const float origin[3], const float dir[3], float length, float extra,
                          std::vector<uint32_t>& out) const
{
    if (mNodes.empty())
        return;
    // Double precision and a slack for the origin's own rounding keep the
    // slab test on the safe side of the exact cull.
    const double far = std::max({std::fabs(origin[0]), std::fabs(origin[1]), std::fabs(origin[2])});
    const double grow = double(extra) + double(extra) * 1e-4 + far * 1e-5 + 1e-4;
    const double o[3] = {origin[0], origin[1], origin[2]};
    const double d[3] = {dir[0], dir[1], dir[2]};
    const double len = length;
    auto reaches = [&](const Node& n)
    {
        double tmin = 0, tmax = len;
        for (int k = 0; k < 3; ++k)
        {
            const double lo = double(n.lo[k]) - grow, hi = double(n.hi[k]) + grow;
            // A segment parallel to the slab either lies within it or misses; dividing here could
            // give 0/0.
            if (d[k] == 0)
            {
                if (o[k] < lo || o[k] > hi)
                    return false;
                continue;
            }
            double t1 = (lo - o[k]) / d[k], t2 = (hi - o[k]) / d[k];
            if (t1 > t2)
                std::swap(t1, t2);
            tmin = std::max(tmin, t1);
            tmax = std::min(tmax, t2);
            if (tmin > tmax)
                return false;
        }
        return true;
    };
    // The tree is at most about 2 log2(n) deep; a fixed stack suffices.
    uint32_t stack[128];
    uint32_t top = 0;
    stack[top++] = 0;
    while (top > 0)
    {
        const Node& n = mNodes[stack[--top]];
        if (!reaches(n))
            continue;
        if (n.count != 0)
        {
            for (uint32_t i = n.first; i < n.first + n.count; ++i)
            {
                const Sphere& s = mItems[i];
                const float r = s.radius + Pad(s.radius, s.centre);
                Node box{};
                for (int k = 0; k < 3; ++k)
                {
                    box.lo[k] = s.centre[k] - r;
                    box.hi[k] = s.centre[k] + r;
                }
                // With a single item the leaf's box is the item's own box, which has already
                // passed.
                if (n.count == 1 || reaches(box))
                    out.push_back(s.index);
            }
            continue;
        }
        const uint32_t self = uint32_t(&n - mNodes.data());
        stack[top++] = n.first;
        stack[top++] = self + 1;
    }
}
} // namespace physx
