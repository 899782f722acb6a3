#pragma once
// The player-side model of one playable character: what the player owns of
// it (level, collected copies, chosen variant, upgrade levels of its
// abilities) joined to the character's row of the character table. The
// session manager keeps one per character id 0..255 and updates them from
// server replies; screens, the battle set-up and a fighting unit read them
// (the unit shares the model's stats object).
//
// A model whose id has no row stays minimal: default key, tier 1, no slots,
// no unlocks, no main track. Main thread only.
//
// Sections: construction and fields; level and variant; server update;
// level-up rules; new-character flags; ability slots and upgrade state.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/combat/CharacterAbilitySlot.h"
#include "game/data/models/AbilityUnlock.h"
#include "game/data/models/upgrade/UpgradeLevel.h"
#include "game/data/models/upgrade/UpgradeState.h"
#include "game/network/encoding/KernelText.h"

namespace zz::game {

class CharacterStats;
class JsonObject;
class LinkedRecord;
class UnitRecord;

// The character's own upgrade track; always unlocked.
class MainUpgradeTrack final : public UpgradeLevel {
public:
    MainUpgradeTrack() = default;
    // Level 1 and the material of the type-matrix cell (type index, 0, kind
    // bit), -1 without a cell.
    explicit MainUpgradeTrack(const UnitRecord& record);
    bool IsUnlocked() const override { return true; }
};

class CharacterData {
public:
    // A uniform integer in [min, max), as ZazavEngine.Random.Range gives it.
    using RandomRange = std::function<int32_t(int32_t, int32_t)>;

    static constexpr const char16_t* kDefaultKey = u"UnknownCharacter";
    static constexpr const char16_t* kAbilityNameKey = u"name";
    static constexpr const char16_t* kAbilityLevelKey = u"level";
    static constexpr const char16_t* kUnknownAbilityText = u"UnknownAbility";
    static constexpr const char* kPlayerFlagPrefix = "NewCharacterFlags_";
    static constexpr const char* kCharacterFlagPrefix = "NewCharacter_";

    explicit CharacterData(int32_t id);
    ~CharacterData();
    CharacterData(const CharacterData&) = delete;
    CharacterData& operator=(const CharacterData&) = delete;

    // ---- Fields
    const Text& get_Key() const { return key; }
    int32_t get_Tier() const { return tier; }
    int32_t get_Count() const { return count; }
    void set_Count(int32_t value) { count = value; }
    int32_t get_ServerValue() const { return serverValue; }
    void set_ServerValue(int32_t value) { serverValue = value; }
    const UnitRecord* get_Record() const { return record.get(); }
    // Keeps a copy of the row (null clears it).
    void set_Record(const UnitRecord* row);
    CharacterStats& get_Stats() const { return *stats; }
    // For a unit that fights with these stats and may outlive the model.
    const std::shared_ptr<CharacterStats>& get_StatsRef() const { return stats; }
    // Null for a model without a row.
    UpgradeLevel* get_MainUpgrade() const { return mainUpgrade.get(); }
    void set_MainUpgrade(std::unique_ptr<UpgradeLevel> track) { mainUpgrade = std::move(track); }
    const std::vector<int32_t>& get_Variants() const { return variants; }
    void set_Variants(std::vector<int32_t> value) { variants = std::move(value); }
    const std::vector<AbilityUnlock>& get_Unlocks() const { return unlocks; }
    const std::vector<std::unique_ptr<CharacterAbilitySlot>>& get_AbilitySlots() const { return abilitySlots; }

    // The names other features use.
    const Text& get_Id() const { return get_Key(); }
    int32_t get_Level() const { return get_Tier(); }
    int32_t get_PackedHigh() const { return get_CurrentVariant(); }
    bool HasNoCount() const { return IsLocked(); }
    int32_t GetProgressValue() const { return GetCharacterId(); }
    int32_t GetCount() const { return GetLevel(); }

