/*
 * Welds in one pass over the vertices, using a temporary chained hash table to find an earlier
 * kept vertex at the same position. The input checks all run before the first write to positions,
 * skin or indices, so a refusal leaves those three as they were. Kept vertices are compacted in
 * place, and the remap filled on the way then rewrites the indices. The position-only form runs
 * the same code with an empty skin array.
 */
#include "Runtime/Player/WeldVertices.h"

#include <cmath>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace
{
int32_t FloatBits(float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

uint32_t HashPosition(const Vector3f& p)
{
    // 32-bit wrap-around arithmetic on the bit patterns.
    uint32_t h = uint32_t(FloatBits(p.x)) + 11u * uint32_t(FloatBits(p.y)) - 17u * uint32_t(FloatBits(p.z));
    // Dropping the top bit makes 0.0 and -0.0 hash alike. They compare equal but differ in bit 31,
    // and the odd factors 1, 11 and 17 carry that difference to bit 31 of the sum only.
    h &= 0x7fffffffu;
    return (h >> 12) ^ h ^ (h >> 22);
}

bool SameSkin(const BoneInfluence& a, const BoneInfluence& b)
{
    // Slots are compared in order, so the same influences stored in another order do not match.
    // The bone index counts even where the weight is zero.
    for (int k = 0; k < 4; k++)
    {
        // Written so that a NaN weight never matches.
        if (!(std::fabs(a.weight[k] - b.weight[k]) <= 1e-6f))
            return false;
        if (a.boneIndex[k] != b.boneIndex[k])
            return false;
    }
    return true;
}
} // namespace

bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<BoneInfluence>& skin,
                  dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    const size_t n = positions.size();
    const bool hasSkin = !skin.empty();

    if (n > kMaxWeldVertexCount)
    {
        LogErrorF("WeldVertices: %zu vertices is more than the %d that 16-bit indices can address", n,
                  int(kMaxWeldVertexCount));
        remap.clear();
        return false;
    }
    if (hasSkin && skin.size() != n)
    {
        LogErrorF("WeldVertices: %zu skin records for %zu vertices", skin.size(), n);
        remap.clear();
        return false;
    }
    for (size_t k = 0; k < indices.size(); k++)
    {
        if (indices[k] >= n)
        {
            LogErrorF("WeldVertices: index %u at %zu is past the last of %zu vertices", unsigned(indices[k]), k, n);
            remap.clear();
            return false;
        }
    }

    // A power of two, so that the mask can replace a modulo: 5 vertices give 8 buckets and mask 7,
    // and 0 vertices still give one bucket.
    size_t bucketCount = 1;
    while (bucketCount < n)
        bucketCount <<= 1;
    const uint32_t mask = uint32_t(bucketCount - 1);

    // Buckets first, then one "next" link per output vertex.
    int32_t* table = static_cast<int32_t*>(ZZ_MALLOC(kMemTempAlloc, (n + bucketCount) * sizeof(int32_t)));
    int32_t* buckets = table;
    int32_t* next = table + bucketCount;
    for (size_t b = 0; b < bucketCount; b++)
        buckets[b] = -1;

    remap.resize_uninitialized(n);

    Vector3f* pos = positions.data();
    BoneInfluence* sk = hasSkin ? skin.data() : nullptr;
    size_t kept = 0;
    for (size_t i = 0; i < n; i++)
    {
        const Vector3f p = pos[i];
        const uint32_t bucket = mask & HashPosition(p);

        int32_t match = -1;
        // The chain links output numbers, so f indexes the compacted front of the arrays. A
        // position holding a NaN equals nothing and is always kept.
        for (int32_t f = buckets[bucket]; f != -1; f = next[f])
        {
            const Vector3f& q = pos[f];
            if (q.x == p.x && q.y == p.y && q.z == p.z && (!hasSkin || SameSkin(sk[f], sk[i])))
            {
                match = f;
                break;
            }
        }
        if (match != -1)
        {
            remap[i] = uint16_t(match);
            continue;
        }

        remap[i] = uint16_t(kept);
        // kept never exceeds i, so this overwrites only vertices already read. Positions A, B, A,
        // C become A, B, C with remap 0, 1, 0, 2.
        pos[kept] = p;
        if (hasSkin)
            sk[kept] = sk[i];
        next[kept] = buckets[bucket];
        buckets[bucket] = int32_t(kept);
        kept++;
    }

    ZZ_FREE(kMemTempAlloc, table);

    // Nothing merged means that each vertex was written onto itself and the remap is the identity.
    if (kept == n)
        return false;

    positions.resize_uninitialized(kept);
    if (hasSkin)
        skin.resize_uninitialized(kept);
    for (size_t k = 0; k < indices.size(); k++)
        indices[k] = remap[indices[k]];
    return true;
}

bool WeldVertexPositions(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices,
                         dynamic_array<uint16_t>& remap)
{
    dynamic_array<BoneInfluence> noSkin(kMemTempAlloc);
    return WeldVertices(positions, noSkin, indices, remap);
}
