#pragma once
// The arena's walkable boxes on the fixed-point type and the point queries
// the placement and movement code asks of them: the floor height under a
// point and whether a point lies over a main or a secondary box. Building
// the map also records, on each main box, the boxes touching it on each of
// its four sides (lists 0..3: 2 and 0 from the z pass, 1 and 3 from the x
// pass). Lists are shared, not copied: the map reads the caller's boxes.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/simulation/kernel/FixedVector.h"

namespace ZazavEngine
{
class GameObject;
}

namespace zz::game
{

struct SurfaceBox;

// The other box (an index into the same list) and the ends of the segment
// the two boxes share.
struct BoxContact
{
    int32_t other = -1;
    FixedVector3 first;
    FixedVector3 second;
};

// An axis-aligned box in fixed-point coordinates, the game object it came
// from and its four contact lists. (The action shapes already own the name
// FixedBox in this namespace, so the surface box keeps its own.)
struct SurfaceBox
{
    // Two boxes whose y centres differ by less than this count as one level.
    static constexpr int32_t kLevelToleranceRaw = 50;

    Fixed minX, minY, minZ;
    Fixed maxX, maxY, maxZ;
    ZazavEngine::GameObject* gameObject = nullptr;
    std::array<std::vector<BoxContact>, 4> contacts;

    static SurfaceBox FromCorners(const FixedVector3& min, const FixedVector3& max,
                                  ZazavEngine::GameObject* object = nullptr);

    // Inclusive on x and z; y only when the height check is on (then
    // min y <= y <= max y).
    bool ContainsPoint(const FixedVector3& p, bool ignoreHeight) const
    {
        if (p.x.raw < minX.raw || p.x.raw > maxX.raw || p.z.raw < minZ.raw || p.z.raw > maxZ.raw)
            return false;
        return ignoreHeight || (p.y.raw >= minY.raw && p.y.raw <= maxY.raw);
    }
    // True when the boxes are on one level and their x and z ranges meet
    // (bounds included); writes the ends of the shared region at this box's
    // top height.
    bool Overlaps(const SurfaceBox& other, FixedVector3& first, FixedVector3& second) const;
    // Side 0..3; any other raises std::out_of_range.
    void AddContact(const BoxContact& contact, int32_t side);
};
using FixedBoxList = std::vector<SurfaceBox>;

class SceneBoxMap
{
public:
    // The fixed-point type's minimum: no box under the point.
    static constexpr Fixed kNoFloor = Fixed::FromRaw(INT32_MIN);

    SceneBoxMap() = default;

    void SetSecondaryBoxes(std::shared_ptr<FixedBoxList> list) { secondaryBoxes = std::move(list); }
    // Keeps the list and appends the contacts between its boxes (the lists
    // are not cleared first).
    void Build(std::shared_ptr<FixedBoxList> list);

    // Min y of the first main box (list order) over the point, else kNoFloor.
    Fixed GetFloorHeight(const FixedVector3& point) const;
    // activeOnly skips boxes whose object is missing, destroyed or inactive
    // in the hierarchy.
    bool ContainsPoint(const FixedVector3& point, bool activeOnly) const;
    bool SecondaryContainsPoint(const FixedVector3& point, bool activeOnly) const;

    const std::shared_ptr<FixedBoxList>& GetMainBoxes() const { return mainBoxes; }
    const std::shared_ptr<FixedBoxList>& GetSecondaryBoxes() const { return secondaryBoxes; }

    // The battle set-up's names for the same operations.
    void SetWalkSurfaces(std::shared_ptr<FixedBoxList> list) { Build(std::move(list)); }
    void SetOtherSurfaces(std::shared_ptr<FixedBoxList> list) { SetSecondaryBoxes(std::move(list)); }
    bool IsOnSurface(const FixedVector3& point, bool requireActive) const { return ContainsPoint(point, requireActive); }
    Fixed GetSurfaceHeight(const FixedVector3& point) const { return GetFloorHeight(point); }

    // The pass orders: increasing min x then min z, and increasing min z
    // then min x (indices into the main list).
    bool CompareByX(int32_t a, int32_t b) const;
    bool CompareByZ(int32_t a, int32_t b) const;

private:
    static bool AnyContains(const FixedBoxList* list, const FixedVector3& point, bool activeOnly);

    std::shared_ptr<FixedBoxList> mainBoxes;
    std::shared_ptr<FixedBoxList> secondaryBoxes;
    std::vector<int32_t> order;
};
using ArenaSurfaces = SceneBoxMap;

} // namespace zz::game
