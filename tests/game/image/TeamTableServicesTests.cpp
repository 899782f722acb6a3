// The team's answers from the game's tables, as the game's image installs
// them: the team health table's row for the configuration index, each
// member's health contribution from the character table's level values,
// and the ability row the primary's character record names.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/data/models/CharacterData.h"
#include "game/data/tables/DataTables.h"
#include "game/flow/ServiceSlot.h"
#include "game/flow/TableAccess.h"
#include "game/image/FlowImage.h"
#include "game/image/TeamTableServices.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/data/CharacterDataView.h"
#include "tests/game/image/ImageTablesFixture.h"
#include "tests/support/game/BattleFakes.h"
#include "tests/support/game/TeamFakes.h"

namespace
{
using namespace zz::game;

// Three fighters: the archer has level values (step 1 is 100), the knight
// none, the mage names an ability the table lacks.
constexpr const char* kRows = R"(row UnitRecordList Id=0 Key=Knight KindBit=1 Tier=1 BaseAbilityKey=Strike
row UnitRecordList Id=1 Key=Archer Tier=3 BaseAbilityKey=Shot
row UnitRecordList Id=2 Key=Mage Tier=1 BaseAbilityKey=Missing
row LinkedRecordList Id=2 Text=Strike
row LinkedRecordList Id=3 Text=Shot
row LevelValueRecordList Key=1 Values=[100,200,300]
row LevelValueRecordList Key=2 Values=[7]
row LevelStepRecordList Level=1 Amount=0 Value=900
row LevelStepRecordList Level=2 Amount=100 Value=1200
)";

class TeamTableServicesTest : public image_test::TablesWorld
{
protected:
    void TearDown() override
    {
        models.clear();
        views.clear();
        TablesWorld::TearDown();
    }
    // A fighter of the character with that id, fighting as its model.
    Unit* Fighter(int32_t id)
    {
        Unit* u = MakeUnit("Fighter" + std::to_string(id));
        models.push_back(std::make_unique<CharacterData>(id));
        views.push_back(std::make_unique<CharacterDataView>(*models.back()));
        u->characterData = views.back().get();
        return u;
    }

    TableTeamServices services;
    std::vector<std::unique_ptr<CharacterData>> models;
    std::vector<std::unique_ptr<CharacterDataView>> views;
};

TEST_F(TeamTableServicesTest, TeamHealthIsTheLevelStepOfTheConfiguration)
{
    Load(kRows);
    struct Case
    {
        int32_t configuration;
        int32_t health;
    };
    // Outside the rows (0, past the end) the first row answers.
    for (Case c : {Case{1, 900}, Case{2, 1200}, Case{0, 900}, Case{3, 900}, Case{-4, 900}})
        EXPECT_EQ(services.GetTeamHealth(c.configuration), c.health) << c.configuration;
}

TEST_F(TeamTableServicesTest, WithoutLevelStepsTheConstantHealthStays)
{
    Load("row UnitRecordList Id=0 Key=Knight\nconst TeamBaseHealth 640\n");
    EXPECT_EQ(services.GetTeamHealth(1), 640);
    Load("row UnitRecordList Id=0 Key=Knight\n");
    EXPECT_EQ(services.GetTeamHealth(1), TeamServices::kDefaultTeamHealth);
}

TEST_F(TeamTableServicesTest, ContributionIsTheLevelValueOfTheExtraSlotAtTheCharactersLevel)
{
    Load(kRows);
    // The archer's extra slot is at level 1: step 1 (100) at level 3 grows
    // 5 % a level above the first: 110.
    Unit* archer = Fighter(1);
    ASSERT_EQ(models.back()->GetAbilitySlotLevel(TableTeamServices::kExtraAbilitySlot), 1);
    EXPECT_EQ(services.GetHealthContribution(*archer), 110);
    models.back()->SetAbilitySlotLevel(TableTeamServices::kExtraAbilitySlot, 3);
    EXPECT_EQ(services.GetHealthContribution(*archer), 330);
    models.back()->SetAbilitySlotLevel(TableTeamServices::kExtraAbilitySlot, 4); // past the values
    EXPECT_EQ(services.GetHealthContribution(*archer), 0);
    EXPECT_EQ(services.GetHealthContribution(*Fighter(0)), 0); // no level values
    EXPECT_EQ(services.GetHealthContribution(*Fighter(2)), 7);
    EXPECT_EQ(services.GetHealthContribution(*MakeUnit("NoModel")), 0);
}

TEST_F(TeamTableServicesTest, AbilityRowIsTheRecordsBaseAbility)
{
    Load(kRows);
    const auto* knight = static_cast<const LinkedRecord*>(services.GetAbilityRow(*Fighter(0)));
    ASSERT_NE(knight, nullptr);
    EXPECT_EQ(knight->get_Id(), 2u);
    const auto* archer = static_cast<const LinkedRecord*>(services.GetAbilityRow(*Fighter(1)));
    ASSERT_NE(archer, nullptr);
    EXPECT_EQ(archer->get_Id(), 3u);
    EXPECT_EQ(services.GetAbilityRow(*Fighter(2)), nullptr);  // a key the table lacks
    EXPECT_EQ(services.GetAbilityRow(*Fighter(40)), nullptr); // no record
    EXPECT_EQ(services.GetAbilityRow(*MakeUnit("NoModel")), nullptr);
}

// The team sets up over the installed tables: the configuration's health
// plus the three members' contributions.
TEST_F(TeamTableServicesTest, TeamSetUpAddsTheMembersContributions)
{
    Load(kRows);
    game_test::FakeBattleServices battle; // the meter's phase rows
    TeamServices::Install(nullptr);
    TeamServices::Install(&services);
    struct Uninstall
    {
        ~Uninstall() { TeamServices::Install(nullptr); }
    } uninstall;
    Team team(0);
    for (int32_t id : {0, 1, 2})
        team.AddUnit(Fighter(id));
    team.SetUp(2);
    EXPECT_EQ(team.GetBaseHealth(), 1200 + 0 + 110 + 7);
    team.LoadAbilityRow();
    ASSERT_NE(team.GetAbilityRow(), nullptr);
    EXPECT_EQ(static_cast<const LinkedRecord*>(team.GetAbilityRow())->get_Id(), 2u); // the knight leads
}

// The running program's flow services install the tables' answers; a
// second service is refused with one warning until the first is taken out.
TEST_F(TeamTableServicesTest, TheImageInstallsTheTablesAnswersOnce)
{
    TeamServices::Install(nullptr);
    InstallFlowServices();
    ITeamServices* installed = &TeamServices::Get();
    EXPECT_NE(dynamic_cast<TableTeamServices*>(installed), nullptr);
    game_test::Log().clear();
    TableTeamServices other;
    TeamServices::Install(&other);
    TeamServices::Install(&other);
    EXPECT_EQ(&TeamServices::Get(), installed);
    const std::string warning = std::string(TeamServices::kSlotName) + ServiceSlot<ITeamServices>::kWarningSuffix;
    int n = 0;
    for (const game_test::LogEntry& e : game_test::Log())
        n += e.type == 2 && e.text == warning ? 1 : 0;
    EXPECT_EQ(n, 1);
    {
        game_test::FakeTeamServices fake; // a suite's own goes over it
        EXPECT_EQ(&TeamServices::Get(), &fake);
    }
    EXPECT_EQ(dynamic_cast<TableTeamServices*>(&TeamServices::Get()), nullptr); // the constants again
}

} // namespace
