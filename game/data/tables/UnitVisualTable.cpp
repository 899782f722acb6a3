/*
 * Turns the unit level rows into one array of row pointers per unit key, so a lookup is a map
 * search and an index. Read fills a fresh set and passes it to Adopt only when both lists were
 * read. OnLoaded builds and completes the map locally, so a level out of range raises before
 * levels_ changes.
 */
#include <string>

#include "game/data/tables/DataTables.h"
#include "game/flow/DataTableManager.h"

namespace zz::game {

bool UnitVisualTable::Read(GameBinaryReader& reader) {
    ListSet fresh;
    if (!std::get<0>(fresh).Read(reader)) return false;
    if (!std::get<1>(fresh).Read(reader)) return false;
    return Adopt(std::move(fresh));
}

void UnitVisualTable::OnLoaded() {
    decltype(levels_) levels;
    for (const UnitLevelVisualRecord& row : Rows<1>()) {
        if (row.get_Level() < 0 || row.get_Level() >= kLevels)
            throw IndexOutOfRangeError("UnitVisualTable: level " + std::to_string(row.get_Level()) + " of unit " +
                                       TableTextUtf8(row.get_UnitKey()) + " outside 0..40");
        auto [it, added] = levels.try_emplace(row.get_UnitKey());
        if (added) it->second.fill(nullptr);
        const UnitLevelVisualRecord*& slot = it->second[static_cast<size_t>(row.get_Level())];
        if (slot != nullptr)
            TableWarning(kDuplicateLevel + TableTextUtf8(row.get_UnitKey()) + kDuplicateLevelAt + std::to_string(row.get_Level()));
        // A duplicate only warns, and the later row wins.
        slot = &row;
    }
    // Every level without its own row takes the lowest defined level's row.
    for (auto& [key, array] : levels) {
        // With rows for levels 3 and 7 only, slot 0 takes the row of level 3, and the loop below
        // copies it to every other empty slot; level 7 keeps its own.
        if (array[0] == nullptr)
            for (size_t i = 1; i < array.size(); ++i)
                if (array[i] != nullptr) {
                    array[0] = array[i];
                    break;
                }
        // An array exists only because some row created it, so no slot is null after this.
        for (auto& entry : array)
            if (entry == nullptr) entry = array[0];
    }
    levels_ = std::move(levels);
}

const UnitLevelVisualRecord* UnitVisualTable::GetLevelVisual(TextView unitKey, int32_t level) const {
    auto it = levels_.find(unitKey);
    // An unknown unit gives null before the level is checked; a bad level raises only for a known
    // unit.
    if (it == levels_.end()) return nullptr;
    if (level < 0 || level >= kLevels)
        throw IndexOutOfRangeError("UnitVisualTable.GetLevelVisual: level " + std::to_string(level) + " outside 0..40");
    return it->second[static_cast<size_t>(level)];
}

} // namespace zz::game
