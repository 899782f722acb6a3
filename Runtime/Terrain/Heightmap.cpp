/*
 * Holds a square grid of signed 16-bit height samples and answers height and normal queries, fills
 * patch vertices and passes the samples to physics as a height field. Patches of 16 by 16 cells
 * form a quadtree: level 0 is the finest, and a patch one level up covers four below it.
 * PatchIndex maps them into flat tables of errors and height ranges, which PrecomputeError must
 * refresh after samples change. Users sit in an intrusive list that either side's destructor
 * unlinks, and AfterLoad has them rebuild their shapes once the height field is made.
 */
#include "Runtime/Terrain/Heightmap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Physics/PhysicsInterface.h"

namespace
{
// Shared by all heightmaps: while set, CreatePhysicsHeightField takes its out-of-memory path
// without trying to allocate.
bool g_SampleAllocationFails = false;

int OwnerID(Object* owner)
{
    return owner != nullptr ? owner->GetInstanceID() : 0;
}

inline int Clamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
} // namespace

// Unlinks itself so that the map's list never points at a destroyed user; a user on no list is
// left alone by RemoveUser.
HeightmapUser::~HeightmapUser()
{
    Heightmap::RemoveUser(*this);
}

Heightmap::Heightmap(Object* owner) : m_Owner(owner) {}

// Users may outlive the map. Each RemoveUser call takes the head off the list, which ends the
// loop, and leaves that user with a null map.
Heightmap::~Heightmap()
{
    while (m_Users != nullptr)
        RemoveUser(*m_Users);
    ReleaseHeightField();
}

void Heightmap::SetPhysicsSampleAllocationFails(bool fails)
{
    g_SampleAllocationFails = fails;
}

// Sum of the powers of four from the single top patch down to level 0. For levels = 2 this is (64
// - 1) / 3 = 21, that is 16 + 4 + 1.
int64_t Heightmap::PatchCount(int levels)
{
    return ((int64_t(1) << (2 * (levels + 1))) - 1) / 3;
}

// Level 0 comes first in the tables and the single top patch last; inside a level x runs fastest,
// unlike in the samples. With m_Levels = 2, patch (1, 1) of level 1 is at 16 + 1 + 1 * 2 = 19. The
// arguments are not checked.
int64_t Heightmap::PatchIndex(int px, int pz, int level) const
{
    int64_t offset = 0;
    for (int k = 0; k < level; ++k)
        offset += int64_t(1) << (2 * (m_Levels - k));
    return offset + px + int64_t(pz) * (int64_t(1) << (m_Levels - level));
}

// Discards the old heights and starts flat at 0. The sides and samples must be in place before
// RebuildTables, which works from them. The physics height field is not touched here.
void Heightmap::Resize(int levels)
{
    m_Levels = Clamp(levels, 0, kMaxLevels);
    m_Width = m_Height = SideForLevels(m_Levels);
    m_Heights.clear();
    m_Heights.resize_initialized(size_t(m_Width) * size_t(m_Height), 0);
    RebuildTables();
}

Vector3f Heightmap::GetSize() const
{
    return Vector3f(m_Scale.x * float(m_Width - 1), m_Scale.y, m_Scale.z * float(m_Height - 1));
}

// Scales a raw sample so that kFullHeight corresponds to m_Scale.y. The height is relative to the
// terrain, without its position.
float Heightmap::WorldSample(int x, int z) const
{
    return float(GetSample(x, z)) * (m_Scale.y / kFullHeight);
}

