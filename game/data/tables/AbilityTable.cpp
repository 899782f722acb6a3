/*
 * Turns the rows of the ability file into key indexes, a pair matrix and a flag matrix, and
 * answers lookups and strength sums from them. OnLoaded builds the indexes after each load; their
 * pointers lead into the held lists, so a pointer handed out lasts only until another load
 * replaces those rows. The character queries find a unit row in CharacterTable first and resolve
 * its keys here. Strength sums go from GetAbilityStrength through SkillStrength, in integer steps
 * that wrap on overflow.
 */
#include <algorithm>
#include <string>

#include "game/data/tables/DataTables.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/TableAccess.h"
#include "game/simulation/kernel/FrameState.h"

namespace zz::game {

namespace {

std::string AbilityKindName(int32_t kind) { return "kind " + std::to_string(kind); }

// (x * y) / d in the game's wrapping 32-bit arithmetic, truncating toward zero.
int32_t AbilityMulDiv(int32_t x, int32_t y, int32_t d) {
    // The product wraps before the division, so a large x gives a wrapped result, not a widened
    // one: 21474837 * 100 already turns negative. Multiplying as unsigned keeps that overflow
    // defined.
    int32_t product = static_cast<int32_t>(static_cast<uint32_t>(x) * static_cast<uint32_t>(y));
    // INT32_MIN / -1 does not fit in 32 bits and is undefined in C++; negating as unsigned wraps
    // back to INT32_MIN. A d of 0 is not handled, so callers pass a non-zero divisor.
    if (d == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(product));
    return product / d;
}
int32_t AbilityAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

} // namespace

int32_t SkillStrength(const SkillRecord* skill, int32_t a, int32_t b) {
    if (skill == nullptr) throw NullReferenceError("SkillStrength: no skill row");
    // At a = 1, b = 1 the spread is 0 and growth is 100, which leaves a hundredth of the base
    // strength. With a = 3, b = 2 and GrowthPercentA 5, the spread is 4 and growth 120, so a base
    // of 5000 gives 600000 / 10000 = 60.
    uint32_t spread = static_cast<uint32_t>(a) + 2u * static_cast<uint32_t>(b) - 3u;
    int32_t growth = static_cast<int32_t>(spread * static_cast<uint32_t>(DataTableManager::get_Instance()->GrowthPercentA) + 100u);
    return AbilityMulDiv(skill->get_BaseStrength(), growth, 10000);
}

// The two presets exist from construction, so GetPairEffect has its fixed answers even before a
// file was loaded.
AbilityTable::AbilityTable()
    : neutralPair_(std::make_unique<PairEffect>(PairEffect::MakeNeutral())),
      fallbackPair_(std::make_unique<PairEffect>(PairEffect::MakeFallback())) {}

void AbilityTable::Init() {
    ListTable::Init();
    NameHashRegistry::Register(u"");
    NameHashRegistry::Register(u"");
    // The hook is optional; calling an empty std::function would throw.
    if (s_RegisterResourceNames) s_RegisterResourceNames();
}

void AbilityTable::OnLoaded() {
    // Everything is built in locals first. If a row throws, the members still point into the
    // previous lists, which ListTable::OnTableLoaded then puts back.
    KeyMap<const LinkedRecord*> abilities;
    abilities.reserve(Rows<0>().size());
    // emplace keeps the first row of a repeated key, and rows without a key stay reachable through
    // FindById.
    for (const LinkedRecord& r : Rows<0>())
        if (!r.get_Text().empty()) abilities.emplace(r.get_Text(), &r);
    KeyMap<const SkillRecord*> skills;
    skills.reserve(Rows<1>().size());
    // The name is registered only when the key was new, so a repeated skill key is registered
    // once.
    for (const SkillRecord& r : Rows<1>())
        if (!r.get_Key().empty() && skills.emplace(r.get_Key(), &r).second) NameHashRegistry::Register(r.get_Key());
    KeyMap<const PassiveRecord*> passives;
    passives.reserve(Rows<2>().size());
    for (const PassiveRecord& r : Rows<2>()) {
        if (!r.get_Key().empty()) passives.emplace(r.get_Key(), &r);
        NameHashRegistry::Register(r.get_Key());
    }
    KeyMap<const PassiveGroupRecord*> groups;
    // An empty group key may enter this map, but GetPassiveGroup returns null for an empty key
    // before it searches.
    for (const PassiveGroupRecord& r : Rows<3>()) groups.emplace(r.get_Key(), &r);

    PairMatrixCells pairs;
    // A row with a bad kind is skipped with a warning and the load goes on. Cells that no row sets
    // stay null.
    for (const PairEffectRecord& r : Rows<4>()) {
        if (!IsValidKind(r.get_RowKind()) || !IsValidKind(r.get_ColumnKind())) {
            TableWarning("AbilityTable: " + AbilityKindName(r.get_RowKind()) + kBadPairKinds + AbilityKindName(r.get_ColumnKind()) + kBadPairKindsEnd);
            continue;
        }
        // Kinds count from 1 and cells from 0: row kind 2 with column kind 5 fills [1][4]. A later
        // row for the same cell replaces the earlier one, unlike in the key maps.
        pairs[static_cast<size_t>(r.get_RowKind() - 1)][static_cast<size_t>(r.get_ColumnKind() - 1)] = std::make_unique<PairEffect>(r);
    }
    FlagMatrixCells flags{};
    for (const IndexedFlagsRecord& r : Rows<5>()) {
        // Unlike a bad pair row, a bad flag row fails the whole load. Indexes without a row keep
        // six false flags.
        if (r.get_Index() < 1 || r.get_Index() > 14)
            throw IndexOutOfRangeError("AbilityTable: kind flag row " + std::to_string(r.get_Index()) + " outside 1..14");
        flags[static_cast<size_t>(r.get_Index() - 1)] = {r.get_Flag1(), r.get_Flag2(), r.get_Flag3(), r.get_Flag4(), r.get_Flag5(), r.get_Flag6()};
    }

    // Swapped in together once everything was built.
    abilitiesByKey_ = std::move(abilities);
    skillsByKey_ = std::move(skills);
    passivesByKey_ = std::move(passives);
    groupsByKey_ = std::move(groups);
    // The old matrix and presets are destroyed from here on, so a PairEffect pointer must not be
    // kept across a load.
    pairMatrix_ = std::move(pairs);
    neutralPair_ = std::make_unique<PairEffect>(PairEffect::MakeNeutral());
    fallbackPair_ = std::make_unique<PairEffect>(PairEffect::MakeFallback());
    flagMatrix_ = flags;
}

const LinkedRecord* AbilityTable::Get(TextView key) const {
    auto it = abilitiesByKey_.find(key);
    if (it != abilitiesByKey_.end()) return it->second;
    TableWarning(kMissingAbility + TableTextUtf8(key));
    return nullptr;
}

const LinkedRecord* AbilityTable::FindById(int64_t id) const {
    // This has to come before the cast below, which would turn -1 into the largest unsigned id.
    if (id <= 0) return nullptr;
    for (const LinkedRecord& r : Rows<0>())
        if (r.get_Id() == static_cast<uint64_t>(id)) return &r;
    TableWarning(kMissingAbilityId + std::to_string(id));
    return nullptr;
}

const SkillRecord* AbilityTable::GetSkill(TextView key) const {
    auto it = skillsByKey_.find(key);
    // Silent on a miss; GetAbilityStrength adds its own warning, which names the ability and level
    // too.
    return it == skillsByKey_.end() ? nullptr : it->second;
}

const PassiveRecord* AbilityTable::GetPassive(TextView key) const {
    auto it = passivesByKey_.find(key);
    return it == passivesByKey_.end() ? nullptr : it->second;
}

const PassiveGroupRecord* AbilityTable::GetPassiveGroup(TextView key) const {
    if (key.empty()) return nullptr;
    auto it = groupsByKey_.find(key);
    if (it != groupsByKey_.end()) return it->second;
    TableWarning(kMissingGroup + TableTextUtf8(key));
    return nullptr;
}

std::vector<const PassiveRecord*> AbilityTable::GetGroupPassives(TextView key) const {
    std::vector<const PassiveRecord*> out;
    if (key.empty()) return out;
    const PassiveGroupRecord* group = GetPassiveGroup(key);
    if (group == nullptr) return out;
    // Missing passives stay in as null, so the result has the same positions as the group's
    // PassiveKeys.
    for (const Text& passive : group->get_PassiveKeys()) out.push_back(GetPassive(passive));
    return out;
}

namespace {
// Calls `take` with each unlock key the character has at the level; false
// (after the warning) when no unit has the key.
template <class Take> bool ForEachUnlocked(TextView characterKey, int32_t level, Take take) {
    const UnitRecord* unit = CharacterTable::get_Instance()->FindUnitByKey(characterKey);
    if (unit == nullptr) return false;
    // Keys and levels are parallel lists, and the shorter one sets the limit: four keys with three
    // levels give three pairs.
    size_t n = std::min(unit->get_UnlockKeys().size(), unit->get_UnlockLevels().size());
    for (size_t i = 0; i < n; ++i)
        if (level >= unit->get_UnlockLevels()[i]) take(unit->get_UnlockKeys()[i]);
    return true;
}
} // namespace

std::vector<std::vector<const PassiveRecord*>> AbilityTable::GetCharacterGroupPassives(TextView characterKey, int32_t level) const {
    std::vector<std::vector<const PassiveRecord*>> out;
    // An unlocked key without a group adds an empty inner list, where GetCharacterGroups adds
    // null. Entry i of both results therefore belongs to the same unlock key.
    ForEachUnlocked(characterKey, level, [&](const Text& key) { out.push_back(GetGroupPassives(key)); });
    return out;
}

std::vector<const PassiveGroupRecord*> AbilityTable::GetCharacterGroups(TextView characterKey, int32_t level) const {
    std::vector<const PassiveGroupRecord*> out;
    ForEachUnlocked(characterKey, level, [&](const Text& key) { out.push_back(GetPassiveGroup(key)); });
    return out;
}

namespace {
// The first unit of the key, without the table's missing-key warning.
const UnitRecord* QuietUnit(TextView key) {
    for (const UnitRecord& u : CharacterTable::get_Instance()->get_UnitList().get_Rows())
        if (u.get_Key() == key) return &u;
    return nullptr;
}
} // namespace

std::vector<const LinkedRecord*> AbilityTable::GetCharacterAbilities(TextView characterKey) {
    std::vector<const LinkedRecord*> out;
    const UnitRecord* unit = QuietUnit(characterKey);
    if (unit == nullptr) return out;
    // Goes through Get, so an unknown ability key warns and leaves a null at its position.
    for (const Text& key : unit->get_AbilityKeys()) out.push_back(get_Instance()->Get(key));
    return out;
}

const LinkedRecord* AbilityTable::GetCharacterMainAbility(TextView characterKey) {
    const UnitRecord* unit = QuietUnit(characterKey);
    // A unit with an empty special key also gets the warning and null, as OnLoaded indexes no
    // empty key.
    return unit == nullptr ? nullptr : get_Instance()->Get(unit->get_SpecialAbilityKey());
}

int32_t AbilityTable::GetAbilityStrength(TextView abilityKey, int32_t level, int32_t a, int32_t b, int32_t bonus) const {
    const LinkedRecord* ability = Get(abilityKey);
    if (ability == nullptr) return 0; // Get warned, naming the key
    const int32_t growthB = DataTableManager::get_Instance()->GrowthPercentB;
    // Percent factor: with bonus 5, level 3 and GrowthPercentB 10 it is 105 + 2 * 10 = 125, so a
    // skill of strength 60 counts 75. Level 1 adds no growth.
    const int32_t factor = AbilityAdd(AbilityAdd(bonus, 100), static_cast<int32_t>((static_cast<uint32_t>(level) - 1u) * static_cast<uint32_t>(growthB)));
    int32_t sum = 0;
    for (const Text& key : ability->get_SkillKeys()) {
        if (key.empty()) continue;
        const SkillRecord* skill = GetSkill(key);
        if (skill == nullptr) {
            TableWarning(kMissingSkill + TableTextUtf8(abilityKey) + " at level " + std::to_string(level) + ": " + TableTextUtf8(key));
            // One missing skill voids the whole sum, including the skills already added.
            return 0;
        }
        // Each skill is truncated before it is added: two skills of 33 at factor 150 give 49 + 49
        // = 98, not 99.
        sum = AbilityAdd(sum, AbilityMulDiv(SkillStrength(skill, a, b), factor, 100));
    }
    // The loop below may go on adding to sum because it is 0 here, so nothing is counted twice.
    if (sum != 0) return sum;
    // No skill keys, or skills of no strength: the skills the ability owns.
    for (const SkillRecord& skill : Rows<1>())
        if (skill.get_OwnerKey() == abilityKey) sum = AbilityAdd(sum, AbilityMulDiv(SkillStrength(&skill, a, b), factor, 100));
    return sum;
}

int32_t AbilityTable::ClassifyValue(Fixed value) {
    const DataTableManager* m = DataTableManager::get_Instance();
    // Each threshold belongs to the band above it: a value equal to BandThresholdLow gives 1,
    // unless it also reaches BandThresholdHigh.
    if (value < m->BandThresholdLow) return 0;
    if (value < m->BandThresholdHigh) return 1;
    return 2;
}

int32_t AbilityTable::KindGroup(int32_t kind) {
    if (kind == 1) return 1;
    if (kind == 2) return 2;
    // Kinds 3 to 6 share one group; 0 stands for numbers outside 1 to 6.
    if (kind >= 3 && kind <= 6) return 3;
    return 0;
}

const PairEffect* AbilityTable::GetPairEffect(int32_t rowKind, int32_t columnKind) const {
    if (!IsValidKind(rowKind)) {
        TableWarning(kBadPairRow + AbilityKindName(rowKind) + kBadPairRowEnd);
        return fallbackPair_.get();
    }
    // Has to precede the range check, which would answer 15 with the neutral preset. For row kind
    // 2, column 15 gives the fallback, column 9 the neutral preset and column 5 the cell [1][4].
    if (columnKind == 15) return fallbackPair_.get();
    if (!IsValidKind(columnKind)) return neutralPair_.get();
    return pairMatrix_[static_cast<size_t>(rowKind - 1)][static_cast<size_t>(columnKind - 1)].get();
}

bool AbilityTable::HasKindFlag(int32_t index, int32_t column) const {
    // Tested before the range check, so index 99 with column 7 gives true, while index 99 with
    // column 6 throws.
    if (index == 0 || index == 15 || column < 1 || column > 6) return true;
    if (index < 1 || index > 14) throw IndexOutOfRangeError("AbilityTable.HasKindFlag: index " + std::to_string(index) + " outside 1..14");
    return flagMatrix_[static_cast<size_t>(index - 1)][static_cast<size_t>(column - 1)];
}

} // namespace zz::game
