// The battle preload's services the game's image installs: the character
// record's bundle and asset names, loads of nothing that answer at once,
// effects the pool lacks that answer without holding the preload, and the
// characters' preload group completing over them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/effects/VfxPool.h"
#include "game/flow/scenes/CharacterPreload.h"
#include "game/image/FlowImage.h"
#include "game/image/PreloadImage.h"
#include "game/services/audio/AudioManager.h"
#include "tests/game/image/ImageTablesFixture.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/AudioFakes.h"

namespace
{
using namespace zz::game;

constexpr const char* kRows =
    R"(row UnitRecordList Id=0 Key=Knight ModelName=knight AltModelName=knight_alt AnimationSetName=knight_clips OverrideAnimationSetName=knight_extra ExtraAssetName1=se_knight ExtraAssetName2=fx_knight ExtraAssetName3=fx_knight_trail
row UnitRecordList Id=1 Key=Archer
row UnitRecordList Id=2 Key=Mage
)";

class PreloadImageTest : public image_test::TablesWorld
{
protected:
    void TearDown() override
    {
        SetPreloadServices(nullptr);
        // The pool stays for the process, as in the program; its templates go.
        if (VfxPool* pool = VfxPool::InstanceIfExists())
            pool->ClearAll();
        TablesWorld::TearDown();
    }
    EnginePreloadServices services;
};

TEST_F(PreloadImageTest, CharacterNamesComeFromTheRecord)
{
    Load(kRows);
    std::optional<CharacterAssetNames> n = services.GetCharacterNames(0, true);
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(n->modelName, "knight");
    EXPECT_EQ(n->secondBundleName, "knight_clips");
    EXPECT_EQ(n->optionalBundleName, "knight_extra");
    EXPECT_EQ(n->soundName, "se_knight");
    EXPECT_EQ(n->effectName, "fx_knight");
    EXPECT_EQ(n->extraEffectName, "fx_knight_trail");
    EXPECT_EQ(n->effectSetKey, ""); // no art rows yet
    EXPECT_EQ(services.GetCharacterNames(0, false)->modelName, "knight_alt");
    std::optional<CharacterAssetNames> bare = services.GetCharacterNames(1, true);
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->modelName, "");
    EXPECT_FALSE(services.GetCharacterNames(7, true).has_value());
    EXPECT_FALSE(services.GetCharacterNames(-1, true).has_value());
}

// Every load answers, once, with the name asked for: at once for no name,
// and for an effect the pool cannot find.
TEST_F(PreloadImageTest, LoadsOfNothingAndOfMissingEffectsAnswerOnce)
{
    using Load = void (*)(EnginePreloadServices&, const std::string&, IPreloadServices::NameDone);
    const std::pair<const char*, Load> loads[] = {
        {"bundle", [](EnginePreloadServices& s, const std::string& n, auto d) { s.LoadCharacterBundle(n, d); }},
        {"set A", [](EnginePreloadServices& s, const std::string& n, auto d) { s.LoadEffectSetA(n, "owner", d); }},
        {"set B", [](EnginePreloadServices& s, const std::string& n, auto d) { s.LoadEffectSetB(n, "owner", d); }},
        {"set C", [](EnginePreloadServices& s, const std::string& n, auto d) { s.LoadEffectSetC(n, "owner", d); }},
        {"effect", [](EnginePreloadServices& s, const std::string& n, auto d) { s.LoadEffect(n, 0, d); }},
        {"second effect", [](EnginePreloadServices& s, const std::string& n, auto d) { s.LoadSecondEffect(n, d); }},
        {"sound", [](EnginePreloadServices& s, const std::string& n, auto d) { s.LoadSound(n, true, d); }},
    };
    for (const auto& [what, load] : loads)
    {
        std::vector<std::string> answers;
        load(services, "", [&](const std::string& n) { answers.push_back(n); });
        EXPECT_EQ(answers, std::vector<std::string>{""}) << what;
    }
    std::vector<std::string> answers;
    services.LoadEffect("fx_nowhere", 0, [&](const std::string& n) { answers.push_back(n); });
    EXPECT_EQ(answers, std::vector<std::string>{"fx_nowhere"});
    EXPECT_FALSE(services.PreloadEffect("fx_nowhere"));
    EXPECT_FALSE(services.PreloadSecondEffect(""));
    EXPECT_EQ(services.FindCachedModel("", "", ""), nullptr);
    EXPECT_EQ(services.FindCachedModel("knight", "", ""), nullptr);
}

