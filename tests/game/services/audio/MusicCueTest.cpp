/*
 * Tests a music cue that lowers the music level, then either plays a list of emitters one after
 * another or switches to a named track, and brings the level back. The fixture steps a fake
 * environment frame by frame: first the clock, then the manager, then the cue and two emitters.
 * Watch samples voices and level after each frame, so start times and the level curve can be
 * checked against the clip lengths. Other cases cover a paused game clock, missing emitters, the
 * disable hook and settings parsed from text.
 */
#include "game/data/KeyValueArchive.h"
#include "game/services/audio/MusicCue.h"
#include "tests/game/services/audio/AudioTestSupport.h"

namespace zz::game::test
{
namespace
{

class MusicCueTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        LoadBank("main", {ClipAsset("a", 1.5f, 70), ClipAsset("b", 2.0f, 71)});
        m->SetMusicLevel(1.0f);
        first.soundName = "a";
        second.soundName = "b";
    }
    // Frames of 0.05 s; the cue and its emitters step after the manager.
    void Step(float seconds)
    {
        // The small tolerance keeps rounding in the summed 0.05 steps from adding a frame: 1.0 s
        // must give 20 frames, not 21.
        for (float t = 0; t < seconds - 1e-4f; t += 0.05f)
        {
            env.Advance(0.05f);
            m->Update();
            cue.Update();
            first.Update();
            second.Update();
        }
    }
    // The game-clock time at which a voice first started playing.
    float StartOf(const std::string& clip)
    {
        auto it = starts.find(clip);
        return it == starts.end() ? -1.0f : it->second;
    }
    // Steps one frame at a time and samples after it. Only a clip's first start is kept, and
    // levels gains one entry per frame, so entry i holds the level after i + 1 frames.
    void Watch(float seconds)
    {
        for (float t = 0; t < seconds - 1e-4f; t += 0.05f)
        {
            Step(0.05f);
            for (auto& v : env.voices)
                if (v->playing && v->clip && !starts.count(v->clip->Name()))
                    starts[v->clip->Name()] = env.gameTime;
            levels.push_back(m->GetMusicLevel());
        }
    }

    MusicCue cue;
    SoundEmitter first, second;
    std::map<std::string, float> starts;
    std::vector<float> levels;
};

TEST_F(MusicCueTest, DefaultCueDucksPlaysEmittersAndRestores)
{
    cue.emitters = {&first, &second};
    cue.Begin();
    EXPECT_TRUE(cue.IsRunning());
    Watch(1.0f);
    EXPECT_NEAR(m->GetMusicLevel(), 0.25f, 1e-3f);
    Watch(5.6f);
    // The duck takes 1 s, then a starts; b follows after a's 1.5 s, at 2.5 s. The 0.06 allows for
    // one frame of 0.05 s.
    EXPECT_NEAR(StartOf("a"), 1.0f, 0.06f);
    EXPECT_NEAR(StartOf("b"), 2.5f, 0.06f);
    // Restores 2 s after the second start, over one second.
    EXPECT_NEAR(levels[size_t(4.45f / 0.05f)], 0.25f, 1e-3f);
    EXPECT_GT(levels[size_t(5.0f / 0.05f)], 0.3f);
    EXPECT_NEAR(m->GetMusicLevel(), 1.0f, 1e-3f);
    EXPECT_FALSE(cue.IsRunning());
}

TEST_F(MusicCueTest, SwitchFormRequestsTheTrackAfterDuckAndHold)
{
    cue.trackName = "boss";
    cue.holdSeconds = 0.5f;
    cue.restoreLevel = 0.8f;
    cue.Begin();
    // Ducking for 1 s and holding for 0.5 s puts the switch at 1.5 s, so the checks sit on either
    // side of it, at 1.45 s and 1.55 s.
    Step(1.45f);
    EXPECT_TRUE(env.requests.size() == 1u); // only the bank so far
    Step(0.1f);
    ASSERT_EQ(env.requests.back().name, "music/boss");
    EXPECT_TRUE(cue.handled);
    env.Complete(env.requests.size() - 1, {ClipAsset("boss", 60.0f, 80)});
    Step(1.0f);
    EXPECT_NEAR(m->GetMusicLevel(), 0.8f, 1e-3f);
    // Switched: the end hook leaves the music alone.
    m->SetMusicLevel(0.3f);
    cue.OnDisable();
    EXPECT_FLOAT_EQ(m->GetMusicLevel(), 0.3f);
}

