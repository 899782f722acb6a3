/*
 * Answers range and facing questions from dot products, without square roots. The swept circle
 * test reduces to the distance from a point to a segment. The others look only at a sign, so two
 * objects at the same place give false.
 */
#include "game/simulation/collision/CombatGeometry.h"

namespace zz::game
{

namespace
{
float Dot2(ZazavEngine::Vector2 a, ZazavEngine::Vector2 b)
{
    return a.x * b.x + a.y * b.y;
}
ZazavEngine::Vector2 Sub2(ZazavEngine::Vector2 a, ZazavEngine::Vector2 b)
{
    return ZazavEngine::Vector2{a.x - b.x, a.y - b.y};
}
FixedVector3 FacingDirection(const FixedTransform& t)
{
    return t.GetFacingRight() ? FixedVector3::Right() : FixedVector3::Left();
}
} // namespace

float CombatGeometry::SqrDistanceToSegment2D(ZazavEngine::Vector2 a, ZazavEngine::Vector2 b, ZazavEngine::Vector2 p)
{
    ZazavEngine::Vector2 ab = Sub2(b, a), ap = Sub2(p, a);
    // e places p along the segment: at 0 or less a is nearest, at f or more b is. For a (0,0), b
    // (4,0), p (1,2), e is 4 and f is 16, giving 5 - 16/16 = 4. Equal ends give e = 0 and return
    // before the division.
    float e = Dot2(ap, ab);
    if (e <= 0.0f) return Dot2(ap, ap);
    float f = Dot2(ab, ab);
    if (e >= f)
    {
        ZazavEngine::Vector2 bp = Sub2(p, b);
        return Dot2(bp, bp);
    }
    return Dot2(ap, ap) - e * e / f;
}

bool CombatGeometry::SweptCircleTouches2D(ZazavEngine::Vector2 start, float radius, ZazavEngine::Vector2 direction,
                                          float length, ZazavEngine::Vector2 point, float otherRadius)
{
    // length is a true distance only for a unit direction.
    ZazavEngine::Vector2 end{start.x + direction.x * length, start.y + direction.y * length};
    float r = radius + otherRadius;
    return SqrDistanceToSegment2D(start, end, point) <= r * r;
}

bool CombatGeometry::IsInFront(ZazavEngine::Transform* from, ZazavEngine::Transform* to, ZazavEngine::Vector3 direction)
{
    ZazavEngine::Vector3 f = from->get_position(), t = to->get_position();
    return (t.x - f.x) * direction.x + (t.y - f.y) * direction.y + (t.z - f.z) * direction.z > 0.0f;
}

bool CombatGeometry::AreFacingEachOther(const FixedTransform& a, const FixedTransform& b)
{
    // d runs from b to a, so b must look along it and a against it.
    FixedVector3 d = a.GetPosition() - b.GetPosition();
    if (!(FixedVector3::Dot(d, FacingDirection(b)) > Fixed::Zero)) return false;
    return FixedVector3::Dot(d, FacingDirection(a)) < Fixed::Zero;
}

bool CombatGeometry::IsAheadAlongX(const FixedTransform& from, const FixedTransform& to, Fixed sign)
{
    return Fixed::Multiply(to.GetPosition().x - from.GetPosition().x, sign) > Fixed::Zero;
}

} // namespace zz::game