// A sound is the audio manager's bank: the preload waits for its bundle and
// goes on when it fails too; without the audio manager it answers at once.
TEST_F(PreloadImageTest, ASoundWaitsForItsBankAndAFailedBankAnswers)
{
    std::vector<std::string> answers;
    auto note = [&](const std::string& n) { answers.push_back(n); };
    AudioManager::ResetInstance();
    services.LoadSound("se_battle_common", true, note);
    EXPECT_EQ(answers, std::vector<std::string>{"se_battle_common"});

    test::RecordingAudioEnvironment env;
    SetAudioEnvironment(&env);
    AudioManager::Init();
    answers.clear();
    services.LoadSound("se_battle_common", true, note);
    services.LoadSound("se_knight", false, note);
    EXPECT_TRUE(answers.empty());
    ASSERT_EQ(env.requests.size(), 2u);
    EXPECT_EQ(env.requests[0].name, AudioManager::BankBundleName("se_battle_common"));
    env.Complete(1, {}, false); // no bundle: the bank failed
    env.Complete(0, {});
    EXPECT_EQ(answers, (std::vector<std::string>{"se_knight", "se_battle_common"}));
    // The permanent bank answers at once from then on.
    services.LoadSound("se_battle_common", true, note);
    EXPECT_EQ(answers.size(), 3u);
    EXPECT_EQ(env.requests.size(), 2u);
    AudioManager::ResetInstance();
    SetAudioEnvironment(nullptr);
}

// The battle road's character preload over the installed services: the
// sample's fighters name no bundles, so the group completes at its start.
TEST_F(PreloadImageTest, TheCharactersPreloadCompletesOverTheImagesServices)
{
    Load(kRows);
    SetPreloadServices(nullptr);
    InstallFlowServices();
    ASSERT_NE(dynamic_cast<EnginePreloadServices*>(&PreloadServices()), nullptr);
    CharacterPreloadGroup group;
    int completions = 0;
    group.Start({1, 2, (int64_t{5} << 32) | 1}, [&] { ++completions; });
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(group.PendingCount(), 0);
    EXPECT_TRUE(group.IsCompleted());
    // A character without a record is no start.
    CharacterPreloadGroup missing;
    EXPECT_THROW(missing.Start({9}, [&] { ++completions; }), std::exception);
    EXPECT_EQ(completions, 1);
}

} // namespace

namespace
{
int g_DefinitionReads = 0;
std::optional<std::string> DefinitionText(const std::string& path)
{
    ++g_DefinitionReads;
    if (path != EnginePreloadServices::kEffectDefinitionsPath)
        return std::nullopt;
    return std::string("# key, prefab\nhit_small\tHitSpark\nspawn\tfx_common_spawn\nbroken line\n"
                       "hit_large\t\nhit_small\tBigSpark\n");
}

// The warm-up's effect definitions come from their text resource, read
// once; a malformed row is skipped with a warning naming its line and a
// later row of a key replaces the earlier one.
TEST_F(PreloadImageTest, EffectDefinitionsAreTheResourcesRowsReadOnce)
{
    g_DefinitionReads = 0;
    services.loadText = &DefinitionText;
    game_test::Log().clear();
    EXPECT_EQ(services.GetEffectPrefab("hit_small"), std::optional<std::string>("BigSpark"));
    EXPECT_EQ(services.GetEffectPrefab("spawn"), std::optional<std::string>("fx_common_spawn"));
    EXPECT_FALSE(services.GetEffectPrefab("hit_large").has_value());
    EXPECT_FALSE(services.GetEffectPrefab("guard").has_value());
    services.EnsureTables();
    EXPECT_EQ(g_DefinitionReads, 1);
    int warnings = 0;
    for (const game_test::LogEntry& e : game_test::Log())
        warnings += e.type == 2 && e.text.rfind(EnginePreloadServices::kBadDefinitionWarning, 0) == 0 ? 1 : 0;
    EXPECT_EQ(warnings, 2) << "lines 4 and 5";

    // Without the resource there are no definitions, and no error.
    EnginePreloadServices bare;
    bare.loadText = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    EXPECT_FALSE(bare.GetEffectPrefab("hit_small").has_value());
}
} // namespace
