#pragma once
// SkillSet: the skills a fighter brings into a battle. Made from skill
// descriptors at set-up, it keeps six numbered slots with their ability
// rows, the hit templates the fighter's attacks resolve against (first
// skill wins a name), energy costs and cooldowns counted in ticks, and the
// fighter's area-effect holder, which it steps once per tick. Main thread.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/combat/skills/SkillSlot.h"
#include "game/scene/PassiveEffectSet.h"
#include "game/scene/SkillCooldown.h"
#include "game/simulation/effects/HitTemplate.h"
#include "game/simulation/units/UnitCompanions.h"

namespace zz::game
{

class LinkedRecord;
class PassiveRecord;
class SkillRecord;

struct SkillInfo
{
    Text key;
    int32_t level = 1;
};

struct Skill
{
    Text key;
    std::vector<int32_t> clipIds;
    int32_t level = 1;
    int32_t flag = 0;
    int32_t cost = 0;
    Text name;
    int32_t tagMask = 0;
    // Until the skill is registered its cooldown lives here; afterwards in
    // its slot of the cooldown table, which the battle snapshot saves.
    int32_t cooldownTicks = 0;
    int32_t remaining = 0;
    std::unique_ptr<SkillCooldown> entry;
    // The skill as the team's skill buttons read it.
    SlotSkill button;
    SlotSkillRecord buttonRecord;

    bool InTable() const;
    int32_t Remaining() const;
    int32_t CooldownTicks() const;
    void SetCooldownTicks(int32_t ticks);
    void StartCooldown();
    void StepCooldown();
    void ClearCooldown();
};

// The owner's numbers and its team's gauges as the set reads them.
class SkillSetWorld
{
public:
    virtual ~SkillSetWorld() = default;
    virtual int32_t OwnerLevel(Unit* owner) const;
    virtual int32_t OwnerGrade(Unit* owner) const;
    virtual int32_t OwnerStat(Unit* owner, int32_t stat) const;
    virtual int32_t TeamEnergy(Unit* owner) const;
    virtual void AddTeamEnergy(Unit* owner, int32_t amount);
    virtual void RecordEnergySpent(Unit* owner, int32_t amount);
    virtual void CountTaggedUse(Unit* owner);
    virtual void EmptyThirdGauge(Unit* owner);
    // The clip ids the skill of that key plays (for preloading): the states
    // the owner's actor runs for the key, each as its stable name hash. The
    // first state is the key's own entry and is left out, except for the
    // main skill, whose default clip comes first.
    virtual std::vector<int32_t> ClipIds(Unit* owner, const Text& key, bool mainSkill) const;
    // The area-effect rules the owner brings: the passives of the groups its
    // character has unlocked at its level, in group order.
    virtual std::vector<const PassiveRecord*> AreaRecords(Unit* owner) const;
    // The owner's side: its units, in team order.
    virtual std::vector<Unit*> TeamUnits(Unit* owner) const;

    static SkillSetWorld& Current();
    static void Set(SkillSetWorld* world) { current = world; }

private:
    static inline SkillSetWorld* current = nullptr;
};

class SkillSet;

// The area-effect rules' state in the battle snapshot: per rule its
// cooldown, whether it holds its effect, its source and the units holding
// the effect (object ids). The skills' cooldowns are in the cooldown table.
class AreaRuleState : public TrackedObject
{
public:
    explicit AreaRuleState(SkillSet& set) : set(set) {}
    void WriteState(GameBinaryWriter& writer) override;
    // A count other than the set's rules is a format error.
    void ReadState(GameBinaryReader& reader) override;

private:
    SkillSet& set;
};

class SkillSet : public UnitSkillSet
{
public:
    static constexpr int32_t kCapacity = 64;
    static constexpr int32_t kSlotCount = 6;
    static constexpr int32_t kReady = 5;
    static constexpr int32_t kCoolingDown = 3;
    static constexpr int32_t kOwnerStat = 7;
    static constexpr const char16_t* kNamePrefix = u"Skill_";
    static constexpr const char16_t* kNameSuffix = u"_Use";
    static constexpr const char* kRebuildWarning = "SkillSet.RebuildHit: rebuilt hit ";
    // The game settings' switch: with cooldowns off every skill is ready.
    static inline bool cooldownsDisabled = false;

    SkillSet();
    // Fighters made from now on get a skill set of this kind.
    static void Install();
    // The unit's set when it is one of these.
    static SkillSet* Of(Unit& unit);

