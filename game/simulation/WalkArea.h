#pragma once
// WalkArea: an axis-aligned walkable box of a battle stage in fixed point,
// with the links to neighbouring areas (four directions). The stage helpers
// build and link the areas; movers ask whether a position is inside and on
// which level. Raw fixed-point comparisons; sums wrap at 32 bits.
#include <array>
#include <vector>

#include "game/simulation/kernel/Fixed.h"

namespace zz::game
{

struct WalkPoint
{
    Fixed x, y, z;
};

class WalkArea;

struct WalkAreaLink
{
    WalkAreaLink(WalkArea* target_, WalkPoint from_, WalkPoint to_) : target(target_), from(from_), to(to_) {}
    WalkArea* target;
    WalkPoint from;
    WalkPoint to;
};

class WalkArea
{
public:
    static const Fixed levelMargin; // 4.00

    WalkArea(Fixed minX_, Fixed minY_, Fixed minZ_, Fixed maxX_, Fixed maxY_, Fixed maxZ_)
        : minX(minX_), minY(minY_), minZ(minZ_), maxX(maxX_), maxY(maxY_), maxZ(maxZ_)
    {
    }

    void AddLink(const WalkAreaLink& link, int32_t direction)
    {
        links.at(static_cast<size_t>(direction)).push_back(link);
    }

    Fixed Width() const;
    Fixed Depth() const;
    Fixed Height() const;
    Fixed Bottom() const;
    Fixed MiddleY() const;
    WalkPoint FarCorner() const;
    bool InVerticalRange(Fixed y) const;
    bool Contains(Fixed x, Fixed y, Fixed z, bool ignoreHeight) const;
    bool IsWalkable() const { return true; }
    bool SameLevel(const WalkArea& other) const;
    bool SharedEdgeAlongX(const WalkArea& other, WalkPoint& from, WalkPoint& to) const;
    bool SharedEdgeAlongZ(const WalkArea& other, WalkPoint& from, WalkPoint& to) const;

    Fixed minX, minY, minZ, maxX, maxY, maxZ;
    std::array<std::vector<WalkAreaLink>, 4> links;
};

} // namespace zz::game
