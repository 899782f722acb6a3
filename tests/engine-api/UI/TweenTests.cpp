// The tween values' channel modes and clamping, the runner's start rules
// (no owner, an inactive owner, zero duration, replacing a running tween),
// and a graphic's cross-fade of its canvas renderer's colour.

#include <vector>

#include "engine-api/CanvasRenderer.h"
#include "engine-api/GameObject.h"
#include "engine-api/UI/Graphic.h"
#include "engine-api/UI/Tweens.h"
#include "tests/engine-api/UI/UIFixture.h"

namespace
{
using ZazavEngine::Color;
using namespace ZazavEngine::UI::CoroutineTween;

// The callbacks are plain functions without an object to write to, so what they hear goes into
// globals, which SetUp empties before each test.
std::vector<Color> g_Heard;
std::vector<float> g_Floats;
void HearColor(Color c)
{
    g_Heard.push_back(c);
}
// Negates the colour, so that its entries can be told from those of HearColor.
void HearAgain(Color c)
{
    g_Heard.push_back(Color{-c.r, -c.g, -c.b, -c.a});
}
void HearFloat(float f)
{
    g_Floats.push_back(f);
}

class Faded : public ZazavEngine::UI::Graphic
{
};
void RegisterFadedImage(script::ImageBuilder& b)
{
    // Graphic, the parent of Faded, belongs to the UI library, so that image is opened first.
    script::AssemblyOpen(script::DomainGet(), ZazavEngine::UI::kUIImageFileName);
    b.Class<Faded>("UITest", "Faded").Parent<ZazavEngine::UI::Graphic>();
}

void ExpectColor(Color c, float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

class TweenTest : public ui_test::UITest
{
protected:
    void SetUp() override
    {
        // The registrar is to be added once per process, while SetUp runs for every test.
        static bool added = false;
        if (!added)
            script::AddImageRegistrar("TweenTest.dll", &RegisterFadedImage);
        added = true;
        UITest::SetUp();
        ASSERT_NE(script::AssemblyOpen(script::DomainGet(), "TweenTest.dll"), nullptr);
        g_Heard.clear();
        g_Floats.clear();
        ui_test::Fakes().gameObject = Live<ZazavEngine::GameObject>();
    }
    // An object with a null native pointer compares equal to null, as if destroyed. The fixture's
    // own address serves as a convenient non-null value to make the object count as alive.
    template <class T> T* Live()
    {
        T* o = NewObject<T>();
        o->m_NativePtr = this;
        return o;
    }
    static script::Delegate* Callback(script::Class* k, const void* f) { return script::DelegateFromFunctionPointer(k, f); }
    // Red, green and alpha all differ between start and target, so the colour heard shows which
    // channels a mode moved.
    ColorTween RedToGreen(ColorTweenMode mode)
    {
        ColorTween t;
        t.m_StartColor = Color{1, 0, 0, 1};
        t.m_TargetColor = Color{0, 1, 0, 0};
        t.m_TweenMode = mode;
        t.AddOnChangedCallback(Callback(ColorCallbackClass(), reinterpret_cast<const void*>(&HearColor)));
        return t;
    }
};
} // namespace

TEST_F(TweenTest, ModesMoveTheirChannelsAndFractionsClamp)
{
    // Halfway, Alpha moves just the alpha from 1 to 0.5 and keeps the starting red; RGB mixes to
    // 0.5, 0.5, 0 and keeps the starting alpha of 1.
    RedToGreen(ColorTweenMode::Alpha).TweenValue(0.5f);
    RedToGreen(ColorTweenMode::RGB).TweenValue(0.5f);
    RedToGreen(ColorTweenMode::All).TweenValue(0.5f);
    // A fraction of 2 is clamped to 1 and gives the target; the -1 after it is clamped to 0 and
    // gives the start.
    RedToGreen(ColorTweenMode::All).TweenValue(2.0f);
    RedToGreen(ColorTweenMode::All).TweenValue(-1.0f);
    ASSERT_EQ(g_Heard.size(), 5u);
    ExpectColor(g_Heard[0], 1, 0, 0, 0.5f);
    ExpectColor(g_Heard[1], 0.5f, 0.5f, 0, 1);
    ExpectColor(g_Heard[2], 0.5f, 0.5f, 0, 0.5f);
    ExpectColor(g_Heard[3], 0, 1, 0, 0);
    ExpectColor(g_Heard[4], 1, 0, 0, 1);

    // Two callbacks on one target; none at all is an invalid tween.
    ColorTween both = RedToGreen(ColorTweenMode::All);
    both.AddOnChangedCallback(Callback(ColorCallbackClass(), reinterpret_cast<const void*>(&HearAgain)));
    g_Heard.clear();
    both.TweenValue(1);
    ASSERT_EQ(g_Heard.size(), 2u);
    // Callbacks run in the order they were added, so the second entry is the negated one: green is
    // 1 at the end, heard as -1.
    EXPECT_FLOAT_EQ(g_Heard[1].g, -1);
    ColorTween none;
    EXPECT_FALSE(none.ValidTarget());
    none.TweenValue(1); // nothing

    FloatTween f;
    f.m_StartValue = 2;
    f.m_TargetValue = 4;
    f.AddOnChangedCallback(Callback(FloatCallbackClass(), reinterpret_cast<const void*>(&HearFloat)));
    f.TweenValue(0.25f);
    f.TweenValue(3);
    // A quarter of the way from 2 to 4 is 2.5; the fraction of 3 is clamped to 1 and gives 4.
    EXPECT_EQ(g_Floats, (std::vector<float>{2.5f, 4}));
}

TEST_F(TweenTest, TheRunnerStepsByFrameTimeAndKnowsItsStartRules)
{
    auto* runner = TweenRunner<FloatTween>::New();
    FloatTween f;
    f.m_TargetValue = 1;
    f.m_Duration = 1;
    f.AddOnChangedCallback(Callback(FloatCallbackClass(), reinterpret_cast<const void*>(&HearFloat)));

    engine_api_test::g_EngineLog.clear();
    runner->StartTween(f); // no owner: a warning, nothing else
    EXPECT_EQ(engine_api_test::g_EngineLog.size(), 1u);
    EXPECT_TRUE(g_Floats.empty());

    auto* owner = Live<Faded>();
    runner->Init(owner);
    ui_test::Fakes().inHierarchy = false; // applies the end at once
    runner->StartTween(f);
    // With its owner inactive the tween jumps to its end value, and as the next check shows, no
    // coroutine is started for it.
    EXPECT_EQ(g_Floats, (std::vector<float>{1}));
    EXPECT_EQ(ui_test::Fakes().coroutinesStarted, 0);

    ui_test::Fakes().inHierarchy = true;
    g_Floats.clear();
    runner->StartTween(f); // scaled frames of 0.25 s
    // The values are there as soon as StartTween returns, so the fake runs the coroutine to its
    // end within the call. Four frames of 0.25 s fill the duration of 1 s, and the end value is
    // then applied once more.
    EXPECT_EQ(g_Floats, (std::vector<float>{0.25f, 0.5f, 0.75f, 1, 1}));
    f.m_IgnoreTimeScale = true; // unscaled frames of 0.5 s; the last one is stopped first
    g_Floats.clear();
    runner->StartTween(f);
    EXPECT_EQ(g_Floats, (std::vector<float>{0.5f, 1, 1}));
    // The first start in the hierarchy had no tween to stop; the second stopped the one before it,
    // even though that had reached its end.
    EXPECT_EQ(ui_test::Fakes().coroutinesStopped, 1);

    f.m_Duration = 0; // only the end value
    g_Floats.clear();
    runner->StartTween(f);
    EXPECT_EQ(g_Floats, (std::vector<float>{1}));
}

TEST_F(TweenTest, ACrossFadeMovesTheRendererColourOnly)
{
    auto* g = Live<Faded>();
    g->m_CanvasRender = Live<ZazavEngine::CanvasRenderer>();
    // The fade starts from the renderer's colour, not from the graphic's own, which stays white
    // throughout.
    ui_test::Fakes().rendererColor = Color{1, 0, 0, 1};
    g->CrossFadeColor(Color{0, 1, 0, 0}, 0.5f, false, false, false); // no channel: nothing
    EXPECT_TRUE(ui_test::Fakes().colorsSet.empty());

    g->CrossFadeAlpha(0, 0.5f, false);
    // Frames of 0.25 s fill 0.5 s in two steps, so the alpha goes 0.5, 0 and then 0 again for the
    // closing end value.
    ASSERT_EQ(ui_test::Fakes().colorsSet.size(), 3u); // 0.5, 1, and 1 again
    ExpectColor(ui_test::Fakes().colorsSet[0], 1, 0, 0, 0.5f);
    ExpectColor(ui_test::Fakes().rendererColor, 1, 0, 0, 0);
    ExpectColor(g->get_color(), 1, 1, 1, 1);

    // Fading to the present colour starts nothing.
    const int started = ui_test::Fakes().coroutinesStarted;
    // The renderer was left at 1, 0, 0, 0 by the fade above, which equals this target, so the
    // count of started coroutines must not rise.
    g->CrossFadeColor(Color{1, 0, 0, 0}, 0.5f, false, true);
    EXPECT_EQ(ui_test::Fakes().coroutinesStarted, started);
}
