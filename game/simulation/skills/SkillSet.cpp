/*
 * Turns skill descriptors into the live skills of one fighter and runs them through a battle:
 * lookup, energy payment, cooldowns, prebuilt hits and the area-effect holder. SetUp needs an
 * owner and rebuilds everything; registering then moves the cooldowns into the shared table and
 * starts the holder, after which ticks step both. The owner's and team's numbers are reached
 * through SkillSetWorld, so a replacement world can stand in for them. The skills vector owns the
 * Skill objects, while the slots, the basics and the extra skill are plain pointers into it.
 * Install connects the set to the ability, button and area-effect hooks.
 */
#include "game/simulation/skills/SkillSet.h"

#include <algorithm>

#include "game/combat/abilities/AbilityWorld.h"
#include "game/data/TextUtf.h"
#include "game/data/records/TableRecords.h"
#include "game/data/tables/DataTables.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/GameDebug.h"
#include "game/flow/TableAccess.h"
#include "game/flow/kernel/StableHash.h"
#include "game/data/actions/ActionSet.h"
#include "game/scene/HitRecord.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/SimObjectTable.h"
#include "game/simulation/effects/UnitStatusEffects.h"
#include "game/simulation/units/Unit.h"

namespace zz::game
{

namespace
{

// Keeps the low 32 bits of a 64-bit result. Going through unsigned types gives two's complement
// wrapping without signed overflow: 3000000000 becomes -1294967296.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Null for a null unit, for one without a team, and when the team object is not a Team, so the
// gauge methods below need just one test.
Team* TeamOf(Unit* unit)
{
    if (unit == nullptr || unit->GetTeam() == nullptr)
        return nullptr;
    return unit->GetTeam()->AsTeam();
}

// A static empty list, so its address stays valid after Reset has handed it to the holder.
const std::vector<PassiveEffect*>& NoAreaEffects()
{
    static const std::vector<PassiveEffect*> none;
    return none;
}

// The const_cast is there because AsUnit is called on a non-const unit. Null, or a unit that is no
// Unit, comes out as a null party.
IPassiveParty* PartyOf(const IUnit* unit)
{
    Unit* u = unit != nullptr ? const_cast<IUnit*>(unit)->AsUnit() : nullptr;
    return u;
}

// Converts pointer by pointer, since a vector of Unit pointers is not a vector of party pointers.
// Order is kept, and a null unit stays in its place as a null party.
std::vector<IPassiveParty*> PartiesOf(const std::vector<Unit*>& units)
{
    std::vector<IPassiveParty*> parties;
    parties.reserve(units.size());
    for (Unit* u : units)
        parties.push_back(u);
    return parties;
}

} // namespace

int32_t SkillSetWorld::OwnerLevel(Unit* owner) const { return owner != nullptr ? owner->GetLevel() : 0; }
int32_t SkillSetWorld::OwnerGrade(Unit* owner) const
{
    // Fighters carry no grade of their own yet: the base grade.
    (void)owner;
    return 1;
}
int32_t SkillSetWorld::OwnerStat(Unit* owner, int32_t stat) const { return owner != nullptr ? owner->GetStat(stat) : 0; }
// Without a team the energy reads 0, and the gauge methods that follow do nothing, so a fighter
// without a team can still use skills.
int32_t SkillSetWorld::TeamEnergy(Unit* owner) const
{
    Team* team = TeamOf(owner);
    return team != nullptr ? team->GetStateB().GetValue() : 0;
}
void SkillSetWorld::AddTeamEnergy(Unit* owner, int32_t amount)
{
    if (Team* team = TeamOf(owner))
        team->AddEnergy(amount);
}
void SkillSetWorld::RecordEnergySpent(Unit* owner, int32_t amount)
{
    if (Team* team = TeamOf(owner))
        team->GetStateC().OnEnergySpent(amount);
}
void SkillSetWorld::CountTaggedUse(Unit* owner)
{
    if (Team* team = TeamOf(owner))
        team->GetStateC().OnSkillUsed();
}
void SkillSetWorld::EmptyThirdGauge(Unit* owner)
{
    if (Team* team = TeamOf(owner))
        team->EmptySpecialGauge();
}

// For a chain of states A, B, C the main skill gets the hashes of A, B and C, any other skill
// those of B and C. Null states are skipped, but the start index still counts them. Without an
// actor or a key the list is empty.
std::vector<int32_t> SkillSetWorld::ClipIds(Unit* owner, const Text& key, bool mainSkill) const
{
    std::vector<int32_t> ids;
    CharacterActor* actor = owner != nullptr ? owner->GetActor() : nullptr;
    if (actor == nullptr || key.empty())
        return ids;
    const std::vector<const ActorState*> chain = actor->GetStateChain(ToUtf8(key));
    for (size_t i = mainSkill ? 0 : 1; i < chain.size(); ++i)
        if (chain[i] != nullptr)
            ids.push_back(StableHash(TextView(chain[i]->Name)));
    return ids;
}

// Flattens the unlocked groups into one list. A missing owner, missing character data or an id the
// character table doesn't know gives an empty list, which means a set without area rules.
std::vector<const PassiveRecord*> SkillSetWorld::AreaRecords(Unit* owner) const
{
    std::vector<const PassiveRecord*> records;
    IUnitCharacterData* data = owner != nullptr ? owner->GetCharacterData() : nullptr;
    const UnitRecord* character = data != nullptr ? CharacterTable::get_Instance()->Get(data->GetCharacterId()) : nullptr;
    if (character == nullptr)
        return records;
    for (const auto& group :
         AbilityTable::get_Instance()->GetCharacterGroupPassives(character->get_Key(), owner->GetLevel()))
        records.insert(records.end(), group.begin(), group.end());
    return records;
}

std::vector<Unit*> SkillSetWorld::TeamUnits(Unit* owner) const
{
    TeamBase* team = owner != nullptr ? owner->GetTeam() : nullptr;
    return team != nullptr ? team->units : std::vector<Unit*>{};
}

// The static fallback answers until Set installs another world, and again after Set(nullptr). The
// pointer is not owned, so an installed world must outlive its use here.
SkillSetWorld& SkillSetWorld::Current()
{
    static SkillSetWorld fallback;
    return current != nullptr ? *current : fallback;
}

// A skill whose registration found the table full keeps counting here.
bool Skill::InTable() const { return entry != nullptr && entry->GetSlotIndex() >= 0; }
// The table slot wins while the entry holds one; otherwise the skill's own field is read.
// StartCooldown and StepCooldown make the same choice, so one cooldown is never counted in both
// places.
int32_t Skill::Remaining() const { return InTable() ? entry->GetCounter() : remaining; }
int32_t Skill::CooldownTicks() const { return InTable() ? entry->GetDuration() : cooldownTicks; }

// The local copy is written even when a slot exists, so the length is still there if the skill
// later counts outside the table.
void Skill::SetCooldownTicks(int32_t ticks)
{
    cooldownTicks = ticks;
    if (InTable())
        SkillCooldown::Slots()[static_cast<size_t>(entry->GetSlotIndex())].duration = ticks;
}

// Outside the table the count starts one above the length. With a length of 2 it starts at 3, is
// still cooling down at 2 and 1, and is ready after the third StepCooldown. Even a length of 0
// blocks the skill until the next step.
void Skill::StartCooldown()
{
    if (InTable())
        entry->Trigger();
    else
        remaining = cooldownTicks + 1;
}

void Skill::StepCooldown()
{
    if (InTable())
        entry->Tick();
    else if (remaining >= 1)
        --remaining;
}

// Clears both places, so no old local count comes back should the skill stop using the table.
void Skill::ClearCooldown()
{
    if (InTable())
        entry->Clear();
    remaining = 0;
}

SkillSet::SkillSet()
{
    skills.reserve(kCapacity);
    basics_.reserve(kCapacity);
    Reset();
}

// Null when the unit has no skills or holds another kind of UnitSkillSet, which the hooks in
// Install rely on.
SkillSet* SkillSet::Of(Unit& unit) { return dynamic_cast<SkillSet*>(unit.GetSkills()); }

// Sets process-wide hooks, none of which captures anything: each finds the set again from the unit
// it is given. Units that already exist keep the set they have.
void SkillSet::Install()
{
    UnitSkillSet::factory = []() -> std::unique_ptr<UnitSkillSet> { return std::make_unique<SkillSet>(); };
    // The ability tests ask the unit's skills through these.
    AbilityWorld& world = AbilityWorld::Get();
    // The cost is written only when the skill is found; on false the caller's value stays as it
    // was.
    world.findSkill = [](Unit& unit, TextView name, int32_t& cost)
    {
        SkillSet* set = Of(unit);
        const Skill* skill = set != nullptr ? set->FindSkill(name) : nullptr;
        if (skill == nullptr)
            return false;
        cost = skill->cost;
        return true;
    };
    world.useSkill = [](Unit& unit, TextView name)
    {
        if (SkillSet* set = Of(unit))
            set->UseSkill(name);
    };
    // A unit without such a set reports ready, the same answer GetSkillState gives for an unknown
    // key.
    world.skillState = [](Unit& unit, TextView name)
    {
        SkillSet* set = Of(unit);
        return set != nullptr ? set->GetSkillState(name) : kReady;
    };
    world.skillValue = [](Unit& unit, TextView name)
    {
        SkillSet* set = Of(unit);
        return set != nullptr ? set->GetSkillLevel(name) : 0;
    };
    // The team's skill buttons read the six slots.
    SkillSlotLookup& lookup = SkillSlotLookup::Get();
    lookup.count = [](Unit& unit) { return Of(unit) != nullptr ? kSlotCount : 0; };
    // The index is checked here because GetSlotSkill throws outside 0 to 5, while the buttons get
    // null instead.
    lookup.at = [](Unit& unit, int32_t index) -> const SlotSkill*
    {
        SkillSet* set = Of(unit);
        return set != nullptr && index >= 0 && index < kSlotCount ? set->GetSlotSkill(index) : nullptr;
    };
    // The area-effect rules select, apply and remove through the fighters.
    AreaEffectHooks::selectTargets = [](IPassiveParty* owner, IPassiveParty* other, int32_t side, int32_t scope,
                                        int32_t extra)
    {
        std::vector<IPassiveParty*> parties;
        for (Unit* u : UnitStatusEffects::SelectTargets(dynamic_cast<Unit*>(owner), dynamic_cast<Unit*>(other), side,
                                                        scope, extra))
            parties.push_back(u);
        return parties;
    };
    // A target that is not a Unit is skipped. A source that is not one is passed on as null, and
    // the effect is still added.
    AreaEffectHooks::applyEffect = [](IPassiveParty* target, const Text& effectKey, IPassiveParty* source,
                                      const Text& label)
    {
        (void)label;
        if (Unit* unit = dynamic_cast<Unit*>(target))
            UnitStatusEffects::AddEffect(*unit, effectKey, dynamic_cast<Unit*>(source), nullptr, 0);
    };
    AreaEffectHooks::removeEffect = [](IPassiveParty* target, const Text& effectKey)
    {
        if (Unit* unit = dynamic_cast<Unit*>(target))
            UnitStatusEffects::RemoveEffectByName(*unit, effectKey);
    };
}

// The slots, the basics and the extra skill point into the skills vector, so they must be emptied
// along with it. Pointers obtained earlier from FindSkill, GetSlot, GetSlotSkill or GetHit are
// dead after this call. The rule state survives, since it refers to the set and not to its
// contents.
void SkillSet::Reset()
{
    skills.clear();
    basics_.clear();
    slots.fill(nullptr);
    slotRows.fill(nullptr);
    extra = nullptr;
    hits.clear();
    started = false;
    if (!areaEffects)
        areaEffects = std::make_unique<PassiveEffectSet>();
    else
    {
        areaEffects->SetOwner(owner);
        // The holder gets the empty list while the old entries still exist; they are destroyed
        // only at the end, when it no longer has them.
        areaEffects->SetEffects(&NoAreaEffects());
    }
    areaEntries.clear();
}

void SkillSet::SetOwner(Unit* unit)
{
    owner = unit;
    if (areaEffects)
        areaEffects->SetOwner(unit);
}

// With base 200, bonus 30, level 3 and step 10 the factor is 30 + 20 + 100 = 150 and the result
// 300. Division drops the fraction: 33 at factor 105 gives 3465 / 100 = 34. The product wraps
// before it is divided, so base 30000000 at factor 100 gives -12949672.
int32_t SkillSet::HitDamage(int32_t base, int32_t bonus, int32_t level, int32_t step)
{
    const int32_t factor = Wrap(static_cast<int64_t>(bonus) + static_cast<int64_t>(level - 1) * step + 100);
    return Wrap(static_cast<int64_t>(base) * factor) / 100;
}

// Adds a skill for any descriptor that is not null. A key without an ability row still gives a
// skill, with cost 0, no tags and no button record set. Each call appends, so the call order
// decides which of two skills with the same key the lookups find.
Skill* SkillSet::MakeSkill(const SkillInfo* info)
{
    if (info == nullptr)
        return nullptr;
    auto skill = std::make_unique<Skill>();
    skill->key = info->key;
    skill->level = info->level;
    if (!info->key.empty())
    {
        const auto& byKey = AbilityTable::get_Instance()->get_AbilitiesByKey();
        auto it = byKey.find(info->key);
        if (it != byKey.end() && it->second != nullptr)
        {
            const LinkedRecord& row = *it->second;
            skill->cost = row.get_CombatValue();
            skill->name = Text(kNamePrefix) + info->key + kNameSuffix;
            // Each tag sets one bit: tags 0 and 3 give 1 | 8 = 9. Masking with 31 keeps the shift
            // within 32 bits, so tag 33 shares bit 1 with tag 1.
            for (int32_t tag : row.get_TagCodes())
                skill->tagMask |= static_cast<int32_t>(1u << (static_cast<uint32_t>(tag) & 31u));
            skill->buttonRecord.number = row.get_Number();
            skill->buttonRecord.text = ToUtf8(row.get_Text());
            skill->buttonRecord.name = ToUtf8(row.get_PlainName());
            // The button points at a record inside the same Skill. That holds because the Skill
            // stays on the heap and only its unique_ptr moves when the vector grows; copying or
            // moving a Skill itself would break it.
            skill->button.record = &skill->buttonRecord;
        }
    }
    skill->buttonRecord.key = ToUtf8(info->key);
    skill->button.id = skill->button.actionName = info->key;
    skill->button.cost = skill->cost;
    skills.push_back(std::move(skill));
    return skills.back().get();
}

// Needs the owner's actor at set-up time with the default world. Without one the clip list is
// empty and the button knows the skill by its own key's hash alone.
void SkillSet::CollectClips(Skill& skill, bool mainSkill)
{
    skill.clipIds = SkillSetWorld::Current().ClipIds(owner, skill.key, mainSkill);
    // The buttons know a skill in progress by any state it runs, its own first.
    skill.button.stateHashes.clear();
    if (!skill.key.empty())
        skill.button.stateHashes.push_back(StableHash(TextView(skill.key)));
    skill.button.stateHashes.insert(skill.button.stateHashes.end(), skill.clipIds.begin(), skill.clipIds.end());
}

// Slot infos 0 to 3 fill slots 0 to 3, the other skill takes slot 4 and the main skill slot 5.
// Skills are made in the order basics, slots, main, other, extra, and that order decides who wins
// a shared key or hit name. Without an owner the call returns before Reset, so the previous
// contents stay.
void SkillSet::SetUp(const std::vector<SkillInfo>* basicInfos, const std::vector<SkillInfo>* slotInfos,
                     const SkillInfo* main, const SkillInfo* other, const SkillInfo* extraInfo,
                     const std::vector<const PassiveRecord*>* areaRecords)
{
    if (owner == nullptr)
        return;
    Reset();
    const auto rowOf = [](const Skill* s) -> const LinkedRecord*
    {
        const auto& byKey = AbilityTable::get_Instance()->get_AbilitiesByKey();
        auto it = byKey.find(s->key);
        return it != byKey.end() ? it->second : nullptr;
    };
    if (basicInfos != nullptr)
        for (const SkillInfo& info : *basicInfos)
            if (Skill* s = MakeSkill(&info))
                basics_.push_back(s);
    if (slotInfos != nullptr)
        for (size_t i = 0; i < slotInfos->size(); ++i)
        {
            Skill* s = MakeSkill(&(*slotInfos)[i]);
            // Infos past the fourth get no slot, but their skills still exist: they can be found
            // by key, have cooldowns and bring their hits.
            if (s != nullptr && i <= 3)
            {
                slots[i] = s;
                CollectClips(*s, false);
                slotRows[i] = rowOf(s);
            }
        }
    if (Skill* s = MakeSkill(main))
    {
        slots[5] = s;
        CollectClips(*s, true);
        slotRows[5] = rowOf(s);
    }
    if (Skill* s = MakeSkill(other))
    {
        slots[4] = s;
        CollectClips(*s, false);
        slotRows[4] = rowOf(s);
    }
    // The extra skill has neither slot nor clips. UseSkill recognises it by this pointer, not by
    // its key.
    extra = MakeSkill(extraInfo);
    // Must follow the last MakeSkill, because it walks the finished skill list.
    BuildHits();
    std::vector<PassiveEffect*> entries;
    if (areaRecords != nullptr)
        for (const PassiveRecord* record : *areaRecords)
            if (record != nullptr)
            {
                areaEntries.push_back(std::make_unique<PassiveEffect>(record));
                entries.push_back(areaEntries.back().get());
            }
    areaEffects->SetOwner(owner);
    areaEffects->SetEffects(&entries);
}

// Null main, other and extra entries stay null, so no skill is made for them; null lists become
// empty ones, which has the same effect.
void SkillSet::SetUp(const std::vector<SkillEntry>* basicEntries, const std::vector<SkillEntry>* slotEntries,
                     const SkillEntry* main, const SkillEntry* other, const SkillEntry* extraEntry,
                     const void* abilityRow)
{
    (void)abilityRow;
    const auto convert = [](const SkillEntry& e) { return SkillInfo{Text(e.key.begin(), e.key.end()), e.level}; };
    std::vector<SkillInfo> basicInfos, slotInfos;
    if (basicEntries != nullptr)
        std::transform(basicEntries->begin(), basicEntries->end(), std::back_inserter(basicInfos), convert);
    if (slotEntries != nullptr)
        std::transform(slotEntries->begin(), slotEntries->end(), std::back_inserter(slotInfos), convert);
    SkillInfo mainInfo, otherInfo, extraInfo;
    if (main != nullptr)
        mainInfo = convert(*main);
    if (other != nullptr)
        otherInfo = convert(*other);
    if (extraEntry != nullptr)
        extraInfo = convert(*extraEntry);
    const std::vector<const PassiveRecord*> areaRecords = SkillSetWorld::Current().AreaRecords(owner);
    SetUp(&basicInfos, &slotInfos, main != nullptr ? &mainInfo : nullptr, other != nullptr ? &otherInfo : nullptr,
          extraEntry != nullptr ? &extraInfo : nullptr, &areaRecords);
}

// The owner's level, grade and stat are read now and baked into the damage. Later changes to them
// don't reach the template until the hit is rebuilt or the set is set up again.
std::unique_ptr<HitTemplate> SkillSet::MakeHit(const SkillRecord& row, int32_t level) const
{
    SkillSetWorld& world = SkillSetWorld::Current();
    auto hit = std::make_unique<HitTemplate>();
    hit->CopyFrom(&row);
    const int32_t base = HitTemplate::ScaleBase(&row, world.OwnerLevel(owner), world.OwnerGrade(owner));
    // Replaces whatever damage CopyFrom brought. The stat is the percentage bonus and the table's
    // growth value is the percentage added per skill level above 1.
    hit->damage = HitDamage(base, world.OwnerStat(owner, kOwnerStat), level,
                            DataTableManager::get_Instance()->GrowthPercentB);
    return hit;
}

// Tests for the name before building, so a hit already present is not computed twice. If the same
// key is held at level 1 and then at level 3, the level 1 damage stays.
void SkillSet::BuildHits()
{
    const auto& rows = AbilityTable::get_Instance()->get_Skills();
    for (const auto& skill : skills)
        for (const SkillRecord& row : rows)
            if (row.get_OwnerKey() == skill->key && !hits.contains(row.get_Key()))
                hits.emplace(row.get_Key(), MakeHit(row, skill->level));
}

// Replaces the template whatever skill it came from, using the level of the first skill with the
// row's owner key. The old template is destroyed, so pointers from an earlier GetHit to that name
// must not be kept across this call.
void SkillSet::RebuildHit(const SkillRecord* row)
{
    if (row == nullptr)
        throw NullReferenceError("SkillSet.RebuildHit: no hit row");
    for (const auto& skill : skills)
        if (skill->key == row->get_OwnerKey())
        {
            hits[row->get_Key()] = MakeHit(*row, skill->level);
            break;
        }
    GameDebug::LogWarning((kRebuildWarning + TableTextUtf8(row->get_Key())).c_str());
}

// A linear search in creation order, so the first of several equal keys is found. An empty key
// never matches, even if a skill was made with one.
Skill* SkillSet::FindSkill(TextView key)
{
    if (key.empty())
        return nullptr;
    for (const auto& skill : skills)
        if (skill->key == key)
            return skill.get();
    return nullptr;
}

// An unknown key gives 0, which sets it apart from a skill at the default level 1.
int32_t SkillSet::GetSkillLevel(TextView key)
{
    const Skill* skill = FindSkill(key);
    return skill != nullptr ? skill->level : 0;
}

int32_t SkillSet::GetSkillState(TextView key)
{
    const Skill* skill = FindSkill(key);
    return skill != nullptr ? StateOf(*skill) : kReady;
}

int32_t SkillSet::StateOf(const Skill& skill) const
{
    return cooldownsDisabled || skill.Remaining() < 1 ? kReady : kCoolingDown;
}

// Checks neither cooldown nor energy; the caller must have asked for the state and cost first. An
// unknown key changes nothing and still returns true.
bool SkillSet::UseSkill(TextView key)
{
    Skill* skill = FindSkill(key);
    if (skill == nullptr)
        return true;
    SkillSetWorld& world = SkillSetWorld::Current();
    // The extra skill is paid for with the third gauge and leaves the team's energy alone. The
    // cooldown and the tag count below apply to both kinds.
    if (skill == extra)
        world.EmptyThirdGauge(owner);
    else
    {
        const int32_t before = world.TeamEnergy(owner);
        world.AddTeamEnergy(owner, -skill->cost);
        const int32_t after = world.TeamEnergy(owner);
        // Records the change actually seen on the gauge, not the cost. With cost 3 and energy 5
        // both are 3; if the gauge held 2 and stopped at 0, 2 would be recorded.
        world.RecordEnergySpent(owner, before - after);
    }
    skill->StartCooldown();
    // Bit 0 is the one MakeSkill sets for tag code 0, or any multiple of 32.
    if ((skill->tagMask & 1) != 0)
        world.CountTaggedUse(owner);
    return true;
}

// The set keeps ownership; the caller gets null for an unknown name.
const HitTemplate* SkillSet::GetHit(const Text& name) const
{
    auto it = hits.find(name);
    return it != hits.end() ? it->second.get() : nullptr;
}

// Null means an empty slot or a skill whose key has no ability row. An index outside the slots is
// a caller's error and throws.
const LinkedRecord* SkillSet::GetSlotRow(int32_t index) const
{
    if (index < 0 || index >= kSlotCount)
        throw IndexOutOfRangeError("SkillSet.GetSlotRow: slot " + std::to_string(index) + " outside 0-5");
    return slotRows[static_cast<size_t>(index)];
}

Skill* SkillSet::GetSlot(int32_t index) const
{
    if (index < 0 || index >= kSlotCount)
        throw IndexOutOfRangeError("SkillSet.GetSlot: slot " + std::to_string(index) + " outside 0-5");
    return slots[static_cast<size_t>(index)];
}

const SlotSkill* SkillSet::GetSlotSkill(int32_t index) const
{
    const Skill* skill = GetSlot(index);
    return skill != nullptr ? &skill->button : nullptr;
}

// Must run after SetUp, since newly made skills have no entry yet. Running it again for a later
// battle reuses the entries and the rule state.
void SkillSet::RegisterSkills()
{
    for (const auto& skill : skills)
    {
        skill->cooldownTicks = skill->remaining = 0;
        // A new entry takes its slot when made; a kept one takes a fresh slot.
        if (skill->entry == nullptr)
            skill->entry = std::make_unique<SkillCooldown>();
        else
            skill->entry->Register();
        skill->entry->name = ToUtf8(skill->name);
        // Comes after the entry has its slot, so the zero length reaches the table as well as the
        // skill; Clear then does the same for the running count.
        skill->SetCooldownTicks(0);
        skill->entry->Clear();
    }
    if (ruleState == nullptr)
        ruleState = std::make_unique<AreaRuleState>(*this);
    else
        ruleState->Register();
}

// Entries and rule state are kept, not destroyed, so the next RegisterSkills can register the same
// objects again.
void SkillSet::UnregisterSkills()
{
    for (const auto& skill : skills)
        if (skill->entry != nullptr)
            skill->entry->Unregister();
    if (ruleState != nullptr)
        ruleState->Unregister();
}

// Rules are written in holder order without any key, so their position is their identity.
// ReadState must read the same fields in the same order and widths. A missing source or target is
// written as -1.
void AreaRuleState::WriteState(GameBinaryWriter& writer)
{
    const auto& rules = set.GetAreaEffects()->GetEffects();
    writer.WriteInt16(static_cast<int16_t>(rules.size()));
    for (const PassiveEffect* rule : rules)
    {
        writer.WriteInt32(rule->cooldown);
        writer.WriteBoolean(rule->applied);
        writer.WriteInt16(rule->source != nullptr ? rule->source->GetPartyObjectId() : int16_t{-1});
        writer.WriteInt16(static_cast<int16_t>(rule->targets.size()));
        for (IPassiveParty* target : rule->targets)
            writer.WriteInt16(target != nullptr ? target->GetPartyObjectId() : int16_t{-1});
    }
}

// Restores into the existing rules and creates none, so the set must already have been set up with
// the same rules in the same order.
void AreaRuleState::ReadState(GameBinaryReader& reader)
{
    // Ids are resolved at once, so the units must be in the object table before this runs. A
    // negative id, an empty place or an object that is no unit gives null.
    const auto unitOf = [](int16_t id) -> IPassiveParty*
    {
        ISimObject* object = id >= 0 ? SimObjectTable::Get(id) : nullptr;
        return object != nullptr ? object->AsUnit() : nullptr;
    };
    const auto& rules = set.GetAreaEffects()->GetEffects();
    const int16_t count = reader.ReadInt16();
    if (count != static_cast<int16_t>(rules.size()))
        throw FormatError("AreaRuleState: " + std::to_string(count) + " rules saved, the set has " +
                          std::to_string(rules.size()));
    for (PassiveEffect* rule : rules)
    {
        rule->cooldown = reader.ReadInt32();
        rule->applied = reader.ReadBoolean();
        rule->source = unitOf(reader.ReadInt16());
        const int16_t targets = reader.ReadInt16();
        if (targets < 0)
            throw FormatError("AreaRuleState: a negative target count");
        rule->targets.clear();
        for (int16_t i = 0; i < targets; ++i)
            if (IPassiveParty* unit = unitOf(reader.ReadInt16()))
                rule->targets.push_back(unit);
    }
}

void SkillSet::TickCooldowns()
{
    for (const auto& skill : skills)
        skill->StepCooldown();
    // Once per tick, however many skills the set holds.
    areaEffects->TickCooldowns();
}

// Ending the area effects goes with clearing the cooldowns, so calling this in a running battle
// leaves the rules off until StartBattle runs again.
void SkillSet::ResetCooldowns()
{
    for (const auto& skill : skills)
        skill->ClearCooldown();
    areaEffects->EndAll();
}

// Before the battle has started this just clears; otherwise the rules would come on too early.
void SkillSet::ResetSkills()
{
    const bool wasStarted = started;
    ResetCooldowns();
    if (wasStarted)
        StartBattle();
}

// The owner is set again first because the holder may have been swapped through
// SetAreaEffectHolder since. The team is read once, so both team calls judge the same units in the
// same order.
void SkillSet::StartBattle()
{
    areaEffects->SetOwner(owner);
    areaEffects->OnStart();
    const std::vector<IPassiveParty*> units = PartiesOf(SkillSetWorld::Current().TeamUnits(owner));
    areaEffects->OnUnitsChanged(&units);
    areaEffects->OnSharedLinkedKey(&units);
    started = true;
}

// A null hit still sends the event, with both parties and the key left at their defaults.
void SkillSet::ForwardHitEvent(int32_t kind, const HitRecord* hit)
{
    PassiveBattleEvent event;
    if (hit != nullptr)
    {
        event.first = PartyOf(hit->sourceUnit);
        event.second = PartyOf(hit->targetUnit);
        event.key = hit->GetFirstName();
    }
    areaEffects->OnBattleEvent(kind, event);
}

// Negative depths count as 0, and each level indents by two spaces. Skills are listed as
// key=state, so a=5 is ready and a=3 is cooling down.
void SkillSet::Dump(std::string& text, int32_t depth) const
{
    const std::string indent(static_cast<size_t>(depth > 0 ? depth : 0) * 2, ' ');
    text += indent + "SkillSet skills " + std::to_string(skills.size()) + " hits " + std::to_string(hits.size()) + "\n";
    text += indent + "  ready";
    for (const auto& skill : skills)
        text.append(" ").append(TableTextUtf8(skill->key)).append("=").append(std::to_string(StateOf(*skill)));
    text += "\n";
}

// Takes the entry just before the first threshold above the query. With (1, 10), (5, 20), (10, 30)
// a query of 7 or 5 gives 20, 99 gives 30 and 0 gives 0; an empty record also gives 0. Of equal
// thresholds the last added wins. Add does not sort, so entries must be added in ascending order.
int32_t ThresholdLookup::Find(const Entries& record, int32_t query)
{
    auto it = std::upper_bound(record.begin(), record.end(), query,
                               [](int32_t q, const std::pair<int32_t, int32_t>& e) { return q < e.first; });
    if (it == record.begin())
        return 0;
    return std::prev(it)->second;
}

} // namespace zz::game