TEST_F(MusicCueTest, DisablingBeforeTheSwitchRestoresAtOnceAndPlaysTheTrack)
{
    cue.trackName = "boss";
    cue.restoreLevel = 0.9f;
    cue.Begin();
    Step(0.5f);
    cue.OnDisable();
    EXPECT_FLOAT_EQ(m->GetMusicLevel(), 0.9f);
    // No bundle is completed here: the current track is set when the track is requested, not when
    // its clip arrives.
    EXPECT_EQ(m->GetMusicPlayer().CurrentTrack(), "boss");
    EXPECT_FALSE(cue.IsRunning());
}

TEST_F(MusicCueTest, PausedGameClockHoldsTheCue)
{
    cue.emitters = {&first};
    cue.Begin();
    Step(0.5f);
    env.gamePaused = true;
    const float level = m->GetMusicLevel();
    Step(3.0f);
    EXPECT_FLOAT_EQ(m->GetMusicLevel(), level);
    EXPECT_EQ(first.GetPlayId(), 0);
    env.gamePaused = false;
    // 0.5 s before the pause and 0.6 s after it make 1.1 s of game time, just past the 1 s duck;
    // the 3 paused seconds do not count.
    Step(0.6f);
    EXPECT_NE(first.GetPlayId(), 0);
}

TEST_F(MusicCueTest, MissingEmitterIsLoggedAndSkipped)
{
    SoundEmitter gone;
    gone.soundName = "a";
    gone.Destroy();
    cue.objectName = "Stage";
    cue.emitters = {&gone, nullptr, &second};
    cue.Begin();
    // Skipped entries take no time: second already plays right after the 1 s duck, though it is
    // third in the list.
    Step(1.05f);
    ASSERT_EQ(env.warnings.size(), 2u);
    EXPECT_EQ(env.warnings[0], "MusicCue Stage: emitter 0 is missing");
    EXPECT_EQ(env.warnings[1], "MusicCue Stage: emitter 1 is missing");
    EXPECT_NE(second.GetPlayId(), 0);
}

TEST_F(MusicCueTest, NoDuckTimeDoesNothingUntilTheEndHook)
{
    cue.emitters = {&first};
    cue.duckSeconds = 0.0f;
    cue.restoreLevel = 0.6f;
    cue.Begin();
    Step(3.0f);
    EXPECT_FLOAT_EQ(m->GetMusicLevel(), 1.0f);
    EXPECT_EQ(first.GetPlayId(), 0);
    cue.OnDisable();
    EXPECT_FLOAT_EQ(m->GetMusicLevel(), 0.6f);
}

TEST_F(MusicCueTest, RecordParsesItsKeysAndConfiguresTheCue)
{
    const MusicCueRecord r =
        MusicCueRecord::Parse(u"restoreTime:0.5,duckTime:2,duckLevel:0.1,restoreLevel:0.7,track:town");
    EXPECT_FLOAT_EQ(r.restoreSeconds, 0.5f);
    EXPECT_FLOAT_EQ(r.duckSeconds, 2.0f);
    EXPECT_FLOAT_EQ(r.duckLevel, 0.1f);
    EXPECT_FLOAT_EQ(r.restoreLevel, 0.7f);
    EXPECT_EQ(r.trackName, u"town");

    // The record names neither emitters nor a hold, so applying its settings must clear both
    // instead of leaving these old values to the new cue.
    cue.emitters = {&first};
    cue.holdSeconds = 3.0f;
    PlayMusicCue(&cue, r.ToSettings());
    EXPECT_EQ(cue.trackName, "town");
    EXPECT_TRUE(cue.emitters.empty());
    EXPECT_EQ(cue.holdSeconds, 0.0f);
    EXPECT_TRUE(cue.IsRunning());

    PlayMusicCue(nullptr, r.ToSettings());
    EXPECT_EQ(env.warnings.back(), MusicCue::kNoCueWarning);
}

TEST_F(MusicCueTest, EmitterFadesOutItsPreviousSound)
{
    first.soundName = "b";
    first.Play();
    const int32_t id = first.GetPlayId();
    ASSERT_NE(id, 0);
    EXPECT_FLOAT_EQ(first.GetLength(), 2.0f);
    // A play id contains the frame number, so the second start needs a later frame to get a
    // different id.
    env.Advance(0.05f);
    SoundPlayer* p = m->FindPlayer(id);
    first.Play();
    EXPECT_TRUE(p->FadeOutCompanion().enabled);
    EXPECT_NE(first.GetPlayId(), id);
}

} // namespace
} // namespace zz::game::test
