/*
 * Names the field behind a byte offset of a unit's state block, clears the block's tracked ids and
 * moves the block to and from a binary stream as one raw piece. The lookup runs on four tables
 * built from the struct definitions: FieldAt picks a table by range and Find searches it. The
 * tables list padding as well, so each byte of the block resolves to a name. A field added to a
 * record must also go into its table, or its bytes come back as an empty name.
 */
#include "game/simulation/units/UnitFrameState.h"

#include <cstddef>

#include "game/network/encoding/GameBinary.h"

namespace zz::game
{

// Leaves actor, motion, hit, marked and inactive as they were; the nested records have their own
// Reset.
void UnitFrameState::ResetIds()
{
    auxId = -1;
    for (int16_t& id : revertIds)
        id = -1;
    visualRefId = -1;
    auxValue = 0;
    hurtboxOff = 0;
    flagB = 0;
}

namespace
{
// The offset counts from the start of the record its table describes, so kMotionFields begins at 0
// although motion sits at byte 20 of the block.
struct Field
{
    int32_t offset;
    int32_t size;
    const char* name;
};

#define ZZ_FIELD(record, member) {static_cast<int32_t>(offsetof(record, member)), static_cast<int32_t>(sizeof(record::member)), #member}
const Field kActorFields[] = {
    ZZ_FIELD(ActorStateRecord, targetIndex),          ZZ_FIELD(ActorStateRecord, padding0),
    ZZ_FIELD(ActorStateRecord, pendingNameHash),      ZZ_FIELD(ActorStateRecord, triggerFrame),
    ZZ_FIELD(ActorStateRecord, pendingEntersByName),  ZZ_FIELD(ActorStateRecord, padding1),
    ZZ_FIELD(ActorStateRecord, currentStateId),       ZZ_FIELD(ActorStateRecord, reserved),
    ZZ_FIELD(ActorStateRecord, allowGlobalTransitions), ZZ_FIELD(ActorStateRecord, kind),
};
const Field kMotionFields[] = {
    ZZ_FIELD(MotionState, speed),          ZZ_FIELD(MotionState, verticalSpeed), ZZ_FIELD(MotionState, velocity),
    ZZ_FIELD(MotionState, airRise),        ZZ_FIELD(MotionState, speedScale),    ZZ_FIELD(MotionState, knockback),
    ZZ_FIELD(MotionState, displacement),   ZZ_FIELD(MotionState, hoverHeight),   ZZ_FIELD(MotionState, gravityEnabled),
    ZZ_FIELD(MotionState, moving),         ZZ_FIELD(MotionState, padding0),      ZZ_FIELD(MotionState, moveDirection),
    ZZ_FIELD(MotionState, groundTicks),    ZZ_FIELD(MotionState, airTicks),      ZZ_FIELD(MotionState, inputX),
    ZZ_FIELD(MotionState, inputZ),         ZZ_FIELD(MotionState, respawning),    ZZ_FIELD(MotionState, pushed),
    ZZ_FIELD(MotionState, pushedAux),      ZZ_FIELD(MotionState, canPush),       ZZ_FIELD(MotionState, facing),
    ZZ_FIELD(MotionState, facingHeld),     ZZ_FIELD(MotionState, reversed),      ZZ_FIELD(MotionState, padding1),
    ZZ_FIELD(MotionState, knockbackHold),  ZZ_FIELD(MotionState, jumping),       ZZ_FIELD(MotionState, falling),
    ZZ_FIELD(MotionState, landingPending), ZZ_FIELD(MotionState, padding2),      ZZ_FIELD(MotionState, maxSpeed),
    ZZ_FIELD(MotionState, acceleration),   ZZ_FIELD(MotionState, gravity),       ZZ_FIELD(MotionState, maxFallSpeed),
};
const Field kHitFields[] = {
    ZZ_FIELD(HitReceiverState, lastHitTick), ZZ_FIELD(HitReceiverState, valueA),  ZZ_FIELD(HitReceiverState, valueB),
    ZZ_FIELD(HitReceiverState, lifeState),   ZZ_FIELD(HitReceiverState, switchA), ZZ_FIELD(HitReceiverState, switchB),
    ZZ_FIELD(HitReceiverState, switchC),     ZZ_FIELD(HitReceiverState, valueC),  ZZ_FIELD(HitReceiverState, padding),
};
// These offsets count from the block itself and begin at 152, behind the three nested records.
const Field kUnitFields[] = {
    ZZ_FIELD(UnitFrameState, auxId),      ZZ_FIELD(UnitFrameState, revertIds),  ZZ_FIELD(UnitFrameState, visualRefId),
    ZZ_FIELD(UnitFrameState, padding),    ZZ_FIELD(UnitFrameState, auxValue),   ZZ_FIELD(UnitFrameState, hurtboxOff),
    ZZ_FIELD(UnitFrameState, flagB),      ZZ_FIELD(UnitFrameState, marked),     ZZ_FIELD(UnitFrameState, inactive),
};
#undef ZZ_FIELD

// Takes the first field with f.offset <= offset < f.offset + f.size; no match gives an empty
// string.
template <size_t N> std::string Find(const Field (&fields)[N], int32_t offset, const char* prefix)
{
    for (const Field& f : fields)
        if (offset >= f.offset && offset < f.offset + f.size)
        {
            // In these tables size 12 fits only the vectors and size 10 only revertIds. Offset 12
            // in motion falls in velocity, which starts at 8: (12 - 8) / 4 = 1 gives
            // "motion.velocity.y".
            std::string name = std::string(prefix) + f.name;
            // A vector's component, an array's element.
            if (f.size == 12)
                name += std::string(".") + "xyz"[(offset - f.offset) / 4];
            else if (f.size == 10 && f.name[0] == 'r')
                name.append("[").append(std::to_string((offset - f.offset) / 2)).append("]");
            return name;
        }
    return {};
}
} // namespace

// Block offset 146 becomes 146 - 140 = 6 in the hit table, "hit.lifeState". Offset 158 is looked
// up unchanged and gives "revertIds[2]".
std::string UnitFrameState::FieldAt(int32_t offset)
{
    constexpr int32_t motion = offsetof(UnitFrameState, motion);
    constexpr int32_t hit = offsetof(UnitFrameState, hit);
    if (offset < 0 || offset >= BlockSize)
        return {};
    if (offset < motion)
        return Find(kActorFields, offset, "actor.");
    if (offset < hit)
        return Find(kMotionFields, offset - motion, "motion.");
    if (offset < hit + static_cast<int32_t>(sizeof(HitReceiverState)))
        return Find(kHitFields, offset - hit, "hit.");
    return Find(kUnitFields, offset, "");
}

void UnitFrameState::Write(GameBinaryWriter& writer) const
{
    // The whole block goes out, padding included, so a change to the struct layout changes the
    // stream and Read must stay its mirror.
    writer.WriteRaw(*this);
}

void UnitFrameState::Read(GameBinaryReader& reader)
{
    reader.ReadRaw(*this);
}

} // namespace zz::game
