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
