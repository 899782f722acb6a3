/*
 * Indexes upgrade rows by type and level: an array of type rows, a flat grid of level rows with
 * one equal stripe per type, and the highest cost level. The type rows are handled first because
 * they set the stripe width and the limit each level row is checked against. OnLoaded assigns the
 * members after all rows have been handled, so a row that raises leaves them unchanged.
 */
#include <algorithm>
#include <string>

#include "game/data/tables/DataTables.h"
#include "game/flow/DataTableManager.h"

namespace zz::game {

// A number without a name comes back as digits, so messages can still show it.
std::string UpgradeTable::TypeName(int32_t type) {
    switch (static_cast<UpgradeType>(type)) {
    case UpgradeType::None: return "None";
    case UpgradeType::Attack: return "Attack";
    case UpgradeType::Defence: return "Defence";
    case UpgradeType::Health: return "Health";
    case UpgradeType::Skill: return "Skill";
    case UpgradeType::Count: return "Count";
    default: return std::to_string(type);
    }
}

bool UpgradeTable::Read(GameBinaryReader& reader) {
    ListSet fresh;
    (void)std::get<0>(fresh).Read(reader);
    if (!std::get<1>(fresh).Read(reader)) return false;
    if (!std::get<2>(fresh).Read(reader)) return false;
    return Adopt(std::move(fresh));
}

void UpgradeTable::OnLoaded() {
    // Starting at 1 gives the grid a column even when there are no type rows.
    int32_t maxLevel = 1;
    std::array<const UpgradeTypeRecord*, kTypeSlots> types{};
    for (const UpgradeTypeRecord& row : Rows<0>()) {
        // Type 0 and kTypeSlots, one past the last slot, are skipped with a warning; other values
        // outside the array raise below.
        if (row.get_Type() == 0 || row.get_Type() == kTypeSlots) {
            TableWarning(kBadType + TypeName(row.get_Type()));
            continue;
        }
        if (row.get_Type() < 0 || row.get_Type() > kTypeSlots)
            throw IndexOutOfRangeError("UpgradeTable: upgrade type " + std::to_string(row.get_Type()) + " out of range");
        types[static_cast<size_t>(row.get_Type())] = &row;
        maxLevel = std::max(maxLevel, row.get_MaxLevel());
    }
    // Each stripe has the width of the largest MaxLevel. With a width of 10, type 1 at level 3 is
    // cell 1 * 10 + 2 = 12.
    std::vector<const UpgradeLevelRecord*> grid(static_cast<size_t>(kTypeSlots) * static_cast<size_t>(maxLevel), nullptr);
    for (const UpgradeLevelRecord& row : Rows<1>()) {
        if (row.get_Type() < 0 || row.get_Type() >= kTypeSlots)
            throw IndexOutOfRangeError("UpgradeTable: level row of upgrade type " + std::to_string(row.get_Type()) + " out of range");
        const UpgradeTypeRecord* type = types[static_cast<size_t>(row.get_Type())];
        // Slot 0 is never filled above, so a level row of type 0 passes the range check and raises
        // here.
        if (type == nullptr)
            throw NullReferenceError("UpgradeTable: level row of upgrade type " + TypeName(row.get_Type()) + ", which has no type row");
        // The type's own maximum is never above maxLevel, so a level that passes stays inside its
        // stripe and cannot spill into the next type's.
        if (row.get_Level() > type->get_MaxLevel() || row.get_Level() <= 0) {
            TableWarning(kBadLevel + std::to_string(row.get_Level()) + kBadLevelOf + TypeName(row.get_Type()) + kBadLevelMax +
                         std::to_string(type->get_MaxLevel()));
            continue;
        }
        grid[static_cast<size_t>(row.get_Type()) * static_cast<size_t>(maxLevel) + static_cast<size_t>(row.get_Level() - 1)] = &row;
    }
    int32_t maxCost = 1;
    for (const LevelCostRecord& row : Rows<2>()) maxCost = std::max(maxCost, row.get_Level());

    maxLevel_ = maxLevel;
    types_ = types;
    grid_ = std::move(grid);
    maxCostLevel_ = maxCost;
}

const UpgradeTypeRecord* UpgradeTable::GetTypeRow(int32_t type) const {
    if (type < 0 || type >= kTypeSlots) throw IndexOutOfRangeError("UpgradeTable.GetTypeRow: type " + std::to_string(type) + " out of range");
    return types_[static_cast<size_t>(type)];
}

const UpgradeLevelRecord* UpgradeTable::GetLevelRow(int32_t level, int32_t type) const {
    // The grid keeps the width it was built with, whatever MaxLevel was set to since.
    const size_t width = grid_.size() / kTypeSlots;
    // The limit is the grid width, not the type's own maximum. With a width of 10 and a type that
    // ends at level 5, level 8 returns null and level 11 raises.
    if (type < 0 || type >= kTypeSlots || level < 1 || static_cast<size_t>(level) > width)
        throw IndexOutOfRangeError("UpgradeTable.GetLevelRow: level " + std::to_string(level) + " of type " + std::to_string(type) +
                                   " out of range");
    return grid_[static_cast<size_t>(type) * width + static_cast<size_t>(level - 1)];
}

const LevelCostRecord* UpgradeTable::FindCost(int32_t level) const {
    const auto& rows = Rows<2>();
    // Direct hit when level n sits at index n - 1. The comparison of the stored level catches
    // lists with gaps or another order, which fall through to the search: for levels 1, 2, 4,
    // level 4 is past the size of 3 and is found below.
    if (level > 0 && rows.size() >= static_cast<size_t>(level) && rows[static_cast<size_t>(level - 1)].get_Level() == level)
        return &rows[static_cast<size_t>(level - 1)];
    return FindFirst(rows, [&](const LevelCostRecord& r) { return r.get_Level() == level; });
}

} // namespace zz::game
