/*
 * Computes what two cameras that follow a pair of fighters look at, reading the fighters through
 * IFighterViewSource. The orbit camera circles the midpoint between them at a radius that grows
 * with their distance. The framing camera measures their reach along a horizontal axis and in
 * height, turns both spans into a viewing distance and returns a point held within the arena
 * bounds. Angle, radius, height and distance persist between calls.
 */
#include "game/combat/camera/FighterViews.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace zz::game
{
using ZazavEngine::Vector3;

Vector3 FighterOrbitCamera::GetTarget(IFighterViewSource& source) const
{
    if (!source.HasRegistry())
        throw std::logic_error("FighterOrbitCamera: no unit registry");
    std::optional<FighterFrame> a = source.ActiveFighter(0);
    std::optional<FighterFrame> b = source.ActiveFighter(1);
    // Both fighters are required, as the target is their midpoint; one alone throws.
    if (!a || !b)
        throw std::logic_error("FighterOrbitCamera: no active fighter");
    Vector3 mid = Vector3::op_Multiply(Vector3::op_Addition(a->position, b->position), 0.5f);
    return Vector3::op_Addition(mid, Vector3::op_Multiply(Vector3::get_up(), targetHeight));
}

ViewPose FighterOrbitCamera::Update(IFighterViewSource& source, float frameTime)
{
    if (source.HasRegistry())
    {
        std::optional<FighterFrame> a = source.ActiveFighter(0);
        std::optional<FighterFrame> b = source.ActiveFighter(1);
        // Fighters 3 apart give a radius of 8. The check guards the radius only: GetTarget below
        // still throws when a fighter is missing.
        if (a && b)
            radius = Vector3::Distance(a->position, b->position) + 5.0f;
    }
    // The orbit itself: around the target at the radius, raised by height.
    angle += speed * frameTime;
    Vector3 target = GetTarget(source);
    ViewPose pose;
    pose.lookAt = target;
    // The angle is in radians, and at 0 the camera stands on the +x side. Its height is added to a
    // target already raised by targetHeight.
    pose.position =
        Vector3{target.x + std::cos(angle) * radius, target.y + height, target.z + std::sin(angle) * radius};
    return pose;
}

Vector3 FighterFramingCamera::GetTarget(IFighterViewSource& source) const
{
    if (!source.HasGameRoot())
        return defaultTarget;
    Vector3 sum{0, 0, 0};
    int count = 0;
    for (int slot = 0; slot < 2; ++slot)
        if (std::optional<Vector3> p = source.RosterPosition(slot))
        {
            sum = Vector3::op_Addition(sum, *p);
            ++count;
        }
    // Averages the slots that answered, so one fighter gives its own position, and none gives the
    // default instead of a division by zero.
    return count == 0 ? defaultTarget : Vector3::op_Division(sum, static_cast<float>(count));
}

void FighterFramingCamera::AddFighterExtents(const FighterFrame& f, const Vector3& dir, Extents& e)
{
    if (!f.hasChild)
        throw std::logic_error("FighterFramingCamera: a fighter without its body part");
    const Vector3& s = f.shape;
    float k = f.bodyRadius;
    float g = Vector3::Dot(dir, f.position);
    // Both edges go through min and max because a negative s.x swaps them. With g = 2, k = 0.5 and
    // s.x = 1 or -1, the edges are 6 and -2.
    for (float edge : {g + s.x * (k * 8.0f), g + s.x * (k * -8.0f)})
    {
        e.minH = std::min(e.minH, edge);
        e.maxH = std::max(e.maxH, edge);
    }
    e.maxV = std::max(e.maxV, f.position.y + s.y * kHeadFactor);
    e.minV = std::min(e.minV, f.position.y + 1.5f - s.y * 1.5f);
}

Vector3 FighterFramingCamera::ComputeFraming(IFighterViewSource& source)
{
    const float big = std::numeric_limits<float>::max();
    // Starts inverted so that the first fighter replaces every bound.
    Extents e{big, -big, big, -big};
    Vector3 dir = source.HorizontalAxis();
    for (int team = 0; team < 2; ++team)
        if (std::optional<FighterFrame> f = source.ActiveFighter(team))
            AddFighterExtents(*f, dir, e);
    // With no fighter the extents stay empty: keep the last framing.
    if (e.minH > e.maxH)
        return GetTarget(source);
    // Each span becomes a distance between the minimum and its own maximum. std::clamp needs the
    // minimum not to exceed that maximum.
    float horizontal = std::clamp(minimumDistance + (e.maxH - e.minH) * horizontalSpreadFactor, minimumDistance,
                                  maximumHorizontalDistance);
    float vertical = std::clamp(minimumDistance + verticalFactor * (verticalExtentScale * (e.maxV - e.minV)),
                                minimumDistance, maximumVerticalDistance);
    // The larger distance wins so that both spans fit. The margins come after the clamps, so the
    // result may pass a maximum by its margin.
    float d = std::max(horizontal + horizontalMargin, vertical + verticalMargin);
    // Scales height with distance to keep the viewing slope: height 2 at distance 10 becomes 3 at
    // 15. It must run before distance is overwritten, and distance must not be zero.
    height = height / distance * d;
    distance = d;
    Vector3 centre = Vector3::op_Multiply(dir, (e.minH + e.maxH) * 0.5f);
    // The look point stays at the lowest edge until the vertical span exceeds kHeightAllowance;
    // only the excess, divided by liftDivisor, raises it.
    float y = e.minV + std::max(0.0f, e.maxV - (e.minV + kHeightAllowance)) / liftDivisor;
    Vector3 point{centre.x, y, centre.z};
    if (source.HasGameRoot())
    {
        float k = Vector3::Dot(dir, point);
        float lower = source.ArenaLower();
        float upper = source.ArenaUpper();
        // Moves the point along the axis by what it lacks: k = -12 with a lower bound of -10 adds
        // 2. This lands on the bound only if dir has unit length.
        if (k < lower)
            point = Vector3::op_Addition(point, Vector3::op_Multiply(dir, lower - k));
        if (k > upper)
            point = Vector3::op_Addition(point, Vector3::op_Multiply(dir, upper - k));
    }
    return point;
}

} // namespace zz::game
