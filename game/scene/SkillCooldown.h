#pragma once
// SkillCooldown: a skill's cooldown and its state bits. The timers live in
// one static table of 64 slots (duration, counter; 8 bytes each) so the
// battle snapshot saves every cooldown as a single 512-byte block. A slot
// belongs to its object from registration until the next ResetSlots. A
// registration past the 64th warns and gets no slot: that cooldown is
// always ready. Main thread only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/scene/Tracked.h"
#include "game/simulation/kernel/Fixed.h"

namespace zz::game
{

struct CooldownSlot
{
    int32_t duration = 0;
    int32_t counter = 0;
};
static_assert(sizeof(CooldownSlot) == 8);

class SkillCooldown : public TrackedObject
{
public:
    static constexpr int32_t kSlotCount = 64;
    static constexpr int32_t kBlockSize = kSlotCount * static_cast<int32_t>(sizeof(CooldownSlot));
    static constexpr const char* kFullWarning = "SkillCooldown: all 64 cooldown slots are taken; this one is always ready";
    static constexpr const char* kDumpLabel = "Cooldown ";
    static constexpr const char* kDumpCounter = " counter ";

    SkillCooldown();

    // The base registration, then the next free slot, set to (0, 0).
    int32_t Register();
    static void ResetSlots() { nextSlot = 0; }

    void SetDurationSeconds(int32_t seconds);
    void SetDurationSeconds(Fixed seconds);
    void Trigger();
    void Tick();
    void Clear();
    bool IsReady() const;
    int32_t GetDuration() const;
    int32_t GetCounter() const;
    int32_t GetElapsed() const { return GetDuration() - GetCounter() + 1; }
    void SetStateMask(const std::vector<int32_t>* numbers);
    bool HasStateBit(int32_t n) const { return (stateMask & (1u << (n & 31))) != 0; }
    int16_t GetSlotIndex() const { return slotIndex; }

    // The 512 bytes of the table at the memory stream's position (the
    // snapshot's cooldown block; the objects themselves write nothing).
    static void WriteSlots(GameBinaryWriter& writer);
    static void ReadSlots(GameBinaryReader& reader);
    void AppendState(std::string& text, int32_t indent) const;
    void OnSkillEvent(int32_t) {}

    // The game settings' cooldown option; cooldowns count while it is on.
    static inline bool (*cooldownOption)() = nullptr;
    static bool CooldownsEnabled() { return cooldownOption == nullptr || cooldownOption(); }

    static std::array<CooldownSlot, kSlotCount>& Slots() { return slots; }
    static int16_t NextSlot() { return nextSlot; }

    int16_t slotIndex = -1;
    std::string name;
    std::vector<int32_t> values;
    std::string secondText;
    uint32_t stateMask = 0;

private:
    CooldownSlot* Slot();
    const CooldownSlot* Slot() const;
    void TakeSlot();

    static inline std::array<CooldownSlot, kSlotCount> slots{};
    static inline int16_t nextSlot = 0;
};
static_assert(sizeof(std::array<CooldownSlot, SkillCooldown::kSlotCount>) == 512);

} // namespace zz::game
