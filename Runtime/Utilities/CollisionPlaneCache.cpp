#include "Runtime/Utilities/CollisionPlaneCache.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint64_t kCellHashSeed = 0xDEADBEEF186726FEull;

int32_t Cell(float value, float size)
{
    float c = std::floor(value / size);
    // Far-out or broken positions land in the extreme cells, not in UB.
    if (!(c >= -2147483648.0f))
        return INT32_MIN;
    if (c >= 2147483648.0f)
        return INT32_MAX;
    return int32_t(c);
}
} // namespace

uint64_t MurmurHash64A(const void* key, size_t length, uint64_t seed)
{
    const uint64_t m = 0xc6a4a7935bd1e995ull;
    const int r = 47;
    uint64_t h = seed ^ (length * m);
    const unsigned char* data = static_cast<const unsigned char*>(key);
    const size_t blocks = length / 8;
    for (size_t i = 0; i < blocks; ++i)
    {
        uint64_t k;
        std::memcpy(&k, data + i * 8, 8);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    const unsigned char* tail = data + blocks * 8;
    switch (length & 7)
    {
    case 7: h ^= uint64_t(tail[6]) << 48; [[fallthrough]];
    case 6: h ^= uint64_t(tail[5]) << 40; [[fallthrough]];
    case 5: h ^= uint64_t(tail[4]) << 32; [[fallthrough]];
    case 4: h ^= uint64_t(tail[3]) << 24; [[fallthrough]];
    case 3: h ^= uint64_t(tail[2]) << 16; [[fallthrough]];
    case 2: h ^= uint64_t(tail[1]) << 8; [[fallthrough]];
    case 1: h ^= uint64_t(tail[0]); h *= m;
    }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

uint32_t CollisionPlaneCache::DirectionClass(const float d[3])
{
    float ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
    if (ax >= ay && ax >= az)
        return d[0] > 0 ? 0 : 1;
    if (ay >= az)
        return d[1] > 0 ? 2 : 3;
    return d[2] > 0 ? 4 : 5;
}

uint64_t CollisionPlaneCache::ComputeKey(const float p[3], const float d[3], float s)
{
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