// Reads the height on the two triangles of a cell instead of blending all four corners. u and w
// run from 0 to 1 across the whole map; a map whose sample array does not fit its sides gives 0.
float Heightmap::GetInterpolatedHeight(float u, float w) const
{
    if (m_Width <= 0 || m_Height <= 0 || m_Heights.size() != size_t(m_Width) * size_t(m_Height))
        return 0.0f;
    // Outside 0..1 (and NaN) read the edge samples.
    u = u > 0.0f ? std::min(u, 1.0f) : 0.0f;
    w = w > 0.0f ? std::min(w, 1.0f) : 0.0f;
    const float fx = float(m_Width - 1) * u;
    const float fz = float(m_Height - 1) * w;
    // At u = 1 this is the last sample, x1 is held to the same one and the fraction is 0, so
    // nothing past the grid is read.
    const int x0 = Clamp(int(fx), 0, m_Width - 1);
    const int z0 = Clamp(int(fz), 0, m_Height - 1);
    const int x1 = std::min(x0 + 1, m_Width - 1);
    const int z1 = std::min(z0 + 1, m_Height - 1);
    const float a = fx - float(x0);
    const float b = fz - float(z0);
    const float k = m_Scale.y / kFullHeight;
    // Samples with the same x lie together, so a step in x skips m_Height entries.
    const int16_t* row0 = m_Heights.data() + size_t(x0) * size_t(m_Height);
    const int16_t* row1 = m_Heights.data() + size_t(x1) * size_t(m_Height);
    const float h00 = float(row0[z0]) * k;
    const float h10 = float(row1[z0]) * k;
    const float h01 = float(row0[z1]) * k;
    const float h11 = float(row1[z1]) * k;
    // The cell splits along (x0, z0)-(x1, z1).
    if (a > b)
        return h00 + a * (h10 - h00) + b * (h11 - h10);
    // The triangle on the z side, which uses h00, h01 and h11. With h00 = 0, h01 = 4, h11 = 8, a =
    // 0.25 and b = 0.5 the height is 0 + 0.5 * 4 + 0.25 * 4 = 3. For a = b both formulas give h00
    // + a * (h11 - h00), so the surface has no step along the diagonal.
    return h00 + b * (h01 - h00) + a * (h11 - h01);
}

// Sobel filter over the 3 by 3 samples around the point. The weights 1, 2, 1 across two cells add
// up to 8 times the slope, which is why y is 8. A slope of 0.5 at spacing 2 gives differences of
// 2, summed to 8, over 2 = 4 = 8 * 0.5. At a border the edge sample stands in for the one beyond
// it, which flattens the normal there.
Vector3f Heightmap::ComputeSampleNormal(int x, int z) const
{
    const int xm = Clamp(x - 1, 0, m_Width - 1), xp = Clamp(x + 1, 0, m_Width - 1);
    const int zm = Clamp(z - 1, 0, m_Height - 1), zp = Clamp(z + 1, 0, m_Height - 1);
    x = Clamp(x, 0, m_Width - 1);
    z = Clamp(z, 0, m_Height - 1);
    const float dx = (WorldSample(xp, zm) + 2 * WorldSample(xp, z) + WorldSample(xp, zp) - WorldSample(xm, zm) -
                      2 * WorldSample(xm, z) - WorldSample(xm, zp)) /
                     m_Scale.x;
    const float dz = (WorldSample(xm, zp) + 2 * WorldSample(x, zp) + WorldSample(xp, zp) - WorldSample(xm, zm) -
                      2 * WorldSample(x, zm) - WorldSample(xp, zm)) /
                     m_Scale.z;
    return Normalize(Vector3f(-dx, 8.0f, -dz));
}

// Reads a sample that may lie past the border, from the adjoining map if there is one. Only one
// border is crossed: a point outside in both x and z goes to the x neighbour when that exists, and
// z is then clamped there.
float Heightmap::GetSampleHeightWithNeighbors(int x, int z, const HeightmapNeighbors* neighbors) const
{
    const Heightmap* map = this;
    // Which side first along x, then along z within this map's range.
    if (x < 0 && neighbors != nullptr && neighbors->left != nullptr)
    {
        map = neighbors->left;
        // Adjoining maps share their edge samples. With 33 samples a side, x = -1 becomes 31 on
        // the left, since sample 32 there coincides with 0 here; likewise x = 33 becomes 1 on the
        // right.
        x += map->m_Width - 1;
    }
    else if (x > m_Width - 1 && neighbors != nullptr && neighbors->right != nullptr)
    {
        map = neighbors->right;
        x -= m_Width - 1;
    }
    else if (z < 0 && neighbors != nullptr && neighbors->bottom != nullptr)
    {
        map = neighbors->bottom;
        z += map->m_Height - 1;
    }
    else if (z > m_Height - 1 && neighbors != nullptr && neighbors->top != nullptr)
    {
        map = neighbors->top;
        z -= m_Height - 1;
    }
    if (map->m_Width <= 0 || map->m_Height <= 0 || map->m_Heights.size() != size_t(map->m_Width) * size_t(map->m_Height))
        return 0.0f;
    // Without a neighbour on that side, the clamp falls back to this map's own edge sample.
    return map->WorldSample(Clamp(x, 0, map->m_Width - 1), Clamp(z, 0, map->m_Height - 1));
}

