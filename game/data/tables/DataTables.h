#pragma once
// The data-table singletons. Each table reads its lists from one table file
// into fresh list wrappers and swaps them in only when every list was read
// (and the table accepts them), so a bad file keeps the previous rows; the
// wrappers exist from construction, so a table without its file is empty,
// never missing. Main thread only.
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <cstdint>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "game/data/RowTableBase.h"
#include "game/data/records/TableRecords.h"
#include "game/data/tables/PairEffect.h"
#include "game/data/tables/TableFileLoader.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/kernel/Fixed.h"
#include "game/simulation/kernel/FrameState.h"

namespace zz::game {

// The simulation's name registry under the name the tables use.
using NameHashRegistry = NameHashTable;

// The pattern every table follows. `Self` names its file (kFileName) and may
// hide Accept (check fresh lists before the swap) and OnLoaded (indexes).
template <class Self, class... Lists>
class ListTable : public DataTableBase {
public:
    using ListSet = std::tuple<Lists...>;

    // Created on first use; the slot is set before Init runs.
    static Self* get_Instance() {
        if (s_Instance == nullptr) {
            s_Instance = new Self();
            s_Instance->Init();
        }
        return s_Instance;
    }
    static Self* InstanceIfExists() { return s_Instance; }
    // Makes sure the singleton exists, then Init once.
    static void Load() {
        if (s_Instance == nullptr) s_Instance = new Self();
        s_Instance->Init();
    }
    // The restart flow and tests: the next use builds a fresh table.
    static void ResetInstance() {
        delete s_Instance;
        s_Instance = nullptr;
    }

    virtual void Init() {
        LoadTable(TableFileLoader::FixedFileNames()[Self::kFileIndex],
                  [this](GameBinaryReader& r) { return static_cast<Self*>(this)->Read(r); });
    }
    // False as soon as a list fails; the rows held so far stay.
    bool Read(GameBinaryReader& reader) {
        ListSet fresh;
        bool ok = std::apply([&](auto&... list) { return (list.Read(reader) && ...); }, fresh);
        return ok && Adopt(std::move(fresh));
    }
    // The fresh lists replace the held ones when the table accepts them.
    bool Adopt(ListSet fresh) {
        if (!static_cast<Self*>(this)->Accept(fresh)) return false;
        // Moving keeps every row where it is, so the old indexes stay valid
        // over the retired lists until the new ones are built.
        retired_ = std::move(lists_);
        lists_ = std::move(fresh);
        hasRetired_ = true;
        return true;
    }
    // No built-in copy: the rows stay until the next read.
    void ClearRows() override { static_cast<Self*>(this)->LoadBuiltIn(); }
    // Rows that fail to index give the previous lists back (the previous
    // indexes point into them), and the error goes on.
    void OnTableLoaded() override {
        try {
            static_cast<Self*>(this)->OnLoaded();
        } catch (...) {
            if (hasRetired_) lists_ = std::move(retired_);
            DropRetired();
            throw;
        }
        DropRetired();
    }
    void LoadBuiltIn() {}
    void OnLoaded() {}
    bool Accept(const ListSet&) const { return true; }

    template <size_t I> const auto& List() const { return std::get<I>(lists_); }
    template <size_t I> const auto& Rows() const { return std::get<I>(lists_).get_Rows(); }

protected:
    ListSet lists_;
    static inline Self* s_Instance = nullptr;

