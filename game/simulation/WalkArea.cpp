/*
 * Answers geometric questions about one box on raw fixed-point integers. Height and Bottom accept
 * minY and maxY in either order, and the vertical tests build on them, whereas the x and z tests
 * need min not above max. The methods are const and share no state beyond the six bounds.
 */
#include "game/simulation/WalkArea.h"

#include "game/simulation/kernel/FixedMath.h"

namespace zz::game
{

const Fixed WalkArea::levelMargin = Fixed::FromRaw(400);

Fixed WalkArea::Width() const
{
    return Fixed::Subtract(maxX, minX);
}
Fixed WalkArea::Depth() const
{
    return Fixed::Subtract(maxZ, minZ);
}
Fixed WalkArea::Height() const
{
    return FixedMath::Abs(Fixed::Subtract(maxY, minY));
}
Fixed WalkArea::Bottom() const
{
    return FixedMath::Min(minY, maxY);
}

// Takes half the height in integers, dropping the remainder: bounds 0 and 301 raw give 301 * 50 /
// 100 = 150. The product wraps at 32 bits, so very tall boxes would give a wrong half.
Fixed WalkArea::MiddleY() const
{
    int32_t half = fixed_detail::MulWrap(Fixed::Raw(Height()), 50) / 100;
    return Fixed::Add(Bottom(), Fixed::FromRaw(half));
}

WalkPoint WalkArea::FarCorner() const
{
    return {Fixed::Add(minX, Width()), MiddleY(), Fixed::Add(minZ, Depth())};
}

// Both ends count as inside. With a bottom of 100 and a height of 300 raw, y passes from -300 to
// 800.
bool WalkArea::InVerticalRange(Fixed y) const
{
    Fixed bottom = Bottom();
    if (Fixed::Raw(y) < Fixed::Raw(Fixed::Subtract(bottom, levelMargin)))
        return false;
    return Fixed::Raw(Fixed::Add(Fixed::Add(bottom, Height()), levelMargin)) >= Fixed::Raw(y);
}

bool WalkArea::Contains(Fixed x, Fixed y, Fixed z, bool ignoreHeight) const
{
    if (Fixed::Raw(x) < Fixed::Raw(minX) || Fixed::Raw(x) > Fixed::Raw(maxX))
        return false;
    if (Fixed::Raw(z) < Fixed::Raw(minZ) || Fixed::Raw(z) > Fixed::Raw(maxZ))
        return false;
    return ignoreHeight || InVerticalRange(y);
}

// Compares middles, not floors, and the limit is strict: 399 raw apart is the same level, 400 is
// not.
bool WalkArea::SameLevel(const WalkArea& other) const
{
    return Fixed::Raw(FixedMath::Abs(Fixed::Subtract(MiddleY(), other.MiddleY()))) < Fixed::Raw(levelMargin);
}

// Areas that only touch in x still pass, giving a zero-length edge. On false, from and to keep
// their old values.
bool WalkArea::SharedEdgeAlongX(const WalkArea& other, WalkPoint& from, WalkPoint& to) const
{
    if (!SameLevel(other))
        return false;
    if (Fixed::Raw(minX) > Fixed::Raw(other.maxX) || Fixed::Raw(maxX) < Fixed::Raw(other.minX))
        return false;
    from.y = to.y = maxY;
    from.x = FixedMath::Max(minX, other.minX);
    to.x = FixedMath::Min(maxX, other.maxX);
    from.z = to.z = Fixed::Raw(minZ) > Fixed::Raw(other.minZ) ? maxZ : minZ;
    return true;
}

bool WalkArea::SharedEdgeAlongZ(const WalkArea& other, WalkPoint& from, WalkPoint& to) const
{
    if (Fixed::Raw(minX) > Fixed::Raw(other.maxX) || Fixed::Raw(maxX) < Fixed::Raw(other.minX))
        return false;
    from.y = to.y = maxY;
    from.z = FixedMath::Max(minZ, other.minZ);
    to.z = FixedMath::Min(maxZ, other.maxZ);
    from.x = to.x = Fixed::Raw(minX) > Fixed::Raw(other.minX) ? maxX : minX;
    return true;
}

} // namespace zz::game
