// The small scene components over recording displays, clocks and services.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/shared/SceneComponents.h"

namespace
{
using namespace zz::game;

struct FakeClock final : IFrameClock
{
    // Two separate times, so that a test can advance one and leave the other standing, as a paused
    // game does.
    float real = 0, game = 0;
    float RealTime() override { return real; }
    float GameTime() override { return game; }
};
struct FakeDisplay final : ISpriteDisplay
{
    std::vector<int32_t> shown;
    void SetSprite(int32_t i) override { shown.push_back(i); }
};

TEST(SceneComponentsTest, SpriteFramesChangeEveryIntervalCountALoopAndStop)
{
    FakeClock clock;
    FakeDisplay renderer;
    SpriteFrameAnimation a;
    a.frameCount = 4;
    a.Start(&clock, &renderer, nullptr);
    // Each frame stays 0.05 s: a change only once the time is past it.
    struct Step
    {
        float t;
        int32_t frame;
    } steps[] = {{0.049f, 0}, {0.0501f, 1}, {0.1f, 1}, {0.1002f, 2}, {0.1503f, 3}, {0.3f, 3}, {0.9f, 3}};
    for (const Step& s : steps)
    {
        clock.real = s.t;
        a.Update();
        EXPECT_EQ(a.GetFrame(), s.frame) << s.t;
    }
    // Frame 0 is never sent to the display: only changes are, and the run starts on frame 0.
    EXPECT_EQ(renderer.shown, (std::vector<int32_t>{1, 2, 3}));
    // Reaching the end counts as one loop even when the animation does not repeat, and the later
    // update at 0.9 does not count it again.
    EXPECT_EQ(a.GetCompletedLoops(), 1);
}

TEST(SceneComponentsTest, NegativeRatesRunBackwardAndGameTimeCanPauseTheAnimation)
{
    FakeClock clock;
    FakeDisplay sprite;
    SpriteFrameAnimation back;
    back.framesPerSecond = -10;
    back.frameCount = 4;
    back.loop = true;
    back.Start(&clock, nullptr, &sprite); // no renderer: the 2D sprite gets it
    // The rate's size gives the interval, 0.1 s, and its sign the direction. The step of 0.101
    // passes one interval in each update.
    for (int i = 1; i <= 5; ++i)
    {
        clock.real = 0.101f * static_cast<float>(i);
        back.Update();
    }
    // From frame 0 the first step back wraps to 3 and so does the fifth, which makes the two
    // completed loops.
    EXPECT_EQ(sprite.shown, (std::vector<int32_t>{3, 2, 1, 0, 3}));
    EXPECT_EQ(back.GetCompletedLoops(), 2);

    for (bool ignore : {true, false})
    {
        FakeClock paused;
        FakeDisplay d;
        SpriteFrameAnimation a;
        a.frameCount = 4;
        a.ignoreTimeScale = ignore;
        a.Start(&paused, &d, nullptr);
        paused.real = 1.0f; // the game's time scale is 0: its time stands
        a.Update();
        // A full second has passed, many intervals of 0.05, yet one update moves the animation by
        // only one frame. With ignoreTimeScale off, the game time is read and nothing moves.
        EXPECT_EQ(d.shown.size(), ignore ? 1u : 0u) << ignore;
    }
}

struct TintWidget final : ITintTarget
{
    std::vector<ZazavEngine::Color> colours;
    void SetColor(const ZazavEngine::Color& c) override { colours.push_back(c); }
};

TEST(SceneComponentsTest, HueWrapsAndAnUnchangedTintSetsNothing)
{
    TintWidget w1, w2;
    HsvTint a, b;
    // Both values are exact in binary, so the wrapped hue can be compared with the plain one by
    // equality.
    a.hue = 1.25f, b.hue = 0.25f;
    a.saturation = b.saturation = 2.0f; // clamped to 1
    a.SetUp(&w1), b.SetUp(&w2);
    a.Update(), b.Update();
    ASSERT_EQ(w1.colours.size(), 1u);
    EXPECT_EQ(w1.colours[0].r, w2.colours[0].r);
    EXPECT_EQ(w1.colours[0].g, w2.colours[0].g);
    EXPECT_EQ(w1.colours[0].b, w2.colours[0].b);
    // Hue 0.25 is 1.5 sixths of the circle, halfway between yellow and green: red has fallen to
    // 0.5 and green is full. Blue at 0 shows the clamp, since a saturation of 2 would push it
    // below zero.
    EXPECT_FLOAT_EQ(w2.colours[0].r, 0.5f); // hue 0.25: yellow-green
    EXPECT_FLOAT_EQ(w2.colours[0].g, 1.0f);
    EXPECT_FLOAT_EQ(w2.colours[0].b, 0.0f);
    a.Update();
    EXPECT_EQ(w1.colours.size(), 1u);
    // A change of alpha alone is enough for the colour to be set again.
    a.alpha = 0.5f;
    a.Update();
    ASSERT_EQ(w1.colours.size(), 2u);
    EXPECT_EQ(w1.colours[1].a, 0.5f);
}

// Writes calls of different kinds into one log, so a test checks their order as well as their
// arguments.
struct FakeMovie final : IMovieServices
{
    float volume = 0.7f;
    bool plays = true;
    std::vector<std::string> log;
    float GetVolume() override { return volume; }
    void FadeVolume(float target, float seconds) override
    {
        log.push_back("fade " + std::to_string(target) + " " + std::to_string(seconds));
    }
    bool PlayFullScreenMovie(const std::string& path, int32_t control, int32_t scaling) override
    {
        log.push_back("play " + path + " " + std::to_string(control) + " " + std::to_string(scaling));
        return plays;
    }
    void SetIntPreference(const std::string& key, int32_t value) override
    {
        log.push_back("pref " + key + " " + std::to_string(value));
    }
};

TEST(SceneComponentsTest, AMovieFadesOutAndBackToTheVolumeItFound)
{
    for (bool plays : {true, false})
    {
        FakeMovie m;
        m.plays = plays;
        int done = 0;
        MoviePlayback p(m, "intro.mp4", [&] { ++done; });
        // MoveNext runs the playback step by step until it returns false. The volume is set to 0
        // between steps, so a playback that read it only after the fade would end by fading to 0
        // instead of 0.7.
        while (p.MoveNext())
            m.volume = 0.0f; // the fade runs meanwhile
        // Built with the same to_string calls as the log, so the float text matches digit for
        // digit.
        std::vector<std::string> expected = {"fade " + std::to_string(0.0f) + " " + std::to_string(0.5f),
                                             "play intro.mp4 2 1"};
        // The key is stored only when the movie really played. The fade back and the callback
        // happen in both cases, so a failed movie does not leave the sound off.
        if (plays)
            expected.push_back(std::string("pref ") + MoviePlayback::kPlayedKey + " 1");
        expected.push_back("fade " + std::to_string(0.7f) + " " + std::to_string(0.5f));
        EXPECT_EQ(m.log, expected);
        EXPECT_EQ(done, 1);
        // A finished playback can be stepped again without calling the callback a second time.
        EXPECT_FALSE(p.MoveNext());
        EXPECT_EQ(done, 1);
    }
}

struct FakeMaterial final : IMaterialTexture
{
    const void* texture = nullptr;
    // Counts the calls, because the stored texture alone could not show that the same one was set
    // twice.
    int sets = 0;
    const void* GetMainTexture() override { return texture; }
    void SetMainTexture(const void* t) override { texture = t, ++sets; }
};

TEST(SceneComponentsTest, EffectTexturesOnlyForKindsThreeAndFour)
{
    // Only the address matters: the texture is an opaque pointer that the fake material stores and
    // returns.
    int texture = 0;
    struct Case
    {
        int32_t kind;
        const void* texture;
        bool applied;
    } cases[] = {{2, &texture, false}, {3, &texture, true}, {4, &texture, true}, {3, nullptr, false}};
    // Each case updates twice with the same material. The current texture is compared first, so an
    // eligible kind sets it once and the others never.
    for (const Case& c : cases)
    {
        EffectDescriptor d{c.kind, c.texture};
        EffectTextureApplier applier;
        applier.descriptor = &d;
        FakeMaterial m;
        applier.Update(m);
        applier.Update(m); // already set: not again
        EXPECT_EQ(m.sets, c.applied ? 1 : 0) << c.kind;
    }
    FakeMaterial m;
    // Without a descriptor the update does nothing, so an applier may run before one is assigned.
    EffectTextureApplier none;
    none.Update(m);
    EXPECT_EQ(m.sets, 0);
}

struct FakeEffect final : ITimedEffect
{
    int32_t start = 10;
    int stops = 0;
    int32_t GetStartTick() const override { return start; }
    float GetDurationSeconds() const override { return 0.5f; }
    void Stop() override { ++stops; }
};

TEST(SceneComponentsTest, ATimedEffectStopsOutsideItsWindowAndTheCounterCounts)
{
    // A duration of 0.5 s at 20 ticks per second is 10 ticks, so from start tick 10 the window is
    // 10 to 20 with both ends included. Tick 9 is too early and 21 too late, and both stop the
    // effect.
    struct Case
    {
        int32_t tick;
        int stops;
    } cases[] = {{9, 1}, {10, 0}, {20, 0}, {21, 1}};
    for (const Case& c : cases)
    {
        FakeEffect e;
        TimedEffectWindow::Update(e, c.tick, 20);
        EXPECT_EQ(e.stops, c.stops) << c.tick;
    }
    Counter n;
    n.Increment(), n.Increment();
    EXPECT_EQ(n.Get(), 2);
    n.Reset();
    EXPECT_EQ(n.Get(), 0);
}
} // namespace
