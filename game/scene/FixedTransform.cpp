/*
 * Holds the simulated placement and pushes a float copy of it to the engine transform. BeginStep
 * has to run before a tick's MoveTo; otherwise both positions are equal and UpdatePresentation has
 * nothing to blend. SetPosition writes both positions and the engine copy, so a teleport is not
 * smeared across frames.
 */
#include "game/scene/FixedTransform.h"

#include "engine-api/Component.h"
#include "engine-api/Transform.h"
#include "game/flow/GameTime.h"
#include "game/shared/TextWriter.h"

namespace zz::game
{
namespace
{
ZazavEngine::Vector3 ToEngine(const FixedVector3& v)
{
    Float3 f = FixedVector3::ToVector3(v);
    return {f.x, f.y, f.z};
}
} // namespace

const int32_t FixedTransformState::Size = static_cast<int32_t>(sizeof(FixedTransformState));

void FixedTransformState::Reset()
{
    scale = FixedVector3::FromRaw(100, 100, 100);
    facingRight = 1;
}

void FixedTransformState::Write(GameBinaryWriter& writer) const
{
    writer.WriteRaw(*this);
}

void FixedTransformState::Read(GameBinaryReader& reader)
{
    reader.ReadRaw(*this);
}

ZazavEngine::Transform& FixedTransform::EngineTransform()
{
    ZazavEngine::Transform* t = get_transform();
    if (!ZazavEngine::Object::op_Implicit(t))
        script::RaiseNullReference("FixedTransform: the game object has no transform");
    return *t;
}

void FixedTransform::SetPosition(const FixedVector3& p)
{
    state.position = p;
    state.previousPosition = p;
    EngineTransform().set_position(ToEngine(p));
}

FixedVector3 FixedTransform::ClampToArena(const FixedVector3& p, Fixed margin)
{
    // A negative margin would widen the range past the arena bounds, so it counts as zero.
    if (margin.raw < 0)
        margin = Fixed();
    Fixed minX = Fixed::Add(ArenaBounds::ArenaMinX(), margin);
    Fixed maxX = Fixed::Subtract(ArenaBounds::ArenaMaxX(), margin);
    // With the default edges the bounds are -599 and 799; a margin of 10 leaves -589 to 789, so an
    // x of 795 becomes 789.
    Fixed x = p.x.raw < minX.raw ? minX : (p.x.raw > maxX.raw ? maxX : p.x);
    FixedVector3 result(x, p.y, p.z);
    // This also overwrites the previous position, so a clamped object jumps to its place instead
    // of being interpolated there.
    SetPosition(result);
    return result;
}

FixedVector3 FixedTransform::GetForward() const
{
    return GetFacingRight() ? FixedVector3::FromRaw(100, 0, 0) : FixedVector3::FromRaw(-100, 0, 0);
}

void FixedTransform::SetScale(const FixedVector3& s)
{
    state.scale = s;
    FixedVector3 shown = s;
    // Only the shown copy is mirrored. After a facing change the mirror follows once SetScale runs
    // again.
    if (mirrorScaleWithFacing && !GetFacingRight())
        shown.x = Fixed::Negate(s.x);
    EngineTransform().set_localScale(ToEngine(shown));
}

FixedVector3 FixedTransform::LocalToWorld(const FixedVector3& offset) const
{
    FixedVector3 v(Fixed::Multiply(offset.x, state.scale.x), Fixed::Multiply(offset.y, state.scale.y),
                   Fixed::Multiply(offset.z, state.scale.z));
    // A quarter turn about y: local z becomes the forward axis. An offset of (0, 0, 2) at unit
    // scale from x = 10 lands at x = 12 facing right and at x = 8 facing left.
    FixedVector3 r =
        GetFacingRight() ? FixedVector3(v.z, v.y, Fixed::Negate(v.x)) : FixedVector3(Fixed::Negate(v.z), v.y, v.x);
    return FixedVector3(Fixed::Add(state.position.x, r.x), Fixed::Add(state.position.y, r.y),
                        Fixed::Add(state.position.z, r.z));
}

void FixedTransform::UpdatePresentation(float alpha)
{
    ZazavEngine::Transform& t = EngineTransform();
    if (!BattleDebugSettings::interpolatePositions)
    {
        t.set_position(ToEngine(state.position));
        return;
    }
    int32_t n = PresentationStep::presentationStepTicks;
    if (n != 1)
    {
        int32_t tick = GameTime::GetSimTime().GetTick();
        // With n = 4, a step scale of 0.25, tick 7 and alpha 0.5, the phase is 2 and alpha becomes
        // 0.625. A zero n skips the modulo, which would divide by zero.
        int32_t phase = n == 0 ? tick - 1 : (tick - 1) % n;
        alpha = PresentationStep::presentationStepScale * (static_cast<float>(phase) + alpha);
    }
    Float3 now = FixedVector3::ToVector3(state.position);
    Float3 before = FixedVector3::ToVector3(state.previousPosition);
    float keep = 1.0f - alpha;
    t.set_position({now.x * alpha + before.x * keep, now.y * alpha + before.y * keep, now.z * alpha + before.z * keep});
}

void FixedTransform::AppendStateText(std::string& text, int32_t depth) const
{
    text += StringUtil::Indent(depth);
    text += "FixedTransform facingRight: ";
    text += GetFacingRight() ? "True" : "False";
    text += "\n";
}

} // namespace zz::game
