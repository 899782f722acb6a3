/*
 * Stores collision planes in a hash map keyed by a quantised position and a dominant direction.
 * Insert and Find both build their key through ComputeKey, so a plane is found again from another
 * position in the same cell with the same direction class. The cell size shapes the key but is not
 * stored, so both calls must pass the same one.
 */
#include "Runtime/Utilities/CollisionPlaneCache.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint64_t kCellHashSeed = 0xDEADBEEF186726FEull;

int32_t Cell(float value, float size)
{
    // Rounds down rather than towards zero, so -0.5 and 0.5 at size 1 fall in cells -1 and 0
    // instead of sharing one.
    float c = std::floor(value / size);
    // Far-out or broken positions land in the extreme cells, not in UB.
    if (!(c >= -2147483648.0f))
        return INT32_MIN;
    // 2^31 is exact as a float while INT32_MAX is not, hence >= against the former.
    if (c >= 2147483648.0f)
        return INT32_MAX;
    return int32_t(c);
}
} // namespace

uint32_t CollisionPlaneCache::DirectionClass(const float d[3])
{
    float ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
    // Ties favour x, then y. A zero vector gets class 1.
    if (ax >= ay && ax >= az)
        return d[0] > 0 ? 0 : 1;
    if (ay >= az)
        return d[1] > 0 ? 2 : 3;
    return d[2] > 0 ? 4 : 5;
}

uint64_t CollisionPlaneCache::ComputeKey(const float p[3], const float d[3], float s)
{
    // With s = 1, position (2.5, 9, -0.5) gives cell (2, 2, -1), as 9 / 4 floors to 2.
    int32_t cell[3] = {Cell(p[0], s), Cell(p[1], 4.0f * s), Cell(p[2], s)};
    return MurmurHash64A(cell, sizeof(cell), kCellHashSeed) ^ DirectionClass(d);
}

bool CollisionPlaneCache::Insert(const float position[3], const float direction[3], const float point[3],
                                 const float normal[3], int32_t a, int32_t b, float cellSize)
{
    Entry& e = m_Map[ComputeKey(position, direction, cellSize)];
    std::memcpy(e.point, point, sizeof(e.point));
    std::memcpy(e.normal, normal, sizeof(e.normal));
    e.a = a;
    e.b = b;
    return true;
}

bool CollisionPlaneCache::Find(const float position[3], const float direction[3], float cellSize, float point[3],
                               float normal[3], int32_t* a, int32_t* b) const
{
    auto it = m_Map.find(ComputeKey(position, direction, cellSize));
    // A miss leaves the outputs untouched.
    if (it == m_Map.end())
        return false;
    std::memcpy(point, it->second.point, sizeof(it->second.point));
    std::memcpy(normal, it->second.normal, sizeof(it->second.normal));
    if (a != nullptr)
        *a = it->second.a;
    if (b != nullptr)
        *b = it->second.b;
    return true;
}
