/*
 * Builds an array of display entries indexed by id from the loaded rows, then answers lookups by
 * id, by key and by model. OnLoaded has to run before the entry lookups, since they search the
 * array it fills. Each entry is built on a pointer to its row, so the rows must stay in place
 * while entries are in use. Model lookups search the second row list, by a display row's model key
 * or by a kind's text name.
 */
#include <string>

#include "game/data/tables/DataTables.h"
#include "game/flow/DataTableManager.h"

namespace zz::game {

namespace {
struct ModelKindMember {
    const char16_t* name;
    ModelKind value;
};
// In value order.
constexpr ModelKindMember kModelKinds[] = {
    {u"None", ModelKind::None},       {u"Character", ModelKind::Character}, {u"Weapon", ModelKind::Weapon},
    {u"Pet", ModelKind::Pet},         {u"Costume", ModelKind::Costume},     {u"Effect", ModelKind::Effect},
    {u"Stage", ModelKind::Stage},
};
} // namespace

void DisplayTable::OnLoaded() {
    // Starting at -1 gives an empty table zero slots; a highest id of 7 gives 8.
    int32_t largest = -1;
    for (const DisplayRecord& row : Rows<0>()) largest = std::max(largest, row.get_Id());
    // The entries are indexed by id: a damaged file's huge id would ask for
    // gigabytes before any row is placed.
    if (largest >= kMaxDisplayId)
        throw FormatError("DisplayTable: display id " + std::to_string(largest) + " beyond the table's range");
    std::vector<std::unique_ptr<DisplayEntry>> entries(static_cast<size_t>(largest + 1));
    // Ids that no row uses stay null, and a later row with the same id replaces the earlier one.
    for (const DisplayRecord& row : Rows<0>()) {
        if (row.get_Id() < 0) throw IndexOutOfRangeError("DisplayTable: negative display id " + std::to_string(row.get_Id()));
        entries[static_cast<size_t>(row.get_Id())] = std::make_unique<DisplayEntry>(&row);
    }
    // Swapped in only after each row is placed, so a throw above leaves the former entries_
    // unchanged.
    entries_ = std::move(entries);
}

const DisplayEntry* DisplayTable::GetEntry(int32_t id) const {
    if (id < 0 || static_cast<size_t>(id) >= entries_.size())
        throw IndexOutOfRangeError("DisplayTable.GetEntry: id " + std::to_string(id) + " outside the entries");
    return entries_[static_cast<size_t>(id)].get();
}

// Scans in id order, so of several equal keys the lowest id wins.
const DisplayEntry* DisplayTable::FindEntryByKey(TextView key) const {
    for (const auto& entry : entries_)
        if (entry && entry->get_Record()->get_Key() == key) return entry.get();
    return nullptr;
}

const ModelAssetRecord* DisplayTable::FindModelForEntry(int32_t id) const {
    // Checked before the id, so a bad id throws only when model rows exist.
    if (Rows<1>().empty()) return nullptr;
    const DisplayEntry* entry = GetEntry(id);
    if (entry == nullptr) throw NullReferenceError("DisplayTable.FindModelForEntry: no display row with id " + std::to_string(id));
    return FindModelByKey(entry->get_Record()->get_ModelKey());
}

Text DisplayTable::ModelKindName(int32_t kind) {
    for (const ModelKindMember& m : kModelKinds)
        if (static_cast<int32_t>(m.value) == kind) return m.name;
    return DecimalText(kind);
}

const ModelAssetRecord* DisplayTable::FindModelByKind(int32_t kind) const {
    const Text name = ModelKindName(kind);
    return FindFirst(Rows<1>(), [&](const auto& r) { return r.get_IdText() == name; });
}

int32_t DisplayTable::GetModelKind(TextView name) {
    for (const ModelKindMember& m : kModelKinds)
        if (name == m.name) return static_cast<int32_t>(m.value);
    TableWarning(kUnknownModelKind + TableTextUtf8(name));
    return 0;
}

} // namespace zz::game
