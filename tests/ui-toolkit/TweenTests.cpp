// The tween base on a probe tween with both clocks moved by the test: a
// one-shot run's end (one finished update, disabled, one announcement),
// ping-pong and loop wrapping, easing shapes, the doubled first frame, the
// time sources, delays, NaN and infinite timings; and the tweens on the fake
// scene: widths rounding halves to even, colour and volume rules, the
// saturation tween through the game's colour conversions (colorsys values).
#include <cmath>
#include <utility>
#include <vector>

#include "engine-api/Audio.h"
#include "tests/ui-toolkit/EventWorld.h"
#include "ui-toolkit/RealTime.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/Tweens.h"

namespace tween_test
{
using namespace zz::ui;
using ui_test::EngineFakes;
using ui_test::EventFakes;
using ui_test::ProbeTween;
using ZazavEngine::Color;
using ZazavEngine::GameObject;

int g_Finished = 0;
void CountFinish()
{
    ++g_Finished;
    EventFakes::calls.push_back(UITweener::current != nullptr ? "finish(current)" : "finish(none)");
}
void OtherFinish()
{
    EventFakes::calls.push_back("other");
}
// Adds a second callback while the announcement runs.
void AddDuringFinish()
{
    EventFakes::calls.push_back("adder");
    EventDelegate::Add(UITweener::current->onFinished, EventDelegate::NewCallback(&OtherFinish));
}

std::map<script::Object*, float> g_Volumes;
float FakeGetVolume(ZazavEngine::AudioSource* s)
{
    return g_Volumes[s];
}
void FakeSetVolume(ZazavEngine::AudioSource* s, float v)
{
    g_Volumes[s] = v;
}

class TweenTest : public ui_test::EventWorld
{
protected:
    void SetUp() override
    {
        EventWorld::SetUp();
        script::AddInternalCall("ZazavEngine.AudioSource::get_volume()", &FakeGetVolume);
        script::AddInternalCall("ZazavEngine.AudioSource::set_volume(System.Single)", &FakeSetVolume);
        g_Finished = 0;
        g_Volumes.clear();
        updates.clear();
    }
    ProbeTween* Probe(float duration, TweenStyle style = TweenStyle::Once)
    {
        auto* t = Add<ProbeTween>(NewObject("Tweened"));
        t->Construct();
        t->updates = &updates;
        t->duration = duration;
        t->style = style;
        return t;
    }
    // One frame: the clocks move, then the engine's update.
    void Frame(UITweener* t, float dt)
    {
        Advance(dt);
        if (Enabled(t))
            t->Update();
    }
    int FinishedUpdates() const
    {
        int n = 0;
        for (const auto& u : updates)
            n += u.second ? 1 : 0;
        return n;
    }
    std::vector<std::pair<float, bool>> updates;
};

TEST_F(TweenTest, AOneShotRunEndsOnceDisablesAndAnnounces)
{
    ProbeTween* t = Probe(2.0f);
    GameObject* receiver = NewObject("Receiver");
    t->eventReceiver = receiver;
    t->callWhenFinished = script::StringNew("OnTweenDone");
    EventDelegate::Add(t->onFinished, EventDelegate::NewCallback(&CountFinish));
    t->Start();
    for (int i = 0; i < 10; ++i)
        Frame(t, 0.25f);
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates.back(), std::make_pair(1.0f, true));
    EXPECT_EQ(FinishedUpdates(), 1);
    EXPECT_FALSE(Enabled(t));
    EXPECT_EQ(g_Finished, 1);
    EXPECT_EQ(EventFakes::Calls(), "finish(current)");
    EXPECT_EQ(UITweener::current, nullptr);
    ASSERT_EQ(EventFakes::sent.size(), 1u);
    EXPECT_EQ(EventFakes::sent[0].name, "OnTweenDone");
    EXPECT_EQ(EventFakes::sent[0].target, receiver);
    EXPECT_EQ(EventFakes::sent[0].value, t);
    EXPECT_EQ(t->onFinished->get_Count(), 1); // persistent: kept for the next run

    // Played backwards it runs to 0 and announces again.
    t->PlayReverse();
    for (int i = 0; i < 10; ++i)
        Frame(t, 0.25f);
    EXPECT_EQ(updates.back(), std::make_pair(0.0f, true));
    EXPECT_EQ(g_Finished, 2);
}