// Same filter as ComputeSampleNormal, but the outer samples come from the neighbours, so normals
// can match along a seam. The spacing is this map's own, even for samples read next door.
Vector3f Heightmap::ComputeSampleNormalWithNeighbors(int x, int z, const HeightmapNeighbors* neighbors) const
{
    auto H = [&](int i, int j) { return GetSampleHeightWithNeighbors(i, j, neighbors); };
    const float dx =
        (H(x + 1, z - 1) + 2 * H(x + 1, z) + H(x + 1, z + 1) - H(x - 1, z - 1) - 2 * H(x - 1, z) - H(x - 1, z + 1)) /
        m_Scale.x;
    const float dz =
        (H(x - 1, z + 1) + 2 * H(x, z + 1) + H(x + 1, z + 1) - H(x - 1, z - 1) - 2 * H(x, z - 1) - H(x + 1, z - 1)) /
        m_Scale.z;
    return Normalize(Vector3f(-dx, 8.0f, -dz));
}

// Blends the normals of the four cell corners bilinearly, so shading varies smoothly and does not
// follow the triangle split used for heights. A map without fitting samples gives straight up.
Vector3f Heightmap::GetInterpolatedNormal(float u, float w) const
{
    if (m_Width <= 0 || m_Height <= 0 || m_Heights.size() != size_t(m_Width) * size_t(m_Height))
        return Vector3f(0, 1, 0);
    u = u > 0.0f ? std::min(u, 1.0f) : 0.0f;
    w = w > 0.0f ? std::min(w, 1.0f) : 0.0f;
    const float fx = float(m_Width - 1) * u;
    const float fz = float(m_Height - 1) * w;
    const int x0 = Clamp(int(fx), 0, m_Width - 1);
    const int z0 = Clamp(int(fz), 0, m_Height - 1);
    const float a = fx - float(x0);
    const float b = fz - float(z0);
    // x0 + 1 can be one past the last sample when u is 1; ComputeSampleNormal clamps it, and its
    // weight is 0 then.
    const Vector3f n00 = ComputeSampleNormal(x0, z0), n10 = ComputeSampleNormal(x0 + 1, z0);
    const Vector3f n01 = ComputeSampleNormal(x0, z0 + 1), n11 = ComputeSampleNormal(x0 + 1, z0 + 1);
    const Vector3f blend = (n10 * a + n00 * (1 - a)) * (1 - b) + (n11 * a + n01 * (1 - a)) * b;
    const float length = Magnitude(blend);
    // A NaN length fails this test too and gives the zero vector.
    return length > 0.0f ? blend / length : Vector3f(0, 0, 0);
}

// Both tables need their final size first, because PrecomputeError returns at once when a size
// does not fit. The range table has two floats per patch, lowest then highest.
void Heightmap::RebuildTables()
{
    const int64_t patches = PatchCount(m_Levels);
    m_PrecomputedError.clear();
    m_PrecomputedError.resize_initialized(size_t(patches), 0.0f);
    m_MinMaxPatchHeights.clear();
    m_MinMaxPatchHeights.resize_initialized(size_t(2 * patches), 0.0f);
    PrecomputeError(0, 0, m_Width, m_Height, false);
}

