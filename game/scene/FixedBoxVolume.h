#pragma once
// FixedBoxVolume: a scene object's own walkable box on the fixed-point
// type, authored as a centre and a size in world units. The surface pass
// of the battle set-up prefers it to the object's collider.
#include <array>

#include "engine-api/MonoBehaviour.h"
#include "game/simulation/kernel/FixedVector.h"

namespace zz::game
{

class FixedBoxVolume : public ZazavEngine::MonoBehaviour
{
public:
    // Centre, half size, minimum corner, maximum corner.
    std::array<FixedVector3, 4> GetBounds() const;
    void SetBox(const FixedVector3& centreValue, const FixedVector3& sizeValue)
    {
        centre.Set(centreValue);
        size.Set(sizeValue);
    }

    FixedVector3Field centre;
    FixedVector3Field size;
};

} // namespace zz::game