    void DropRetired() {
        retired_ = ListSet();
        hasRetired_ = false;
    }

private:
    ListSet retired_;
    bool hasRetired_ = false;
};

// First row of `rows` that matches, in file order, or null.
template <class Rows, class Match>
const typename Rows::value_type* FindFirst(const Rows& rows, Match match) {
    for (const auto& row : rows)
        if (match(row)) return &row;
    return nullptr;
}

// Abilities, their skills, passives and passive groups, the 6 x 6 pair
// matrix between two kinds and the 14 x 6 kind-flag matrix.
class AbilityTable : public ListTable<AbilityTable, LinkedRecordList, SkillRecordList, PassiveRecordList, PassiveGroupRecordList,
                                      PairEffectRecordList, IndexedFlagsRecordList, AbilityExtraRecordList> {
public:
    static constexpr size_t kFileIndex = 0;
    template <class V> using KeyMap = std::unordered_map<Text, V, TextHash, std::equal_to<>>;
    using PairMatrixCells = std::array<std::array<std::unique_ptr<PairEffect>, 6>, 6>;
    using FlagMatrixCells = std::array<std::array<bool, 6>, 14>;

    static constexpr const char* kMissingAbility = "AbilityTable: no ability with key ";
    static constexpr const char* kMissingAbilityId = "AbilityTable: no ability with id ";
    static constexpr const char* kMissingGroup = "AbilityTable: no passive group with key ";
    static constexpr const char* kMissingSkill = "AbilityTable: a missing skill of ability ";
    static constexpr const char* kBadPairKinds = " and ";
    static constexpr const char* kBadPairKindsEnd = " is no pair of kinds 1 to 6";
    static constexpr const char* kBadPairRow = "AbilityTable: pair effect asked for row kind ";
    static constexpr const char* kBadPairRowEnd = ", not a kind 1 to 6";

    AbilityTable();
    void Init() override;
    void OnLoaded();

    const LinkedRecordList& get_Abilities() const { return List<0>(); }
    const SkillRecordList& get_SkillList() const { return List<1>(); }
    const PassiveRecordList& get_Passives() const { return List<2>(); }
    const PassiveGroupRecordList& get_PassiveGroups() const { return List<3>(); }
    const PairEffectRecordList& get_PairEffects() const { return List<4>(); }
    const IndexedFlagsRecordList& get_KindFlags() const { return List<5>(); }
    const std::vector<SkillRecord>& get_Skills() const { return Rows<1>(); }
    const std::vector<AbilityExtraRecord>& get_Extras() const { return Rows<6>(); }
    const KeyMap<const LinkedRecord*>& get_AbilitiesByKey() const { return abilitiesByKey_; }
    const KeyMap<const SkillRecord*>& get_SkillsByKey() const { return skillsByKey_; }
    const KeyMap<const PassiveRecord*>& get_PassivesByKey() const { return passivesByKey_; }
    const KeyMap<const PassiveGroupRecord*>& get_GroupsByKey() const { return groupsByKey_; }
    const FlagMatrixCells& get_FlagMatrix() const { return flagMatrix_; }
    const PairEffect* get_NeutralPair() const { return neutralPair_.get(); }
    const PairEffect* get_FallbackPair() const { return fallbackPair_.get(); }

    // A warning and null for a key no ability has.
    const LinkedRecord* Get(TextView key) const;
    // Null for ids of 0 or less without a message; a warning and null when no
    // ability has the id.
    const LinkedRecord* FindById(int64_t id) const;
    const SkillRecord* GetSkill(TextView key) const;
    const PassiveRecord* GetPassive(TextView key) const;
    const PassiveGroupRecord* GetPassiveGroup(TextView key) const;
    // A missing passive of the group adds null.
    std::vector<const PassiveRecord*> GetGroupPassives(TextView key) const;
    // The groups a character has unlocked at the level; a character key no
    // unit has gives a warning and nothing.
    std::vector<std::vector<const PassiveRecord*>> GetCharacterGroupPassives(TextView characterKey, int32_t level) const;
    std::vector<const PassiveGroupRecord*> GetCharacterGroups(TextView characterKey, int32_t level) const;
    static std::vector<const LinkedRecord*> GetCharacterAbilities(TextView characterKey);
    static const LinkedRecord* GetCharacterMainAbility(TextView characterKey);
    // The summed strength of the ability's skills; a missing ability or
    // skill gives a warning and 0.
    int32_t GetAbilityStrength(TextView abilityKey, int32_t level, int32_t a, int32_t b, int32_t bonus) const;
    static int32_t ClassifyValue(Fixed value);
    static int32_t KindGroup(int32_t kind);
    static bool IsValidKind(int32_t kind) { return kind >= 1 && kind <= 6; }
    // Null where no row set the cell; the presets for the fixed answers.
    const PairEffect* GetPairEffect(int32_t rowKind, int32_t columnKind) const;
    // True for index 0 or 15 and for columns outside 1..6; an index outside
    // 1..14 otherwise is the index error.
    bool HasKindFlag(int32_t index, int32_t column) const;
    bool AllowsBranch(int32_t index, int32_t column) const { return HasKindFlag(index, column); }

    // The resource name holder's registration (not built yet: none).
    static inline std::function<void()> s_RegisterResourceNames;

private:
    KeyMap<const LinkedRecord*> abilitiesByKey_;
    KeyMap<const SkillRecord*> skillsByKey_;
    KeyMap<const PassiveRecord*> passivesByKey_;
    KeyMap<const PassiveGroupRecord*> groupsByKey_;
    PairMatrixCells pairMatrix_;
    std::unique_ptr<PairEffect> neutralPair_;
    std::unique_ptr<PairEffect> fallbackPair_;
    FlagMatrixCells flagMatrix_{};
};

// A skill's strength at (a, b): BaseStrength x ((a + 2b - 3) x GrowthPercentA
// + 100) / 10000 in wrapping 32-bit arithmetic; a null row is the
// null-reference error.
int32_t SkillStrength(const SkillRecord* skill, int32_t a, int32_t b);

class BattleModifierTable : public ListTable<BattleModifierTable, BattleModifierRecordList, BattleModifierSettingRecordList> {
public:
    static constexpr size_t kFileIndex = 1;
    const BattleModifierRecord* FindModifier(const Text& key) const { return FindFirst(Rows<0>(), [&](const auto& r) { return r.get_Key() == key; }); }
    const BattleModifierSettingRecord* FindSetting(const Text& key) const {
        return FindFirst(Rows<1>(), [&](const auto& r) { return r.get_Key() == key; });
    }
};

// A display row held by an entry of the display table's id array.
class DisplayEntry {
public:
    explicit DisplayEntry(const DisplayRecord* record) : record_(record) {}
    const DisplayRecord* get_Record() const { return record_; }

private:
    const DisplayRecord* record_;
};

// The kinds of loadable model; the member names are the IdText of model rows.
enum class ModelKind : int32_t { None = 0, Character = 1, Weapon = 2, Pet = 3, Costume = 4, Effect = 5, Stage = 6 };

// The items screens show, by id and key, and the model rows they refer to.
class DisplayTable : public ListTable<DisplayTable, DisplayRecordList, ModelAssetRecordList> {
public:
    static constexpr size_t kFileIndex = 2;
    static constexpr const char* kUnknownModelKind = "DisplayTable: no model kind named ";
    // Ids index the entries; a file with a larger one is refused.
    static constexpr int32_t kMaxDisplayId = 1 << 20;
    void OnLoaded();
    // The entry at the id (null for a gap); an id outside the array is the
    // index error.
    const DisplayEntry* GetEntry(int32_t id) const;
    const DisplayEntry* FindEntryByKey(TextView key) const;
    const DisplayRecord* FindDisplayByKey(TextView key) const {
        return FindFirst(Rows<0>(), [&](const auto& r) { return r.get_Key() == key; });
    }
    // The model row of the entry's ModelKey; an id outside the array or a gap
    // is an error unless there are no model rows at all.
    const ModelAssetRecord* FindModelForEntry(int32_t id) const;
    const ModelAssetRecord* FindModelById(int32_t id) const { return FindFirst(Rows<1>(), [&](const auto& r) { return r.get_Id() == id; }); }
    const ModelAssetRecord* FindModelByKey(TextView key) const {
        return FindFirst(Rows<1>(), [&](const auto& r) { return r.get_Key() == key; });
    }
    const ModelAssetRecord* FindModelByKind(int32_t kind) const;
    // 0 and a warning for a name no member has (exact, case-sensitive).
    static int32_t GetModelKind(TextView name);
    // The member's name; a value without a member gives its digits.
    static Text ModelKindName(int32_t kind);
    int32_t get_EntryCount() const { return static_cast<int32_t>(entries_.size()); }

private:
    std::vector<std::unique_ptr<DisplayEntry>> entries_;
};

// The upgradable tracks; 0 and Count are no type.
enum class UpgradeType : int32_t { None = 0, Attack = 1, Defence = 2, Health = 3, Skill = 4, Count = 5 };

// Upgrade types 1..4 with their maximum levels, each type's level rows in a
// grid, and the level costs.
class UpgradeTable : public ListTable<UpgradeTable, UpgradeTypeRecordList, UpgradeLevelRecordList, LevelCostRecordList> {
public:
    static constexpr size_t kFileIndex = 4;
    static constexpr int32_t kTypeSlots = 5;
    static constexpr const char* kBadType = "UpgradeTable: type row of no upgrade type: ";
    static constexpr const char* kBadLevel = "UpgradeTable: level ";
    static constexpr const char* kBadLevelOf = " of ";
    static constexpr const char* kBadLevelMax = " lies outside 1 to its maximum level ";

