// The battle flow's scene: the start record's sides become the set-up's
// team records, and a session that goes before its scene is ready is
// never touched by the ready handler.
#include <gtest/gtest.h>

#include "game/data/models/CharacterData.h"
#include "game/flow/match/MatchScene.h"
#include "game/scene/SceneQuery.h"
#include "tests/game/flow/battle/BattleWorld.h"
#include "tests/support/game/SceneSetupFakes.h"

namespace
{
using namespace zz::game;

class MatchSceneTest : public battle_test::BattleWorld
{
protected:
    void TearDown() override
    {
        SceneQuery::Reset();
        BattleWorld::TearDown();
    }
};

TEST_F(MatchSceneTest, EachSideFightsWithItsParticipantsFirstThreeCharacters)
{
    BattleStartRecord record(1, 0, 2, "Arena");
    record.loadScene = false;
    MatchParticipant a, b;
    for (int32_t id : {4, 1, 2, 5})
        a.characters.push_back(std::make_shared<CharacterData>(id));
    b.characters.push_back(std::make_shared<CharacterData>(3));
    record.SetParticipant(0, a);
    record.SetParticipant(1, b);

    const BattleSceneRecord scene = MatchScene::MakeSceneRecord(record);
    EXPECT_EQ(scene.sceneName, "Arena");
    EXPECT_FALSE(scene.loadScene);
    ASSERT_EQ(scene.teams.size(), 2u);
    EXPECT_EQ(scene.teams[0]->side, 0);
    EXPECT_EQ(scene.teams[1]->side, 1);
    for (int32_t j = 0; j < 3; ++j)
    {
        EXPECT_EQ(scene.teams[0]->entries[j].characterId, a.characters[j]->GetCharacterId()) << j;
        EXPECT_EQ(scene.teams[0]->entries[j].model, a.characters[j].get()) << j;
    }
    EXPECT_EQ(scene.teams[1]->entries[0].model, b.characters[0].get());
    // A side short of characters leaves empty entries, no unit is made of them.
    EXPECT_EQ(scene.teams[1]->entries[1].model, nullptr);
    EXPECT_EQ(scene.teams[1]->entries[2].characterId, -1);
}

TEST_F(MatchSceneTest, ASessionGoneBeforeTheSceneIsReadyIsNotInitialised)
{
    game_test::FakeSceneSetup setup;
    setup.autoRun = false;
    BattleFlowHooks::SetScene(&MatchScene::Instance());
    MakeSession();
    record->loadScene = false;
    SetUpBattle(*record, *session);
    EXPECT_EQ(BattleSession::settingUp, session.get());
    ASSERT_TRUE(setup.uiDone) << "the set-up waits for the battle UI";
    session->Dispose();
    EXPECT_EQ(BattleSession::settingUp, nullptr);
    // The UI, the unit assets and the finish routine come after all.
    setup.uiDone();
    if (setup.assets)
        setup.assets->done();
    for (int i = 0; i < 4; ++i)
        setup.Frame();
    EXPECT_EQ(SceneQuery::get_Instance()->GetState(), SceneQuery::kReady);
    EXPECT_EQ(session->GetTickDriver(), nullptr) << "no Init";
    EXPECT_EQ(session->GetMode(), 0) << "no Begin";
    int warnings = 0;
    for (const game_test::LogEntry& e : game_test::Log())
        warnings += e.type == 2 && e.text == MatchScene::kGoneSessionWarning;
    EXPECT_EQ(warnings, 1);
}
} // namespace