TEST_F(TweenTest, PingPongAndLoopWrapAndNeverAnnounce)
{
    ProbeTween* ping = Probe(1.0f, TweenStyle::PingPong);
    EventDelegate::Add(ping->onFinished, EventDelegate::NewCallback(&CountFinish));
    ping->Start();
    for (int i = 0; i < 5; ++i)
        Frame(ping, 0.25f);
    EXPECT_FLOAT_EQ(ping->get_tweenFactor(), 0.75f);
    EXPECT_EQ(ping->get_direction(), -1);
    for (int i = 0; i < 20; ++i)
        Frame(ping, 0.25f);
    EXPECT_EQ(g_Finished, 0);
    EXPECT_EQ(FinishedUpdates(), 0);
    EXPECT_TRUE(Enabled(ping));

    ProbeTween* loop = Probe(1.0f, TweenStyle::Loop);
    loop->Start();
    loop->set_tweenFactor(0.9f);
    Frame(loop, 0.3f);
    EXPECT_NEAR(loop->get_tweenFactor(), 0.2f, 1e-6f);
    // A loop running backwards is not wrapped: it keeps falling, sampled as 0.
    loop->PlayReverse();
    for (int i = 0; i < 5; ++i)
        Frame(loop, 0.3f);
    EXPECT_LT(loop->get_tweenFactor(), 0.0f);
    EXPECT_EQ(updates.back().first, 0.0f);
    EXPECT_EQ(g_Finished, 0);
}