    // The type rows' read result does not count; the cost rows' does.
    bool Read(GameBinaryReader& reader);
    void OnLoaded();

    // t outside 0..4 is the index error.
    const UpgradeTypeRecord* GetTypeRow(int32_t type) const;
    // Null where no row; t outside 0..4 or a level outside 1..MaxLevel is the
    // index error.
    const UpgradeLevelRecord* GetLevelRow(int32_t level, int32_t type) const;
    const UpgradeTypeRecord* GetTypeRow(UpgradeType type) const { return GetTypeRow(static_cast<int32_t>(type)); }
    const UpgradeLevelRecord* GetLevelRow(int32_t level, UpgradeType type) const { return GetLevelRow(level, static_cast<int32_t>(type)); }
    const LevelCostRecord* FindCost(int32_t level) const;
    int32_t get_MaxLevel() const { return maxLevel_; }
    void set_MaxLevel(int32_t value) { maxLevel_ = value; }
    int32_t get_MaxCostLevel() const { return maxCostLevel_; }
    void set_MaxCostLevel(int32_t value) { maxCostLevel_ = value; }
    // The name an upgrade type has in messages.
    static std::string TypeName(int32_t type);

private:
    int32_t maxLevel_ = 1;
    int32_t maxCostLevel_ = 1;
    std::array<const UpgradeTypeRecord*, kTypeSlots> types_{};
    std::vector<const UpgradeLevelRecord*> grid_ = std::vector<const UpgradeLevelRecord*>(kTypeSlots, nullptr); // [t * MaxLevel + level - 1]
};

class TeamSlotTable : public ListTable<TeamSlotTable, TeamSlotRecordList> {
public:
    static constexpr size_t kFileIndex = 5;
    // Slot 3 gives null; 0..2 the row stored there or null; else out of range.
    const TeamSlotRecord* GetSlot(int32_t slot) const {
        if (slot == 3) return nullptr;
        if (slot < 0 || slot > 2) throw std::out_of_range("team slot out of range");
        return slots_[static_cast<size_t>(slot)];
    }
    // A slot outside 0..2 rejects the whole file before it replaces anything.
    bool Accept(const ListSet& fresh) const {
        for (const TeamSlotRecord& row : std::get<0>(fresh).get_Rows())
            if (row.get_Slot() < 0 || row.get_Slot() > 2) throw std::out_of_range("team slot row out of range");
        return true;
    }
    void OnLoaded() {
        slots_ = {};
        for (const TeamSlotRecord& row : Rows<0>()) slots_[static_cast<size_t>(row.get_Slot())] = &row;
    }

private:
    std::array<const TeamSlotRecord*, 3> slots_{};
};

// Per unit key the visual rows of levels 0..40, gaps filled from the lowest
// defined level, and the unit visuals by name.
class UnitVisualTable : public ListTable<UnitVisualTable, UnitVisualRecordList, UnitLevelVisualRecordList> {
public:
    static constexpr size_t kFileIndex = 6;
    static constexpr int32_t kLevels = 41;
    using LevelArray = std::array<const UnitLevelVisualRecord*, kLevels>;
    static constexpr const char* kDuplicateLevel = "UnitVisualTable: a second row for unit ";
    static constexpr const char* kDuplicateLevelAt = " at level ";

