// The direct start's table load: the table tool's files reach the tables
// the battle's set-up reads (the meter phase rows, the sample fighters),
// once per process; a data folder without tables warns and loads nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "game/data/TableFiles.h"
#include "game/data/RowTableBase.h"
#include "game/data/tables/DataTables.h"
#include "game/data/tables/TableFileLoader.h"
#include "game/flow/TableAccess.h"
#include "game/flow/root/GameRoot.h"
#include "game/scene/BattleServices.h"
#include "tests/game/shared/GameTestWorld.h"

// From the suite's generated paths source (zz_test_paths).
extern const char* const ZZ_TABLEGEN;

namespace
{
using namespace zz::game;

class TableLoadTest : public game_test::GameTestWorld
{
protected:
    static void SetUpTestSuite()
    {
        dir = std::filesystem::temp_directory_path() / ("zz_root_tables_" + std::to_string(getpid()));
        const std::string command = std::string(ZZ_TABLEGEN) + " " + dir.string() + " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir); }
    void SetUp() override
    {
        GameTestWorld::SetUp();
        ResetTables();
    }
    void TearDown() override
    {
        ResetTables();
        GameTestWorld::TearDown();
    }
    // Tables an earlier suite's session touched start afresh too.
    static void ResetTables()
    {
        RowTableBase::ResetAll();
        CharacterTable::ResetInstance();
        AbilityTable::ResetInstance();
        TeamSlotTable::ResetInstance();
        TableFiles::Install(nullptr);
        TableFileLoader::ResetForTests();
    }
    static inline std::filesystem::path dir;
};

TEST_F(TableLoadTest, TheToolsFilesReachTheBattlesTablesOnce)
{
    ASSERT_TRUE(IGameRootServices::LoadTables(dir.string()));
    EXPECT_EQ(TableFileLoader::LoadState, 1);
    EXPECT_TRUE(TableFileLoader::FailedTables().empty());
    // The team meter's three phase rows, and none past them.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NE(BattleServices::Get().GetMeterPhaseRow(i), nullptr) << i;
    EXPECT_EQ(BattleServices::Get().GetMeterPhaseRow(3), nullptr);
    ASSERT_NE(CharacterTable::get_Instance()->Get(5), nullptr);
    EXPECT_EQ(CharacterTable::get_Instance()->Get(5)->get_Key(), u"Monk");
    // A second scene keeps the tables: no second pass.
    EXPECT_FALSE(IGameRootServices::LoadTables("/nonexistent"));
    EXPECT_EQ(CharacterTable::get_Instance()->Get(5)->get_Key(), u"Monk");
}

TEST_F(TableLoadTest, AFolderWithoutTablesLeavesThemEmpty)
{
    ASSERT_TRUE(IGameRootServices::LoadTables((dir / "missing").string()));
    EXPECT_EQ(TableFileLoader::LoadState, 1);
    EXPECT_EQ(TableFileLoader::Cache().size(), 0u);
    // The battle's set-up then names the missing row instead of crashing.
    EXPECT_EQ(BattleServices::Get().GetMeterPhaseRow(0), nullptr);
    EXPECT_EQ(CharacterTable::get_Instance()->Get(0), nullptr);
}
} // namespace
