/*
 * Counts skill cooldowns in ticks, in a static table that each object reaches through its slot
 * index. Trigger loads the counter, Tick lowers it and IsReady tests it; without a slot, changes
 * do nothing and reads give 0. ResetSlots only rewinds the next free index, so objects must
 * Register again before further use.
 */
#include "game/scene/SkillCooldown.h"

#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/network/encoding/GameBinary.h"

namespace zz::game
{

SkillCooldown::SkillCooldown()
{
    TakeSlot();
}

int32_t SkillCooldown::Register()
{
    int32_t id = TrackedObject::Register();
    TakeSlot();
    return id;
}

void SkillCooldown::TakeSlot()
{
    if (nextSlot >= kSlotCount)
    {
        GameDebug::LogWarning(kFullWarning);
        slotIndex = -1;
        return;
    }
    slotIndex = nextSlot++;
    // After ResetSlots the entry may still hold an earlier owner's values.
    slots[static_cast<size_t>(slotIndex)] = CooldownSlot{};
}

CooldownSlot* SkillCooldown::Slot()
{
    return slotIndex >= 0 ? &slots[static_cast<size_t>(slotIndex)] : nullptr;
}

const CooldownSlot* SkillCooldown::Slot() const
{
    return slotIndex >= 0 ? &slots[static_cast<size_t>(slotIndex)] : nullptr;
}

void SkillCooldown::SetDurationSeconds(int32_t seconds)
{
    if (CooldownSlot* s = Slot())
        s->duration = seconds * GameTime::TicksPerSecond;
}

void SkillCooldown::SetDurationSeconds(Fixed seconds)
{
    // The raw value counts hundredths: raw 150 gives one and a half times TicksPerSecond, with any
    // fraction cut off. The product is formed in 64 bits so that it cannot overflow before the
    // division.
    if (CooldownSlot* s = Slot())
        s->duration = static_cast<int32_t>(static_cast<int64_t>(seconds.raw) * GameTime::TicksPerSecond / 100);
}

void SkillCooldown::Trigger()
{
    // With duration 3 the counter starts at 4, so GetElapsed begins at 0 and the fourth Tick makes
    // the skill ready.
    if (CooldownSlot* s = Slot())
        s->counter = s->duration + 1;
}

void SkillCooldown::Tick()
{
    if (CooldownSlot* s = Slot(); s != nullptr && s->counter >= 1)
        s->counter -= 1;
}

void SkillCooldown::Clear()
{
    if (CooldownSlot* s = Slot())
        s->counter = 0;
}

bool SkillCooldown::IsReady() const
{
    // The option changes only this answer; Tick goes on counting either way.
    if (!CooldownsEnabled())
        return true;
    return GetCounter() < 1;
}

int32_t SkillCooldown::GetDuration() const
{
    const CooldownSlot* s = Slot();
    return s != nullptr ? s->duration : 0;
}

int32_t SkillCooldown::GetCounter() const
{
    const CooldownSlot* s = Slot();
    return s != nullptr ? s->counter : 0;
}

void SkillCooldown::SetStateMask(const std::vector<int32_t>* numbers)
{
    stateMask = 0;
    if (numbers == nullptr)
        return;
    // Numbers wrap at 32, as in HasStateBit: 33 sets bit 1.
    for (int32_t n : *numbers)
        stateMask |= 1u << (n & 31);
}

void SkillCooldown::WriteSlots(GameBinaryWriter& writer)
{
    writer.WriteRaw(slots);
}

void SkillCooldown::ReadSlots(GameBinaryReader& reader)
{
    // Only the table is restored, not nextSlot or any slotIndex, so objects must hold the same
    // slots as when it was written.
    reader.ReadRaw(slots);
}

void SkillCooldown::AppendState(std::string& text, int32_t indent) const
{
    for (int32_t i = 0; i < indent; ++i)
        text += "  ";
    text += kDumpLabel;
    text += name;
    text += kDumpCounter;
    text += std::to_string(GetCounter());
    text += '\n';
}

} // namespace zz::game