// Brings the map into a usable state whatever its fields held. The level count is settled first,
// since the sides, sample count and table sizes all follow from it.
void Heightmap::CheckConsistency()
{
    if (m_Levels < 0 || m_Levels > kMaxLevels)
    {
        // The grid side grows as 2^levels: an unchecked value overflows or
        // asks for gigabytes.
        LogErrorObjectF(OwnerID(m_Owner), "Terrain heightmap has %d levels, outside 0 to %d; using 0", m_Levels,
                        int(kMaxLevels));
        m_Levels = 0;
    }
    m_Width = m_Height = SideForLevels(m_Levels);
    const size_t samples = size_t(m_Width) * size_t(m_Height);
    bool samplesReplaced = false;
    // Samples of the wrong count cannot be laid out on the grid, so they are replaced by flat
    // ground.
    if (m_Heights.size() != samples)
    {
        m_Heights.clear();
        m_Heights.resize_initialized(samples, 0);
        samplesReplaced = true;
    }
    const size_t patches = size_t(PatchCount(m_Levels));
    // New samples make the stored tables stale as well.
    if (samplesReplaced || m_PrecomputedError.size() != patches || m_MinMaxPatchHeights.size() != 2 * patches)
        RebuildTables();
}

// Refreshes the patches that touch a rectangle given in samples. Levels go from fine to coarse
// because ComputePatchMinMax reads the level below. forceInfinite skips the scan for the error and
// stores infinity, while the height ranges are still computed.
void Heightmap::PrecomputeError(int x, int z, int width, int height, bool forceInfinite)
{
    if (m_Heights.size() != size_t(m_Width) * size_t(m_Height) || m_Width != SideForLevels(m_Levels) ||
        m_PrecomputedError.size() != size_t(PatchCount(m_Levels)) ||
        m_MinMaxPatchHeights.size() != 2 * m_PrecomputedError.size())
        return;
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int side = 1 << (m_Levels - level);
        const int span = 16 << level;
        for (int pz = 0; pz < side; ++pz)
        {
            const int z0 = pz * span;
            // The reach is 17 steps for a patch of 16, and touching counts, so patches that share
            // a border with the rectangle are included. At level 0 the patch starting at 16 is
            // refreshed for a rectangle that starts as far as 33.
            if (z0 > z + height || z0 + (17 << level) < z)
                continue;
            for (int px = 0; px < side; ++px)
            {
                const int x0 = px * span;
                if (x0 > x + width || x0 + (17 << level) < x)
                    continue;
                m_PrecomputedError[size_t(PatchIndex(px, pz, level))] =
                    forceInfinite ? std::numeric_limits<float>::infinity() : ComputePatchError(px, pz, level);
                ComputePatchMinMax(px, pz, level);
            }
        }
    }
}

float Heightmap::ComputePatchError(int px, int pz, int level) const
{
    if (level == 0)
        return 0.0f;
    const int step = 1 << level;
    const int x0 = px * 16 * step, z0 = pz * 16 * step;
    float worst = 0.0f;
    for (int cx = 0; cx < 16; ++cx)
        for (int cz = 0; cz < 16; ++cz)
        {
            const int ax = x0 + cx * step, az = z0 + cz * step;
            const float h00 = GetSample(ax, az), h10 = GetSample(ax + step, az);
            const float h01 = GetSample(ax, az + step), h11 = GetSample(ax + step, az + step);
            for (int i = 0; i <= step; ++i)
                for (int j = 0; j <= step; ++j)
                {
                    const float a = float(i) / float(step), b = float(j) / float(step);
                    const float coarse = (h00 * (1 - a) + h10 * a) * (1 - b) + (h01 * (1 - a) + h11 * a) * b;
                    worst = std::max(worst, std::fabs(float(GetSample(ax + i, az + j)) - coarse));
                }
        }
    return worst / kFullHeight;
}

