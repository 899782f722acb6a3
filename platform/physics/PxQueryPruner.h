#pragma once

// The scene queries' broad phase for static actors: a bounding-volume tree
// over each static actor's bounding sphere, rebuilt from scratch when a
// static actor is added, removed, moved or reshaped. A query gathers the
// actors whose (padded) box the cast can reach; the caller then runs its
// exact tests on them in actor order, so the tree only ever skips actors the
// exact cull would reject anyway.
// Internal to the kit: nothing outside platform/physics includes it.

#include <cstdint>
#include <vector>

namespace physx
{
class PxQueryPruner
{
public:
    // One static actor: its index in the scene's actor order and its
    // bounding sphere.
    struct Sphere
    {
        uint32_t index;
        float centre[3];
        float radius;
    };

    // The spheres must be finite.
    void Build(const std::vector<Sphere>& spheres);
    void Clear();
    bool Empty() const { return mNodes.empty(); }

    // Appends (unsorted) the index of every actor whose sphere, grown by
    // `extra`, a segment from `origin` along the unit `dir` over `length`
    // can reach. Conservative: never misses one the exact test accepts.
    void Query(const float origin[3], const float dir[3], float length, float extra,
               std::vector<uint32_t>& out) const;

private:
    struct Node
    {
        float lo[3];
        float hi[3];
        // Leaf: first item and count; inner: right child (left is next).
        uint32_t first;
        uint32_t count; // 0 for an inner node
    };
    uint32_t BuildRange(uint32_t begin, uint32_t end);

    std::vector<Node> mNodes;
    std::vector<Sphere> mItems;
};
} // namespace physx
