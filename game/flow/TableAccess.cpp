/*
 * Loads the character table and answers lookups by id, key, stage and costume. Init hands Read to
 * the loader; Read fills fresh lists and swaps them in, and OnTableLoaded must follow to rebuild
 * the indexes from them. The indexes and the returned row pointers lead into the lists, so the
 * previous lists wait in retired_ until the new indexes stand, and a later load ends pointers a
 * caller kept. Some lookups use the indexes and others scan the rows; a miss gives null, a default
 * value or an error, depending on the method. A separate lookup finds named records by name.
 */
#include "game/flow/TableAccess.h"

#include <algorithm>

#include "game/flow/GameDebug.h"
#include "game/data/records/TableRecords.h"
#include "game/network/encoding/GameBinary.h"

namespace zz::game
{
struct CharacterTable::Lists
{
    UnitRecordList units;
    CostumeRecordList costumes;
    LevelValueRecordList levelValues;
    UnitGroupRecordList groups;
    CostumePartRecordList costumeParts;
};

// lists_ is set from the start, so a lookup before the first load has lists to scan instead of a
// null pointer.
CharacterTable::CharacterTable() : lists_(std::make_unique<Lists>()) {}
// Defined here because destroying the unique_ptrs needs the complete Lists, which the header only
// declares.
CharacterTable::~CharacterTable() = default;

void CharacterTable::Init()
{
    LoadTable(kFileName, [this](GameBinaryReader& r) { return Read(r); });
}

bool CharacterTable::Read(GameBinaryReader& reader)
{
    // A failure in the first three lists returns before the swap, so the current lists and indexes
    // stay in use.
    auto fresh = std::make_unique<Lists>();
    if (!(fresh->units.Read(reader) && fresh->costumes.Read(reader) && fresh->levelValues.Read(reader)))
        return false;
    // The groups and the parts are optional: a failure leaves what was read.
    (void)(fresh->groups.Read(reader) && fresh->costumeParts.Read(reader));
    // The indexes point into the old lists until OnLoaded replaces them, so those lists are parked
    // and not freed.
    retired_ = std::move(lists_);
    lists_ = std::move(fresh);
    return true;
}

void CharacterTable::OnTableLoaded()
{
    // The indexes point into the lists: rows that fail to index give the
    // previous lists back, which the previous indexes still point into.
    try
    {
        OnLoaded();
    }
    catch (...)
    {
        if (retired_)
            lists_ = std::move(retired_);
        throw;
    }
    // No index points into the old lists any more, so they can go.
    retired_.reset();
}

void CharacterTable::OnLoaded()
{
    const Lists& l = *lists_;
    decltype(groupsByKey_) groups;
    for (const UnitGroupRecord& g : l.groups.get_Rows())
        groups[g.get_Key()] = &g;

    // Starting at 0 gives the array at least one entry, even without units. Ids 1 and 4 give five
    // entries, with 0, 2 and 3 null; a repeated id keeps its last row.
    int32_t largest = 0;
    for (const UnitRecord& u : l.units.get_Rows())
        largest = std::max(largest, u.get_Id());
    std::vector<const UnitRecord*> byId(static_cast<size_t>(largest) + 1, nullptr);
    for (const UnitRecord& u : l.units.get_Rows())
    {
        // Tested before the cast below, which would turn a negative id into a huge index.
        if (u.get_Id() < 0)
            throw IndexOutOfRangeError("CharacterTable: negative unit id " + std::to_string(u.get_Id()));
        byId[static_cast<size_t>(u.get_Id())] = &u;
    }

    // Only available units are listed, so a stage whose units are all unavailable has no entry,
    // and GetStageUnits reports it as missing.
    decltype(unitsByStage_) stages;
    for (const UnitRecord& u : l.units.get_Rows())
        if (u.get_IsAvailable())
            stages[u.get_StageIndex()].push_back(u.get_Id());

    decltype(costumesByCharacter_) costumes;
    for (const CostumeRecord& c : l.costumes.get_Rows())
        costumes[c.get_CharacterId()].push_back(c.get_CostumeIndex());

    // Everything is built before anything is replaced: an error above keeps
    // the previous indexes whole.
    groupsByKey_ = std::move(groups);
    byId_ = std::move(byId);
    unitsByStage_ = std::move(stages);
    costumesByCharacter_ = std::move(costumes);
    partSets_.clear();
    for (const CostumePartRecord& p : l.costumeParts.get_Rows())
        partSets_[p.get_PartSetKey()].push_back(&p);
}

const UnitRecord* CharacterTable::Get(int32_t id) const
{
    if (id < 0 || static_cast<size_t>(id) >= byId_.size())
        return nullptr;
    return byId_[static_cast<size_t>(id)];
}

const UnitRecord* CharacterTable::FindUnitByKey(TextView key) const
{
    for (const UnitRecord& u : lists_->units.get_Rows())
        if (u.get_Key() == key)
            return &u;
    TableWarning(kMissingUnitKey + TableTextUtf8(key));
    return nullptr;
}

const UnitRecordList& CharacterTable::get_UnitList() const { return lists_->units; }

int32_t CharacterTable::get_UnitCount() const { return static_cast<int32_t>(lists_->units.get_Rows().size()); }

// Walks the id array of the singleton, whichever table object the call was made on.
void CharacterTable::ForEachUnit(const std::function<void(const UnitRecord*)>& callback) const
{
    if (!callback)
        return;
    // The singleton and its array afresh before each call: a callback may
    // make the table read again.
    for (int32_t i = 0; i < get_Instance()->get_IdArrayLength(); ++i)
        callback(get_Instance()->Get(i));
}

bool CharacterTable::GetKindBit(int32_t id) const
{
    const UnitRecord* u = Get(id);
    return u != nullptr && u->get_KindBit();
}

int32_t CharacterTable::GetBaseStat(int32_t unitId, int32_t statKind) const
{
    if (unitId < 0 || static_cast<size_t>(unitId) >= byId_.size())
        throw IndexOutOfRangeError("CharacterTable.GetBaseStat: unit id " + std::to_string(unitId) + " out of range");
    // Tested before the gap check, so kind 0 or 18 gives 0 even for an id without a unit.
    if (statKind < 1 || statKind > 17)
        return 0;
    const UnitRecord* u = byId_[static_cast<size_t>(unitId)];
    if (u == nullptr)
        throw NullReferenceError("CharacterTable.GetBaseStat: no unit with id " + std::to_string(unitId));
    return u->GetBaseStat(statKind);
}

// With GrowthPercentC 10, a base of 200 and level 3, the factor is 10 * 2 + 100 = 120, the product
// 24000 and the result 240. At level 1 the factor is 100, which gives the base back unless the
// product wraps. An unknown key leaves the base, and so the result, at 0.
int32_t CharacterTable::GetLevelValue(int32_t key, int32_t step, int32_t level) const
{
    int32_t base = 0;
    for (const LevelValueRecord& row : lists_->levelValues.get_Rows())
    {
        if (row.get_Key() != key)
            continue;
        // Steps count from 1; a step below 1 or past the row's values leaves the base at 0.
        if (step > 0 && row.get_Values().size() >= static_cast<size_t>(step))
            base = row.get_Values()[static_cast<size_t>(step) - 1];
        // Only the first row of the key counts, even when it has too few values.
        break;
    }
    // Wrapping 32-bit arithmetic, as the game computes it on every device.
    uint32_t p = static_cast<uint32_t>(DataTableManager::get_Instance()->GrowthPercentC);
    uint32_t factor = p * (static_cast<uint32_t>(level) - 1u) + 100u;
    int32_t product = static_cast<int32_t>(static_cast<uint32_t>(base) * factor);
    return product / 100;
}

const CharacterTable::IdList* CharacterTable::GetStageUnits(int32_t stageIndex) const
{
    auto it = unitsByStage_.find(stageIndex);
    if (it != unitsByStage_.end())
        return &it->second;
    TableWarning(kMissingStage + std::to_string(stageIndex));
    return nullptr;
}

const CharacterTable::IdList* CharacterTable::GetCostumeIndices(int32_t characterId) const
{
    auto it = costumesByCharacter_.find(characterId);
    if (it != costumesByCharacter_.end())
        return &it->second;
    TableWarning(kMissingCostumes + std::to_string(characterId));
    return nullptr;
}

const CostumeRecord* CharacterTable::FindCostume(const IntPair& costume) const
{
    for (const CostumeRecord& c : lists_->costumes.get_Rows())
        if (c.get_CharacterId() == costume.int1 && c.get_CostumeIndex() == costume.int2)
            return &c;
    TableWarning(std::string(kMissingCostume) + std::to_string(costume.int1) + kMissingCostumeIndex +
                 std::to_string(costume.int2));
    return nullptr;
}

// Empty for an unknown costume, about which FindCostume has already warned, and for one without an
// icon name, which gives no warning.
Text CharacterTable::GetCostumeIconPath(const IntPair& costume) const
{
    const CostumeRecord* c = FindCostume(costume);
    if (c == nullptr || c->get_IconName().empty())
        return Text();
    return kCostumeIconPrefix + c->get_IconName();
}

// Gives no warning on a miss; ApplyCostume turns the null into an error.
const CharacterTable::PartList* CharacterTable::GetPartSet(TextView key) const
{
    auto it = partSets_.find(key);
    return it == partSets_.end() ? nullptr : &it->second;
}

const UnitGroupRecord* CharacterTable::FindKeyedRow(TextView key) const
{
    auto it = groupsByKey_.find(key);
    return it == groupsByKey_.end() ? nullptr : it->second;
}

Text CharacterTable::GetKeyedRowText(TextView key) const
{
    const UnitGroupRecord* g = FindKeyedRow(key);
    return g == nullptr ? Text() : g->get_AuxText1();
}

// Scans the rows instead of using the map, so the first row of a repeated key counts here.
int32_t CharacterTable::GetKeyedRowNumber(TextView key) const
{
    for (const UnitGroupRecord& g : lists_->groups.get_Rows())
        if (g.get_Key() == key)
            return g.get_SortOrder();
    return kMissingGroupNumber;
}

// A null row is an error, while a row without an image name gives an empty path.
Text CharacterTable::GetKeyedRowImagePath(const UnitGroupRecord* row)
{
    if (row == nullptr)
        throw NullReferenceError("CharacterTable.GetKeyedRowImagePath: no group row");
    if (row->get_ImageName().empty())
        return Text();
    return kGroupImagePrefix + row->get_ImageName();
}

// The pointer leads into rows, so adding or removing rows can invalidate it.
const NamedRecord* NamedRecordTable::FindByName(std::string_view name) const
{
    for (const NamedRecord& row : rows)
        if (row.name == name)
            return &row;
    return nullptr;
}

} // namespace zz::game