    void Reset();
    void SetOwner(Unit* unit);
    void Bind(Unit* unit) override { SetOwner(unit); }
    void SetUp(const std::vector<SkillInfo>* basics, const std::vector<SkillInfo>* slotInfos, const SkillInfo* main,
               const SkillInfo* other, const SkillInfo* extraInfo,
               const std::vector<const PassiveRecord*>* areaRecords);
    // The unit's form: its slot entries become descriptors. The unit hands
    // its ability row last; the area-effect rules come from the owner's
    // character (SkillSetWorld::AreaRecords).
    void SetUp(const std::vector<SkillEntry>* basics, const std::vector<SkillEntry>* slotInfos, const SkillEntry* main,
               const SkillEntry* other, const SkillEntry* extraInfo, const void* abilityRow) override;

    // The lookups by key compare in place: a skill-button event allocates
    // nothing.
    Skill* FindSkill(TextView key);
    int32_t GetSkillLevel(TextView key);
    int32_t GetSkillState(TextView key);
    int32_t StateOf(const Skill& skill) const;
    bool UseSkill(TextView key);
    const HitTemplate* GetHit(const Text& name) const;
    const LinkedRecord* GetSlotRow(int32_t index) const;
    Skill* GetSlot(int32_t index) const;
    Skill* GetExtraSkill() const { return extra; }
    PassiveEffectSet* GetAreaEffects() const { return areaEffects.get(); }
    void SetAreaEffectHolder(std::unique_ptr<PassiveEffectSet> holder) { areaEffects = std::move(holder); }
    const std::vector<std::unique_ptr<Skill>>& GetSkills() const { return skills; }
    const std::vector<Skill*>& GetBasics() const { return basics_; }
    // Every skill takes an entry of the cooldown table (both counts 0).
    void RegisterSkills();
    // Every skill's entry leaves the object table (its id becomes -1).
    void UnregisterSkills();
    // The state tracking's registration is the start of the battle.
    void Register() override
    {
        RegisterSkills();
        StartBattle();
    }
    void Release() override { UnregisterSkills(); }
    void TickCooldowns();
    void Tick() override { TickCooldowns(); }
    void ResetCooldowns();
    // The reset before the fight ends every rule; the started rules come
    // on again, or the always-on ones would stay off all battle.
    void ResetSkills() override;
    // The holder starts: kind 0 holds, and kinds 1 and 2 judge the team.
    void StartBattle();
    bool IsStarted() const { return started; }
    // A combat event of the owner (its code and the hit) to the holder.
    void ForwardHitEvent(int32_t kind, const HitRecord* hit);
    void OnHitEvent(int32_t code, const HitRecord& hit) override { ForwardHitEvent(code, &hit); }
    AreaRuleState* GetRuleState() const { return ruleState.get(); }
    // The button view of the slot's skill; null for an empty slot.
    const SlotSkill* GetSlotSkill(int32_t index) const;
    void RebuildHit(const SkillRecord* row);
    void Dump(std::string& text, int32_t depth) const;

    // base x (bonus + (level - 1) step + 100) / 100, 32-bit, truncating.
    static int32_t HitDamage(int32_t base, int32_t bonus, int32_t level, int32_t step);

private:
    Skill* MakeSkill(const SkillInfo* info);
    void CollectClips(Skill& skill, bool mainSkill);
    void BuildHits();
    std::unique_ptr<HitTemplate> MakeHit(const SkillRecord& row, int32_t level) const;

    std::vector<std::unique_ptr<Skill>> skills;
    std::vector<Skill*> basics_;
    Skill* extra = nullptr;
    std::array<Skill*, kSlotCount> slots{};
    std::array<const LinkedRecord*, kSlotCount> slotRows{};
    std::unordered_map<Text, std::unique_ptr<HitTemplate>> hits;
    std::unique_ptr<PassiveEffectSet> areaEffects;
    std::vector<std::unique_ptr<PassiveEffect>> areaEntries;
    std::unique_ptr<AreaRuleState> ruleState;
    bool started = false;
};

// A record's (threshold, value) entries in ascending threshold order.
class ThresholdLookup
{
public:
    using Entries = std::vector<std::pair<int32_t, int32_t>>;
    static void Add(Entries& record, int32_t threshold, int32_t value) { record.emplace_back(threshold, value); }
    // The value of the greatest threshold not above the query; 0 below all.
    static int32_t Find(const Entries& record, int32_t query);
};

} // namespace zz::game
