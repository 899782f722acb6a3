#pragma once

// Lazy singletons and the table accessors of the game flow. The accessor
// contract every manager of the game follows: one static slot, null at
// start; the first access creates the object, stores it, then runs its
// one-time load, so the instance is visible before its load runs. No lock,
// no destruction; the restart flow sets chosen slots back to null
// (ResetInstance) so the next access builds a fresh object.
//
// The tables' files, rows and loading belong to the data tables; until they
// exist the loads do nothing and rows come from their callers.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/data/BinaryRecords.h"
#include "game/data/LaunchConfig.h"
#include "game/data/records/TableRecords.h"
#include "game/flow/DataTableManager.h"
#include "game/network/encoding/KernelErrors.h"

namespace zz::game
{
template <class T> T* LazyInstance(T*& slot)
{
    if (slot == nullptr)
    {
        slot = new T();
        slot->Load();
    }
    return slot;
}

// The character table: units, costumes and their part sets, per-key level
// values and the unit groups. Reads its five lists into fresh wrappers,
// swapped in only when the first three were read; the indexes are rebuilt
// after every read.
class CharacterTable : public DataTableBase
{
public:
    using IdList = std::vector<int32_t>;
    using PartList = std::vector<const CostumePartRecord*>;

    static constexpr const char* kMissingUnitKey = "CharacterTable: no unit with key ";
    static constexpr const char* kMissingStage = "CharacterTable: no units for stage ";
    static constexpr const char* kMissingCostumes = "CharacterTable: no costumes for character ";
    static constexpr const char* kMissingCostume = "CharacterTable: no costume for character ";
    static constexpr const char* kMissingCostumeIndex = " at index ";
    static constexpr const char16_t* kCostumeIconPrefix = u"UI/CostumeIcons/";
    static constexpr const char16_t* kGroupImagePrefix = u"UI/UnitGroups/";
    static constexpr int32_t kMissingGroupNumber = 99;

    CharacterTable();
    ~CharacterTable() override;
    static CharacterTable* get_Instance() { return LazyInstance(s_Instance); }
    static CharacterTable* InstanceIfExists() { return s_Instance; }
    static void ResetInstance()
    {
        delete s_Instance;
        s_Instance = nullptr;
    }

    virtual void Load()
    {
        ++loads;
        Init();
    }
    void Init();
    bool Read(GameBinaryReader& reader);
    void ClearRows() override {}
    void OnTableLoaded() override;
    void OnLoaded();

    // Null for a negative id, one past the id array or a gap in the ids.
    const UnitRecord* Get(int32_t id) const;
    // The first unit of that key in file order; a warning and null when none.
    const UnitRecord* FindUnitByKey(TextView key) const;
    const UnitRecordList& get_UnitList() const;
    int32_t get_UnitCount() const;
    // Every entry of the id array in id order, gaps as null (so the largest
    // id is reached even when ids start at 1).
    void ForEachUnit(const std::function<void(const UnitRecord*)>& callback) const;
    bool GetKindBit(int32_t id) const;
    // An id outside the id array is the index error; kinds outside 1..17
    // give 0; a gap in the ids is the null-reference error.
    int32_t GetBaseStat(int32_t unitId, int32_t statKind) const;
    // Entry step - 1 of the key's values, scaled by GrowthPercentC percent a
    // level above the first (wrapping 32-bit arithmetic).
    int32_t GetLevelValue(int32_t key, int32_t step, int32_t level) const;
    const IdList* GetStageUnits(int32_t stageIndex) const;
    const IdList* GetCostumeIndices(int32_t characterId) const;
    const CostumeRecord* FindCostume(const IntPair& costume) const;
    Text GetCostumeIconPath(const IntPair& costume) const;
    const PartList* GetPartSet(TextView key) const;
    // Stores the key on the model, then attaches or replaces each part of
    // the set; a key without a set is the null-reference error after the key
    // was stored.
    template <class Model> void ApplyCostume(Model& target, TextView partSetKey) const;
    const UnitGroupRecord* FindKeyedRow(TextView key) const;
    Text GetKeyedRowText(TextView key) const;
    int32_t GetKeyedRowNumber(TextView key) const;
    static Text GetKeyedRowImagePath(const UnitGroupRecord* row);

    // The older names other features use.
    const CostumeRecord* FindById(const IntPair& costume) const { return FindCostume(costume); }
    Text GetTextById(const IntPair& costume) const { return GetCostumeIconPath(costume); }
    int32_t Count() const { return get_UnitCount(); }

    struct Lists;
    const Lists& GetLists() const { return *lists_; }
    int32_t get_IdArrayLength() const { return static_cast<int32_t>(byId_.size()); }

    int32_t loads = 0;
    static inline CharacterTable* s_Instance = nullptr;
    static constexpr const char16_t* kFileName = u"CharacterData";

private:
    std::unique_ptr<Lists> lists_;
    std::unique_ptr<Lists> retired_;
    std::vector<const UnitRecord*> byId_;
    std::unordered_map<Text, const UnitGroupRecord*, TextHash, std::equal_to<>> groupsByKey_;
    std::unordered_map<int32_t, IdList> unitsByStage_;
    std::unordered_map<int32_t, IdList> costumesByCharacter_;
    std::unordered_map<Text, PartList, TextHash, std::equal_to<>> partSets_;
};

template <class Model> void CharacterTable::ApplyCostume(Model& target, TextView partSetKey) const
{
    target.SetCostumeKey(Text(partSetKey));
    const PartList* parts = GetPartSet(partSetKey);
    if (parts == nullptr)
        throw NullReferenceError("CharacterTable.ApplyCostume: no part set " + TableTextUtf8(partSetKey));
    for (const CostumePartRecord* part : *parts)
    {
        if (part->get_Attach())
            target.AttachPart(part->get_SlotName(), part->get_AssetName());
        else
            target.ReplacePart(part->get_SlotName(), part->get_AssetName(), part->get_SecondaryAssetName());
    }
}

class LaunchContext;
// The older name of the launch context.
using LaunchContextReader = LaunchContext;

struct AppServices
{
    // The launch context whose Init ran last, or null before one has; no work of its own.
    // Held by the launch configuration.
    static LaunchContext* GetLaunchContext() { return LaunchConfig::get_LaunchContext(); }
    static void SetLaunchContext(LaunchContext* context) { LaunchConfig::set_LaunchContext(context); }

    // The game settings' account values (defined with the settings in
    // game/services); the account id is empty when none is stored.
    static std::string GetAccountId();
    static void SetAccountId(const char* id);
    static std::string GetPassword();
    static void SetPassword(const char* password);
};

struct NamedRecord
{
    std::string name;
    int32_t id = 0;
};

// The named records offer rewards refer to.
class NamedRecordTable
{
public:
    static NamedRecordTable* get_Instance() { return LazyInstance(s_Instance); }
    static void ResetInstance() { s_Instance = nullptr; }
    void Load() { ++loads; }
    // The first row of that name (ordinal), or null.
    const NamedRecord* FindByName(std::string_view name) const;

    std::vector<NamedRecord> rows;
    int32_t loads = 0;
    static inline NamedRecordTable* s_Instance = nullptr;
};

} // namespace zz::game