    // The level rows are read only when the visual rows were.
    bool Read(GameBinaryReader& reader);
    void OnLoaded();
    const UnitVisualRecord* FindVisual(TextView key) const {
        return FindFirst(Rows<0>(), [&](const auto& r) { return r.get_UnitName() == key; });
    }
    // Null for a key without levels; a level outside 0..40 is the index error.
    const UnitLevelVisualRecord* GetLevelVisual(TextView unitKey, int32_t level) const;

private:
    // Built afresh on every load, so a reload neither warns about the rows
    // of the last one nor keeps levels the new file lacks.
    std::unordered_map<Text, LevelArray, TextHash, std::equal_to<>> levels_;
};

class IndexedRowTable : public ListTable<IndexedRowTable, StageRecordList, PlayerLevelRecordList> {
public:
    static constexpr size_t kFileIndex = 7;
    const StageRecord* GetRow(int32_t position) const { return At(Rows<0>(), position); }
    const PlayerLevelRecord* GetPlayerLevelRow(int32_t position) const { return At(Rows<1>(), position); }
    // EnabledStageCount: the stages whose Enabled is set, as OnLoaded counted.
    int32_t get_EnabledStageCount() const { return enabledStages_; }
    void set_EnabledStageCount(int32_t count) { enabledStages_ = count; }
    void OnLoaded() {
        enabledStages_ = 0;
        for (const StageRecord& row : Rows<0>())
            if (row.get_Enabled()) ++enabledStages_;
    }

private:
    template <class R> static const typename R::value_type* At(const R& rows, int32_t position) {
        if (position < 0 || static_cast<size_t>(position) >= rows.size()) return nullptr;
        return &rows[static_cast<size_t>(position)];
    }
    int32_t enabledStages_ = 0;
};

// Rows by two type indexes (0..2) and a kind bit, and the rows by SortOrder.
class TypeMatrixTable : public ListTable<TypeMatrixTable, TypeMatrixRecordList> {
public:
    static constexpr size_t kFileIndex = 8;
    void OnLoaded();
    int32_t get_Count() const { return static_cast<int32_t>(Rows<0>().size()); }
    const TypeMatrixRecord* GetRow(int32_t position) const;
    const std::vector<const TypeMatrixRecord*>& get_SortedRows() const { return sorted_; }
    const TypeMatrixRecord* FindById(int32_t id) const { return FindFirst(Rows<0>(), [&](const auto& r) { return r.get_Id() == id; }); }
    // Null when a or b is above 2; a negative index or a kind bit other than
    // 0 and 1 is the index error.
    const TypeMatrixRecord* Lookup(int32_t a, int32_t b, int32_t kindBit) const;

private:
    std::array<const TypeMatrixRecord*, 18> matrix_{}; // [a][b][1 - kind bit]
    std::vector<const TypeMatrixRecord*> sorted_;
};

class AchievementTable : public ListTable<AchievementTable, AchievementRecordList, AchievementStepRecordList> {
public:
    static constexpr size_t kFileIndex = 9;
    const AchievementRecord* FindAchievement(int32_t id) const { return FindFirst(Rows<0>(), [&](const auto& r) { return r.get_Id() == id; }); }
    const AchievementRecord* FindAchievementByKey(const Text& key) const {
        return FindFirst(Rows<0>(), [&](const auto& r) { return r.get_Key() == key; });
    }
    int32_t GetCounterType(const AchievementStepRecord& step) const {
        const AchievementRecord* a = FindAchievementByKey(step.get_AchievementKey());
        return a ? a->get_CounterType() : 0;
    }
    const AchievementStepRecord* FindStep(int32_t id) const { return FindFirst(Rows<1>(), [&](const auto& r) { return r.get_Id() == id; }); }
    const AchievementStepRecord* FindStepOf(int32_t achievementId, int32_t step) const {
        const AchievementRecord* a = FindAchievement(achievementId);
        if (a == nullptr) return nullptr;
        for (const AchievementStepRecord& row : Rows<1>())
            if (row.get_Step() == step && row.get_AchievementKey() == a->get_Key()) return &row;
        return nullptr;
    }
    int32_t get_StepCount() const { return static_cast<int32_t>(Rows<1>().size()); }
};

// Status effects by key; each row's Id is its position.
class StatusEffectTable : public ListTable<StatusEffectTable, StatusEffectRecordList> {
public:
    static constexpr size_t kFileIndex = 11;
    static constexpr const char* kDuplicateKey = "StatusEffectTable: repeated status effect key ";
    using KeyMap = std::unordered_map<Text, const StatusEffectRecord*, TextHash, std::equal_to<>>;
    void OnLoaded();
    const StatusEffectRecord* Get(TextView key) const;
    const StatusEffectRecord* TryGetTemplate(TextView key) const { return Get(key); }
    // The index error outside the list.
    const StatusEffectRecord& GetRow(int32_t position) const;
    const KeyMap& get_ByKey() const { return byKey_; }

private:
    KeyMap byKey_;
};

// Level steps: amounts and values by level and the level each of six
// unlock codes opens at.
class GroupedRowTable : public ListTable<GroupedRowTable, LevelStepRecordList> {
public:
    static constexpr size_t kFileIndex = 12;
    static constexpr int32_t kUnlockCodes = 6;
    static constexpr const char* kBadLevel = "GroupedRowTable: no amount for level ";
    static constexpr const char* kRepeatedCode = "GroupedRowTable: unlock code ";
    void OnLoaded();
    const LevelStepRecord* FindByLevel(int32_t level) const {
        return FindFirst(Rows<0>(), [&](const auto& r) { return r.get_Level() == level; });
    }
    int32_t GetAmount(int32_t level) const;
    int32_t SumAmounts(int32_t count, int32_t base) const;
    int32_t GetLevelForAmount(int32_t amount) const;
    int32_t GetValue(int32_t level) const;
    // 0 for code 6; the index error outside 0..6.
    int32_t GetUnlockLevel(int32_t code) const;
    int32_t get_MaxLevel() const { return maxLevel_; }
    void set_MaxLevel(int32_t value) { maxLevel_ = value; }
    static std::string UnlockCodeName(int32_t code);

private:
    std::array<int32_t, kUnlockCodes> unlockLevels_{};
    int32_t maxLevel_ = 0;
};

// The eleven reward groups of the stages, by group number 0..10.
class StageRewardTable : public ListTable<StageRewardTable, StageRewardRecordGroups> {
public:
    static constexpr size_t kFileIndex = 13;
    static constexpr int32_t kGroups = 11;
    void OnLoaded();
    const StageRewardRecordGroups& get_Groups() const { return List<0>(); }
    // The missing-key error outside 0..10.
    const SharedList<StageRewardRecord>& GetGroup(int32_t group) const;

private:
    std::unordered_map<int32_t, SharedList<StageRewardRecord>> byGroup_;
};

// The cyclic list of regions a player or a group can choose.
class RegionTable : public ListTable<RegionTable, RegionRecordList> {
public:
    static constexpr size_t kFileIndex = 14;
    static constexpr const char16_t* kNamePrefix = u"Region_";
    static constexpr const char16_t* kPlaceholder = u"-";
    int32_t get_Count() const { return static_cast<int32_t>(Rows<0>().size()); }
    // The index error outside the list.
    const Text& GetKey(int32_t position) const;
    int32_t FindIndex(TextView key) const;
    int32_t Next(int32_t position) const;
    int32_t Previous(int32_t position) const;
    Text GetDisplayName(int32_t position) const;
    Text GetDisplayNameByKey(TextView key) const;
    // The text localiser's format of a key without arguments; by default the
    // localisation table's text of the key.
    static inline std::function<Text(const Text& key)> s_FormatText;

private:
    bool EnabledAt(int32_t position) const { return Rows<0>()[static_cast<size_t>(position)].get_Enabled(); }
};

// The word filter: exact words and letter patterns (the word's letters in
// order, with filler between them) from its file, built while reading; loaded
// by its first use only.
class BannedWordTable : public ListTable<BannedWordTable, BannedWordRecordList> {
public:
    static constexpr size_t kFileIndex = 16;
    static constexpr float kClearSeconds = 300.0f;
    static constexpr size_t kMaxFoundWords = 1024;