    // ---- Level and variant (held by the stats)
    int32_t GetLevel() const;
    void SetLevel(int32_t level);
    void ResetLevel() { SetLevel(0); }
    int32_t GetCharacterId() const;
    int32_t get_CurrentVariant() const;
    void SetCurrentVariant(int32_t variant);

    // ---- Server update. `abilities` (may be null) holds the ability
    // entries by ability id; `newVariants` (may be null) joins the owned
    // variants. A model without a row stores level and count only (and the
    // variants), with a warning.
    void UpdateFromServer(int32_t level, int32_t copies, const JsonObject* abilities, int32_t mainUpgradeLevel, int32_t variant,
                          const std::vector<int32_t>* newVariants);

    // ---- Level-up rules (the upgrade table's rows of the tier)
    int32_t GetMaxLevel() const;
    // Copies needed for the next level; kUnpayableCost at or past the
    // maximum, for a negative level or without a level row.
    int32_t GetNextLevelCost() const;
    bool IsMaxLevel() const { return GetLevel() >= GetMaxLevel(); }
    bool CanLevelUp() const;
    bool IsOwned() const { return GetLevel() > 0 || count > 0; }
    bool IsLocked() const { return GetLevel() <= 0; }
    // A level for `target` matched to `reference`, in [1, target's maximum]
    // (1 when that maximum is below 1); random only when the reference's
    // tier is not below the target's.
    static int32_t RollMatchedLevel(const CharacterData& target, const CharacterData& reference, int32_t spread);
    static int32_t RollMatchedLevel(const CharacterData& target, const CharacterData& reference, int32_t spread,
                                    const RandomRange& range);

    // ---- New-character flags (player preferences): per character -1
    // absent, 0 new and not yet seen, 1 seen.
    void RefreshNewFlag();
    bool IsNew() const;
    void MarkSeen();
    static void MarkNewFlagsReady();

    // One line: indent, key, level and whether it can level up.
    Text AppendDebugText(Text& text, int32_t indent) const;

    // ---- Ability slots. Numbers 0-4 address that position, 6 position 0,
    // anything else nothing.
    static int32_t SlotPosition(int32_t number);
    CharacterAbilitySlot* GetAbilitySlot(int32_t number) const;
    int32_t GetAbilitySlotLevel(int32_t number) const;
    CharacterAbilitySlot* SetAbilitySlotLevel(int32_t number, int32_t level);
    void UpdateAbilityFromServer(int32_t number, const JsonObject* entries);
    void UpdateAbilityById(uint64_t abilityId, const JsonObject* entry);
    Text GetAbilityTextById(uint64_t abilityId) const;
    // 0 when no slot holds the ability.
    int32_t GetAbilityLevelById(uint64_t abilityId) const;
    // 1 when no slot holds an ability of that text.
    int32_t GetAbilityLevelByText(TextView text) const;
    // The highest level along the chain of next keys from the text; a chain
    // that comes back to a key ends there.
    int32_t GetChainedAbilityLevel(TextView text) const;
    UpgradeState GetUpgradeState(const UpgradeLevel& track) const;
    bool HasAnyUpgrade() const;

private:
    std::string PlayerFlagKey() const;
    std::string CharacterFlagKey() const;
    CharacterAbilitySlot* FindSlotById(uint64_t abilityId) const;

    std::shared_ptr<CharacterStats> stats;
    Text key;
    int32_t tier = 1;
    int32_t count = 0;
    std::vector<std::unique_ptr<CharacterAbilitySlot>> abilitySlots;
    std::vector<AbilityUnlock> unlocks;
    std::unique_ptr<UpgradeLevel> mainUpgrade;
    std::shared_ptr<const UnitRecord> record;
    int32_t serverValue = 0;
    std::vector<int32_t> variants;
};

// The name other features use for the model.
using OwnedUnit = CharacterData;

} // namespace zz::game
