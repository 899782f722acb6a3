#include "game/data/RowTableBase.h"

#include <algorithm>

namespace zz::game {
namespace {
std::vector<RowTableBase*>& Tables() {
    static std::vector<RowTableBase*> tables;
    return tables;
}
} // namespace

RowTableBase::RowTableBase() { names_.reserve(20); }

RowTableBase::~RowTableBase() {
    // A table that goes away leaves no dangling entry behind.
    auto& tables = Tables();
    tables.erase(std::remove(tables.begin(), tables.end(), this), tables.end());
}

void RowTableBase::LoadTable(TextView name, const RowReader& reader) {
    if (std::find(names_.begin(), names_.end(), name) == names_.end()) {
        TableFiles::ReadTable(name, reader);
        OnTableLoaded();
        names_.emplace_back(name);
    }
    auto& tables = Tables();
    if (std::find(tables.begin(), tables.end(), this) == tables.end()) tables.push_back(this);
}

void RowTableBase::Reset() {
    names_.clear();
    ClearRows();
}

void RowTableBase::ResetAll() {
    // A copy: a table's clear may not touch the registry, but be safe.
    std::vector<RowTableBase*> tables = Tables();
    for (RowTableBase* t : tables) t->Reset();
    Tables().clear();
}

const std::vector<RowTableBase*>& RowTableBase::Registry() { return Tables(); }

} // namespace zz::game
