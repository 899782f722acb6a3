#pragma once
// Tables loaded from rows the table tool writes: the tool's files go into
// the loader's cache and every registered table reads them in a full reload.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "game/data/RowTableBase.h"
#include "game/data/tables/DataTables.h"
#include "game/data/tables/LocalizationTable.h"
#include "game/data/tables/TableFileLoader.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/TableAccess.h"
#include "tools/tablegen/TableGen.h"

namespace zz::game {

class TableRowsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        TableFileLoader::ResetForTests();
        RegisterDataTables();
        TableFileLoader::Install();
        TableFileLoader::SetErrorSink([this](const std::string& m) { errors.push_back(m); });
        DataTableManager::SetWarningSink([this](const std::string& m) { warnings.push_back(m); });
    }
    void TearDown() override {
        RowTableBase::ResetAll();
        CharacterTable::ResetInstance();
        AbilityTable::ResetInstance();
        UpgradeTable::ResetInstance();
        TypeMatrixTable::ResetInstance();
        DisplayTable::ResetInstance();
        UnitVisualTable::ResetInstance();
        ResettableRowTable::ResetInstance();
        StageRewardTable::ResetInstance();
        RegionTable::ResetInstance();
        StatusEffectTable::ResetInstance();
        AsyncRowTable::ResetInstance();
        GroupedRowTable::ResetInstance();
        IndexedRowTable::ResetInstance();
        TeamSlotTable::ResetInstance();
        AchievementTable::ResetInstance();
        BattleModifierTable::ResetInstance();
        BannedWordTable::ResetInstance();
        DataTableManager::ResetInstance();
        LocalizationTable::Unload();
        DataTableManager::SetWarningSink(nullptr);
        TableFiles::Install(nullptr);
        TableFileLoader::ResetForTests();
    }
    // The tool's files for `rows` replace the cache; every table reads again.
    // Warnings and errors of earlier loads are dropped.
    void Load(const std::string& rows) {
        auto files = tablegen::BuildTableFiles(rows);
        TableFileLoader::Cache().clear();
        for (const auto& [name, bytes] : files) ASSERT_TRUE(TableFileLoader::StoreFile(Text(name.begin(), name.end()), bytes)) << name;
        RowTableBase::ResetAll();
        warnings.clear();
        errors.clear();
        TableFileLoader::ReloadAll();
        // Constants the rows do not give are warned about: not the tables' concern.
        std::erase_if(warnings, [](const std::string& w) { return w.rfind("DataTableManager", 0) == 0; });
    }
    int Warnings(std::string_view text) const {
        int n = 0;
        for (const auto& w : warnings) n += w.find(text) != std::string::npos;
        return n;
    }
    std::vector<std::string> errors, warnings;
};

} // namespace zz::game
