#pragma once
// The per-tick state records of a unit, plain values without object
// references: a snapshot copies them byte for byte, so their layout is the
// snapshot layout. References are 16-bit tracked ids (-1 for none).
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "game/simulation/kernel/FixedVector.h"

namespace zz::game
{

class GameBinaryWriter;
class GameBinaryReader;

// The actor's record: the pending action (target, name hash, frame, mode),
// the current state's id, the global-transition switch and the state's kind
// (0-5). Reset keeps the target and the trigger frame.
struct ActorStateRecord
{
    int16_t targetIndex = -1;
    uint8_t padding0[2] = {};
    int32_t pendingNameHash = kEmptyNameHash;
    int32_t triggerFrame = -1;
    uint8_t pendingEntersByName = 0;
    uint8_t padding1 = 0;
    int16_t currentStateId = -1;
    int16_t reserved = 0;
    uint8_t allowGlobalTransitions = 1;
    uint8_t kind = 0;

    // The hash of the empty name (StableHash of "").
    static constexpr int32_t kEmptyNameHash = 0x2C2E64E5;

    void Reset()
    {
        pendingNameHash = kEmptyNameHash;
        currentStateId = -1;
        allowGlobalTransitions = 1;
        kind = 0;
    }
};

// The motor's working state: velocities per second, lengths in world units.
// Padding bytes are named so a copy is always fully defined.
struct MotionState
{
    Fixed speed;                // along moveDirection
    Fixed verticalSpeed;        // positive up
    FixedVector3 velocity;      // extra velocity of air control; cleared on the ground and by a jump
    int32_t airRise = 0;        // raw: vertical travel since the unit last stood on the ground
    int32_t speedScale = 100;
    FixedVector3 knockback;
    FixedVector3 displacement;  // handed over by pushes and separations for one step
    Fixed hoverHeight;
    uint8_t gravityEnabled = 1;
    uint8_t moving = 0;
    uint8_t padding0[2] = {};
    FixedVector3 moveDirection;
    int32_t groundTicks = 0;
    int32_t airTicks = 0;
    int32_t inputX = 0;
    int32_t inputZ = 0;
    uint8_t respawning = 0;
    uint8_t pushed = 0;
    uint8_t pushedAux = 0;
    uint8_t canPush = 0;
    uint8_t facing = 1; // 0 facing -x, 1 facing +x
    uint8_t facingHeld = 0;
    uint8_t reversed = 0;
    uint8_t padding1 = 0;
    int32_t knockbackHold = 0;
    uint8_t jumping = 0;
    uint8_t falling = 0;
    uint8_t landingPending = 0;
    uint8_t padding2 = 0;
    int32_t maxSpeed = 700;
    int32_t acceleration = 500;
    int32_t gravity = 0;
    int32_t maxFallSpeed = 0;

    void Reset() { *this = MotionState{}; }
};

// The hit receiver's state: the life-state byte is 1 while in play.
struct HitReceiverState
{
    int32_t lastHitTick = 0;
    uint8_t valueA = 0;
    uint8_t valueB = 0;
    uint8_t lifeState = 1;
    uint8_t switchA = 0;
    uint8_t switchB = 0;
    uint8_t switchC = 0;
    uint8_t valueC = 0;
    uint8_t padding = 0;

    void Reset() { *this = HitReceiverState{}; }
};

struct UnitFrameState
{
    static constexpr int32_t BlockSize = 176;
    static constexpr int32_t RevertSlots = 5;

    ActorStateRecord actor;
    MotionState motion;
    HitReceiverState hit;
    int16_t auxId = -1;
    int16_t revertIds[RevertSlots] = {-1, -1, -1, -1, -1};
    int16_t visualRefId = -1;
    int16_t padding = 0;
    int32_t auxValue = 0;
    uint8_t hurtboxOff = 0;
    uint8_t flagB = 0;
    uint8_t marked = 0;
    uint8_t inactive = 0;

    // The construction side's names for the same fields.
    ActorStateRecord& animState() { return actor; }
    MotionState& paramState() { return motion; }
    HitReceiverState& bodyState() { return hit; }
    int16_t& refId1() { return revertIds[0]; }
    int16_t& refId2() { return revertIds[1]; }
    int16_t& refId3() { return revertIds[2]; }
    int16_t& refId4() { return revertIds[3]; }
    int16_t& refId5() { return revertIds[4]; }
    uint8_t& bodyDisabled() { return hurtboxOff; }
    uint8_t& flagC() { return marked; }
    uint8_t& hidden() { return inactive; }

