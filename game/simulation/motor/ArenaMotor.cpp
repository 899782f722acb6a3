/*
 * Moves one fighter per tick by turning the inputs and forces in its MotionState into a single
 * clamped move of the owner. BeginTick clears the input, UpdateInputDirection and ApplyGravity
 * then set direction and vertical speed, and Step has to come last because it consumes them.
 * Speeds are per second in hundredths and are divided by 60 on use, while root motion is added as
 * a distance per tick. Motors affect one another through displacement, knockback and the pushed
 * flag, which one writes into another's state and the receiver picks up in its own next Step.
 */
#include "game/simulation/motor/ArenaMotor.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine-api/Quaternion.h"
#include "engine-api/Transform.h"
#include "game/combat/animation/AnimationPlayer.h"
#include "game/simulation/collision/CollisionWorld.h"
#include "game/simulation/collision/CombatGeometry.h"
#include "game/simulation/kernel/FixedMath.h"
#include "game/simulation/motor/MotorWorld.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitRegistry.h"

namespace zz::game
{

namespace
{

// Turns a null pointer into a NullReferenceError carrying the given text, so a missing part stops
// the tick instead of being dereferenced.
template <class T> T& Need(T* p, const char* what)
{
    if (p == nullptr)
        throw NullReferenceError(what);
    return *p;
}

constexpr Fixed kSixty = Fixed::FromRaw(6000);

// raw / 60, truncated toward zero.
constexpr Fixed PerTick(Fixed perSecond)
{
    // Speeds below 0.60 per second vanish here: raw 59 gives 0, while raw 700 gives 11.
    return Fixed::FromRaw(perSecond.raw / ArenaMotor::kTicksPerSecond);
}

FixedVector3 PerTick(const FixedVector3& v)
{
    return {PerTick(v.x), PerTick(v.y), PerTick(v.z)};
}

// The test for a solid body. BlockByUnits applies it to the moving unit as well as to each
// candidate, so a unit that fails it neither stops others nor is stopped.
bool Blocks(const Unit& u)
{
    return u.GetFrameState().hurtboxOff == 0 && !u.IsOutOfPlay() && u.IsActive();
}

} // namespace

ArenaMotor::ArenaMotor(Unit* owner, CharacterActor* actor, MotionState* state, const UnitBodySettings* settings)
    : UnitMotor(100, owner, actor, state, settings)
{
    // Null settings are accepted at construction, but the size and hover queries dereference them,
    // so SetConfig must supply them before the first tick.
    if (settings != nullptr)
        SetConfig(settings);
}

std::unique_ptr<UnitMotor> ArenaMotor::Make(Unit* owner, CharacterActor* actor, MotionState* state,
                                            const UnitBodySettings* settings)
{
    return std::make_unique<ArenaMotor>(owner, actor, state, settings);
}

// Gives null both for a unit without a motor and for one with another kind of motor; callers have
// to check.
ArenaMotor* ArenaMotor::MotorOf(Unit& unit)
{
    return dynamic_cast<ArenaMotor*>(unit.GetMotor());
}

void ArenaMotor::SetConfig(const UnitBodySettings* config)
{
    // The pointer is kept and radius and height are read through it later, so the settings must
    // outlive the motor. Centre, extents and view value are copies, and later edits to the
    // settings do not reach them.
    settings = config;
    centre = config->centreFixed;
    Fixed r = Fixed::FromRaw(config->radius);
    extents = {r, r, r};
    viewValue = config->viewValue;
}

void ArenaMotor::SetMass(int32_t m)
{
    // Masses form the divisor of the share in SeparateFromUnitsBelow, which is why zero and
    // negative values are replaced.
    if (m <= 0)
    {
        MotorWorld::Get().Warn(kMassWarning);
        m = 100;
    }
    mass = m;
}

// Per tick.

void ArenaMotor::BeginTick()
{
    // Input lasts one tick. It has to be written after this call and before UpdateInputDirection,
    // or the unit counts as standing still.
    state->inputX = 0;
    state->inputZ = 0;
    TakePendingKnock();
    CheckFallOut();
}

void ArenaMotor::TakePendingKnock()
{
    // A hit resolved in the collision step leaves its push on the receiver;
    // it becomes the knockback, held for the hit's pause.
    UnitHitReceiver* receiver = owner->GetHitReceiver();
    // A pause without a push still counts: it replaces the running knockback with zero and starts
    // the hold.
    if (receiver == nullptr || (FixedVector3::IsZero(receiver->pendingKnock) && receiver->pendingKnockPause == 0))
        return;
    SetKnockback(receiver->pendingKnock, receiver->pendingKnockPause);
    // Clearing both fields makes a hit act once; otherwise the next BeginTick would restart the
    // same knockback.
    receiver->pendingKnock = FixedVector3::Zero();
    receiver->pendingKnockPause = 0;
}

void ArenaMotor::UpdateInputDirection()
{
    MotionState& s = *state;
    // A held facing ignores the input, except for kind 3, whose hold Step also clears. With no x
    // input the last facing stays.
    if (s.facingHeld == 0 || Need(actor, "UnitMotor: no actor").GetKind() == 3)
    {
        if (s.inputX >= 1)
            s.facing = 1;
        else if (s.inputX < 0)
            s.facing = 0;
    }
    if (s.inputX == 0 && s.inputZ == 0)
    {
        // The old moveDirection is kept on purpose of the slowdown: Step still multiplies it by
        // the speed, which UpdateSpeed brings down over several ticks.
        s.moving = 0;
        return;
    }
    s.moving = 1;
    // The factors are raw hundredths, so input 1 with factor 100 gives a direction of 1.00. The
    // vector is not normalized; the factors set the ratio of x to z speed.
    int32_t x = fixed_detail::MulWrap(s.inputX, settings->speedFactorX);
    // Only x is flipped; the z movement and the facing chosen above stay.
    if (s.reversed != 0)
        x = fixed_detail::NegWrap(x);
    s.moveDirection = FixedVector3::FromRaw(x, 0, fixed_detail::MulWrap(s.inputZ, settings->speedFactorZ));
}

void ArenaMotor::ApplyGravity()
{
    MotionState& s = *state;
    int32_t kind = Need(actor, "UnitMotor: no actor").GetKind();
    // A hovering unit holds its height through Hover instead, unless it is of kind 3, which falls
    // like a walking one.
    if ((IsHovering() && kind != 3) || s.gravityEnabled == 0 || owner->GetFrameState().hurtboxOff != 0)
    {
        s.verticalSpeed = Fixed::Zero;
        return;
    }
    Fixed g = Fixed::FromRaw(s.gravity / kTicksPerSecond);
    // On the floor the speed is a constant downward press instead of a growing fall. ApplyMove
    // counts a unit as on the floor only when the move would take it below FloorHeight, so without
    // the press it would lose its grounded state. With gravity 3000, g is 0.50 and the press
    // -1.50, which becomes -0.02 per tick.
    Fixed v = IsGrounded() && s.jumping == 0 && s.falling == 0 ? Fixed::FromRaw(-3 * g.raw) : s.verticalSpeed - g;
    s.verticalSpeed = std::max(v, Fixed::FromRaw(fixed_detail::NegWrap(s.maxFallSpeed)));
}

void ArenaMotor::Step()
{
    MotionState& s = *state;
    UpdateSpeed();
    FixedVector3 pos = GetPosition();
    // This runs before the forces are summed because it adds displacement and sets the pushed
    // flag, both read below. The press in ApplyGravity makes the speed negative for grounded units
    // too.
    if (s.verticalSpeed.raw < 0)
        SeparateFromUnitsBelow(pos);

    FixedVector3 v = FixedVector3::Multiply(s.moveDirection, s.speed);
    v = FixedVector3::Add(v, s.velocity);
    if (s.gravityEnabled != 0)
        v.y = v.y + s.verticalSpeed;
    // While the hold lasts the knockback is stored but not applied, which gives the pause of a
    // hit.
    if (s.knockbackHold <= 0 && !FixedVector3::IsZero(s.knockback))
        v = FixedVector3::Add(v, s.knockback);

    FixedVector3 rm = Need(animationPlayer, "UnitMotor: no animation player").TakeRootMotion();

    FixedVector3 m;
    // A pushed unit loses its own x and z speed for this tick. Along x it follows the
    // displacement, or the root motion if that goes farther the same way: with 0.05 from the push,
    // root motion of 0.08 wins, while -0.08 is ignored.
    if (s.pushed != 0)
    {
        Fixed c = s.displacement.x / kSixty;
        bool useRoot = (rm.x < c && c.raw < 0) || (rm.x > c && c.raw > 0);
        m.x = useRoot ? rm.x : c;
        m.y = ((v.y + s.displacement.y) / kSixty) + rm.y;
        m.z = s.displacement.z / kSixty;
    }
    else
    {
        m = FixedVector3::Add(PerTick(FixedVector3::Add(v, s.displacement)), rm);
    }

    // Other units shorten the move first, and ApplyMove comes last so that nothing afterwards can
    // carry the position past the arena's edges.
    BlockByUnits(pos, m);
    Hover(m);
    FixedVector3 next = pos;
    ApplyMove(next, m);

    // Displacement is used up by one step. What another unit adds after this point waits for this
    // unit's next Step.
    s.displacement = FixedVector3::Zero();
    SetNextPosition(next);

    // Taken from the clamped position, so airRise sums the height really gained or lost since the
    // unit left the floor.
    FixedVector3 d = FixedVector3::Subtract(next, pos);
    if (IsGrounded())
    {
        s.airTicks = 0;
        s.airRise = 0;
    }
    else
    {
        s.airTicks = fixed_detail::AddWrap(s.airTicks, 1);
        s.airRise = fixed_detail::AddWrap(s.airRise, d.y.raw);
    }

    if (actor->GetKind() == 3)
        s.facingHeld = 0;
    ApplyFacing(s.facing, false);

    // Cleared only now because BlockByUnits reads it to keep a pushed unit from pushing others in
    // turn.
    s.pushed = 0;
    s.pushedAux = 0;
    s.speedScale = 100;

    // UpdateAirState needs the airRise and groundTicks of this step, so it follows the move and
    // the counters.
    DecayKnockback();
    UpdateAirState();
}

void ArenaMotor::UpdateSpeed()
{
    MotionState& s = *state;
    bool grounded = IsGrounded();
    // In the air, input builds up velocity and leaves the walking speed as it was. The build-up
    // ends when Jump or a landing clears it.
    if (!grounded && s.moving != 0)
    {
        s.velocity.x = s.velocity.x + Fixed::FromRaw(IntMath::MulDiv(s.inputX, 100, 60));
        s.velocity.z = s.velocity.z + Fixed::FromRaw(IntMath::MulDiv(s.inputZ, 100, 60));
        return;
    }
    // Products of table values in 64 bits (see IntMath::MulDiv).
    int32_t rate = IntMath::MulDiv(grounded ? s.acceleration : AirDragRate, 10, 60);
    // min(|x| + |z|, 1) without the overflow of |INT32_MIN|.
    int32_t magnitude = s.inputX != 0 || s.inputZ != 0 ? 1 : 0;
    // Without input the target is 0, so the same formula serves for starting and stopping.
    int32_t target = IntMath::MulDiv(s.maxSpeed, GetSpeedPercent(), 100) * magnitude;
    // The rate is in thousandths of the remaining gap per tick, doubled when slowing down.
    // Acceleration 500 gives 83: from rest towards 700 the first step is 83 * 700 / 1000 = 58 and
    // the next 53. The clamp to 1000 keeps a step from passing the target.
    int32_t t = s.speed.raw < target ? rate : 2 * rate;
    t = std::clamp(t, 0, 1000);
    // The exact lerp always lies between speed and target, so it fits 32 bits.
    int64_t step = static_cast<int64_t>(t) * (static_cast<int64_t>(target) - s.speed.raw) / 1000;
    // The division truncates, so the speed settles once the gap is too small for a step: at rate
    // 83 it stays at 688 of 700.
    s.speed = Fixed::FromRaw(static_cast<int32_t>(s.speed.raw + step));
}

void ArenaMotor::DecayKnockback()
{
    MotionState& s = *state;
    // A hold of 3 set in BeginTick skips this step and the two after it; the fourth is the first
    // to apply the knockback, still at full strength.
    if (s.knockbackHold > 0)
    {
        s.knockbackHold -= 1;
        return;
    }
    const Fixed five = Fixed::FromRaw(500);
    FixedVector3& k = s.knockback;
    // As long as one component reaches 5.00, each loses a sixth per tick, so 12.00 becomes 10.00.
    // Once they are all smaller the knockback ends at once, with no long tail of tiny moves.
    if (FixedMath::Abs(k.x) >= five || FixedMath::Abs(k.y) >= five || FixedMath::Abs(k.z) >= five)
    {
        auto decay = [](Fixed c) { return c - ((c * Fixed::Ten) / kSixty); };
        k = {decay(k.x), decay(k.y), decay(k.z)};
    }
    else
    {
        k = FixedVector3::Zero();
    }
}

bool ArenaMotor::UpdateAirState()
{
    MotionState& s = *state;
    if (IsGrounded())
    {
        s.velocity = FixedVector3::Zero();
        // The flags make the landing transition fire once, on the first grounded tick after a jump
        // or fall. That tick is the one case that returns false.
        if (s.jumping != 0 || s.falling != 0)
        {
            s.jumping = 0;
            s.falling = 0;
            Need(actor, "UnitMotor: no actor").TriggerTransition(kLandingTransition, 0);
            return false;
        }
        return true;
    }
    // A unit already marked keeps its state until it lands, so a jump does not turn into a fall at
    // its peak.
    if (s.jumping != 0 || s.falling != 0)
        return true;
    // A change of 0.10 in height is needed before the state switches, so tiny dips do not start a
    // fall. A rise without Jump, such as from knockback, is marked as a jump.
    if (s.airRise <= -10)
        StartFalling();
    else if (s.airRise >= 10)
        MarkJumping();
    return true;
}

void ArenaMotor::ApplyMove(FixedVector3& pos, const FixedVector3& m)
{
    // The z of the move is dropped here, whatever the earlier steps put into it.
    FixedVector3 n{pos.x + m.x, pos.y + m.y, pos.z};
    // Strictly below: a unit resting exactly at FloorHeight with no downward move counts as
    // airborne.
    bool onFloor = n.y < FloorHeight;
    if (onFloor)
        n.y = FloorHeight;
    MotorWorld& world = MotorWorld::Get();
    Fixed right = world.GetArenaRight();
    Fixed left = world.GetArenaLeft();
    Fixed r = GetRadius();
    // The body's edge, not its centre, stops at the arena: with the right side at 10.00 and radius
    // 0.50 the centre stops at 9.50. The left side is tested last and wins if the arena is
    // narrower than the body.
    if (n.x > right - r)
        n.x = right - r;
    if (n.x < left + r)
        n.x = left + r;
    pos = n;
    // Counts consecutive ticks on the floor and falls back to 0 in the air; IsGrounded tests for
    // more than 0.
    state->groundTicks = onFloor ? fixed_detail::AddWrap(state->groundTicks, 1) : 0;
}

bool ArenaMotor::SweepCircles(FixedVector2 origin, FixedVector2 direction, Fixed length, Fixed radius,
                              FixedVector2 centre, Fixed otherRadius, FixedVector2& contact)
{
    Fixed reach = radius + otherRadius;
    // The direction comes from the 3D move; the contact is measured in the plane.
    if (direction.x.raw != 0 || direction.y.raw != 0)
        direction = FixedVector2::Normalized(direction);
    // Solves for the distance t at which the centres are exactly reach apart. With the other
    // centre 3.00 straight ahead and reach 1.00, c is 8.00, b is 3.00, disc is 1.00 and t is 2.00.
    FixedVector2 w = FixedVector2::Subtract(centre, origin);
    Fixed c = FixedVector2::Dot(w, w) - reach * reach;
    if (c.raw <= 0)
    {
        // Already touching: the contact is where the sweep starts.
        contact = {};
        return true;
    }
    Fixed b = FixedVector2::Dot(w, direction);
    // The other centre lies beside or behind the start, so the sweep only moves away from it.
    if (b.raw <= 0)
        return false;
    Fixed disc = b * b - c;
    // The path passes the other circle at more than reach.
    if (disc.raw < 0)
        return false;
    // The smaller root is the first touch; the larger one would be the exit on the far side.
    Fixed t = b - FixedMath::Sqrt(disc);
    if (t.raw < 0)
        t = Fixed::Zero;
    if (t > length)
        return false;
    contact = FixedVector2::Multiply(direction, t);
    return true;
}

void ArenaMotor::BlockByUnits(const FixedVector3& pos, FixedVector3& m)
{
    if (!Blocks(*owner))
        return;
    // Direction and length are taken before the loop because PushUnit rewrites m while it runs.
    FixedVector3 dir = FixedVector3::Normalized(m);
    FixedVector2 origin{pos.x, pos.z};
    FixedVector2 direction{dir.x, dir.z};
    Fixed length = FixedVector2::Magnitude({m.x, m.z});
    Fixed r = GetRadius();
    std::vector<Unit*>& units = UnitRegistry::get_Instance()->get_Units();
    for (size_t i = 0; i < units.size(); ++i)
    {
        Unit* o = units[i];
        // Units of the same side pass through each other here; SeparateFromUnitsBelow makes no
        // such exception.
        if (o == nullptr || o == owner || !Blocks(*o) || o->GetSide() == owner->GetSide())
            continue;
        UnitMotor* om = &Need(o->GetMotor(), "UnitMotor: unit without motor");
        FixedVector3 op = o->GetPosition();
        FixedVector2 contact;
        if (SweepCircles(origin, direction, length, r, {op.x, op.z}, om->GetRadius(), contact))
            PushUnit(*o, contact, m);
    }
}

void ArenaMotor::PushUnit(Unit& other, const FixedVector2& c, FixedVector3& m)
{
    if (!CombatGeometry::IsAheadAlongX(*owner, other, m.x))
        return;
    // The full move is saved before it is cut to the contact, since the difference is what may be
    // passed on as a push. The y of a FixedVector2 holds the world's z.
    FixedVector3 full = m;
    m.x = c.x;
    m.z = c.y;
    ArenaMotor* om = MotorOf(other);
    const MotionState& os = other.GetFrameState().motion;
    int32_t strength = owner->GetCharacterData() != nullptr ? owner->GetCharacterData()->GetPushStrength() : 0;
    int32_t resistance = other.GetCharacterData() != nullptr ? other.GetCharacterData()->GetPushResistance() : 0;
    int64_t diff = static_cast<int64_t>(strength) - resistance;
    // From here on the unit has already been stopped at the contact; leaving now means blocked
    // without pushing. A pushed unit does not push on, and one whose own canPush is set cannot be
    // pushed.
    if (state->pushed != 0 || state->canPush == 0 || other.GetActionKind() == 1 || os.canPush != 0 || diff <= 0 ||
        om == nullptr)
        return;
    // The surplus of strength is the percentage of the remaining move that goes through. Strength
    // 60 against resistance 20 gives 40, so 0.10 of leftover movement becomes a push of 0.04.
    int32_t p = static_cast<int32_t>(std::min<int64_t>(diff, 100));
    FixedVector3 rem = FixedVector3::FromRaw(IntMath::MulDiv((full.x - c.x).raw, p, 100), 0, 0);

    Fixed oRadius = om->GetRadius();
    FixedVector3 rdir = FixedVector3::Normalized(rem);
    RaycastHitF hit;
    FixedVector3 opos = other.GetPosition();
    // The ray starts at the other unit's centre and is longer by its radius, so a wall shortens
    // the push to where the body's edge touches it.
    if (QueryColliderRegistry::Raycast(opos, rdir, hit, FixedVector3::Magnitude(rem) + oRadius, kWallMask))
        rem = FixedVector3::Subtract(FixedVector3::Subtract(hit.point, FixedVector3::Multiply(rdir, oRadius)), opos);

    if (rem.x.raw != 0 || rem.z.raw != 0)
    {
        // Displacement is a speed per second that the other Step divides by 60, hence the
        // multiplication.
        om->AddDisplacement(FixedVector3::Multiply(rem, kSixty));
        om->SetPushed(true);
    }
    // The pusher advances by the same amount, so the two stay in contact.
    m.x = c.x + rem.x;
    m.z = c.y + rem.z;
}

void ArenaMotor::SeparateFromUnitsBelow(const FixedVector3& pos)
{
    Fixed r = GetRadius();
    std::vector<Unit*>& units = UnitRegistry::get_Instance()->get_Units();
    for (size_t i = 0; i < units.size(); ++i)
    {
        Unit* o = units[i];
        if (o == nullptr || o == owner)
            continue;
        ArenaMotor* om = MotorOf(*o);
        if (om == nullptr)
            continue;
        FixedVector3 op = o->GetPosition();
        Fixed h = om->GetHeight();
        Fixed dy = pos.y - op.y;
        // Counts as standing on the other when the height difference lies between half its height
        // and its height plus 0.20: for height 2.00, between 1.00 and 2.20.
        if (!(dy < h + StackMargin && dy > h * Fixed::FromRaw(50)))
            continue;
        Fixed reach = r + om->GetRadius();
        FixedVector3 d{pos.x - op.x, Fixed::Zero, pos.z - op.z};
        Fixed sum = d.x * d.x + d.z * d.z;
        if (!(sum < reach * reach))
            continue;
        Fixed dist = FixedMath::Sqrt(sum);
        // Exactly above there is no direction to divide out. The side comes from the tick,
        // changing every 128 ticks, so a replay picks the same one.
        if (dist.raw == 0)
            d = (MotorWorld::Get().GetTick() & 0x80) == 0 ? FixedVector3::Right() : FixedVector3::Left();
        else
            d = FixedVector3::Divide(d, dist);
        // Masses 100 for the owner and 300 for the other, reach 1.00 and distance 0.40 give a push
        // of 0.80. The owner's share is 0.75, so it moves 0.60, and the other gets -0.25, or 0.20
        // the opposite way: the lighter unit moves farther.
        FixedVector3 push = FixedVector3::Multiply(d, SeparationMargin + reach - dist);
        Fixed share = Fixed::FromInt(om->mass) / Fixed::FromInt(fixed_detail::AddWrap(mass, om->mass));
        NudgeUnit(*owner, pos, FixedVector3::Multiply(push, share));
        NudgeUnit(*o, op, FixedVector3::Multiply(push, share - Fixed::One));
    }
}

void ArenaMotor::NudgeUnit(Unit& unit, const FixedVector3& position, FixedVector3 offset)
{
    MotorWorld& world = MotorWorld::Get();
    if (!world.IsInRegion(FixedVector3::Add(position, offset)))
    {
        // An offset leading out of the region is mirrored in z first and, if that still fails, in
        // x as well. The last result is used without another test.
        offset.z = -offset.z;
        if (!world.IsInRegion(FixedVector3::Add(position, offset)))
            offset.x = -offset.x;
    }
    ArenaMotor* m = MotorOf(unit);
    if (m == nullptr)
        return;
    // Scaled to a speed per second so that one Step makes the whole offset. A tenth of it follows
    // as knockback after a tick's hold: offset 0.10 gives displacement 6.00 and knockback 0.60.
    // This replaces a knockback already running.
    FixedVector3 v = FixedVector3::Multiply(offset, kSixty);
    m->SetKnockback(FixedVector3::Multiply(v, Fixed::Tenth), 1);
    m->AddDisplacement(v);
    m->SetPushed(true);
}

void ArenaMotor::Hover(FixedVector3& m)
{
    // A move with a vertical part is left alone, so the correction does not fight knockback or
    // root motion.
    if (!IsHovering() || m.y.raw != 0)
        return;
    const Fixed step = Fixed::FromRaw(3);
    // The band is wider than the step, so the height settles instead of swinging: towards 3.00,
    // 2.90 goes to 2.93 and 2.96 and stops there.
    const Fixed band = Fixed::FromRaw(6);
    Fixed y = GetPosition().y;
    if (y > state->hoverHeight + band)
        m.y = m.y - step;
    else if (y < state->hoverHeight - band)
        m.y = m.y + step;
}

// Jumps and landings.

Fixed ArenaMotor::GetJumpSpeed(Fixed height) const
{
    // The launch speed is the root of 2 * gravity * height. Both factors are in hundredths, so the
    // root is in hundredths again: height 200 and gravity 2500 give 1000000, and the speed is
    // 1000, or 10.00. Reading the product as unsigned keeps values between 2^31 and 2^32 right.
    uint32_t n = static_cast<uint32_t>(fixed_detail::MulWrap(fixed_detail::MulWrap(height.raw, state->gravity), 2));
    return Fixed::FromRaw(static_cast<int32_t>(FixedMath::IntegerSqrt(n)));
}

void ArenaMotor::Jump(Fixed height)
{
    state->verticalSpeed = GetJumpSpeed(height);
    state->velocity = FixedVector3::Zero();
    // The flag is needed at once: groundTicks is still positive, and without it ApplyGravity would
    // replace the jump speed with the floor press.
    MarkJumping();
}

void ArenaMotor::MarkJumping()
{
    state->jumping = 1;
    state->landingPending = 0;
}

void ArenaMotor::StartFalling()
{
    state->falling = 1;
    Need(actor, "UnitMotor: no actor").TriggerTransition(kFallingTransition, 0);
}

bool ArenaMotor::IsGrounded() const
{
    // Hovering units count as grounded at their height, so they use ground acceleration and never
    // enter a fall, kind 3 excepted.
    if (IsHovering() && Need(actor, "UnitMotor: no actor").GetKind() != 3)
        return true;
    return state->groundTicks > 0;
}

// Facing.

void ArenaMotor::Face(int32_t facing, bool rotate)
{
    state->facing = static_cast<uint8_t>(facing);
    // The direction turns along with the facing, so speed left over from before carries the unit
    // the new way.
    if (facing == 0)
        state->moveDirection = FixedVector3::Left();
    else if (facing == 1)
        state->moveDirection = FixedVector3::Right();
    ApplyFacing(facing, rotate);
}

void ArenaMotor::SetFacing(int32_t facing, bool rotate)
{
    // Unlike Face, this leaves moveDirection alone. Without rotate the owner's flag follows in the
    // next Step.
    state->facing = static_cast<uint8_t>(facing);
    if (rotate)
        ApplyFacing(facing, true);
}

void ArenaMotor::ApplyFacing(int32_t facing, bool rotate)
{
    owner->SetFacingRight(facing != 0);
    // A value other than 0 or 1 sets the flag to right but does not turn the transform.
    if (!rotate || (facing != 0 && facing != 1))
        return;
    ZazavEngine::Transform* t = owner->get_transform();
    if (t == nullptr)
        return;
    ZazavEngine::Vector3 look = facing == 1 ? ZazavEngine::Vector3{1, 0, 0} : ZazavEngine::Vector3{-1, 0, 0};
    t->set_rotation(ZazavEngine::Quaternion::LookRotation(look));
}

void ArenaMotor::HoldFacingReversed(int32_t facing)
{
    // Until ReleaseFacing, x input moves the unit the opposite way while the facing stays fixed.
    state->facingHeld = 1;
    state->reversed = 1;
    Face(facing, false);
}

void ArenaMotor::ReleaseFacing()
{
    state->facingHeld = 0;
    state->reversed = 0;
}

void ArenaMotor::PlaceOnGround()
{
    if (IsHovering())
    {
        RaycastHitF hit;
        // The ray starts 2.00 above the unit and reaches 100.00 down. If it finds no ground, the
        // former hoverHeight stays.
        FixedVector3 from = FixedVector3::Add(GetPosition(), FixedVector3::FromRaw(0, 200, 0));
        if (QueryColliderRegistry::Raycast(from, FixedVector3::Down(), hit, Fixed::FromRaw(10000), kGroundMask))
            state->hoverHeight = hit.point.y + Fixed::FromRaw(settings->hoverAltitude);
    }
    state->facingHeld = 0;
    state->airTicks = 0;
    Face(state->facing, true);
}

// Fall-out.

void ArenaMotor::CheckFallOut()
{
    // Step lifts a lower y to FloorHeight, so this catches positions set by other means.
    FixedVector3 p = GetPosition();
    // The fixed y against -30.00: the same answer as the float compare.
    if (!(p.y.raw < -3000))
        return;
    MotionState& s = *state;
    if (s.respawning != 0)
        return;
    s.respawning = 1;
    MotorWorld& world = MotorWorld::Get();
    // The floats serve the warning text alone; the decision above is made in Fixed.
    Float3 f = FixedVector3::ToVector3(p);
    char numbers[64];
    std::string text = owner->get_Name() + kFallOutText;
    std::snprintf(numbers, sizeof numbers, "%g", static_cast<double>(f.x));
    text += numbers;
    text += kFallOutTextY;
    std::snprintf(numbers, sizeof numbers, "%g", static_cast<double>(f.y));
    text += numbers;
    world.Warn(text);
    FixedVector3 spawn;
    // Without a marker the guard stays set, so later fall-outs of this unit
    // are ignored instead of warning every tick.
    if (!world.GetSpawnPoint(spawn))
        return;
    owner->SetPosition(spawn);
    s.respawning = 0;
}

// Sizes and placement.

int32_t ArenaMotor::GetSpeedPercent() const
{
    // The animation's override also scales walking: 50 halves the target speed in UpdateSpeed.
    return owner->GetAnimationSpeedOverride();
}

FixedVector3 ArenaMotor::GetScale() const
{
    return owner->GetScale();
}

Fixed ArenaMotor::GetRadius() const
{
    // The body stays a circle in the plane, so the x scale alone sizes it, whatever the z scale
    // is.
    return GetScale().x * Fixed::FromRaw(settings->radius);
}

Fixed ArenaMotor::GetHeight() const
{
    return GetScale().y * Fixed::FromRaw(settings->height);
}

FixedVector3 ArenaMotor::GetCenter() const
{
    return FixedVector3::Multiply(centre, GetScale().y);
}

FixedVector3 ArenaMotor::GetExtents() const
{
    return FixedVector3::Scale(extents, GetScale());
}

float ArenaMotor::GetViewHeight() const
{
    ZazavEngine::Transform* t = owner->get_transform();
    // Uses the transform's float scale, or 1 without a transform, unlike the Fixed sizes above.
    float y = t != nullptr ? t->get_lossyScale().y : 1.0f;
    return y * viewHeight;
}

FixedVector3 ArenaMotor::GetPosition() const
{
    return owner->GetPosition();
}

void ArenaMotor::SetNextPosition(const FixedVector3& p)
{
    owner->MoveTo(p);
}

// Wall probes.

bool ArenaMotor::ResolveWallAt(const FixedVector3& delta, FixedVector3& position, int32_t layerMask)
{
    RaycastHitF hit;
    FixedVector3 target = FixedVector3::Add(position, delta);
    if (!QueryColliderRegistry::Raycast(position, FixedVector3::Normalized(delta), hit,
                                        FixedVector3::Magnitude(delta), layerMask))
        return false;
    // Moves the start back by the overshoot, not onto the wall: from 0 with delta 1.00 and a wall
    // at 0.60 it becomes -0.40, so adding delta afterwards ends at 0.60.
    position = FixedVector3::Add(position, FixedVector3::Subtract(hit.point, target));
    return true;
}

bool ArenaMotor::ResolveWall(const FixedVector3& delta)
{
    FixedVector3 pos = GetPosition();
    // The ray is raised by the radius so that it does not run along the floor. The overshoot is
    // taken from the unit's own position, as in ResolveWallAt.
    FixedVector3 origin = FixedVector3::Add(pos, FixedVector3::Multiply(FixedVector3::Up(), GetRadius()));
    FixedVector3 target = FixedVector3::Add(origin, delta);
    RaycastHitF hit;
    if (!QueryColliderRegistry::Raycast(origin, FixedVector3::Normalized(delta), hit, FixedVector3::Magnitude(delta),
                                        kWallMask))
        return false;
    SetNextPosition(FixedVector3::Add(pos, FixedVector3::Subtract(hit.point, target)));
    return true;
}

bool ArenaMotor::ProbeWallEngine(const ZazavEngine::Vector3& delta)
{
    ZazavEngine::Transform* t = owner->get_transform();
    if (t == nullptr)
        return false;
    ZazavEngine::Vector3 origin = t->get_position();
    origin.y += GetRadiusFloat();
    float length = delta.get_magnitude();
    ZazavEngine::Vector3 target = origin + delta;
    ZazavEngine::Vector3 point;
    if (!MotorWorld::Get().EngineRaycast(origin, delta.get_normalized(), length, kWallMask, point))
        return false;
    // Shifts the transform and does not write the unit's Fixed position.
    t->set_position(t->get_position() + (point - target));
    return true;
}

void ArenaMotor::SlideAlong(const FixedVector3& from, const FixedVector3& to, FixedVector3& velocity, bool keepSpeed)
{
    FixedVector3 n = FixedVector3::Normalized({velocity.x, Fixed::Zero, velocity.z});
    FixedVector3 d = FixedVector3::Subtract(to, from);
    FixedVector3 e = FixedVector3::Normalized({d.x, Fixed::Zero, d.z});
    // Movement against the direction from one point to the other is left unchanged.
    if (FixedVector3::Dot(n, e).raw < 0)
        return;
    // Keeps the part of the movement at right angles to that direction. For a direction along x
    // and velocity (3, 0, 4), the result is (0, 0, 0.8), as the velocity was normalized; keepSpeed
    // stretches it to (0, 0, 5). The y part is dropped, though it counts in the kept length.
    FixedVector3 t{e.z, Fixed::Zero, -e.x};
    Fixed s = FixedVector3::Dot(t, n);
    FixedVector3 slid = FixedVector3::Multiply(t, s);
    if (keepSpeed)
        slid = FixedVector3::Multiply(FixedVector3::Normalized(slid), FixedVector3::Magnitude(velocity));
    velocity = slid;
}

} // namespace zz::game
