#pragma once

// Collision planes found by particle collision queries, cached per spatial
// cell and direction class so that nearby particles moving the same way
// reuse a plane instead of casting again.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "Runtime/Math/Hash.h" // MurmurHash64A of the cell keys

class CollisionPlaneCache
{
public:
    struct Entry
    {
        float point[3];
        float normal[3];
        int32_t a;
        int32_t b;
    };

    // Inserts or overwrites the plane of the position's cell; answers true.
    bool Insert(const float position[3], const float direction[3], const float point[3], const float normal[3],
                int32_t a, int32_t b, float cellSize);
    bool Find(const float position[3], const float direction[3], float cellSize, float point[3], float normal[3],
              int32_t* a, int32_t* b) const;

    size_t GetCount() const { return m_Map.size(); }
    void Clear() { m_Map.clear(); }

    // The cell (floor(x / s), floor(y / 4s), floor(z / s)) hashed with
    // MurmurHash64A, exclusive-or the direction class (0 ... 5).
    static uint64_t ComputeKey(const float position[3], const float direction[3], float cellSize);
    static uint32_t DirectionClass(const float direction[3]);

private:
    std::unordered_map<uint64_t, Entry> m_Map;
};

