#include "game/scene/FixedBoxVolume.h"

namespace zz::game
{

std::array<FixedVector3, 4> FixedBoxVolume::GetBounds() const
{
    // Halves on raw values, so an odd hundredth stays on the minimum side.
    FixedVector3 centre = this->centre.Value();
    FixedVector3 size = this->size.Value();
    FixedVector3 half = FixedVector3::FromRaw(size.x.raw / 2, size.y.raw / 2, size.z.raw / 2);
    FixedVector3 min = FixedVector3::FromRaw(centre.x.raw - half.x.raw, centre.y.raw - half.y.raw, centre.z.raw - half.z.raw);
    FixedVector3 max = FixedVector3::FromRaw(min.x.raw + size.x.raw, min.y.raw + size.y.raw, min.z.raw + size.z.raw);
    return {centre, half, min, max};
}

} // namespace zz::game
