// Progress bars, sliders and scroll bars on the fake scene: stepped and
// clamped values, callbacks run once per change, the drawn regions of each
// direction, the thumb's grab offset, arrow steps, the controller scheme,
// the handle's size and the older data forms.
#include <cmath>

#include "engine-api/Camera.h"
#include "engine-api/Physics.h"
#include "tests/ui-toolkit/controls/ControlsWorld.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UICamera.h"
#include "ui-toolkit/UIProgressBar.h"
#include "ui-toolkit/UISprite.h"

namespace
{
using namespace zz::ui;
using ui_test::ControlFakes;
using ZazavEngine::Vector2;
using ZazavEngine::Vector4;

// Shared fixture for all the bar kinds. It runs no frames: a test writes fields or calls handlers
// directly and reads the result back at once.
class BarTest : public ui_test::ControlsWorld
{
protected:
    // Builds a bar of the given kind with a plain texture as foreground and the counting callback
    // attached. The fields are written directly, so setting up notifies nobody, and Start is not
    // called. A second call makes a new bar and points foreground at the new texture, while
    // ControlFakes::calls keeps counting across bars.
    template <class T> T* Bar(BarDirection direction = BarDirection::LeftToRight)
    {
        T* bar = Scene::Add<T>(Make("Bar"));
        bar->Construct();
        foreground = WidgetUnder<UITexture>("Foreground", bar->get_gameObject());
        bar->foregroundValue = foreground;
        bar->fillDirectionValue = direction;
        EventDelegate::Add(bar->onValueChanged, EventDelegate::NewCallback(&ControlFakes::Heard));
        return bar;
    }
    UITexture* foreground = nullptr;
};

TEST_F(BarTest, StepsRoundHalvesToEvenAndOutsideValuesAreTamed)
{
    auto* bar = Bar<UIProgressBar>();
    // With n steps the positions are i / (n - 1), so 5 steps give quarters. 0.3 * 4 = 1.2 rounds
    // to 1 and reads 0.25; 0.375 * 4 = 1.5 goes up to 2 and 0.125 * 4 = 0.5 goes down to 0, both
    // to the even neighbour. With 0 or 1 steps there is no interval to round to, and the raw value
    // is read as it is.
    struct Case
    {
        int32_t steps;
        float raw, reads;
    } cases[] = {
        {5, 0.3f, 0.25f}, {5, 0.375f, 0.5f}, {5, 0.125f, 0.0f}, {0, 0.3f, 0.3f}, {1, 0.3f, 0.3f},
        {25, 0.5f, 10.0f / 19.0f}, // clamped to 20 steps: 9.5 rounds to 10
        {-4, 0.3f, 0.3f},  // clamped to none
        {5, NAN, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Both fields are set behind the setters' backs, as loaded data would be, so the limits
        // have to hold when the value is read.
        bar->stepCount = c.steps;
        bar->rawValue = c.raw;
        EXPECT_FLOAT_EQ(bar->get_value(), c.reads) << c.steps << " " << c.raw;
    }
    // If 25 steps were taken as they are, 1/19 * 24 = 1.26 would round to 1 and read 1/24. Getting
    // 1/19 back shows the limit of 20.
    bar->stepCount = 25;
    bar->rawValue = 1.0f / 19.0f;
    EXPECT_FLOAT_EQ(bar->get_value(), 1.0f / 19.0f); // 20 steps: a step of 1/19
    bar->set_value(NAN);
    EXPECT_EQ(bar->rawValue, 0.0f);
    bar->set_value(3.0f);
    EXPECT_EQ(bar->rawValue, 1.0f);
}

TEST_F(BarTest, AChangeRunsTheCallbacksOnceWithTheBarAsSender)
{
    auto* bar = Bar<UIProgressBar>();
    // Static because a lambda that becomes a plain function pointer cannot capture a local.
    static UIProgressBar* seen = nullptr;
    // activeBar is only set while a bar runs its callbacks, so the sender has to be noted from
    // inside one.
    EventDelegate::Add(bar->onValueChanged, EventDelegate::NewCallback(+[] { seen = UIProgressBar::activeBar; }));
    bar->set_value(0.4f);
    bar->set_value(0.4f);
    EXPECT_EQ(ControlFakes::calls, 1);
    EXPECT_EQ(seen, bar);
    EXPECT_EQ(UIProgressBar::activeBar, nullptr);
}

TEST_F(BarTest, ALabelListeningToABarShowsItsSteppedValue)
{
    auto* bar = Bar<UIProgressBar>();
    auto* label = WidgetUnder<zz::ui::UILabel>("Value", bar->get_gameObject());
    // The label's method is bound by name and takes no argument; it finds its bar through
    // UIProgressBar::activeBar. 0.7 * 4 = 2.8 rounds to 3, hence the text 0.75 instead of the raw
    // value.
    EventDelegate::Add(bar->onValueChanged, EventDelegate::New(label, script::StringNew("ShowProgressValue")));
    bar->stepCount = 5;
    bar->set_value(0.7f);
    EXPECT_EQ(Text(label->get_text()), "0.75");
    label->ShowProgressValue(); // outside a bar's callbacks: nothing
    EXPECT_EQ(Text(label->get_text()), "0.75");
}

TEST_F(BarTest, EachDirectionDrawsItsShareOfAPlainForeground)
{
    struct Case
    {
        BarDirection direction;
        Vector4 region;
    } cases[] = {
        {BarDirection::LeftToRight, {0, 0, 0.25f, 1}},
        {BarDirection::RightToLeft, {0.75f, 0, 1, 1}},
        {BarDirection::BottomToTop, {0, 0, 1, 0.25f}},
        {BarDirection::TopToBottom, {0, 0.75f, 1, 1}},
    };
    for (const Case& c : cases)
    {
        // A new bar for each direction, since a region left by the previous case could hide a
        // missing redraw. The region is x min, y min, x max, y max, so the reversed directions
        // grow from the far edge: 1 - 0.25 = 0.75.
        auto* bar = Bar<UIProgressBar>(c.direction);
        bar->set_value(0.25f);
        EXPECT_EQ(foreground->get_fillRegion(), c.region) << int(c.direction);
    }
}

TEST_F(BarTest, AFilledSpriteForegroundTakesTheAmountDirectionAndInversion)
{
    auto* bar = Bar<UIProgressBar>(BarDirection::TopToBottom);
    auto* sprite = WidgetUnder<UISpriteFilled>("Fill", bar->get_gameObject());
    // Replaces the plain texture before the value changes, so that the change is drawn on the
    // filled sprite. Top to bottom is the vertical fill with the inversion on.
    bar->foregroundValue = sprite;
    bar->set_value(0.75f);
    EXPECT_EQ(sprite->get_fillDirection(), FillDirection::Vertical);
    EXPECT_TRUE(sprite->get_invert());
    EXPECT_FLOAT_EQ(sprite->get_fillAmount(), 0.75f);
    EXPECT_EQ(sprite->get_fillRegion(), (Vector4{0, 0, 1, 1})); // the region is left alone
}

TEST_F(BarTest, ABarWithoutForegroundStopsAtStartAndKeepsItsValue)
{
    // Made without the fixture's helper, which would attach a foreground. With nothing to measure
    // a point against, the bar answers with its current value whatever the point is.
    auto* bar = Scene::Add<UIProgressBar>(Make("Bare"));
    bar->Construct();
    bar->rawValue = 0.6f;
    bar->Start();
    EXPECT_FALSE(bar->get_enabled());
    EXPECT_FLOAT_EQ(bar->ValueAtLocalPoint({40, 0, 0}), 0.6f);
}

// Adds what pointer input needs: an active camera and the touch scheme. Tests of the other scheme
// switch it after this set-up.
class SliderTest : public BarTest
{
protected:
    void SetUp() override
    {
        BarTest::SetUp();
        UICamera::activeCamera = Live<ZazavEngine::Camera>();
        UICamera::inputScheme = InputScheme::Touch;
    }
    // The fake camera turns a screen position into a ray at the same x and y, so x here is also
    // the x on the bar: 10 on a span of -50..50 is (10 + 50) / 100 = 0.6.
    void Touch(float x) { UICamera::lastPointerPosition = Vector2{x, 0}; }
};

TEST_F(SliderTest, AGrabbedThumbKeepsItsOffsetFromTheFinger)
{
    auto* slider = Bar<UISlider>(); // the foreground spans x -50..50
    slider->rawValue = 0.5f;
    slider->cameraCache = UICamera::activeCamera; // a thumb press keeps the bar's camera
    Touch(10); // 0.6 under the finger
    // The press stores value minus finger, 0.5 - 0.6 = -0.1, and leaves the value alone. The drag
    // to 30 is 0.8 under the finger, and with the offset 0.7, so the thumb does not jump to the
    // finger.
    slider->OnPressForeground(nullptr, true);
    EXPECT_NEAR(slider->dragOffset, -0.1f, 1e-6f);
    Touch(30);
    slider->OnDragForeground(nullptr, {});
    EXPECT_NEAR(slider->get_value(), 0.7f, 1e-6f);
    Touch(-20); // the background takes the value under the finger
    slider->OnPressBackground(nullptr, true);
    EXPECT_NEAR(slider->get_value(), 0.3f, 1e-6f);
}

TEST_F(SliderTest, TouchesChangeNothingUnderTheControllerScheme)
{
    auto* slider = Bar<UISlider>();
    slider->rawValue = 0.5f;
    UICamera::inputScheme = InputScheme::Controller;
    // Under the touch scheme this position would give 0.9, so a handler that missed the scheme
    // would show in the value.
    Touch(40);
    slider->OnPressBackground(nullptr, true);
    slider->OnDragBackground(nullptr, {});
    slider->OnPressForeground(nullptr, true);
    slider->OnDragForeground(nullptr, {});
    EXPECT_EQ(slider->rawValue, 0.5f);
    EXPECT_EQ(ControlFakes::calls, 0);
}

TEST_F(SliderTest, ArrowsStepTheRawValueAlongTheBarsAxis)
{
    // One press moves by 1 / (steps - 1), which is 0.25 for 5 steps, or by 0.125 when there are
    // fewer than 2 steps. Keys across the bar's axis leave the value as it was.
    struct Case
    {
        BarDirection direction;
        int32_t steps, key;
        float from, to;
    } cases[] = {
        {BarDirection::LeftToRight, 5, UISlider::kRightArrow, 0.5f, 0.75f},
        {BarDirection::RightToLeft, 5, UISlider::kLeftArrow, 0.5f, 0.25f}, // the direction is not reversed
        {BarDirection::LeftToRight, 0, UISlider::kRightArrow, 0.5f, 0.625f},
        {BarDirection::LeftToRight, 1, UISlider::kLeftArrow, 0.5f, 0.375f},
        {BarDirection::BottomToTop, 5, UISlider::kUpArrow, 0.5f, 0.75f},
        {BarDirection::BottomToTop, 5, UISlider::kLeftArrow, 0.5f, 0.5f},
        {BarDirection::LeftToRight, 5, UISlider::kUpArrow, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        auto* slider = Bar<UISlider>(c.direction);
        slider->stepCount = c.steps;
        slider->rawValue = c.from;
        slider->OnPan(c.key);
        EXPECT_FLOAT_EQ(slider->rawValue, c.to) << int(c.direction) << " " << c.steps << " " << c.key;
    }
}

TEST_F(SliderTest, OlderDataConvertsOnce)
{
    auto* slider = Bar<UISlider>();
    slider->oldDirection = 1;
    slider->oldInverted = true;
    slider->oldValue = 0.3f;
    slider->UpgradeSettings();
    EXPECT_EQ(slider->fillDirectionValue, BarDirection::TopToBottom);
    EXPECT_FLOAT_EQ(slider->rawValue, 0.3f);
    EXPECT_EQ(ControlFakes::calls, 0); // stored without callbacks
    // A value unlike the old one: a second conversion would bring 0.3 back.
    slider->rawValue = 0.9f;
    slider->UpgradeSettings();
    EXPECT_FLOAT_EQ(slider->rawValue, 0.9f);

    // The scroll bar reads its own old fields, and its vertical default runs the other way from
    // the slider's, which needed the inversion to get top to bottom.
    auto* bar = Bar<UIScrollBar>();
    bar->oldScrollDirection = 1;
    bar->oldScrollValue = 0.4f;
    bar->UpgradeSettings();
    EXPECT_EQ(bar->fillDirectionValue, BarDirection::TopToBottom); // not inverted: top to bottom
    EXPECT_FLOAT_EQ(bar->rawValue, 0.4f);
}

TEST_F(BarTest, TheHandleCoversItsSizeAtTheValueAndASizeChangeNotifies)
{
    auto* bar = Bar<UIScrollBar>();
    ui_test::EngineFakes::playing = false; // refreshed at once
    bar->rawValue = 0;
    bar->set_barSize(0.25f);
    EXPECT_EQ(foreground->get_fillRegion(), (Vector4{0, 0, 0.25f, 1}));
    EXPECT_EQ(ControlFakes::calls, 1); // the size alone notifies
    bar->set_barSize(0.25f);
    EXPECT_EQ(ControlFakes::calls, 1);
    // Writing the field redraws nothing, so the refresh is called by hand here and after the raw
    // value below.
    bar->fillDirectionValue = BarDirection::RightToLeft;
    bar->RefreshVisuals();
    EXPECT_EQ(foreground->get_fillRegion(), (Vector4{0.75f, 0, 1, 1}));
    bar->set_barSize(1);
    bar->rawValue = 0.8f;
    bar->RefreshVisuals();
    EXPECT_EQ(foreground->get_fillRegion(), (Vector4{0, 0, 1, 1}));
    // Points map onto the handle's travel; a full handle has none.
    EXPECT_FLOAT_EQ(bar->ValueAtLocalPoint({0, 0, 0}), 0.8f);
    bar->fillDirectionValue = BarDirection::LeftToRight;
    // A handle of half the bar has its centre between 0.25 and 0.75. The middle point maps to (0.5
    // - 0.25) / 0.5 = 0.5, and x = 25, at 0.75 of the bar, is already the end of the travel.
    bar->set_barSize(0.5f);
    EXPECT_FLOAT_EQ(bar->ValueAtLocalPoint({0, 0, 0}), 0.5f);
    EXPECT_FLOAT_EQ(bar->ValueAtLocalPoint({25, 0, 0}), 1.0f);
}
} // namespace