TEST_F(TweenTest, EasingShapes)
{
    struct Case
    {
        TweenMethod method;
        bool steeper;
        float in, out;
    };
    const float x = 0.3f;
    const Case cases[] = {
        {TweenMethod::Linear, false, x, x},
        {TweenMethod::BounceIn, false, x, 7.5685f * x * x}, // the first segment keeps 7.5685
        {TweenMethod::BounceIn, false, 0.0f, 0.0f},
        {TweenMethod::BounceOut, false, 1.0f, 1.0f},
        {TweenMethod::BounceIn, false, 0.5f, 7.5625f * (0.5f - 0.545454f) * (0.5f - 0.545454f) + 0.75f},
        {TweenMethod::EaseIn, false, x, 1.0f - std::sin(1.5707964f * (1.0f - x))},
        {TweenMethod::EaseOut, true, x, 1.0f - (1.0f - std::sin(1.5707964f * x)) * (1.0f - std::sin(1.5707964f * x))},
        {TweenMethod::EaseInOut, false, 0.5f, 0.5f},
        {TweenMethod::EaseInOut, true, 0.25f, -1.0f * (1.0f - 0.25f) * 0.5f + 0.5f},
        {TweenMethod(9), false, x, x}, // an unknown method samples linearly
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(UITweener::Ease(c.method, c.steeper, c.in), c.out) << int(c.method) << " at " << c.in;

    ProbeTween* t = Probe(1.0f);
    t->method = TweenMethod::BounceIn;
    t->Sample(x, false);
    EXPECT_NEAR(updates.back().first, 7.5685f * x * x, 1e-6f); // through the default curve
}

TEST_F(TweenTest, TheFirstFrameAdvancesTwiceAndRealTimeIgnoresTheTimeScale)
{
    ProbeTween* t = Probe(1.0f);
    Advance(0.1f); // the frame the component starts in
    t->Start();
    t->Update();
    EXPECT_NEAR(t->get_tweenFactor(), 0.2f, 1e-6f);

    // Time scale 0: the scaled clock stands, the real one moves.
    ProbeTween* scaled = Probe(1.0f);
    scaled->ignoreTimeScale = false;
    ProbeTween* real = Probe(1.0f);
    RealTime::sharedInstance->realDelta = 0.0f; // a new frame that has not moved yet
    EventFakes::scaledDelta = 0.0f;
    scaled->Start();
    real->Start();
    for (int i = 0; i < 3; ++i)
    {
        EngineFakes::realTime += 0.1f;
        RealTime::sharedInstance->Sample(EngineFakes::realTime);
        EventFakes::scaledDelta = 0.0f;
        scaled->Update();
        real->Update();
    }
    EXPECT_EQ(scaled->get_tweenFactor(), 0.0f);
    EXPECT_NEAR(real->get_tweenFactor(), 0.3f, 1e-5f);
}

TEST_F(TweenTest, DelaysWaitAgainAfterADisableAndBadTimingsCountAsZero)
{
    ProbeTween* t = Probe(1.0f);
    t->delay = 1.0f;
    t->Start();
    Frame(t, 0.5f);
    EXPECT_EQ(t->get_tweenFactor(), 0.0f);
    t->set_enabled(false);
    t->OnDisable();
    t->set_enabled(true);
    Frame(t, 0.5f); // fixes a new start time
    Frame(t, 0.5f);
    EXPECT_EQ(t->get_tweenFactor(), 0.0f);
    Frame(t, 0.6f);
    EXPECT_NEAR(t->get_tweenFactor(), 0.6f, 1e-5f);

    for (float bad : {NAN, INFINITY, -INFINITY})
    {
        updates.clear();
        ProbeTween* b = Probe(bad);
        b->delay = bad;
        b->Start(); // no wait, finishes at once
        EXPECT_EQ(updates.size(), 1u) << bad;
        EXPECT_EQ(FinishedUpdates(), 1) << bad;
        EXPECT_FALSE(Enabled(b)) << bad;
        for (const auto& u : updates)
            EXPECT_TRUE(std::isfinite(u.first));
    }
}

TEST_F(TweenTest, OneShotAndAddedFinishCallbacks)
{
    ProbeTween* t = Probe(0.5f);
    EventDelegate::Add(t->onFinished, EventDelegate::NewCallback(&CountFinish), true);
    EventDelegate::Add(t->onFinished, EventDelegate::NewCallback(&AddDuringFinish));
    t->Start();
    Frame(t, 1.0f);
    EXPECT_EQ(EventFakes::Calls(), "finish(current) adder");
    // The added callback comes first, then the carried-over one; the one-shot is gone.
    ASSERT_EQ(t->onFinished->get_Count(), 2);
    EventFakes::calls.clear();
    t->ResetToBeginning();
    t->PlayForward();
    Frame(t, 1.0f);
    EXPECT_EQ(EventFakes::Calls(), "other adder");
    EXPECT_EQ(t->onFinished->get_Count(), 2); // the adder's second addition equals the first

    // Toggle on a finished forward tween plays it backwards.
    t->Toggle();
    EXPECT_EQ(t->get_direction(), -1);
    t->set_tweenFactor(0.0f);
    t->Toggle();
    EXPECT_EQ(t->get_direction(), 1);
}

// --- the tweens --------------------------------------------------------------

TEST_F(TweenTest, WidthsRoundHalvesToTheEvenNeighbour)
{
    GameObject* go = NewObject("Widget");
    auto* w = Add<UITexture>(go);
    w->Construct();
    auto* t = Add<TweenWidth>(go);
    t->Construct();
    struct Case
    {
        int32_t from, to;
        float f;
        int32_t want;
    };
    for (const Case& c : {Case{100, 101, 0.5f, 100}, Case{101, 102, 0.5f, 102}, Case{100, 200, 0.25f, 125},
                          Case{100, 200, 1.2f, 220}})
    {
        t->from = c.from;
        t->to = c.to;
        t->OnUpdate(c.f, false);
        EXPECT_EQ(w->get_width(), c.want) << c.from << "->" << c.to << " at " << c.f;
    }
    TweenHeight* h = TweenHeight::Begin(w, 0.0f, 60);
    EXPECT_EQ(w->get_height(), 60);
    EXPECT_FALSE(Enabled(h));
    EXPECT_EQ(game_test::MessageOf(game_test::Raised([] { TweenWidth::Begin(nullptr, 1.0f, 5); })).empty(), false);
}

TEST_F(TweenTest, ColourAlphaAndVolumeBegin)
{
    GameObject* go = NewObject("Swatch");
    auto* w = Add<UITexture>(go);
    w->Construct();
    w->set_color({1, 0, 0, 0.3f});
    TweenColor* c = TweenColor::Begin(go, 0.0f, Color{0, 0, 1, 1});
    EXPECT_EQ(w->color.b, 1.0f);
    EXPECT_EQ(w->color.r, 0.0f);
    EXPECT_FALSE(Enabled(c));
    EXPECT_EQ(c->from.r, 1.0f); // a new tween applies its default white `to` first
    EXPECT_EQ(c->from.g, 1.0f);

    TweenAlpha* a = TweenAlpha::Begin(go, 2.0f, 0.0f);
    EXPECT_EQ(a->from, 1.0f);
    EXPECT_EQ(a->to, 0.0f);
    EXPECT_TRUE(Enabled(a));
    EXPECT_EQ(w->color.a, 1.0f); // nothing moves before the first frame
    // Begin again reuses the component, forward from 0, keeping its delay.
    a->delay = 0.5f;
    a->style = TweenStyle::PingPong;
    a->set_tweenFactor(0.7f);
    EXPECT_EQ(TweenAlpha::Begin(go, 1.0f, 0.5f), a);
    EXPECT_EQ(a->get_tweenFactor(), 0.0f);
    EXPECT_EQ(a->style, TweenStyle::Once);
    EXPECT_EQ(a->delay, 0.5f);

    auto* source = Add<ZazavEngine::AudioSource>(go);
    g_Volumes[source] = 1.0f;
    TweenVolume* v = TweenVolume::Begin(go, 1.0f, 0.0f);
    v->from = 0.01f;
    v->to = 0.01f;
    v->OnUpdate(1.0f, false);
    EXPECT_FALSE(Enabled(source));
    v->to = 0.011f;
    v->OnUpdate(1.0f, false);
    EXPECT_TRUE(Enabled(source));

    // No source: one error per look-up, the tween disables itself.
    TweenVolume* lonely = Add<TweenVolume>(NewObject("Silent"));
    lonely->Construct();
    EXPECT_EQ(lonely->get_value(), 0.0f);
    EXPECT_EQ(game_test::CountLog(0), 1);
    EXPECT_FALSE(Enabled(lonely));
}

TEST_F(TweenTest, SaturationAndValueThroughTheGamesConversions)
{
    ASSERT_NE(ColorHsvHooks::colorToHsv, nullptr); // installed by the game's image
    // The colour conversions against Python's colorsys.
    struct Case
    {
        Color in;
        float h, s, v;
        Color halved; // hsv_to_rgb(h, s / 2, v / 2)
    };
    const Case cases[] = {
        {{1, 0, 0, 1}, 0.0f, 1.0f, 1.0f, {0.5f, 0.25f, 0.25f, 1}},
        {{0.2f, 0.6f, 0.4f, 1}, 0.4166667f, 0.6666667f, 0.6f, {0.2f, 0.3f, 0.25f, 1}},
        {{0.3f, 0.1f, 0.9f, 1}, 0.7083333f, 0.8888889f, 0.9f, {0.3f, 0.25f, 0.45f, 1}},
        {{0.5f, 0.5f, 0.5f, 1}, 0.0f, 0.0f, 0.5f, {0.25f, 0.25f, 0.25f, 1}},
        {{0.9f, 0.8f, 0.1f, 1}, 0.1458333f, 0.8888889f, 0.9f, {0.45f, 0.425f, 0.25f, 1}},
        {{0.8f, 0.1f, 0.5f, 1}, 0.9047619f, 0.875f, 0.8f, {0.4f, 0.225f, 0.325f, 1}},
    };
    for (const Case& c : cases)
    {
        float hsva[4];
        ColorHsvHooks::colorToHsv(c.in, hsva);
        EXPECT_NEAR(hsva[0], c.h, 1e-6f);
        EXPECT_NEAR(hsva[1], c.s, 1e-6f);
        EXPECT_NEAR(hsva[2], c.v, 1e-6f);
        const Color back = ColorHsvHooks::hsvToColor(hsva[0], hsva[1] * 0.5f, hsva[2] * 0.5f, 1.0f);
        EXPECT_NEAR(back.r, c.halved.r, 1e-6f);
        EXPECT_NEAR(back.g, c.halved.g, 1e-6f);
        EXPECT_NEAR(back.b, c.halved.b, 1e-6f);
    }

    GameObject* go = NewObject("Red");
    auto* w = Add<UITexture>(go);
    w->Construct();
    w->set_color({1, 0, 0, 0.4f});
    TweenSatValMod* t = Add<TweenSatValMod>(go);
    t->Construct();
    t->duration = 1.0f;
    t->Start();
    for (int i = 0; i < 5; ++i)
        Frame(t, 0.25f);
    EXPECT_FALSE(Enabled(t));
    EXPECT_NEAR(w->color.r, 0.5f, 1e-6f);
    EXPECT_NEAR(w->color.g, 0.25f, 1e-6f);
    EXPECT_NEAR(w->color.b, 0.25f, 1e-6f);
    EXPECT_EQ(w->color.a, 0.4f);
    // Without a target it reads (0, 0) and writes nothing.
    TweenSatValMod* none = Add<TweenSatValMod>(NewObject("Empty"));
    none->Construct();
    EXPECT_EQ(none->get_value().x, 0.0f);
    none->set_value({0.5f, 0.5f});
}
} // namespace tween_test
