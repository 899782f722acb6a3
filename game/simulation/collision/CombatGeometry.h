#pragma once
// Small range questions of combat. The first three work on engine floats and
// serve the presentation only; the others read fixed positions and facing
// flags and are safe for the simulation.
#include "engine-api/Transform.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector3.h"
#include "game/scene/FixedTransform.h"

namespace zz::game
{

class CombatGeometry
{
public:
    static float SqrDistanceToSegment2D(ZazavEngine::Vector2 a, ZazavEngine::Vector2 b, ZazavEngine::Vector2 p);
    static bool SweptCircleTouches2D(ZazavEngine::Vector2 start, float radius, ZazavEngine::Vector2 direction,
                                     float length, ZazavEngine::Vector2 point, float otherRadius);
    static bool IsInFront(ZazavEngine::Transform* from, ZazavEngine::Transform* to, ZazavEngine::Vector3 direction);
    static bool AreFacingEachOther(const FixedTransform& a, const FixedTransform& b);
    static bool IsAheadAlongX(const FixedTransform& from, const FixedTransform& to, Fixed sign);
};

} // namespace zz::game
