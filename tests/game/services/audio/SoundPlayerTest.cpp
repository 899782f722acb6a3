/*
 * Tests a pooled sound player: its play ids, the volume and pan that reach its voice, counted
 * starts and stops, the stop timer, the fade-out and panning after a target. Sounds mostly start
 * through the manager, which returns a play id; Started turns that id back into the player, and
 * VoiceOf gives the fake voice behind it. A stopped player loses its id and returns to the free
 * list, so a reference taken earlier can still be read after the stop. Some cases build a player
 * directly on a fake node, outside the pool.
 */
#include <cmath>

#include "tests/game/services/audio/AudioTestSupport.h"

namespace zz::game::test
{
namespace
{

class SoundPlayerTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        LoadBank("main", {ClipAsset("hit", 2.0f, 65538), ClipAsset("loop", 5.0f, 7)});
    }
    SoundPlayer& Started(int32_t id)
    {
        SoundPlayer* p = m->FindPlayer(id);
        EXPECT_NE(p, nullptr);
        return *p;
    }
    FakeVoice& VoiceOf(SoundPlayer& p) { return static_cast<FakeVoice&>(p.Voice()); }
};

TEST_F(SoundPlayerTest, PlayIdPacksClipHashAndFrame)
{
    env.frame = 65539;
    // Only the low 16 bits of each number count: hash 65538 gives 2, frame 65539 gives 3, and 2 *
    // 65536 + 3 is 131075.
    EXPECT_EQ(m->PlaySound("hit"), 131075);
    struct Case
    {
        // Hash 0x8001 sets the top bit and makes the id negative; a hash and a frame of 65536 both
        // have empty low halves and give 0.
        int32_t hash, frame, id;
    } cases[] = {{65538, 65539, (2 << 16) | 3}, {0x8001, 5, int32_t(0x80010005u)}, {-1, -1, -1}, {0x10000, 0x10000, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(SoundPlayer::MakePlayId(c.hash, c.frame), c.id) << c.hash << " " << c.frame;
}

TEST_F(SoundPlayerTest, PanClampsAndAttenuatesBeyondTheEdges)
{
    struct Case
    {
        // Beyond an edge the voice's pan stops at 1 or -1 and the volume falls by half the excess:
        // 1.5 gives 1 - 0.5 / 2 = 0.75, and at 3 the sound is silent.
        float pan, enginePan, attenuation;
    } cases[] = {{0.5f, 0.5f, 1.0f}, {1.5f, 1.0f, 0.75f}, {-4.0f, -1.0f, 0.0f}, {-3.0f, -1.0f, 0.0f}, {2.0f, 1.0f, 0.5f}};
    FakeNode parent("root");
    SoundPlayer p(parent);
    p.SetVolumeScale(0.8f);
    p.SetVolume(0.5f);
    FakeVoice& v = *env.LastVoice();
    for (const Case& c : cases)
    {
        p.SetPan(c.pan);
        EXPECT_FLOAT_EQ(v.pan, c.enginePan) << c.pan;
        EXPECT_FLOAT_EQ(v.volume, c.attenuation * (0.8f * 0.5f)) << c.pan;
    }
    // The attenuation stays in the volume a later setter writes.
    p.SetPan(1.5f);
    p.SetVolume(1.0f);
    EXPECT_FLOAT_EQ(v.volume, 0.75f * 0.8f);
}

TEST_F(SoundPlayerTest, VolumeAndScaleAreClampedButStoredWithoutSource)
{
    FakeNode parent("root");
    SoundPlayer p(parent);
    p.SetVolume(1.7f);
    EXPECT_EQ(p.GetVolume(), 1.0f);
    p.SetVolume(-0.2f);
    EXPECT_EQ(p.GetVolume(), 0.0f);
    p.SetVolumeScale(3.0f);
    EXPECT_EQ(p.GetVolumeScale(), 1.0f);

    // A destroyed source: values are kept, the engine is left alone, readers answer 0.
    env.LastVoice()->destroyed = true;
    p.SetVolume(0.4f);
    EXPECT_EQ(p.GetVolume(), 0.4f);
    EXPECT_EQ(p.GetSourceVolume(), 0.0f);
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_EQ(p.GetClipLength(), 0.0f);
}

TEST_F(SoundPlayerTest, CountedStopsKeepPlayingUntilEveryStartIsStopped)
{
    const int32_t id = m->PlaySound("hit");
    SoundPlayer& p = Started(id);
    // A second start on the same player raises its count to 2 instead of taking another player, so
    // the first stop below only lowers the count.
    p.Play(false, false, true);
    ASSERT_EQ(m->ActivePlayers().size(), 1u);

    p.Stop(false);
    EXPECT_TRUE(p.IsPlaying());
    EXPECT_EQ(m->ActivePlayers().size(), 1u);
    p.Stop(false);
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_EQ(p.GetPlayId(), 0);
    EXPECT_FALSE(VoiceOf(p).active);
    EXPECT_TRUE(m->ActivePlayers().empty());
    EXPECT_EQ(m->FreePlayers().size(), 1u);

    // A forced stop ends every start at once.
    env.Advance(0.1f);
    SoundPlayer& q = Started(m->PlaySound("hit"));
    q.Play(false, false, true);
    q.Play(false, false, true);
    q.Stop(true);
    EXPECT_FALSE(q.IsPlaying());
    EXPECT_EQ(q.GetPlayCount(), 0);
    // Still one free player: the second sound reused the one freed above, otherwise there would be
    // two.
    EXPECT_EQ(m->FreePlayers().size(), 1u);
}

TEST_F(SoundPlayerTest, StopTimerEndsOneShotAtItsNominalLengthInRealTime)
{
    // Pitch 2 ends the audio after 1 s; the timer still waits the clip's 2 s.
    const int32_t id = m->PlaySound("hit", nullptr, false, false, 1.0f, 2.0f);
    SoundPlayer& p = Started(id);
    EXPECT_FLOAT_EQ(VoiceOf(p).pitch, 2.0f);
    Run(1.5f);
    EXPECT_TRUE(m->IsSoundPlaying(id));
    Run(0.6f);
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_EQ(m->FindPlayer(id), nullptr);
    EXPECT_EQ(m->FreePlayers().size(), 1u);
    EXPECT_FALSE(p.StopTimer().enabled);
}

TEST_F(SoundPlayerTest, LoopingStartDisarmsTheStopTimer)
{
    SoundPlayer& p = Started(m->PlaySound("hit"));
    ASSERT_TRUE(p.StopTimer().enabled);
    p.Play(true, false, true);
    EXPECT_FALSE(p.StopTimer().enabled);
    EXPECT_TRUE(p.IsLooping());
    // 3 s is past the clip's 2 s, where the timer armed by the first start would have stopped it.
    Run(3.0f);
    EXPECT_TRUE(p.IsPlaying());
}

TEST_F(SoundPlayerTest, FadeOutLowersBySmoothedFrameTimeThenStops)
{
    const int32_t id = m->PlaySound("loop", nullptr, true);
    SoundPlayer& p = Started(id);
    EXPECT_TRUE(m->FadeOutSound(id));
    // The volume falls by 1 per second, so half a second leaves 0.5.
    Run(0.5f);
    EXPECT_NEAR(p.GetVolume(), 0.5f, 1e-4f);
    EXPECT_TRUE(p.IsPlaying());

    // A new start cancels the fade; the volume stays where it left off.
    p.Play(true, false, true);
    EXPECT_FALSE(p.FadeOutCompanion().enabled);
    Run(0.3f);
    EXPECT_NEAR(p.GetVolume(), 0.5f, 1e-4f);

    // The fade ends with one counted stop: the restart's start still holds it.
    p.FadeOut();
    Run(0.6f);
    EXPECT_FALSE(p.FadeOutCompanion().enabled);
    EXPECT_EQ(p.GetPlayCount(), 1);
    EXPECT_TRUE(p.IsPlaying());
    // The finished fade ran the volume down to 0, so it is raised to give the last fade its full
    // second.
    p.SetVolume(1.0f);
    p.FadeOut();
    Run(1.1f);
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_EQ(m->FindPlayer(id), nullptr);
}

TEST_F(SoundPlayerTest, PanFollowerPansFromTheCameraRenderingTheTargetsLayer)
{
    // The mask covers layer 3 only. The pan comes out as twice the target's x: 0.25 gives 0.5, and
    // 1.5 gives 3, which is clamped to 1 with the volume at 0.
    auto camera = std::make_shared<FakeCamera>(1 << 3);
    AudioManager::RegisterCamera(camera);
    auto target = std::make_shared<FakeTarget>(3, 0.25f);
    const int32_t id = m->PlaySound("loop", target, true, true);
    SoundPlayer& p = Started(id);
    Run(0.1f);
    EXPECT_FLOAT_EQ(p.GetPan(), 0.5f);

    // A full screen beyond the right edge: pan +3, silent.
    target->x = 1.5f;
    Run(0.1f);
    EXPECT_FLOAT_EQ(p.GetPan(), 1.0f);
    EXPECT_FLOAT_EQ(p.GetSourceVolume(), 0.0f);

    // No camera for the layer: the pan stays.
    auto other = std::make_shared<FakeTarget>(4, 0.0f);
    // The new target's x of 0 would centre the sound if a camera were found, so a pan still at 1
    // shows that nothing was computed.
    m->SetSoundFollowTarget(id, other);
    Run(0.1f);
    EXPECT_FLOAT_EQ(p.GetPan(), 1.0f);
}

TEST_F(SoundPlayerTest, PlayWithoutClipOnlyActivates)
{
    FakeNode parent("root");
    SoundPlayer p(parent);
    // Switched off first so that the activation by Play can be seen.
    env.LastVoice()->active = false;
    EXPECT_EQ(p.Play(false, false, true), 0);
    EXPECT_TRUE(env.LastVoice()->active);
    EXPECT_EQ(env.LastVoice()->playCalls, 0);
    EXPECT_TRUE(m->ActivePlayers().empty());
}

} // namespace
} // namespace zz::game::test