    // The unit's reset: ids -1, the value and the first two flags 0.
    void ResetIds();
    // The field at a byte offset of the record ("motion.speed"); empty
    // past the record.
    static std::string FieldAt(int32_t offset);
    void Write(GameBinaryWriter& writer) const;
    void Read(GameBinaryReader& reader);
};
// The name the construction side gives the same record.
using UnitStateBlock = UnitFrameState;

static_assert(std::is_standard_layout_v<ActorStateRecord> && std::is_trivially_copyable_v<ActorStateRecord> &&
              sizeof(ActorStateRecord) == 20 && offsetof(ActorStateRecord, pendingNameHash) == 4 &&
              offsetof(ActorStateRecord, triggerFrame) == 8 && offsetof(ActorStateRecord, pendingEntersByName) == 12 &&
              offsetof(ActorStateRecord, currentStateId) == 14 && offsetof(ActorStateRecord, reserved) == 16 &&
              offsetof(ActorStateRecord, allowGlobalTransitions) == 18 && offsetof(ActorStateRecord, kind) == 19);
static_assert(std::is_standard_layout_v<MotionState> && std::is_trivially_copyable_v<MotionState> &&
              sizeof(MotionState) == 120);
static_assert(offsetof(MotionState, verticalSpeed) == 4 && offsetof(MotionState, velocity) == 8 &&
              offsetof(MotionState, airRise) == 20 && offsetof(MotionState, speedScale) == 24 &&
              offsetof(MotionState, knockback) == 28 && offsetof(MotionState, displacement) == 40 &&
              offsetof(MotionState, hoverHeight) == 52 && offsetof(MotionState, gravityEnabled) == 56 &&
              offsetof(MotionState, moving) == 57 && offsetof(MotionState, moveDirection) == 60 &&
              offsetof(MotionState, groundTicks) == 72 && offsetof(MotionState, airTicks) == 76 &&
              offsetof(MotionState, inputX) == 80 && offsetof(MotionState, inputZ) == 84 &&
              offsetof(MotionState, respawning) == 88 && offsetof(MotionState, pushed) == 89 &&
              offsetof(MotionState, pushedAux) == 90 && offsetof(MotionState, canPush) == 91 &&
              offsetof(MotionState, facing) == 92 && offsetof(MotionState, facingHeld) == 93 &&
              offsetof(MotionState, reversed) == 94 && offsetof(MotionState, knockbackHold) == 96 &&
              offsetof(MotionState, jumping) == 100 && offsetof(MotionState, falling) == 101 &&
              offsetof(MotionState, landingPending) == 102 && offsetof(MotionState, maxSpeed) == 104 &&
              offsetof(MotionState, acceleration) == 108 && offsetof(MotionState, gravity) == 112 &&
              offsetof(MotionState, maxFallSpeed) == 116);
static_assert(std::is_standard_layout_v<HitReceiverState> && std::is_trivially_copyable_v<HitReceiverState> &&
              sizeof(HitReceiverState) == 12 && offsetof(HitReceiverState, lifeState) == 6);
static_assert(std::is_standard_layout_v<UnitFrameState> && std::is_trivially_copyable_v<UnitFrameState>);
static_assert(sizeof(UnitFrameState) == UnitFrameState::BlockSize);
static_assert(offsetof(UnitFrameState, actor) == 0 && offsetof(UnitFrameState, motion) == 20 &&
              offsetof(UnitFrameState, hit) == 140 &&
              offsetof(UnitFrameState, hit) + offsetof(HitReceiverState, lifeState) == 146 &&
              offsetof(UnitFrameState, auxId) == 152 && offsetof(UnitFrameState, revertIds) == 154 &&
              offsetof(UnitFrameState, visualRefId) == 164 && offsetof(UnitFrameState, auxValue) == 168 &&
              offsetof(UnitFrameState, hurtboxOff) == 172 && offsetof(UnitFrameState, flagB) == 173 &&
              offsetof(UnitFrameState, marked) == 174 && offsetof(UnitFrameState, inactive) == 175);

} // namespace zz::game