    // Builds the words; a failed read keeps the previous ones.
    bool Read(GameBinaryReader& reader);
    bool IsBanned(TextView word);
    // The text is lower-cased and split at each space; a null text is the
    // null-reference error.
    bool ContainsBanned(NullableText text);
    bool ContainsBanned(TextView text);

    // The letters of `pattern` in order within `word`, with nothing but
    // filler (IsGapChar) between two letters. Linear in the word's length.
    static bool MatchesPattern(TextView pattern, TextView word);
    static bool IsGapChar(char16_t c);
    // Unicode's simple lower-case mapping, the same on every device.
    static Text ToLowerSimple(TextView text);
    static char16_t ToLowerSimple(char16_t c);

    const std::vector<Text>& get_ExactWords() const { return exact_; }
    const std::vector<Text>& get_Patterns() const { return patterns_; }
    const std::deque<Text>& get_FoundWords() const { return found_; }
    // Real time since start-up; the engine's clock by default.
    static inline std::function<float()> s_RealTime;
    int32_t get_PatternSearches() const { return searches_; }

private:
    // A pattern's letters with, per distinct letter, the states it advances.
    struct Compiled {
        Text letters;
        std::vector<std::pair<char16_t, uint64_t>> masks; // patterns of up to 63 letters
    };
    static Compiled Compile(const Text& letters);
    void ClearFoundWordsWhenDue();
    static bool Matches(const Compiled& pattern, TextView word);

