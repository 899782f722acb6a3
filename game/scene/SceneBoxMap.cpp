/*
 * Links axis-aligned boxes that meet on one level and answers height and containment queries over
 * them. Build sorts indices along z and then x, tests pairs with Overlaps and stores each hit
 * through AddContact in both boxes of the pair. The queries scan the boxes in list order and use
 * neither the contacts nor the sorted indices. Because the list is shared, the contacts land in
 * the caller's own boxes.
 */
#include "game/scene/SceneBoxMap.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "engine-api/GameObject.h"

namespace zz::game
{

SurfaceBox SurfaceBox::FromCorners(const FixedVector3& min, const FixedVector3& max, ZazavEngine::GameObject* object)
{
    SurfaceBox box;
    box.minX = min.x;
    box.minY = min.y;
    box.minZ = min.z;
    box.maxX = max.x;
    box.maxY = max.y;
    box.maxZ = max.z;
    box.gameObject = object;
    return box;
}

bool SurfaceBox::Overlaps(const SurfaceBox& other, FixedVector3& first, FixedVector3& second) const
{
    // Centres doubled, in 64 bits: no rounding, no overflow.
    int64_t centre = int64_t{minY.raw} + maxY.raw;
    int64_t otherCentre = int64_t{other.minY.raw} + other.maxY.raw;
    int64_t gap = centre > otherCentre ? centre - otherCentre : otherCentre - centre;
    // Both sides are doubled, so the limit is 100 raw. Y ranges 10..30 and 60..70 sum to 40 and
    // 130, a gap of 90, and pass: their centres lie 45 apart.
    if (gap >= 2 * int64_t{kLevelToleranceRaw})
        return false;
    if (maxX.raw < other.minX.raw || other.maxX.raw < minX.raw)
        return false;
    if (maxZ.raw < other.minZ.raw || other.maxZ.raw < minZ.raw)
        return false;
    // With x 0..10 here, 10..20 in the other and z 0..10 in both, x comes out as 10 at both ends
    // and z runs from 0 to 10, so a shared edge becomes a segment.
    first = {Fixed::FromRaw(std::max(minX.raw, other.minX.raw)), maxY, Fixed::FromRaw(std::max(minZ.raw, other.minZ.raw))};
    second = {Fixed::FromRaw(std::min(maxX.raw, other.maxX.raw)), maxY, Fixed::FromRaw(std::min(maxZ.raw, other.maxZ.raw))};
    return true;
}

void SurfaceBox::AddContact(const BoxContact& contact, int32_t side)
{
    if (side < 0 || side > 3)
        throw std::out_of_range("SurfaceBox: contact side out of range");
    contacts[static_cast<size_t>(side)].push_back(contact);
}

bool SceneBoxMap::CompareByX(int32_t a, int32_t b) const
{
    const SurfaceBox& A = (*mainBoxes)[static_cast<size_t>(a)];
    const SurfaceBox& B = (*mainBoxes)[static_cast<size_t>(b)];
    if (A.minX.raw != B.minX.raw)
        return A.minX.raw < B.minX.raw;
    return A.minZ.raw < B.minZ.raw;
}

bool SceneBoxMap::CompareByZ(int32_t a, int32_t b) const
{
    const SurfaceBox& A = (*mainBoxes)[static_cast<size_t>(a)];
    const SurfaceBox& B = (*mainBoxes)[static_cast<size_t>(b)];
    if (A.minZ.raw != B.minZ.raw)
        return A.minZ.raw < B.minZ.raw;
    return A.minX.raw < B.minX.raw;
}

void SceneBoxMap::Build(std::shared_ptr<FixedBoxList> list)
{
    mainBoxes = std::move(list);
    if (!mainBoxes)
        return;
    FixedBoxList& boxes = *mainBoxes;
    // The early-outs below hold only for increasing min along the pass's
    // axis; a stable sort keeps ties in list order on every device.
    order.resize(boxes.size());
    struct Pass
    {
        bool byZ;
        int32_t earlierSide;
        int32_t laterSide;
    };
    for (Pass pass : {Pass{true, 2, 0}, Pass{false, 1, 3}})
    {
        // The resize keeps indices from an earlier Build and fills new places with 0, so the order
        // has to be refilled before it is sorted.
        std::iota(order.begin(), order.end(), 0);
        if (pass.byZ)
            std::stable_sort(order.begin(), order.end(), [this](int32_t a, int32_t b) { return CompareByZ(a, b); });
        else
            std::stable_sort(order.begin(), order.end(), [this](int32_t a, int32_t b) { return CompareByX(a, b); });
        for (size_t i = 0; i < order.size(); ++i)
        {
            SurfaceBox& a = boxes[static_cast<size_t>(order[i])];
            for (size_t j = i + 1; j < order.size(); ++j)
            {
                SurfaceBox& b = boxes[static_cast<size_t>(order[j])];
                // Every later box starts at or after b on this axis, so once b starts beyond a's
                // max, none of the rest can reach a.
                if (pass.byZ ? a.maxZ.raw < b.minZ.raw : a.maxX.raw < b.minX.raw)
                    break;
                FixedVector3 first, second;
                if (!a.Overlaps(b, first, second))
                    continue;
                a.AddContact({order[j], first, second}, pass.earlierSide);
                // The pair is already known to meet; asking again from b's side rewrites the ends
                // at b's top height, which may differ from a's.
                b.Overlaps(a, first, second);
                b.AddContact({order[i], first, second}, pass.laterSide);
            }
        }
    }
}

Fixed SceneBoxMap::GetFloorHeight(const FixedVector3& point) const
{
    if (!mainBoxes)
        return kNoFloor;
    for (const SurfaceBox& box : *mainBoxes)
        if (box.ContainsPoint(point, true))
            return box.minY;
    return kNoFloor;
}

bool SceneBoxMap::AnyContains(const FixedBoxList* list, const FixedVector3& point, bool activeOnly)
{
    if (list == nullptr)
        return false;
    for (const SurfaceBox& box : *list)
    {
        // The object test short-circuits, so the hierarchy is asked only of an object that
        // converts to true.
        if (activeOnly &&
            (!ZazavEngine::Object::op_Implicit(box.gameObject) || !box.gameObject->get_activeInHierarchy()))
            continue;
        if (box.ContainsPoint(point, true))
            return true;
    }
    return false;
}

bool SceneBoxMap::ContainsPoint(const FixedVector3& point, bool activeOnly) const
{
    return AnyContains(mainBoxes.get(), point, activeOnly);
}

bool SceneBoxMap::SecondaryContainsPoint(const FixedVector3& point, bool activeOnly) const
{
    return AnyContains(secondaryBoxes.get(), point, activeOnly);
}

} // namespace zz::game
