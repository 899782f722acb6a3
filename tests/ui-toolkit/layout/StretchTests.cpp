// The stretch over the fake scene (a 750 × 1334 screen): the size each style
// gives, a sprite's width to a container widget less its margin, the whole
// screen of a panel without clipping as a transform's scale, once and again
// on a screen resize, an own panel's clip region, a playing animation, and
// fields from a bundle that would divide by zero or hold NaN.
#include <cmath>

#include "engine-api/Animation.h"
#include "engine-api/Camera.h"
#include "engine-api/Rect.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "tests/ui-toolkit/EventWorld.h"
#include "tests/ui-toolkit/controls/ControlsWorld.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UICamera.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UIRoot.h"
#include "ui-toolkit/UISprite.h"
#include "ui-toolkit/UIStretch.h"

namespace
{
using namespace zz::ui;
using ui_test::EngineFakes;
using ZazavEngine::GameObject;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;
using ZazavEngine::Vector4;

// Differs from the 750 × 1334 screen, so a result shows whether it came from the camera or from
// the screen.
void PixelRect(ZazavEngine::Camera*, ZazavEngine::Rect* r)
{
    *r = ZazavEngine::Rect{0, 0, 640, 480};
}

bool animationPlaying = false;
int32_t IsPlaying(ZazavEngine::Animation*)
{
    return animationPlaying ? 1 : 0;
}

class StretchTest : public ui_test::ControlsWorld
{
protected:
    void SetUp() override
    {
        ControlsWorld::SetUp();
        script::AddInternalCall("ZazavEngine.Animation::get_isPlaying()", &IsPlaying);
        script::AddInternalCall("ZazavEngine.Camera::INTERNAL_get_pixelRect(ZazavEngine.Rect&)", &PixelRect);
        animationPlaying = false;
        // The delegate is static: a handler left in it would be called by the next test's resize,
        // and the check for null after OnDestroy would fail.
        UICamera::screenResized = nullptr;
    }
    void TearDown() override
    {
        UICamera::screenResized = nullptr;
        // The tests change the screen size, while others count on 750 × 1334.
        EngineFakes::screenWidth = 750;
        EngineFakes::screenHeight = 1334;
        ControlsWorld::TearDown();
    }
    static bool Enabled(script::Object* b)
    {
        // Only a switched component has an entry; without one it counts as enabled.
        auto it = ui_test::EventFakes::enabled.find(b);
        return it == ui_test::EventFakes::enabled.end() || it->second;
    }
    static Vector3 ScaleOf(script::Object* c)
    {
        // Looks the scale up without adding an entry; an object whose scale was never set reads as
        // unit scale.
        auto it = Scene::scales.find(Scene::transformOf[c]);
        return it != Scene::scales.end() ? it->second : Vector3{1, 1, 1};
    }
    // Awake has run on return but Start has not, so a test can still set the margin, factor or
    // camera before the first layout.
    UIStretch* StretchOn(GameObject* go, StretchStyle style, GameObject* container)
    {
        auto* s = Scene::Add<UIStretch>(go);
        s->style = style;
        s->containerObject = container;
        s->Awake();
        return s;
    }
    // The panel keeps its default clipping, and as a container it stands for the whole screen.
    GameObject* WholeScreenPanel()
    {
        GameObject* go = Make("Screen");
        Scene::Add<UIPanel>(go)->Construct();
        return go;
    }
};

// Both multiplies the reference by the factors: 800 × 0.5 = 400 and 400 × 0.25 = 100. HeightBased
// takes both sides from the height, so its width is 400 × 0.5 = 200. An unlisted style, 9, sizes
// as Both. For a 4:3 design the reference allows scales of 800 / 4 = 200 and 400 / 3 = 133.33:
// Fill takes the larger, giving 800 × 600, and Fit the smaller, giving 533.33 × 400.
TEST_F(StretchTest, EachStyleSizesTheReference)
{
    struct Case
    {
        StretchStyle style;
        Vector2 design;
        float w, h;
        Vector2 expected;
    } cases[] = {
        {StretchStyle::None, {1, 1}, 800, 400, {30, 20}},
        {StretchStyle::Width, {1, 1}, 800, 400, {400, 20}},
        {StretchStyle::Height, {1, 1}, 800, 400, {30, 100}},
        {StretchStyle::Both, {1, 1}, 800, 400, {400, 100}},
        {StretchStyle::HeightBased, {1, 1}, 800, 400, {200, 100}},
        {static_cast<StretchStyle>(9), {1, 1}, 800, 400, {400, 100}},
        {StretchStyle::FillKeepRatio, {4, 3}, 800, 400, {800, 600}},
        {StretchStyle::FitKeepRatio, {4, 3}, 800, 400, {533.3333f, 400}},
        // Nothing to keep a ratio of: as Both rather than a division by zero.
        {StretchStyle::FillKeepRatio, {0, 3}, 800, 400, {400, 100}},
        {StretchStyle::FitKeepRatio, {4, 0}, 800, 400, {400, 100}},
        {StretchStyle::FitKeepRatio, {4, 3}, 800, 0, {400, 0}},
    };
    for (const Case& c : cases)
    {
        // {30, 20} is the current size, which shows up in the result where a style leaves an axis
        // alone; {0.5, 0.25} are the factors, unequal so that swapped axes would show.
        const Vector2 got = UIStretch::SizeFor(c.style, c.w, c.h, {30, 20}, {0.5f, 0.25f}, c.design);
        EXPECT_FLOAT_EQ(got.x, c.expected.x) << int(c.style);
        EXPECT_FLOAT_EQ(got.y, c.expected.y) << int(c.style);
    }
}

TEST_F(StretchTest, ASpriteTakesTheContainersWidthLessItsMarginAndUnitScale)
{
    UITexture* box = WidgetUnder<UITexture>("Box");
    box->widthValue = 300;
    box->heightValue = 100;
    UISprite* sprite = WidgetUnder<UISprite>("Bar");
    sprite->widthValue = 40;
    sprite->heightValue = 24;
    // Starts away from 1 so that the reset to unit scale can be seen.
    Scene::scales[Scene::transformOf[sprite]] = {2, 2, 2};
    UIStretch* s = StretchOn(sprite->get_gameObject(), StretchStyle::Width, box->get_gameObject());
    s->margin = {10.5f, 4};
    s->Start();
    EXPECT_EQ(sprite->get_width(), 290); // 289.5, halves to even
    // The margin's 4 is not taken off, as Width leaves the height alone.
    EXPECT_EQ(sprite->get_height(), 24);
    EXPECT_EQ(ScaleOf(sprite), (Vector3{1, 1, 1}));
    EXPECT_FLOAT_EQ(s->referenceRect.m_Width, 300);

    // None changes nothing.
    s->style = StretchStyle::None;
    // Under Width this would give 500 − 10.5 = 489.5, rounded to 490, so 290 proves that nothing
    // was written.
    box->widthValue = 500;
    s->Stretch();
    EXPECT_EQ(sprite->get_width(), 290);
}

TEST_F(StretchTest, APanelWithoutClippingGivesTheScreenOnceAndAgainOnAResize)
{
    GameObject* target = Make("Backdrop");
    // The odd depth scale of 7 shows that the stretch writes x and y only.
    Scene::scales[Scene::transformOf[target]] = {1, 1, 7};
    Scene::Add<ZazavEngine::Animation>(target);
    UIStretch* s = StretchOn(target, StretchStyle::Both, WholeScreenPanel());
    s->Start();
    EXPECT_EQ(ScaleOf(target), (Vector3{750, 1334, 7}));
    // The reference rect is centred on the origin: −750 / 2 = −375 and −1334 / 2 = −667.
    EXPECT_FLOAT_EQ(s->referenceRect.m_XMin, -375);
    EXPECT_FLOAT_EQ(s->referenceRect.m_YMin, -667);
    EXPECT_TRUE(s->started);
    EXPECT_FALSE(Enabled(s)); // runs once

    EngineFakes::screenWidth = 800;
    EngineFakes::screenHeight = 600;
    ASSERT_NE(UICamera::screenResized, nullptr);
    script::Object* exception = nullptr;
    // The stretch is disabled by now, so the new size can reach it only through this delegate. An
    // exception thrown by the handler comes back in the last argument.
    script::DelegateInvoke(UICamera::screenResized, nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(ScaleOf(target), (Vector3{800, 600, 7}));

    // While its animation plays nothing changes.
    animationPlaying = true;
    // The scale would become 100 if the playing animation did not hold the stretch back.
    EngineFakes::screenWidth = 100;
    s->Stretch();
    EXPECT_EQ(ScaleOf(target).x, 800);
    s->OnDestroy();
    // This stretch was the only subscriber, so removing its handler leaves the delegate null.
    EXPECT_EQ(UICamera::screenResized, nullptr);
}

// The factor is the root's height over the camera's, 720 / 480 = 1.5, which turns 640 pixels of
// width into 960 units.
TEST_F(StretchTest, ACamerasPixelsBecomeTheRootsVirtualHeight)
{
    GameObject* rootObject = Make("Root");
    auto* root = Scene::Add<UIRoot>(rootObject);
    root->heightMode = ScalingStyle::ManualHeight;
    root->designHeight = 720;
    GameObject* target = Make("Backdrop", rootObject);
    UIStretch* s = StretchOn(target, StretchStyle::Both, nullptr);
    s->stretchCamera = Live<ZazavEngine::Camera>();
    // With this off, Start leaves the component enabled, unlike in the resize test.
    s->runOnce = false;
    s->Start();
    // 640 × 480 pixels at 720 virtual units high.
    EXPECT_EQ(ScaleOf(target), (Vector3{960, 720, 1}));
    EXPECT_TRUE(Enabled(s));
    // Without a root the pixels stand.
    GameObject* loose = Make("Loose");
    UIStretch* t = StretchOn(loose, StretchStyle::Both, nullptr);
    t->stretchCamera = Live<ZazavEngine::Camera>();
    t->Start();
    EXPECT_EQ(ScaleOf(loose), (Vector3{640, 480, 1}));
}

// The region's x and y stay as they were and only its size is written. The height is 1334 − 34 =
// 1300, while the margin's 20 has no effect because Height does not touch the width.
TEST_F(StretchTest, AnOwnPanelsClipRegionTakesTheSizeLessTheMargin)
{
    GameObject* go = Make("Clip");
    auto* panel = Scene::Add<UIPanel>(go);
    panel->Construct();
    panel->baseClipRegion = {3, 4, 300, 200};
    UIStretch* s = StretchOn(go, StretchStyle::Height, WholeScreenPanel());
    s->margin = {20, 34};
    s->Start();
    const Vector4 clip = panel->get_baseClipRegion();
    EXPECT_EQ(clip.x, 3);
    EXPECT_EQ(clip.y, 4);
    EXPECT_EQ(clip.z, 300); // Height keeps the width
    EXPECT_EQ(clip.w, 1300);
}

TEST_F(StretchTest, NaNFieldsChangeNothing)
{
    UISprite* sprite = WidgetUnder<UISprite>("Bar");
    sprite->widthValue = 40;
    sprite->heightValue = 24;
    UIStretch* s = StretchOn(sprite->get_gameObject(), StretchStyle::Both, WholeScreenPanel());
    // Only the width turns NaN; the height alone would be a valid 1334. Both staying as they were
    // shows that one bad axis holds back the whole write.
    s->sizeFactor = {NAN, 1};
    s->Start();
    EXPECT_EQ(sprite->get_width(), 40);
    EXPECT_EQ(sprite->get_height(), 24);

    GameObject* plain = Make("Plain");
    UIStretch* t = StretchOn(plain, StretchStyle::Both, WholeScreenPanel());
    // An infinite margin makes the width 750 − ∞, so infinite sizes are turned down as well as
    // NaN, here for a transform's scale instead of a sprite.
    t->margin = {INFINITY, 0};
    t->Start();
    EXPECT_EQ(ScaleOf(plain), (Vector3{1, 1, 1}));
}
} // namespace
