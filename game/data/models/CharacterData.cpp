/*
 * Keeps one character's progress for a player and answers what can be upgraded. The constructor
 * looks up the character's table row and builds the main upgrade track, the ability slots and the
 * unlock list from it; without a row those stay empty. Server updates then overwrite the level,
 * the copy count, the slot levels and the variants, and the queries work from that state together
 * with the upgrade tables and the session's counters. Separately, flags in PlayerPrefs remember
 * which characters the player has yet to look at.
 */
#include "game/data/models/CharacterData.h"

#include <algorithm>
#include <unordered_set>

#include "engine-api/PlayerPrefs.h"
#include "engine-api/Random.h"
#include "game/data/JsonDict.h"
#include "game/data/TextUtf.h"
#include "game/data/models/upgrade/HeldRow.h"
#include "game/data/models/upgrade/SessionAccess.h"
#include "game/data/records/TableRecords.h"
#include "game/data/tables/DataTables.h"
#include "game/flow/GameDebug.h"
#include "game/flow/TableAccess.h"
#include "game/simulation/units/CharacterStats.h"

namespace zz::game {
namespace {

// Makes the decimal key under which the server's ability entries are looked up; the do loop gives
// 0 a digit.
Text DecimalU64(uint64_t value) {
    char16_t digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    Text t;
    while (n > 0) t.push_back(digits[--n]);
    return t;
}

void Warn(const std::string& message) { GameDebug::LogWarning(message.c_str()); }

// The 32-bit arithmetic of the original, without signed overflow.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

script::String* PrefKey(const std::string& key) { return script::StringNew(key.c_str()); }

} // namespace

MainUpgradeTrack::MainUpgradeTrack(const UnitRecord& record) {
    level = 1;
    const TypeMatrixRecord* cell = TypeMatrixTable::get_Instance()->Lookup(record.get_TypeIndex(), 0, record.get_KindBit() ? 1 : 0);
    // -1 marks a track without a counter, which GetUpgradeState tests before it reads the session.
    materialIndex = cell != nullptr ? cell->get_Id() : -1;
}

// ---- Construction and fields

CharacterData::CharacterData(int32_t id) : stats(std::make_shared<CharacterStats>(id)), variants{0} {
    SetLevel(0);
    record = HoldRow(CharacterTable::get_Instance()->Get(id));
    // Without a row the object is still usable, but it has no main upgrade and no slots, so code
    // that reaches for either must allow for null.
    if (record == nullptr) {
        key = kDefaultKey;
        tier = 1;
        return;
    }
    const UnitRecord& row = *record;
    key = row.get_Key();
    tier = row.get_Tier();
    mainUpgrade = std::make_unique<MainUpgradeTrack>(row);
    // The kind bit decides the slot layout: numbers 0 to 3, or the single number 6, which
    // SlotPosition maps to position 0. UpdateFromServer repeats this choice, so the two must
    // change together.
    if (row.get_KindBit()) {
        for (int32_t number = 0; number < 4; ++number) abilitySlots.push_back(std::make_unique<CharacterAbilitySlot>(number));
    } else {
        abilitySlots.push_back(std::make_unique<CharacterAbilitySlot>(6));
    }
    for (const auto& slot : abilitySlots) slot->Resolve(row);
    // Keys and levels are parallel lists paired by index, and the surplus of the longer one is
    // ignored: three keys with two levels give two unlocks.
    size_t n = std::min(row.get_UnlockKeys().size(), row.get_UnlockLevels().size());
    unlocks.reserve(n);
    for (size_t i = 0; i < n; ++i)
        unlocks.push_back({HoldRow(AbilityTable::get_Instance()->GetPassiveGroup(row.get_UnlockKeys()[i])), row.get_UnlockLevels()[i]});
}

CharacterData::~CharacterData() = default;

// Replaces the held row only; the key, tier, slots and main upgrade remain as the constructor made
// them.
void CharacterData::set_Record(const UnitRecord* row) { record = HoldRow(row); }

// ---- Level and variant

int32_t CharacterData::GetLevel() const { return stats->GetLevel(); }

void CharacterData::SetLevel(int32_t level) { stats->SetLevel(level); }

int32_t CharacterData::GetCharacterId() const { return stats->GetCharacterId(); }

int32_t CharacterData::get_CurrentVariant() const {
    // The variant is the upper half of the 64-bit identity: 0x0000000200000007 gives 2.
    return static_cast<int32_t>(static_cast<uint64_t>(stats->GetIdentity()) >> 32);
}

void CharacterData::SetCurrentVariant(int32_t variant) { stats->SetSecondNumber(variant); }

// ---- Server update

void CharacterData::UpdateFromServer(int32_t level, int32_t copies, const JsonObject* abilities, int32_t mainUpgradeLevel,
                                     int32_t variant, const std::vector<int32_t>* newVariants) {
    SetLevel(level);
    count = copies;
    if (record == nullptr) {
        // The original fails here on the missing slots; keep what needs no row.
        Warn("CharacterData.UpdateFromServer: character " + std::to_string(GetCharacterId()) +
             " has no table row; level and count stored, slots and main upgrade skipped");
    } else {
        // Null abilities leave the slot levels untouched, while the main upgrade level is still
        // taken.
        if (abilities != nullptr) {
            if (record->get_KindBit()) {
                for (int32_t number = 0; number < 4; ++number) UpdateAbilityFromServer(number, abilities);
            } else {
                UpdateAbilityFromServer(6, abilities);
            }
        }
        mainUpgrade->set_Level(mainUpgradeLevel);
    }
    // New variants must be added before the search below, so that a variant granted in this same
    // update can be selected at once. Repeated entries are not filtered out and do not disturb the
    // search.
    if (newVariants != nullptr) variants.insert(variants.end(), newVariants->begin(), newVariants->end());
    if (std::find(variants.begin(), variants.end(), variant) != variants.end()) {
        SetCurrentVariant(variant);
    } else {
        Warn("CharacterData.UpdateFromServer: character " + std::to_string(GetCharacterId()) + " does not own variant " +
             std::to_string(variant) + "; variant 0 is used");
        SetCurrentVariant(0);
    }
}

// ---- Level-up rules

int32_t CharacterData::GetMaxLevel() const {
    const UpgradeTypeRecord* type = UpgradeTable::get_Instance()->GetTypeRow(tier);
    // A tier without a row gives 0, which makes GetNextLevelCost unpayable and CanLevelUp false.
    return type != nullptr ? type->get_MaxLevel() : 0;
}

int32_t CharacterData::GetNextLevelCost() const {
    int32_t level = GetLevel();
    // The level must be below the maximum because the cost is read from the row of the level to be
    // reached: at level 3 that is row 4.
    if (level < 0 || level >= GetMaxLevel()) return kUnpayableCost;
    // Copies are what a level costs: the row's required count.
    const UpgradeLevelRecord* row = UpgradeTable::get_Instance()->GetLevelRow(level + 1, tier);
    return row != nullptr ? row->get_RequiredCount() : kUnpayableCost;
}

bool CharacterData::CanLevelUp() const { return GetLevel() < GetMaxLevel() && count >= GetNextLevelCost(); }

int32_t CharacterData::RollMatchedLevel(const CharacterData& target, const CharacterData& reference, int32_t spread) {
    return RollMatchedLevel(target, reference, spread,
                            [](int32_t min, int32_t max) { return ZazavEngine::Random::Range(min, max); });
}

// Picks a level for the target that is comparable to the reference, counting each tier of
// difference as two levels. A reference of tier 3 and level 5 against a target of tier 2 gives (3
// - 2) * 2 + 5 = 7, and a spread of 2 then calls range with 5 and 9. With a reference of tier 1
// and level 3 against a target of tier 3, the sum is -1 and is raised to 1. A reference of lower
// tier is not rolled at all.
int32_t CharacterData::RollMatchedLevel(const CharacterData& target, const CharacterData& reference, int32_t spread,
                                        const RandomRange& range) {
    int32_t base = std::max(Wrap((static_cast<int64_t>(reference.tier) - target.tier) * 2 + reference.GetLevel()), 1);
    if (reference.tier >= target.tier)
        base = range(Wrap(static_cast<int64_t>(base) - spread), Wrap(static_cast<int64_t>(base) + spread));
    // The lower bound is applied last, so the result is at least 1 even if the roll went below it
    // or the target's maximum is 0.
    return std::max(std::min(base, target.GetMaxLevel()), 1);
}

// ---- New-character flags

std::string CharacterData::PlayerFlagKey() const { return kPlayerFlagPrefix + ToUtf8(SessionAccess::Get().GetPlayerId()); }

std::string CharacterData::CharacterFlagKey() const {
    return kCharacterFlagPrefix + ToUtf8(SessionAccess::Get().GetPlayerId()) + "_" + std::to_string(GetCharacterId());
}

// The character flag has three states: absent (read as -1), 0 for new and 1 for seen. As long as
// the player flag is absent, a refresh marks the character as seen. The player flag is not set
// here, so existing characters need their refresh before MarkNewFlagsReady is called; one
// refreshed later can be flagged as new.
void CharacterData::RefreshNewFlag() {
    using ZazavEngine::PlayerPrefs;
    if (PlayerPrefs::GetInt(PrefKey(PlayerFlagKey()), -1) == -1) {
        // Characters the player had before the flags existed never show as new.
        PlayerPrefs::SetInt(PrefKey(CharacterFlagKey()), 1);
        PlayerPrefs::Save();
        return;
    }
    // Only a character with copies but no level yet, and without a flag, becomes new; a seen one
    // cannot turn new again.
    if (GetLevel() <= 0 && count > 0 && PlayerPrefs::GetInt(PrefKey(CharacterFlagKey()), -1) == -1) {
        PlayerPrefs::SetInt(PrefKey(CharacterFlagKey()), 0);
        PlayerPrefs::Save();
    }
}

bool CharacterData::IsNew() const { return ZazavEngine::PlayerPrefs::GetInt(PrefKey(CharacterFlagKey()), -1) == 0; }

void CharacterData::MarkSeen() {
    using ZazavEngine::PlayerPrefs;
    // Only 0 moves to 1. An absent flag stays absent, so a later RefreshNewFlag can still raise
    // it.
    if (PlayerPrefs::GetInt(PrefKey(CharacterFlagKey()), -1) != 0) return;
    PlayerPrefs::SetInt(PrefKey(CharacterFlagKey()), 1);
    PlayerPrefs::Save();
}

void CharacterData::MarkNewFlagsReady() {
    using ZazavEngine::PlayerPrefs;
    // Must build the same key as PlayerFlagKey, or RefreshNewFlag would never find the flag.
    PlayerPrefs::SetInt(PrefKey(kPlayerFlagPrefix + ToUtf8(SessionAccess::Get().GetPlayerId())), 1);
    PlayerPrefs::Save();
}

// Appends to the caller's text and returns a copy of all of it, earlier content included. Each
// indent step is two spaces, and a negative indent counts as 0.
Text CharacterData::AppendDebugText(Text& text, int32_t indent) const {
    text.append(static_cast<size_t>(std::max(indent, 0)) * 2, u' ');
    text += u"[Character key=";
    text += key;
    text += u" level=";
    AppendDecimal(text, GetLevel());
    text += u" canLevelUp=";
    text += CanLevelUp() ? u"True" : u"False";
    text += u"]\n";
    return text;
}

// ---- Ability slots and upgrade state

int32_t CharacterData::SlotPosition(int32_t number) {
    // By number 0..6: 2 the same position, 3 none, 4 position 0.
    static constexpr int32_t kRule[7] = {2, 2, 2, 2, 2, 3, 4};
    if (number < 0 || number > 6) return -1;
    switch (kRule[number]) {
    case 2: return number;
    case 4: return 0;
    default: return -1;
    }
}

CharacterAbilitySlot* CharacterData::GetAbilitySlot(int32_t number) const {
    int32_t position = SlotPosition(number);
    // The position can exceed the slots present: number 4 maps to position 4, which a four-slot
    // character lacks, so the result is null. In a one-slot character the numbers 0 and 6 reach
    // the same slot.
    if (position < 0 || static_cast<size_t>(position) >= abilitySlots.size()) return nullptr;
    return abilitySlots[static_cast<size_t>(position)].get();
}

int32_t CharacterData::GetAbilitySlotLevel(int32_t number) const {
    const CharacterAbilitySlot* slot = GetAbilitySlot(number);
    return slot != nullptr ? slot->get_Level() : 0;
}

CharacterAbilitySlot* CharacterData::SetAbilitySlotLevel(int32_t number, int32_t level) {
    CharacterAbilitySlot* slot = GetAbilitySlot(number);
    if (slot != nullptr) slot->set_Level(level);
    return slot;
}

// Takes the dictionary of all abilities and picks the slot's own entry by ability id. A missing or
// empty entry only warns and keeps the level.
void CharacterData::UpdateAbilityFromServer(int32_t number, const JsonObject* entries) {
    CharacterAbilitySlot* slot = GetAbilitySlot(number);
    // A slot without an ability row has nothing to take from the server.
    if (slot == nullptr || slot->GetAbility() == nullptr) return;
    const LinkedRecord& row = *slot->GetAbility();
    const JsonObjectRef& entry = JsonDict::GetDict(entries, DecimalU64(row.get_Id()));
    if (entry == nullptr || entry->Count() == 0) {
        Warn("CharacterData.UpdateAbilityFromServer: character " + std::to_string(GetCharacterId()) + " has no entry for ability " +
             std::to_string(row.get_Id()) + " (" + ToUtf8(row.get_Text()) + ")");
        return;
    }
    Text name = JsonDict::GetString(entry, kAbilityNameKey, Text());
    // The name has to match the row's text as well as the id before the level is accepted. An
    // entry without a level keeps the current one, which is passed as the default.
    if (name == row.get_Text()) {
        slot->set_Level(JsonDict::GetInt(entry, kAbilityLevelKey, slot->get_Level()));
    } else {
        Warn("CharacterData.UpdateAbilityFromServer: ability " + std::to_string(row.get_Id()) + " (" + ToUtf8(row.get_Text()) +
             ") came as \"" + ToUtf8(name) + "\"; its level is kept");
    }
}

// A slot it returns has an ability row, which GetAbilityTextById relies on when it dereferences
// the row unchecked.
CharacterAbilitySlot* CharacterData::FindSlotById(uint64_t abilityId) const {
    for (const auto& slot : abilitySlots)
        if (slot->GetAbility() != nullptr && slot->GetAbility()->get_Id() == abilityId) return slot.get();
    return nullptr;
}

// Unlike UpdateAbilityFromServer, this expects the single ability's entry and does not compare
// names.
void CharacterData::UpdateAbilityById(uint64_t abilityId, const JsonObject* entry) {
    CharacterAbilitySlot* slot = FindSlotById(abilityId);
    if (slot == nullptr) {
        Warn("CharacterData.UpdateAbilityById: no slot holds ability " + std::to_string(abilityId) + " of character " +
             std::to_string(GetCharacterId()));
        return;
    }
    slot->set_Level(JsonDict::GetInt(entry, kAbilityLevelKey, slot->get_Level()));
}

Text CharacterData::GetAbilityTextById(uint64_t abilityId) const {
    const CharacterAbilitySlot* slot = FindSlotById(abilityId);
    return slot != nullptr ? slot->GetAbility()->get_Text() : Text(kUnknownAbilityText);
}

int32_t CharacterData::GetAbilityLevelById(uint64_t abilityId) const {
    const CharacterAbilitySlot* slot = FindSlotById(abilityId);
    return slot != nullptr ? slot->get_Level() : 0;
}

int32_t CharacterData::GetAbilityLevelByText(TextView text) const {
    for (const auto& slot : abilitySlots)
        if (slot->GetAbility() != nullptr && slot->GetAbility()->get_Text() == text) return slot->get_Level();
    // A text that no slot holds counts as level 1, whereas the lookup by id answers 0.
    return 1;
}

int32_t CharacterData::GetChainedAbilityLevel(TextView text) const {
    // Walks the chain instead of recursing; a key met again ends it, so
    // looping table data cannot run away.
    std::unordered_set<Text, TextHash, std::equal_to<>> visited;
    Text current(text);
    visited.insert(current);
    // The result is the highest level along the chain. If A leads to B and B to C, and only B sits
    // in a slot, at level 4, the levels seen are 1, 4 and 1 and the answer is 4.
    int32_t best = GetAbilityLevelByText(current);
    for (;;) {
        const LinkedRecord* row = AbilityTable::get_Instance()->Get(current);
        if (row == nullptr) break;
        current = row->get_NextKey();
        // A chain from A to B and back to A stops here, when the second A is already in the set.
        if (!visited.insert(current).second) break;
        best = std::max(best, GetAbilityLevelByText(current));
    }
    return best;
}

// The checks form a ladder: locked, not owned, maxed, capped, then cost. Each early return leaves
// the later fields at their defaults, so the cost is filled in only for a track that passed all
// the earlier checks.
UpgradeState CharacterData::GetUpgradeState(const UpgradeLevel& track) const {
    UpgradeState state;
    if (!track.IsUnlocked()) return state;
    state.unlocked = true;
    if (GetLevel() <= 0) return state;
    state.owned = true;
    if (track.IsMaxLevel()) {
        state.maxed = true;
        return state;
    }
    ISessionAccess& session = SessionAccess::Get();
    if (track.ReachesLevelCap(session)) {
        state.capped = true;
        return state;
    }
    // The cost is set even when it cannot be paid. With a cost of 50, a counter of 50 is enough
    // and 49 is not.
    state.cost = track.GetNextCost();
    // A track without a material counter (no type-matrix cell) can never be paid.
    state.affordable = track.get_MaterialIndex() >= 0 && session.GetArrayValue(track.get_MaterialIndex()) >= state.cost;
    return state;
}

bool CharacterData::HasAnyUpgrade() const {
    // A character built without a table row has no main upgrade, hence the null test; its empty
    // slot list then makes the answer false.
    if (mainUpgrade != nullptr && GetUpgradeState(*mainUpgrade).CanUpgrade()) return true;
    for (const auto& slot : abilitySlots)
        if (slot->GetAbility() != nullptr && slot->IsUnlocked() && GetUpgradeState(*slot).CanUpgrade()) return true;
    return false;
}

bool AbilityUnlock::IsUnlocked(const CharacterData& data) const
{
    return data.GetCount() >= requiredLevel;
}

} // namespace zz::game