// Level 0 scans its 17 by 17 samples, shared borders included; higher levels merge their four
// children, so the range covers every sample below and not just the corners drawn at that level.
void Heightmap::ComputePatchMinMax(int px, int pz, int level)
{
    float lowest, highest;
    if (level == 0)
    {
        int lo = 32767, hi = -32768;
        for (int i = 0; i <= 16; ++i)
            for (int j = 0; j <= 16; ++j)
            {
                const int v = GetSample(px * 16 + i, pz * 16 + j);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        lowest = float(lo) / kFullHeight;
        highest = float(hi) / kFullHeight;
    }
    else
    {
        lowest = std::numeric_limits<float>::infinity();
        highest = -lowest;
        for (int c = 0; c < 4; ++c)
        {
            // Bit 0 of c picks the child in x and bit 1 in z: c = 2 is child (px * 2, pz * 2 + 1).
            const size_t child = size_t(PatchIndex(px * 2 + (c & 1), pz * 2 + (c >> 1), level - 1));
            lowest = std::min(lowest, m_MinMaxPatchHeights[2 * child]);
            highest = std::max(highest, m_MinMaxPatchHeights[2 * child + 1]);
        }
    }
    const size_t n = size_t(PatchIndex(px, pz, level));
    m_MinMaxPatchHeights[2 * n] = lowest;
    m_MinMaxPatchHeights[2 * n + 1] = highest;
}

float Heightmap::GetPatchError(int px, int pz, int level) const
{
    return m_PrecomputedError[size_t(PatchIndex(px, pz, level))] * m_Scale.y;
}

// The box is in terrain space. It needs tables that are up to date and a patch inside the level,
// as neither is checked.
AABB Heightmap::GetPatchBounds(int px, int pz, int level) const
{
    const size_t n = size_t(PatchIndex(px, pz, level));
    const float span = float(16 << level);
    const Vector3f lo(float(px) * span * m_Scale.x, m_MinMaxPatchHeights[2 * n] * m_Scale.y,
                      float(pz) * span * m_Scale.z);
    const Vector3f hi(float(px + 1) * span * m_Scale.x, m_MinMaxPatchHeights[2 * n + 1] * m_Scale.y,
                      float(pz + 1) * span * m_Scale.z);
    AABB box((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    // Flat ground has no height at all; the small minimum keeps the box from collapsing to a
    // plane.
    box.extent.y = std::max(box.extent.y, 0.0001f);
    return box;
}

// Writes 17 * 17 = 289 positions with x in the outer loop. The stride is in bytes, so the target
// can be an interleaved vertex buffer.
void Heightmap::FillPatchPositions(Vector3f* positions, size_t stride, int px, int pz, int level) const
{
    const int step = 1 << level;
    uint8_t* out = reinterpret_cast<uint8_t*>(positions);
    for (int i = 0; i <= 16; ++i)
        for (int j = 0; j <= 16; ++j)
        {
            // Grid coordinates at this level; times step they become sample coordinates. At level
            // 2, px = 1 and i = 3 give X = 19 and sample 76.
            const int X = px * 16 + i, Z = pz * 16 + j;
            Vector3f& p = *reinterpret_cast<Vector3f*>(out);
            p = Vector3f(float(step) * m_Scale.x * float(X),
                         m_Scale.y / kFullHeight * float(GetSample(X * step, Z * step)),
                         float(step) * m_Scale.z * float(Z));
            out += stride;
        }
}

// Any of the three outputs may be null and is then skipped. The loop order matches
// FillPatchPositions, so the n-th UV and normal belong to the n-th position.
void Heightmap::FillPatchVertices(int px, int pz, int level, Vector3f* positions, size_t positionStride,
                                  Vector2f* uvs, size_t uvStride, Vector3f* normals, size_t normalStride,
                                  const HeightmapNeighbors* neighbors) const
{
    if (positions != nullptr)
        FillPatchPositions(positions, positionStride, px, pz, level);
    const int step = 1 << level;
    uint8_t* uvOut = reinterpret_cast<uint8_t*>(uvs);
    uint8_t* normalOut = reinterpret_cast<uint8_t*>(normals);
    const float du = m_Width > 1 ? 1.0f / float(m_Width - 1) : 0.0f;
    const float dw = m_Height > 1 ? 1.0f / float(m_Height - 1) : 0.0f;
    for (int i = 0; i <= 16; ++i)
        for (int j = 0; j <= 16; ++j)
        {
            // Full-resolution sample coordinates. Normals are taken there with one-sample spacing
            // at every level, so a vertex keeps its normal when the level changes.
            const int gx = (px * 16 + i) * step, gz = (pz * 16 + j) * step;
            if (uvOut != nullptr)
            {
                *reinterpret_cast<Vector2f*>(uvOut) = Vector2f(float(gx) * du, float(gz) * dw);
                uvOut += uvStride;
            }
            if (normalOut != nullptr)
            {
                *reinterpret_cast<Vector3f*>(normalOut) = ComputeSampleNormalWithNeighbors(gx, gz, neighbors);
                normalOut += normalStride;
            }
        }
}

// Unlinking first makes it fine to add a user twice or to move it over from another map. New users
// go to the head of the list.
void Heightmap::AddUser(HeightmapUser& user)
{
    RemoveUser(user);
    user.m_Heightmap = this;
    user.m_Prev = nullptr;
    user.m_Next = m_Users;
    if (m_Users != nullptr)
        m_Users->m_Prev = &user;
    m_Users = &user;
}

// Works on the map the user is linked to. The links are cleared at the end, so a repeated call
// returns early.
void Heightmap::RemoveUser(HeightmapUser& user)
{
    Heightmap* owner = user.m_Heightmap;
    if (owner == nullptr)
        return;
    if (user.m_Prev != nullptr)
        user.m_Prev->m_Next = user.m_Next;
    else
        owner->m_Users = user.m_Next;
    if (user.m_Next != nullptr)
        user.m_Next->m_Prev = user.m_Prev;
    user.m_Heightmap = nullptr;
    user.m_Prev = user.m_Next = nullptr;
}

size_t Heightmap::CountUsers() const
{
    size_t n = 0;
    for (HeightmapUser* u = m_Users; u != nullptr; u = u->m_Next)
        ++n;
    return n;
}

void Heightmap::ReleaseHeightField()
{
    if (m_HeightField == nullptr)
        return;
    if (IPhysics* physics = GetIPhysics())
        physics->ReleaseHeightField(m_HeightField);
    m_HeightField = nullptr;
}

// The old height field is released before the samples are checked, so a failure further down
// leaves none rather than an outdated one. Without a physics module nothing changes.
void Heightmap::CreatePhysicsHeightField()
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return;
    ReleaseHeightField();
    // Negative sides count as 0 before the cast to size_t, which would make them huge.
    const size_t samples = size_t(m_Width > 0 ? m_Width : 0) * size_t(m_Height > 0 ? m_Height : 0);
    if (samples == 0 || m_Heights.size() != samples)
        return;
    const size_t bytes = samples * 4;
    uint32_t* words = g_SampleAllocationFails
                          ? nullptr
                          : static_cast<uint32_t*>(AllocateAligned(
                                bytes, 16, kMemTerrain, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    // Running out of memory is logged and the terrain carries on without a height field.
    if (words == nullptr)
    {
        LogErrorObjectF(OwnerID(m_Owner), "Insufficient memory for allocating terrain physics data of %lld bytes",
                        (long long)bytes);
        return;
    }
    static_assert(sizeof(HeightFieldSample) == 4, "the kit's 4-byte sample");
    for (size_t k = 0; k < samples; ++k)
        words[k] = PhysicsSampleWord(m_Heights[k]);
    HeightFieldDesc desc;
    // Rows follow x and columns z, the order in which the samples are stored, so the loop above
    // can convert them one for one.
    desc.rows = uint32_t(m_Width);
    desc.columns = uint32_t(m_Height);
    desc.samples = reinterpret_cast<const HeightFieldSample*>(words);
    desc.thickness = -m_Thickness;
    desc.convexEdgeThreshold = 4.0f;
    // The scales are each collider's geometry's.
    m_HeightField = physics->CreateHeightField(desc);
    FreeWithLabel(words, kMemTerrain);
}

// The height field is replaced before the users are told, so their new shapes can use it.
void Heightmap::AfterLoad()
{
    CreatePhysicsHeightField();
    for (HeightmapUser* u = m_Users; u != nullptr;)
    {
        // Taken before the call because RebuildShape may unlink or re-add its own user. It must
        // not remove the user that comes next.
        HeightmapUser* next = u->m_Next;
        u->RebuildShape(*this);
        u = next;
    }
}
