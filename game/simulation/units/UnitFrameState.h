#pragma once
// The per-tick state records of a unit, plain values without object
// references: a snapshot copies them byte for byte, so their layout is the
// snapshot layout. References are 16-bit tracked ids (-1 for none).
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "game/simulation/kernel/FixedVector.h"

namespace zz::game
{

class GameBinaryWriter;
class GameBinaryReader;

// The actor's record: its last byte is the actor's kind (0-5).
struct ActorStateRecord
{
    int32_t targetIndex = -1;
    uint32_t pendingNameHash = 0;
    int32_t triggerFrame = 0;
    int16_t flags = 0;
    int16_t currentStateId = -1;
    uint8_t reserved[3] = {};
    uint8_t kind = 0;

    void Reset() { *this = ActorStateRecord{}; }
};

// The motor's motion state.
struct MotionState
{
    FixedVector3 velocity;
    FixedVector3 externalVelocity;
    FixedVector3 inputDirection;
    uint8_t facing = 1; // 0 facing -x, 1 facing +x
    uint8_t gravityEnabled = 1;
    uint8_t grounded = 0;
    uint8_t flags = 0;
    int32_t reserved[20] = {};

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

    // The unit's reset: ids -1, the value and the first two flags 0.
    void ResetIds();
    void Write(GameBinaryWriter& writer) const;
    void Read(GameBinaryReader& reader);
};
// The name the construction side gives the same record.
using UnitStateBlock = UnitFrameState;

static_assert(std::is_standard_layout_v<ActorStateRecord> && std::is_trivially_copyable_v<ActorStateRecord> &&
              sizeof(ActorStateRecord) == 20 && offsetof(ActorStateRecord, kind) == 19);
static_assert(std::is_standard_layout_v<MotionState> && std::is_trivially_copyable_v<MotionState> &&
              sizeof(MotionState) == 120);
static_assert(std::is_standard_layout_v<HitReceiverState> && std::is_trivially_copyable_v<HitReceiverState> &&
              sizeof(HitReceiverState) == 12 && offsetof(HitReceiverState, lifeState) == 6);
static_assert(std::is_standard_layout_v<UnitFrameState> && std::is_trivially_copyable_v<UnitFrameState>);
static_assert(sizeof(UnitFrameState) == UnitFrameState::BlockSize);
static_assert(offsetof(UnitFrameState, actor) == 0 && offsetof(UnitFrameState, motion) == 20 &&
              offsetof(UnitFrameState, hit) == 140 && offsetof(UnitFrameState, hit) + offsetof(HitReceiverState, lifeState) == 146 &&
              offsetof(UnitFrameState, auxId) == 152 && offsetof(UnitFrameState, revertIds) == 154 &&
              offsetof(UnitFrameState, visualRefId) == 164 && offsetof(UnitFrameState, auxValue) == 168 &&
              offsetof(UnitFrameState, hurtboxOff) == 172 && offsetof(UnitFrameState, flagB) == 173 &&
              offsetof(UnitFrameState, marked) == 174 && offsetof(UnitFrameState, inactive) == 175);

} // namespace zz::game
