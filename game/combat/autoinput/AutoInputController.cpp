/*
 * Steers a bound unit by setting and clearing bits of the input word. PreUpdate decides whether
 * the controller is active and applies the lock counters. Acquiring a target resets the state to
 * kRoaming or raises it to kEngaged, and ChooseFlankGoal switches to kFlanking; the walking
 * methods test that state and end in MoveTowards, which writes the direction bits. The level map
 * supplies targets, markers and waypoints, while the executor takes the scheduled dash keys and
 * its own copy of the target.
 */
#include "game/combat/autoinput/AutoInputController.h"

#include <cmath>

#include "game/scene/autoinput/AutoInputRandom.h"
#include "game/scene/FixedTransform.h"
#include "game/simulation/collision/BoxCollisionBody.h"
#include "game/simulation/collision/CollisionShapes.h"
#include "game/simulation/units/Unit.h"

namespace zz::game::combat
{
namespace
{
constexpr int32_t kUp = 1, kDown = 2, kLeft = 4, kRight = 8;
constexpr int32_t kDirections = kUp | kDown | kLeft | kRight;
// Both the arrival distance and the dead zone on each axis: an offset within 0.1 sets no direction
// bit.
constexpr float kNear = 0.1f;
constexpr float kFlankMargin = 0.3f;

Float3 PositionOf(const FixedTransform* t)
{
    return FixedVector3::ToVector3(t->GetPosition());
}

// Gives -1 without a unit or actor, which matches none of the kinds asked for below.
int32_t ActorKind(Unit* u)
{
    CharacterActor* actor = u != nullptr ? u->GetActor() : nullptr;
    return actor != nullptr ? actor->GetKind() : -1;
}
} // namespace

AutoInputController::AutoInputController() : levelMap(*this), executor(*this) {}

AutoInputController::~AutoInputController()
{
    // The base's teardown calls the hooks: nothing of ours may be reached then.
    Dispose();
}

BoxCollisionBody* AutoInputController::BodyOf(Unit* unit)
{
    if (unit == nullptr)
        return nullptr;
    return dynamic_cast<BoxCollisionBody*>(unit->GetBodyCollider());
}

Float3 AutoInputController::OwnPosition() const
{
    return boundUnit != nullptr ? PositionOf(boundUnit) : Float3{};
}

bool AutoInputController::FacesRight() const
{
    return boundUnit == nullptr || boundUnit->GetFacingRight();
}

bool AutoInputController::IsFighting() const
{
    return IAutoInputWorld::Get().IsFighting();
}

bool AutoInputController::RollAttackChance()
{
    // The comparison is strict, so a chance of 0 does not pass even on a draw of 0.
    return AutoInputRandom::Range(0.0f, 1.0f) < GetAttackChance();
}

bool AutoInputController::RollSkillChance()
{
    return AutoInputRandom::Range(0.0f, 1.0f) < GetSkillChance();
}

void AutoInputController::PreUpdate()
{
    active = false;
    IAutoInputWorld& world = IAutoInputWorld::Get();
    // Leaving here touches neither changed nor the lock counters, so they carry on from the same
    // values once fighting resumes.
    if (!world.IsFighting())
    {
        word = 0;
        return;
    }
    ApplyLevel();
    if (IsBoundAndEnabled())
    {
        if (world.IsHeld())
        {
            // The word is emptied only on the call that sees changed; on later calls bits already
            // held stay.
            if (changed)
                word = 0;
        }
        else
            active = true;
    }
    else if (changed)
        word = 0;
    changed = false;
    if (moveLockFrames > 0)
    {
        --moveLockFrames;
        SetBits(kDirections, false);
        active = false;
    }
    // The action lock waits while something is pending, neither counting down nor stripping bits.
    // The movement lock above has already counted.
    if (HasPending())
        return;
    if (actionLockFrames > 0)
    {
        --actionLockFrames;
        SetBits(kActionBits, false);
        active = false;
    }
}

// At tick 100 with a dashDelay of 10, the key is scheduled on for 112 and off for 118, and
// movement is locked for 10. The six ticks between on and off do not depend on the delay.
void AutoInputController::ScheduleDash(int32_t key)
{
    int32_t t = IAutoInputWorld::Get().GetTick();
    int32_t f = dashDelay;
    executor.Schedule(key, t + f + 2, true);
    executor.Schedule(key, t + f + 8, false);
    LockMovement(f);
}

bool AutoInputController::MoveTowards(Float3 goalPoint)
{
    ++calls.moveTowards;
    Float3 own = OwnPosition();
    float dx = goalPoint.x - own.x;
    float dz = goalPoint.z - own.z;
    if (std::sqrt(dx * dx + dz * dz) < kNear)
        return true;
    Float3 f{FacesRight() ? 1.0f : -1.0f, 0.0f, 0.0f};
    float ahead = Dot(f, Sub(goalPoint, own));
    // Catches corners the distance test misses: offsets of 0.08 on both axes are about 0.113
    // apart, yet each is within 0.1. The goal must not lie behind the unit's facing.
    if (Abs(dx) <= kNear && ahead >= 0.0f && Abs(dz) <= kNear)
    {
        SetBits(kDirections, false);
        return true;
    }
    if (state == kEngaged)
    {
        int32_t leftKey = dashMode ? kLeftDash : kLeft;
        int32_t rightKey = dashMode ? kRightDash : kRight;
        struct Side
        {
            // The two tests exclude each other, so at most one side is toward the goal and the
            // other key is cleared.
            bool toward;
            int32_t key;
        } sides[2] = {{dx < -kNear, leftKey}, {dx > kNear, rightKey}};
        for (const Side& side : sides)
        {
            if (!side.toward)
            {
                SetBits(side.key, false);
                continue;
            }
            if (!dashMode)
                SetBits(side.key, true);
            else if (!executor.IsBusy())
            {
                // True here means the dash is handed to the executor, not that the goal is
                // reached. Up and down are left as they stand.
                ScheduleDash(side.key);
                return true;
            }
            // A busy executor in dash mode: the key toward the goal stays as it is.
        }
        SetBits(kUp, dz > kNear);
        SetBits(kDown, dz < -kNear);
    }
    else
    {
        SetBits(kLeft, dx < -kNear);
        SetBits(kRight, dx > kNear);
        SetBits(kUp, dz > kNear);
        SetBits(kDown, dz < -kNear);
        if (state == kFlanking && (word & (kUp | kDown)) != 0)
        {
            float m = kFlankMargin;
            if (targetBody != nullptr)
            {
                // A quarter of the body's width, capped at 0.3. A body 0.8 wide gives 0.2: at a dx
                // of 0.25 the gap to kNear is 0.15, so left and right are dropped and the unit
                // moves in depth only; at 0.35 the gap is 0.25 and they stay.
                FixedBounds b = targetBody->GetBounds();
                float w = (Fixed::ToFloat(b.max.x) - Fixed::ToFloat(b.min.x)) * 0.25f;
                m = w < kFlankMargin ? w : kFlankMargin;
            }
            if (m > Abs(kNear - Abs(dx)))
                SetBits(kLeft | kRight, false);
        }
    }
    // Tests the whole word, so a held action bit also gives false.
    return word == 0;
}

void AutoInputController::TakeReachBody()
{
    SetReachBody(IAutoInputWorld::Get().FindReachBody(boundUnit, ownBody));
}

// Always starts again from kRoaming. A found target makes it kEngaged and needs no marker; a
// target held but not found only sets the goal, and a marker is still picked.
void AutoInputController::FinishAcquire(bool found, float distance)
{
    marker = nullptr;
    state = kRoaming;
    goal = Float3{};
    approachWithReach = false;
    TakeReachBody();
    if (target != nullptr)
    {
        goal = PositionOf(target);
        if (found)
        {
            state = kEngaged;
            return;
        }
    }
    else if (!IsFighting())
        return;
    levelMap.PickMarker(marker, distance);
}

void AutoInputController::AcquireTarget()
{
    ++calls.acquireTarget;
    bool found = false;
    float distance = 0.0f;
    Unit* s = levelMap.FindTarget(found, distance);
    // When the search gives null while the executor still holds a target object, the old target is
    // kept. An unchanged target is passed on again only if the executor holds none.
    if ((s != nullptr && s != target) || executor.GetTargetObject() == nullptr)
    {
        target = s;
        if (BoxCollisionBody* body = BodyOf(s))
            targetBody = body;
        else if (s == nullptr)
            targetBody = nullptr; // nothing found and nothing held: no stale body either
        executor.SetTarget(target, true);
    }
    FinishAcquire(found, distance);
}

// Unlike AcquireTarget, takes the search result as it is, null included, and does not pass it to
// the executor.
void AutoInputController::ReacquireTarget()
{
    bool found = false;
    float distance = 0.0f;
    target = levelMap.FindTarget(found, distance);
    targetBody = BodyOf(target);
    FinishAcquire(found, distance);
}

void AutoInputController::ChaseTarget()
{
    if (target != nullptr)
        MoveTowards(PositionOf(target));
}

bool AutoInputController::FollowTarget()
{
    ++calls.followTarget;
    // EngageOnContact runs only while MoveTowards reports false; arrival returns true without
    // testing contact.
    if (target != nullptr && state == kEngaged && !MoveTowards(PositionOf(target)))
        return EngageOnContact();
    return true;
}

bool AutoInputController::Contact() const
{
    return target != nullptr && targetBody != nullptr && reachBody != nullptr &&
           CollisionTests::BoundsOverlap(reachBody->GetBounds(), targetBody->GetBounds());
}

bool AutoInputController::StopOnContact()
{
    if (target == nullptr || state != kEngaged)
        return false;
    // Called before the contact test, not inside the condition, so it runs whether or not the
    // bodies touch.
    bool dash = executor.CheckDashState();
    if (Contact() || dash)
    {
        SetBits(kDirections, false);
        return true;
    }
    return false;
}

bool AutoInputController::EngageOnContact()
{
    if (!Contact())
        return false;
    executor.SetTarget(target, false);
    return true;
}

bool AutoInputController::ReachAnd(bool ownUnit, int32_t kind)
{
    // Rolled first, so each call takes one random draw even without a target; moving it changes
    // the number of draws.
    if (!RollAttackChance())
        return false;
    if (target == nullptr || state != kEngaged || !Contact())
        return false;
    if (ownUnit)
        return ActorKind(boundUnit) == kind;
    // The kind comes from the executor's target unit, while contact was tested against targetBody.
    Unit* u = executor.GetTargetUnit();
    return u != nullptr && ActorKind(u) == kind;
}

// The number compared is the actor's kind, not this controller's state.
bool AutoInputController::ReachAndOwnState3()
{
    return ReachAnd(true, 3);
}

bool AutoInputController::ReachAndTargetState4()
{
    return ReachAnd(false, 4);
}

bool AutoInputController::ReachAndTargetState1()
{
    return ReachAnd(false, 1);
}

bool AutoInputController::Approach()
{
    // A zero goal stands for none, so a goal exactly at the origin also ends the approach.
    if (IsZero(goal) || state != kFlanking)
    {
        targetBody = nullptr;
        goal = Float3{};
        return true;
    }
    BoxCollisionBody* body = approachWithReach ? reachBody : ownBody;
    bool touching = targetBody != nullptr && body != nullptr &&
                    CollisionTests::BoundsOverlap(body->GetBounds(), targetBody->GetBounds());
    Float3 w = levelMap.FindWaypoint(true, goal);
    // A zero waypoint means none: the unit heads straight for the goal, and contact ends the
    // approach without a further move. With a waypoint it keeps moving, and only contact gives
    // true.
    if (IsZero(w))
        return touching || MoveTowards(goal);
    if (MoveTowards(w))
        levelMap.MarkWaypointUsed(w);
    return touching;
}

// Aims at the nearer side edge of the target body: from x 0, edges at 2 and 3 give 2, and a tie
// gives the right edge. target is dropped but targetBody stays, as Approach tests contact with it.
void AutoInputController::ChooseFlankGoal()
{
    state = kFlanking;
    target = nullptr;
    if (targetBody == nullptr)
        return;
    FixedBounds b = targetBody->GetBounds();
    Float3 own = OwnPosition();
    float minX = Fixed::ToFloat(b.min.x), maxX = Fixed::ToFloat(b.max.x);
    float dz = goal.z - own.z;
    float a = (minX - own.x) * (minX - own.x) + dz * dz;
    float c = (maxX - own.x) * (maxX - own.x) + dz * dz;
    goal.x = a < c ? minX : maxX;
}

bool AutoInputController::WalkToMarker()
{
    if (!IsFighting())
    {
        word = 0;
        return true;
    }
    if (marker == nullptr || state != kRoaming)
        return true;
    return MoveTowards(PositionOf(marker));
}

bool AutoInputController::WalkRoute()
{
    if (!IsFighting() || state != kRoaming)
        return true;
    Float3 w = levelMap.FindWaypoint(false, Float3{});
    if (IsZero(w))
    {
        // A plain assignment, so besides heading right it drops every other bit.
        word = kRight;
        return true;
    }
    if (!MoveTowards(w))
        return false;
    levelMap.MarkWaypointUsed(w);
    return true;
}

bool AutoInputController::RerollDelay()
{
    ++calls.rerollDelay;
    int32_t maxDelay = GetMaxDelay();
    // Integer division: a maximum of 9 draws from 4 upwards. Only dashes scheduled later use the
    // new delay, and the return value tells only whether the executor is busy.
    dashDelay = AutoInputRandom::Range(maxDelay / 2, maxDelay);
    return executor.IsBusy();
}

void AutoInputController::ResetWaypointMarks(bool keep)
{
    if (!keep)
        levelMap.ResetWaypointMarks();
}

void AutoInputController::OnUnitBound(bool bound)
{
    if (bound)
    {
        // Qualified because this class has a target of its own, the unit being pursued.
        boundUnit = dynamic_cast<Unit*>(InputState::target);
        Activate();
        if (ownBody == nullptr)
            ownBody = BodyOf(boundUnit);
        targetBody = nullptr;
        // Must follow the two assignments above, since the search takes boundUnit and ownBody.
        TakeReachBody();
        IAutoInputWorld& world = IAutoInputWorld::Get();
        executor.SetChaseLimit(Fixed::ToFloat(Fixed::FromRaw(world.GetChaseLimitRaw())));
        return;
    }
    boundUnit = nullptr;
    targetBody = nullptr;
    ownBody = nullptr;
    reachBody = nullptr;
    approachWithReach = false;
}

void AutoInputController::Activate()
{
    // OnUnitBound sets boundUnit before calling this, so binding again while started keeps the
    // scanned map and the executor's state.
    if (started && boundUnit != nullptr)
        return;
    levelMap.Scan();
    executor.Reset();
    dashFeature = true;
    dashMode = false;
    started = true;
}

void AutoInputController::Deactivate()
{
    executor.Reset();
    levelMap.Clear();
    // Makes the next Activate scan the level again, which it needs after the Clear above.
    started = false;
}

} // namespace zz::game::combat
