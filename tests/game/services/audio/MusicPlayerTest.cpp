#include "tests/game/services/audio/AudioTestSupport.h"

namespace zz::game::test
{
namespace
{

class MusicPlayerTest : public AudioTest
{
protected:
    MusicPlayer& Music() { return m->GetMusicPlayer(); }
    FakeVoice& MusicVoice() { return static_cast<FakeVoice&>(Music().Player().Voice()); }
    // A bundle request of a track, completed with its clip.
    void Deliver(const std::string& track, float length = 60.0f)
    {
        for (size_t i = 0; i < env.requests.size(); ++i)
            if (env.requests[i].name == MusicPlayer::kKeyPrefix + track)
                return env.Complete(i, {ClipAsset(track, length, 50 + int32_t(i))});
        FAIL() << "no request for " << track;
    }
};

TEST_F(MusicPlayerTest, SwitchLoadsThenPlaysWithDefaultFadeIn)
{
    env.musicVolume = 1.0f;
    m->SetMusicLevel(0.2f);
    EXPECT_TRUE(m->PlayMusic("Theme"));
    EXPECT_FALSE(MusicVoice().playing);
    Deliver("Theme");
    EXPECT_TRUE(MusicVoice().playing);
    EXPECT_TRUE(MusicVoice().loop);
    EXPECT_EQ(env.unloaded.back(), "music/Theme");
    EXPECT_FALSE(env.unloadedAll.back());
    // The music voice never enters the pool.
    EXPECT_TRUE(m->ActivePlayers().empty());

    // Eases from 0.2 to 1 over one second of game-clock time.
    Run(0.5f);
    EXPECT_NEAR(m->GetMusicLevel(), 0.6f, 1e-4f);
    Run(0.5f);
    EXPECT_NEAR(m->GetMusicLevel(), 1.0f, 1e-4f);
    EXPECT_FALSE(Music().Fader().IsFading());

    // The current track in other letter case changes nothing.
    EXPECT_FALSE(m->PlayMusic("THEME"));
    EXPECT_EQ(Music().CurrentTrack(), "Theme");
    EXPECT_FALSE(m->PlayMusic(""));
}

TEST_F(MusicPlayerTest, FadedSwitchEasesToItsTargetThenPlainSwitchFadesToOne)
{
    m->SetMusicLevel(1.0f);
    m->PlayMusicFaded("calm", 0.5f, 2.0f);
    Deliver("calm");
    struct Point
    {
        float at, level;
    } curve[] = {{0.5f, 1.0f - 0.5f * 0.15625f}, {1.0f, 0.75f}, {2.0f, 0.5f}};
    float t = 0;
    for (const Point& p : curve)
    {
        Run(p.at - t);
        t = p.at;
        EXPECT_NEAR(m->GetMusicLevel(), p.level, 1e-4f) << p.at;
    }
    EXPECT_FALSE(Music().IsFadePending());
    m->PlayMusic("battle");
    Deliver("battle");
    Run(1.0f);
    EXPECT_NEAR(m->GetMusicLevel(), 1.0f, 1e-4f);
}

TEST_F(MusicPlayerTest, LevelVolumeAndMute)
{
    env.musicVolume = 0.8f;
    m->SetMusicLevel(0.5f);
    EXPECT_FLOAT_EQ(Music().GetVolume(), 0.4f);
    EXPECT_FALSE(m->IsMusicMuted());

    m->FadeMusicTo(0.25f, 0.0f);
    EXPECT_FLOAT_EQ(m->GetMusicLevel(), 0.25f);
    EXPECT_FALSE(m->IsMusicMuted());
    m->FadeMusicTo(0.0f, 0.0f);
    EXPECT_TRUE(m->IsMusicMuted());

    m->SetMusicLevel(0.5f);
    m->SetMusicMuted(true);
    EXPECT_FLOAT_EQ(Music().GetVolume(), 0.0f);
    EXPECT_TRUE(m->IsMusicMuted());
    // The next fade step undoes the mute.
    m->FadeMusicTo(1.0f, 1.0f);
    Run(0.1f);
    EXPECT_FALSE(m->IsMusicMuted());
    EXPECT_GT(Music().GetVolume(), 0.4f);
}

TEST_F(MusicPlayerTest, PausedGameClockFreezesFades)
{
    m->SetMusicLevel(0.0f);
    m->FadeMusicTo(1.0f, 1.0f);
    Run(0.5f);
    const float mid = m->GetMusicLevel();
    env.gamePaused = true;
    Run(2.0f);
    EXPECT_FLOAT_EQ(m->GetMusicLevel(), mid);
    env.gamePaused = false;
    Run(0.5f);
    EXPECT_NEAR(m->GetMusicLevel(), 1.0f, 1e-4f);
}

TEST_F(MusicPlayerTest, PauseResumeAndStop)
{
    m->PlayMusic("theme");
    Deliver("theme");
    const int playsBefore = MusicVoice().playCalls;
    m->ResumeMusic(); // no pause before: nothing
    EXPECT_EQ(MusicVoice().playCalls, playsBefore);
    m->PauseMusic();
    EXPECT_FALSE(MusicVoice().playing);
    m->ResumeMusic();
    EXPECT_TRUE(MusicVoice().playing);

    m->StopMusic(false);
    EXPECT_FALSE(MusicVoice().playing);
    EXPECT_TRUE(m->FreePlayers().empty());
    // The clip is cached: the same name plays again at once.
    EXPECT_TRUE(m->PlayMusic("theme"));
    EXPECT_TRUE(MusicVoice().playing);
}

TEST_F(MusicPlayerTest, LateAndMissingTracks)
{
    // Two switches before either loads: only the later one plays.
    m->PlayMusic("first");
    m->PlayMusic("second");
    Deliver("first");
    EXPECT_FALSE(MusicVoice().playing);
    Deliver("second");
    EXPECT_TRUE(MusicVoice().playing);
    EXPECT_EQ(MusicVoice().clip->Name(), "second");

    // A failed bundle logs the name and releases nothing it does not have.
    m->PlayMusic("gone");
    env.Complete(env.requests.size() - 1, {}, false);
    ASSERT_FALSE(env.warnings.empty());
    EXPECT_EQ(env.warnings.back(), std::string(MusicPlayer::kMissingWarning) + "gone");
    EXPECT_FALSE(m->PlayMusic("gone"));

    // Preload caches without playing.
    m->PreloadMusic("later");
    Deliver("later");
    EXPECT_NE(Music().FindCached("later"), nullptr);
    EXPECT_EQ(Music().CurrentTrack(), "gone");
}

TEST_F(MusicPlayerTest, PlayNowLoadsFromResources)
{
    env.resources["music/title"] = ClipAsset("title", 10.0f, 60);
    EXPECT_TRUE(m->PlayMusicNow("title"));
    EXPECT_TRUE(MusicVoice().playing);
    EXPECT_FALSE(m->PlayMusicNow("TITLE"));
    m->StopMusic(false);
    Music().Play(std::string("title") + MusicPlayer::kNowSuffix); // current is now "title_now"
    EXPECT_FALSE(m->PlayMusicNow("title"));

    // No clip at the path: nothing starts, still true.
    m->StopMusic(false);
    EXPECT_TRUE(m->PlayMusicNow("none"));
    EXPECT_EQ(Music().FindCached("none"), nullptr);
}

TEST_F(MusicPlayerTest, CompletionAfterResetPlaysNothing)
{
    m->PlayMusic("theme");
    m->Reset();
    Deliver("theme");
    EXPECT_EQ(m->GetMusicPlayer().CurrentTrack(), "");
    EXPECT_EQ(env.unloaded.back(), "music/theme");
}

} // namespace
} // namespace zz::game::test
