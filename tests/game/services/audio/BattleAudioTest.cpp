// The battle's presentation and the lookup helpers' sounds on the audio
// manager: the arena's music track is requested and plays, the tracks
// stop, a one-shot plays by name; without a manager nothing happens.
#include "game/services/audio/BattleAudio.h"
#include "game/shared/ComponentLookup.h"
#include "tests/game/services/audio/AudioTestSupport.h"

namespace zz::game::test
{
namespace
{
class BattleAudioTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        InstallBattleAudio();
    }
    void TearDown() override
    {
        BattleFlowHooks::SetPresentation(nullptr);
        LookupHooks::playSound = nullptr;
        AudioTest::TearDown();
    }
    MusicPlayer& Music() { return m->GetMusicPlayer(); }
};

TEST_F(BattleAudioTest, TheBattlesMusicAndTheHelpersSoundsReachTheManager)
{
    BattleFlowHooks::Presentation().PlayMusic("arena");
    ASSERT_FALSE(env.requests.empty());
    EXPECT_EQ(env.requests.back().name, std::string(MusicPlayer::kKeyPrefix) + "arena");
    env.Complete(env.requests.size() - 1, {ClipAsset("arena", 60.0f, 70)});
    EXPECT_EQ(Music().CurrentTrack(), "arena");
    EXPECT_TRUE(Music().Player().IsPlaying());
    // The start is logged with the engine's time for a check of the mix.
    ASSERT_FALSE(env.lines.empty());
    EXPECT_EQ(env.lines.back().rfind("BattleAudio: music arena at ", 0), 0u) << env.lines.back();
    BattleFlowHooks::Presentation().StopTracks(true);
    EXPECT_FALSE(Music().Player().IsPlaying());

    LoadBank("main", {ClipAsset("hit", 1.0f, 11)});
    m->PrefillPool();
    GameObjectUtil::PlaySound("hit");
    ASSERT_EQ(m->ActivePlayers().size(), 1u);
    EXPECT_TRUE(m->ActivePlayers().front()->IsPlaying());
}

TEST_F(BattleAudioTest, WithoutAManagerNothingPlays)
{
    AudioManager::ResetInstance();
    const size_t requests = env.requests.size();
    BattleFlowHooks::Presentation().PlayMusic("arena");
    BattleFlowHooks::Presentation().StopTracks(false);
    GameObjectUtil::PlaySound("hit");
    EXPECT_EQ(env.requests.size(), requests);
}
} // namespace
} // namespace zz::game::test
