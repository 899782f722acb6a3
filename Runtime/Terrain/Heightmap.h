#pragma once

// A terrain's shape: a square grid of signed 16-bit samples (v / 32766 of the
// vertical scale), the per-patch error and height-range tables the level of
// detail reads, and the physics height field made from the samples for the
// terrain colliders that register as its users.
//
// Sample (x, z) is m_Heights[x * m_Height + z]; patch (px, pz) of level l is
// entry offset(l) + px + pz * 2^(L - l) of both tables (levels 0..L, finest
// first; two floats per patch in the min-max table).

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Serialize/TransferBase.h"

class Object;
class Heightmap;
struct Vector2f;

// A terrain's neighbours as its patch renderer knows them: left and right
// along x, bottom and top along z; null for none.
struct HeightmapNeighbors
{
    const Heightmap* left = nullptr;
    const Heightmap* right = nullptr;
    const Heightmap* bottom = nullptr;
    const Heightmap* top = nullptr;
};

// A collider built on a heightmap: rebuilt after the height field is.
class HeightmapUser
{
public:
    virtual ~HeightmapUser();
    virtual void RebuildShape(Heightmap& heightmap) = 0;
    bool IsLinked() const { return m_Heightmap != nullptr; }
    Heightmap* GetHeightmap() const { return m_Heightmap; }

private:
    friend class Heightmap;
    Heightmap* m_Heightmap = nullptr;
    HeightmapUser* m_Prev = nullptr;
    HeightmapUser* m_Next = nullptr;
};

class Heightmap
{
public:
    enum
    {
        kMaxLevels = 10, // 16 * 2^10 + 1 = 16385 samples a side
    };
    static constexpr float kFullHeight = 32766.0f;

    explicit Heightmap(Object* owner = nullptr);
    ~Heightmap();
    Heightmap(const Heightmap&) = delete;
    Heightmap& operator=(const Heightmap&) = delete;

    static int64_t PatchCount(int levels);
    static int SideForLevels(int levels) { return 16 * (1 << levels) + 1; }
    int64_t PatchIndex(int px, int pz, int level) const;

    // Sets the levels, size and samples (zero), and sizes and fills the tables.
    void Resize(int levels);
    int16_t GetSample(int x, int z) const { return m_Heights[size_t(x) * size_t(m_Height) + size_t(z)]; }
    void SetSample(int x, int z, int16_t value) { m_Heights[size_t(x) * size_t(m_Height) + size_t(z)] = value; }

    Vector3f GetSize() const;
    float GetInterpolatedHeight(float u, float w) const;
    Vector3f GetInterpolatedNormal(float u, float w) const;
    Vector3f ComputeSampleNormal(int x, int z) const;
    // The same across the borders: samples past an edge come from the
    // neighbour on that side (in its own world units), or are clamped
    // without one. Null neighbours is none on every side.
    float GetSampleHeightWithNeighbors(int x, int z, const HeightmapNeighbors* neighbors) const;
    Vector3f ComputeSampleNormalWithNeighbors(int x, int z, const HeightmapNeighbors* neighbors) const;

    void CheckConsistency();
    void PrecomputeError(int x, int z, int width, int height, bool forceInfinite);
    float ComputePatchError(int px, int pz, int level) const;
    void ComputePatchMinMax(int px, int pz, int level);
    float GetPatchError(int px, int pz, int level) const;
    AABB GetPatchBounds(int px, int pz, int level) const;
    // The patch's 17 x 17 positions, i-major; `stride` bytes apart.
    void FillPatchPositions(Vector3f* positions, size_t stride, int px, int pz, int level) const;
    // Its positions, uvs (0..1 over the terrain) and normals (across the
    // neighbours' borders), i-major, each output `...Stride` bytes apart; a
    // null output is skipped.
    void FillPatchVertices(int px, int pz, int level, Vector3f* positions, size_t positionStride, Vector2f* uvs,
                           size_t uvStride, Vector3f* normals, size_t normalStride,
                           const HeightmapNeighbors* neighbors) const;

    // Rebuilds the height field, then every user's shape.
    void AfterLoad();
    void CreatePhysicsHeightField();
    void* GetPhysicsHeightField() const { return m_HeightField; }
    // The physics kit's sample word of a height: material 0 with its
    // tessellation flag, second material 0.
    static uint32_t PhysicsSampleWord(int16_t height) { return (uint32_t(uint16_t(height))) | 0x800000u; }

    void AddUser(HeightmapUser& user);
    static void RemoveUser(HeightmapUser& user);
    size_t CountUsers() const;

    // Failure injection: the physics sample buffer cannot be had.
    static void SetPhysicsSampleAllocationFails(bool fails);

    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "Heightmap"; }

    Object* m_Owner = nullptr;
    dynamic_array<int16_t> m_Heights{kMemTerrain};
    dynamic_array<float> m_PrecomputedError{kMemTerrain};
    dynamic_array<float> m_MinMaxPatchHeights{kMemTerrain};
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Levels = 0;
    float m_Thickness = 1.0f;
    Vector3f m_Scale{1.0f, 1.0f, 1.0f};

private:
    float WorldSample(int x, int z) const;
    void ReleaseHeightField();
    // Sizes both tables to the patch count and recomputes every patch.
    void RebuildTables();

    HeightmapUser* m_Users = nullptr;
    void* m_HeightField = nullptr;
};

template <class TransferFunction> void Heightmap::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Heights, "m_Heights");
    transfer.Align();
    transfer.Transfer(m_PrecomputedError, "m_PrecomputedError");
    transfer.Transfer(m_MinMaxPatchHeights, "m_MinMaxPatchHeights");
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Thickness, "m_Thickness");
    transfer.Transfer(m_Levels, "m_Levels");
    transfer.Transfer(m_Scale, "m_Scale");
    // Older data had no min-max table, or an incomplete one: rebuild both.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1))
    {
        if (m_Levels >= 0 && m_Levels <= kMaxLevels && m_Width == SideForLevels(m_Levels) && m_Height == m_Width &&
            m_Heights.size() == size_t(m_Width) * size_t(m_Height))
            RebuildTables();
    }
}
