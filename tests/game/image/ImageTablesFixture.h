#pragma once
// The units' test world with the game's tables read from rows the table
// tool writes (through the loader's cache, as the program reads them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/RowTableBase.h"
#include "game/data/TableFiles.h"
#include "game/data/tables/DataTables.h"
#include "game/data/tables/TableFileLoader.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/TableAccess.h"
#include "tests/game/simulation/units/UnitTestWorld.h"
#include "tools/tablegen/TableGen.h"

namespace image_test
{

class TablesWorld : public units_test::UnitWorld
{
protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        zz::game::TableFileLoader::ResetForTests();
        zz::game::RegisterDataTables();
        zz::game::TableFileLoader::Install();
        zz::game::DataTableManager::SetWarningSink([this](const std::string& m) { warnings.push_back(m); });
    }
    void TearDown() override
    {
        using namespace zz::game;
        RowTableBase::ResetAll();
        CharacterTable::ResetInstance();
        AbilityTable::ResetInstance();
        GroupedRowTable::ResetInstance();
        DataTableManager::ResetInstance();
        DataTableManager::SetWarningSink(nullptr);
        TableFiles::Install(nullptr);
        TableFileLoader::ResetForTests();
        UnitWorld::TearDown();
    }
    // The tool's files for `rows` replace the cache; every table reads again.
    void Load(const std::string& rows)
    {
        using namespace zz::game;
        TableFileLoader::Cache().clear();
        for (const auto& [name, bytes] : zz::tablegen::BuildTableFiles(rows))
            ASSERT_TRUE(TableFileLoader::StoreFile(Text(name.begin(), name.end()), bytes)) << name;
        RowTableBase::ResetAll();
        TableFileLoader::ReloadAll();
    }
    std::vector<std::string> warnings;
};

} // namespace image_test
