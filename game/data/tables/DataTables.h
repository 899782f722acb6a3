#pragma once
// The data-table singletons. Each table reads its lists from one table file
// into fresh list wrappers and swaps them in only when every list was read
// (and the table accepts them), so a bad file keeps the previous rows; the
// wrappers exist from construction, so a table without its file is empty,
// never missing. Main thread only.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "game/data/RowTableBase.h"
#include "game/data/records/TableRecords.h"
#include "game/data/tables/TableFileLoader.h"

namespace zz::game {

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
        LoadTable(TableFileLoader::FixedFileNames()[Self::kFileIndex], [this](GameBinaryReader& r) { return Read(r); });
    }
    // False as soon as a list fails; the rows held so far stay.
    bool Read(GameBinaryReader& reader) {
        ListSet fresh;
        bool ok = std::apply([&](auto&... list) { return (list.Read(reader) && ...); }, fresh);
        if (!ok || !static_cast<Self*>(this)->Accept(fresh)) return false;
        lists_ = std::move(fresh);
        return true;
    }
    // No built-in copy: the rows stay until the next read.
    void ClearRows() override { static_cast<Self*>(this)->LoadBuiltIn(); }
    void OnTableLoaded() override { static_cast<Self*>(this)->OnLoaded(); }
    void LoadBuiltIn() {}
    void OnLoaded() {}
    bool Accept(const ListSet&) const { return true; }

    template <size_t I> const auto& List() const { return std::get<I>(lists_); }
    template <size_t I> const auto& Rows() const { return std::get<I>(lists_).get_Rows(); }

protected:
    ListSet lists_;
    static inline Self* s_Instance = nullptr;
};

// First row of `rows` that matches, in file order, or null.
template <class Rows, class Match>
const typename Rows::value_type* FindFirst(const Rows& rows, Match match) {
    for (const auto& row : rows)
        if (match(row)) return &row;
    return nullptr;
}

class AbilityTable : public ListTable<AbilityTable, LinkedRecordList, SkillRecordList, PassiveRecordList, PassiveGroupRecordList,
                                      PairEffectRecordList, IndexedFlagsRecordList, AbilityExtraRecordList> {
public:
    static constexpr size_t kFileIndex = 0;
};

class BattleModifierTable : public ListTable<BattleModifierTable, BattleModifierRecordList, BattleModifierSettingRecordList> {
public:
    static constexpr size_t kFileIndex = 1;
    const BattleModifierRecord* FindModifier(const Text& key) const { return FindFirst(Rows<0>(), [&](const auto& r) { return r.get_Key() == key; }); }
    const BattleModifierSettingRecord* FindSetting(const Text& key) const {
        return FindFirst(Rows<1>(), [&](const auto& r) { return r.get_Key() == key; });
    }
};

class DisplayTable : public ListTable<DisplayTable, DisplayRecordList, ModelAssetRecordList> {
public:
    static constexpr size_t kFileIndex = 2;
};

class UpgradeTable : public ListTable<UpgradeTable, UpgradeTypeRecordList, UpgradeLevelRecordList, LevelCostRecordList> {
public:
    static constexpr size_t kFileIndex = 4;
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

class UnitVisualTable : public ListTable<UnitVisualTable, UnitVisualRecordList, UnitLevelVisualRecordList> {
public:
    static constexpr size_t kFileIndex = 6;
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

class TypeMatrixTable : public ListTable<TypeMatrixTable, TypeMatrixRecordList> {
public:
    static constexpr size_t kFileIndex = 8;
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

class StatusEffectTable : public ListTable<StatusEffectTable, StatusEffectRecordList> {
public:
    static constexpr size_t kFileIndex = 11;
};

class GroupedRowTable : public ListTable<GroupedRowTable, LevelStepRecordList> {
public:
    static constexpr size_t kFileIndex = 12;
};

class StageRewardTable : public ListTable<StageRewardTable, StageRewardRecordGroups> {
public:
    static constexpr size_t kFileIndex = 13;
};

class RegionTable : public ListTable<RegionTable, RegionRecordList> {
public:
    static constexpr size_t kFileIndex = 14;
};

class BannedWordTable : public ListTable<BannedWordTable, BannedWordRecordList> {
public:
    static constexpr size_t kFileIndex = 16;
};

// Reads the cached file on every Init, without registering its name.
class AsyncRowTable : public ListTable<AsyncRowTable, GuideStepRecordList, LineupRecordList> {
public:
    static constexpr size_t kFileIndex = 18;
    void Init() override {
        TableFileLoader::LoadFromCache(TableFileLoader::FixedFileNames()[kFileIndex], [this](GameBinaryReader& r) { return Read(r); });
    }
};

class ResettableRowTable : public ListTable<ResettableRowTable, ProjectileRecordList> {
public:
    static constexpr size_t kFileIndex = 19;
};

// The text localiser's pass hooks as the game has them until the user
// interface's localiser lands.
ITableTextLocalizer& DefaultTextLocalizer();

// Hands every table's Load to the loader's reload (the game's start-up and
// the suites call it once).
void RegisterDataTables();

} // namespace zz::game
