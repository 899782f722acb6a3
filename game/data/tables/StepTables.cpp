// The status effect, guide step and level step tables.
#include <string>

#include "game/data/tables/DataTables.h"
#include "game/data/tables/StatusEffectCache.h"
#include "game/flow/DataTableManager.h"

namespace zz::game {

// Rebuilds what is derived from the rows: the pair cache, the key index and the row ids. The index
// holds pointers into the rows, so it has to be rebuilt whenever they are replaced.
void StatusEffectTable::OnLoaded() {
    auto& rows = std::get<0>(lists_).get_Rows();
    // The previous rows are gone: their pairs go with them.
    StatusEffectCache::Clear();
    KeyMap byKey;
    for (const StatusEffectRecord& row : rows) {
        // A row without a key can't be found by Get and has no pairs prepared, but it still
        // receives its id below.
        if (row.get_Key().empty()) continue;
        // emplace keeps the first row of a repeated key. The later row is only warned about, and
        // its pairs are still prepared because the cache goes by address.
        if (!byKey.emplace(row.get_Key(), &row).second) TableWarning(kDuplicateKey + TableTextUtf8(row.get_Key()));
        StatusEffectCache::Prepare(&row);
    }
    // The id is the row's position, counted from 0 over all rows, those without a key included.
    for (size_t i = 0; i < rows.size(); ++i) rows[i].set_Id(i);
    byKey_ = std::move(byKey);
}

const StatusEffectRecord* StatusEffectTable::Get(TextView key) const {
    auto it = byKey_.find(key);
    return it == byKey_.end() ? nullptr : it->second;
}

const StatusEffectRecord& StatusEffectTable::GetRow(int32_t position) const {
    if (position < 0 || static_cast<size_t>(position) >= Rows<0>().size())
        throw IndexOutOfRangeError("StatusEffectTable.GetRow: position " + std::to_string(position) + " outside the rows");
    return Rows<0>()[static_cast<size_t>(position)];
}

void AsyncRowTable::Init() {
    const bool read = TableFileLoader::LoadFromCache(TableFileLoader::FixedFileNames()[kFileIndex], [this](GameBinaryReader& r) { return Read(r); });
    DropRetired(); // nothing points into the rows
    if (!read) return;
    // Starts at zero, so a step id that no row carries maps to position 0.
    std::array<int32_t, kSteps> index{};
    const auto& steps = Rows<0>();
    for (size_t i = 0; i < steps.size(); ++i) {
        const int32_t id = steps[i].get_StepId();
        // Ids outside 0..kSteps-1 are left out, and the last row of a repeated id wins: ids 2, 0,
        // 2 give index[2] = 2 and index[0] = 1.
        if (id >= 0 && id < kSteps) index[static_cast<size_t>(id)] = static_cast<int32_t>(i);
    }
    // Reached only after a successful read, so a failed one leaves the old index beside the old
    // lists it describes.
    stepIndex_ = index;
}

bool AsyncRowTable::Read(GameBinaryReader& reader) {
    ListSet fresh;
    // The lineups are read even after a failed guide read; the previous
    // lists stay unless both were read.
    const bool guide = std::get<0>(fresh).Read(reader);
    const bool lineups = std::get<1>(fresh).Read(reader);
    // Short-circuiting keeps Adopt from running unless both lists were read.
    return guide && lineups && Adopt(std::move(fresh));
}

// -1 stands for an id out of range only, not for a step missing from the table.
int32_t AsyncRowTable::GetStepPosition(int32_t stepId) const {
    if (stepId < 0 || stepId >= kSteps) return -1;
    return stepIndex_[static_cast<size_t>(stepId)];
}

// Takes the last row in file order, which is the highest number only if the file is sorted that
// way.
int32_t AsyncRowTable::GetLastStepNumber() const {
    if (Rows<0>().empty()) throw IndexOutOfRangeError("AsyncRowTable.GetLastStepNumber: no guide steps");
    return Rows<0>().back().get_StepNumber();
}

std::vector<int32_t> AsyncRowTable::GetLineup(int32_t id) const {
    for (const LineupRecord& row : Rows<1>())
        if (row.get_Id() == id) return std::vector<int32_t>(row.get_UnitIds().begin(), row.get_UnitIds().end());
    // An unknown id gets this fixed lineup, so callers never receive an empty one for want of a
    // row.
    return {0, 3, 5};
}

std::string GroupedRowTable::UnlockCodeName(int32_t code) {
    static const char* const kNames[] = {"Shop", "Arena", "Guild", "Dungeon", "Raid", "Event", "None"};
    // The bound is inclusive because the name after the last real code is "None": 6 gives "None",
    // while 7 or -1 gives the bare number.
    return code >= 0 && code <= kUnlockCodes ? kNames[code] : std::to_string(code);
}

// Collects the level that opens each unlock code and the highest level seen. Both go through
// locals, so the exception for a bad code leaves the members as they were.
void GroupedRowTable::OnLoaded() {
    std::array<int32_t, kUnlockCodes> unlock{};
    int32_t maxLevel = maxLevel_; // kept across reads
    for (const LevelStepRecord& row : Rows<0>()) {
        for (int32_t code : row.get_UnlockCodes()) {
            if (code < 0 || code >= kUnlockCodes)
                throw IndexOutOfRangeError("GroupedRowTable: unlock code " + std::to_string(code) + " outside 0..5");
            int32_t& slot = unlock[static_cast<size_t>(code)];
            // Zero marks a code not opened yet. The first row in file order keeps it: code 2 at
            // level 5 and again at level 8 stays at 5, with a warning.
            if (slot != 0) {
                TableWarning(kRepeatedCode + UnlockCodeName(code) + " already opens at level " + std::to_string(slot) + ", not at " +
                             std::to_string(row.get_Level()));
                continue;
            }
            slot = row.get_Level();
        }
        maxLevel = std::max(maxLevel, row.get_Level());
    }
    unlockLevels_ = unlock;
    maxLevel_ = maxLevel;
}

int32_t GroupedRowTable::GetAmount(int32_t level) const {
    if (level <= 0) {
        TableWarning(kBadLevel + std::to_string(level));
        return 0;
    }
    const auto& rows = Rows<0>();
    if (rows.empty()) return -1; // no row of any level
    // Levels above the table use the last row: with 10 rows, level 15 becomes 10 and reads
    // rows[9]. The row must carry the level its place implies, or the result is -1.
    level = std::min(level, static_cast<int32_t>(rows.size()));
    const LevelStepRecord& row = rows[static_cast<size_t>(level - 1)];
    return row.get_Level() == level ? row.get_Amount() : -1;
}

int32_t GroupedRowTable::SumAmounts(int32_t count, int32_t base) const {
    int32_t sum = base;
    // Added as unsigned, so a sum past the int32_t range wraps instead of being undefined
    // behaviour. Levels beyond the last row add that row's amount again, since GetAmount clamps.
    for (int32_t level = 1; level <= count; ++level)
        sum = static_cast<int32_t>(static_cast<uint32_t>(sum) + static_cast<uint32_t>(GetAmount(level)));
    return sum;
}

int32_t GroupedRowTable::GetLevelForAmount(int32_t amount) const {
    const auto& rows = Rows<0>();
    // Looks for neighbours that bracket the amount, lower bound included: with amounts 0, 100,
    // 250, both 100 and 249 give the second row's level.
    for (size_t i = 0; i + 1 < rows.size(); ++i)
        if (rows[i].get_Amount() <= amount && rows[i + 1].get_Amount() > amount) return rows[i].get_Level();
    return 1;
}

int32_t GroupedRowTable::GetValue(int32_t level) const {
    const auto& rows = Rows<0>();
    if (rows.empty()) return 0;
    // The row at level - 1 counts only if it really carries that level; otherwise the first row's
    // value serves as the default.
    if (level > 0 && static_cast<size_t>(level) <= rows.size() && rows[static_cast<size_t>(level - 1)].get_Level() == level)
        return rows[static_cast<size_t>(level - 1)].get_Value();
    return rows.front().get_Value();
}

int32_t GroupedRowTable::GetUnlockLevel(int32_t code) const {
    // The "None" code needs nothing opened, and it has no slot in unlockLevels_, so it must be
    // answered before the array is read.
    if (code == kUnlockCodes) return 0;
    if (code < 0 || code > kUnlockCodes)
        throw IndexOutOfRangeError("GroupedRowTable.GetUnlockLevel: code " + std::to_string(code) + " outside 0..6");
    return unlockLevels_[static_cast<size_t>(code)];
}

} // namespace zz::game