    std::vector<Text> exact_;
    std::vector<Text> patterns_; // empty for exact rows
    std::vector<Compiled> compiled_;
    std::deque<Text> found_;
    float lastClearing_ = 0;
    int32_t searches_ = 0;
};

// Guide steps by step id and the battle lineups. Reads the cached file on
// every Init, without registering its name.
class AsyncRowTable : public ListTable<AsyncRowTable, GuideStepRecordList, LineupRecordList> {
public:
    static constexpr size_t kFileIndex = 18;
    static constexpr int32_t kSteps = 128;
    void Init() override;
    // Both lists are read even when the first fails; true when both were.
    bool Read(GameBinaryReader& reader);
    int32_t GetStepPosition(int32_t stepId) const;
    // The index error without guide rows.
    int32_t GetLastStepNumber() const;
    const std::vector<GuideStepRecord>& GetGuideSteps() const { return Rows<0>(); }
    std::vector<int32_t> GetLineup(int32_t id) const;

private:
    std::array<int32_t, kSteps> stepIndex_{};
};

// Where the projectile table's launch and impact resources come from.
class IProjectileResources {
public:
    virtual ~IProjectileResources() = default;
    // The resource at the path when it is of the projectile mover's type, else null.
    virtual std::shared_ptr<const void> LoadResource(const Text& path) = 0;
    virtual void PreloadEffect(const Text& effectName) = 0;
};

// The projectile rows with their launch and impact resources.
class ResettableRowTable : public ListTable<ResettableRowTable, ProjectileRecordList> {
public:
    static constexpr size_t kFileIndex = 19;
    static constexpr const char16_t* kResourceFolder = u"Projectiles/";
    void OnLoaded();
    // The index error outside the list.
    const ProjectileRecord& GetRow(int32_t position) const;
    const ProjectileRecord* FindByKey(TextView key) const {
        return FindFirst(Rows<0>(), [&](const auto& r) { return r.get_Key() == key; });
    }
    std::vector<Text> GetKeys() const;
    const std::shared_ptr<const void>& GetLaunchResource(int32_t position) const;
    const std::shared_ptr<const void>& GetImpactResource(int32_t position) const;
    void PreloadEffects(TextView key) const;
    static constexpr const char* kSecondResourcesWarning =
        "ResettableRowTable: projectile resources are installed already; they stay";
    // The game's image installs the engine's and the effect pool's; none:
    // no resources, nothing preloaded. Null takes them away; while some are
    // installed others are refused (the first stay), with one warning in
    // the process.
    static void SetResources(IProjectileResources* resources);
    static IProjectileResources* GetResources() { return s_Resources; }

private:
    static inline IProjectileResources* s_Resources = nullptr;
    std::vector<std::shared_ptr<const void>> launch_;
    std::vector<std::shared_ptr<const void>> impact_;
};

// The text localiser's pass hooks: the installed ones (the user interface's
// localiser installs its own at registration), else the game's stand-in.
ITableTextLocalizer& DefaultTextLocalizer();
void InstallTextLocalizer(ITableTextLocalizer* localizer);

// Hands every table's Load to the loader's reload (the game's start-up and
// the suites call it once).
void RegisterDataTables();

} // namespace zz::game
