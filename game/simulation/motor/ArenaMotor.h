#pragma once
// The unit motor that moves one fighter through the 2.5-dimensional arena,
// tick by tick, in Fixed arithmetic on the unit's MotionState: input to speed
// and facing, gravity, jumps, knockback, displacement handed over by other
// units and the animation's root motion; it stops at or pushes the units of
// the other teams, separates fighters that land on each other, keeps the
// fighter on the floor and inside the arena and brings back one that fell
// out of the world. It never changes a fighter's z.
#include <cstdint>
#include <memory>

#include "engine-api/Vector3.h"
#include "game/simulation/units/UnitCompanions.h"

namespace zz::game
{

class ArenaMotor : public UnitMotor
{
public:
    static constexpr Fixed StackMargin = Fixed::FromRaw(20);
    static constexpr Fixed SeparationMargin = Fixed::FromRaw(20);
    static constexpr int32_t AirDragRate = 50;
    static constexpr Fixed FloorHeight = Fixed::FromRaw(110);
    static constexpr int32_t kTicksPerSecond = 60;
    static constexpr int32_t kWallMask = 0x83001;  // layers 0, 12, 13 and 19
    static constexpr int32_t kGroundMask = 0x1001; // layers 0 and 12
    static constexpr float kFallOutHeight = -30.0f;
    static constexpr const char* kMassWarning = "UnitMotor: mass must be positive; 100 is used";
    static constexpr const char* kFallOutText = " fell out of the world at x ";
    static constexpr const char* kFallOutTextY = ", y ";
    static constexpr char16_t kFallingTransition[] = u"Fall";
    static constexpr char16_t kLandingTransition[] = u"Land";

    ArenaMotor(Unit* owner, CharacterActor* actor, MotionState* state, const UnitBodySettings* settings);
    // The unit's motor factory.
    static std::unique_ptr<UnitMotor> Make(Unit* owner, CharacterActor* actor, MotionState* state,
                                           const UnitBodySettings* settings);
    static void Install() { UnitMotor::factory = &Make; }

    // The per-tick entries.
    void CheckFallOut() override;
    void ApplyGravity() override;
    void Jump(Fixed height) override;
    void BeginTick() override;
    // The hit receiver's pending knock and pause become the knockback.
    void TakePendingKnock();
    void UpdateInputDirection() override;
    void Step() override;
    void PlaceOnGround() override;
    void StopMotion() override { ClearDirection(); }

    // Facing.
    void Face(int32_t facing) override { Face(facing, true); }
    void Face(int32_t facing, bool rotate) override;
    // The unit's contract: the motion state's facing, and the placement's
    // facing flag and rotation only when rotate is set.
    void SetFacing(int32_t facing, bool rotate) override;
    // The placement's facing flag = facing; when rotate also its rotation.
    void ApplyFacing(int32_t facing, bool rotate);
    void HoldFacingReversed(int32_t facing);
    void ReleaseFacing();

    // The step's parts, in order.
    void UpdateSpeed();
    void SeparateFromUnitsBelow(const FixedVector3& pos);
    void BlockByUnits(const FixedVector3& pos, FixedVector3& m);
    void PushUnit(Unit& other, const FixedVector2& contact, FixedVector3& m);
    void Hover(FixedVector3& m);
    void ApplyMove(FixedVector3& pos, const FixedVector3& m);
    void DecayKnockback();
    bool UpdateAirState();

    Fixed GetJumpSpeed(Fixed height) const;
    void MarkJumping();
    void StartFalling();
    bool IsGrounded() const;
    bool IsRecentlyGrounded() const { return state->airTicks <= 10; }
    bool IsJumping() const { return state->jumping != 0; }
    bool IsHovering() const { return settings->hoverAltitude > 0; }

    void AddDisplacement(const FixedVector3& v) { state->displacement = FixedVector3::Add(state->displacement, v); }
    void SetPushed(bool flag) { state->pushed = flag ? 1 : 0; }
    void SetKnockback(const FixedVector3& v, int32_t holdTicks)
    {
        state->knockback = v;
        state->knockbackHold = holdTicks;
    }
    void ClearDirection() { state->moveDirection = FixedVector3::Zero(); }
    void SetSpeedParams(int32_t maxSpeed, int32_t acceleration)
    {
        state->maxSpeed = maxSpeed;
        state->acceleration = acceleration;
    }
    void ResetSpeedParams() { SetSpeedParams(700, 500); }
    int32_t GetMaxSpeed() const { return state->maxSpeed; }
    int32_t GetAcceleration() const { return state->acceleration; }
    void SetGravityParams(int32_t gravity, int32_t maxFallSpeed)
    {
        state->gravity = gravity;
        state->maxFallSpeed = maxFallSpeed;
    }
    int32_t GetGravity() const { return state->gravity; }
    int32_t GetMaxFallSpeed() const { return state->maxFallSpeed; }
    int32_t GetSpeedPercent() const;
    float GetSpeedFloat() const { return static_cast<float>(state->speed.raw); }

    // Body size.
    FixedVector3 GetScale() const;
    Fixed GetRadius() const override;
    float GetRadiusFloat() const { return Fixed::ToFloat(GetRadius()); }
    Fixed GetHeight() const override;
    FixedVector3 GetCenter() const;
    FixedVector3 GetExtents() const;
    float GetViewHeight() const;
    float GetViewValue() const { return viewValue; }
    void SetConfig(const UnitBodySettings* config);

    int32_t GetMass() const { return mass; }
    void SetMass(int32_t m);
    bool GetCanPush() const { return state->canPush != 0; }
    void SetCanPush(bool flag) { state->canPush = flag ? 1 : 0; }
    void CopyMotionFrom(const ArenaMotor& other) { *state = *other.state; }

    FixedVector3 GetPosition() const;
    // Leaves the previous position, so the view interpolates.
    void SetNextPosition(const FixedVector3& p);

    // Wall probes; the step does not use them.
    bool ResolveWall(const FixedVector3& delta);
    static bool ResolveWallAt(const FixedVector3& delta, FixedVector3& position, int32_t layerMask);
    bool ProbeWallEngine(const ZazavEngine::Vector3& delta);
    static void SlideAlong(const FixedVector3& from, const FixedVector3& to, FixedVector3& velocity, bool keepSpeed);
    static void NudgeUnit(Unit& unit, const FixedVector3& position, FixedVector3 offset);

    // The circle of `radius` swept from `origin` along the unit `direction`
    // for `length` touches the circle at `centre`: `contact` is the offset
    // from the origin to the touching position.
    static bool SweepCircles(FixedVector2 origin, FixedVector2 direction, Fixed length, Fixed radius,
                             FixedVector2 centre, Fixed otherRadius, FixedVector2& contact);

    int32_t mass = 100;
    FixedVector3 centre;
    FixedVector3 extents;
    float viewHeight = 1.0f;
    float viewValue = 0.0f;

private:
    static ArenaMotor* MotorOf(Unit& unit);
};

} // namespace zz::game
