#pragma once
// The base of the game's data tables. A table reads its rows from named
// table files through a row reader; the base remembers which names it has
// read (each is read once until Reset) and keeps a process-wide registry of
// every table that has loaded anything, so all can be emptied together.
// Main thread only.
#include <vector>

#include "game/data/TableFiles.h"
#include "game/network/encoding/KernelText.h"

namespace zz::game {

class RowTableBase {
public:
    RowTableBase();
    virtual ~RowTableBase();
    RowTableBase(const RowTableBase&) = delete;
    RowTableBase& operator=(const RowTableBase&) = delete;

    // Reads the named file through `reader` unless this table already has;
    // a name no file holds is recorded all the same. An error of the reader
    // propagates and the name stays unrecorded.
    void LoadTable(TextView name, const RowReader& reader);
    // Forgets the names read, then clears the rows.
    void Reset();
    // Reset of every registered table in registry order; the registry empties.
    static void ResetAll();

    const std::vector<Text>& LoadedNames() const { return names_; }
    static const std::vector<RowTableBase*>& Registry();

    // Clears the rows (Reset calls it).
    virtual void ClearRows() = 0;
    // The loading entry each table's accessor calls right after construction.
    virtual void LoadAll() {}
    // Runs after each file is read.
    virtual void OnTableLoaded() {}

private:
    std::vector<Text> names_;
};

// One name, one type: the tables' base under its other name.
using DataTableBase = RowTableBase;

} // namespace zz::game
