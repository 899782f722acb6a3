// The scroll view on the fake scene: drags locked for fitting content, the
// ends that drag amounts show (soft edges too), edge resistance, the
// spring-back on release, the wheel's direction change, the older axis
// scale, bar fading and content without size.
#include "engine-api/Camera.h"
#include "tests/ui-toolkit/controls/ControlsWorld.h"
#include "ui-toolkit/SpringMotion.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UICamera.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UIProgressBar.h"
#include "ui-toolkit/UIScrollView.h"

namespace
{
using namespace zz::ui;
using ZazavEngine::GameObject;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;

void Finished()
{
    ++ui_test::ControlFakes::calls;
}

class ScrollViewTest : public ui_test::ControlsWorld
{
protected:
    // A 100 × 100 window over content w × h centred on the view.
    UIScrollView* View(int32_t w, int32_t h, ScrollAxis axis = ScrollAxis::Both)
    {
        viewObject = Make("View");
        panel = Scene::Add<UIPanel>(viewObject);
        panel->Construct();
        panel->clipModeValue = ClipMode::HardClip;
        panel->baseClipRegion = {0, 0, 100, 100};
        auto* view = Scene::Add<UIScrollView>(viewObject);
        view->smoothDragStart = false;
        view->Awake(); // a new view's older scale reads as horizontal
        view->scrollAxis = axis;
        content = WidgetUnder<UITexture>("Content", viewObject);
        content->set_width(w);
        content->set_height(h);
        view->onDragFinished = EventDelegate::NewCallback(&Finished);
        UICamera::activeCamera = Live<ZazavEngine::Camera>();
        touch = script::New<TouchRecord>();
        keep.emplace_back(touch);
        UICamera::activeTouch = touch;
        return view;
    }
    Vector3 At() { return Scene::positions[Scene::transformOf[viewObject]]; }
    void TearDown() override
    {
        UICamera::activeTouch = nullptr;
        ControlsWorld::TearDown();
    }
    GameObject* viewObject = nullptr;
    UIPanel* panel = nullptr;
    UITexture* content = nullptr;
    TouchRecord* touch = nullptr;
};

TEST_F(ScrollViewTest, FittingContentIgnoresDragsWhenLocked)
{
    UIScrollView* view = View(80, 80);
    view->lockWhenFits = true;
    view->Press(true);
    touch->position = {30, 0};
    view->Drag();
    view->Press(false);
    EXPECT_EQ(At(), (Vector3{0, 0, 0}));
    EXPECT_FALSE(view->isPressed);
    EXPECT_EQ(ui_test::ControlFakes::calls, 0); // no drag-finished either
}

TEST_F(ScrollViewTest, DragAmountsShowTheEndsAndSoftEdgesLieBeyond)
{
    struct Case
    {
        float x, y;
        bool soft;
        Vector3 at;
    } cases[] = {
        {0, 0, false, {150, -100, 0}},  // the left and top ends at the window's edges
        {1, 1, false, {-150, 100, 0}},  // the right and bottom ends
        {0, 0, true, {154, -104, 0}},   // 4 pixels beyond under SoftEdgeClip (4, 4)
        {0.5f, 0.5f, false, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        UIScrollView* view = View(400, 300);
        if (c.soft)
        {
            panel->clipModeValue = ClipMode::SoftEdgeClip;
            panel->clipEdge = {4, 4};
        }
        view->SetDragAmount(c.x, c.y, false);
        EXPECT_EQ(At(), c.at) << c.x << " " << c.y << " " << c.soft;
        EXPECT_EQ(panel->get_clipOffset().x, -c.at.x);
    }
    UIScrollView* empty = View(400, 300); // no content: bounds of no size move nothing
    Scene::Destroy(content);
    empty->InvalidateBounds();
    empty->SetDragAmount(0, 0, false);
    EXPECT_EQ(At(), (Vector3{0, 0, 0}));
    UIScrollView* horizontal = View(400, 300, ScrollAxis::Horizontal);
    horizontal->SetDragAmount(0, 0, false);
    EXPECT_EQ(At(), (Vector3{150, 0, 0})); // y ignored
}

TEST_F(ScrollViewTest, OutsideTheWindowADragMovesHalfAndAReleaseSpringsBackTo13)
{
    UIScrollView* view = View(400, 100, ScrollAxis::Horizontal);
    Scene::positions[Scene::transformOf[content]] = {200, 0, 0}; // its left edge inside the window
    UICamera::lastRayHit.m_Point = {0, 0, 0};
    touch->position = {0, 0};
    view->Press(true);
    EXPECT_TRUE(view->isPressed);
    touch->position = {10, 0};
    view->Drag();
    EXPECT_FLOAT_EQ(At().x, 5.0f);
    EXPECT_FLOAT_EQ(view->get_currentMomentum().x, 10.0f * 0.35f * 0.67f * 0.5f);
    view->Press(false);
    auto* spring = viewObject->GetComponent<SpringPanel>();
    ASSERT_TRUE(ZazavEngine::Object::op_Implicit(spring));
    EXPECT_EQ(spring->strength, 13);
    EXPECT_EQ(spring->target.x, -45); // the content's edge back at the window's, on a whole pixel
    EXPECT_FLOAT_EQ(At().x, 5.0f);    // not at once
    EXPECT_EQ(ui_test::ControlFakes::calls, 1);
    // A new press stops the spring.
    view->Press(true);
    EXPECT_FALSE(spring->get_enabled());
}

TEST_F(ScrollViewTest, TheWheelRestartsOnADirectionChange)
{
    UIScrollView* view = View(400, 100);
    view->Scroll(1);
    view->Scroll(1);
    EXPECT_FLOAT_EQ(view->wheelAmount, 0.5f);
    view->Scroll(-1);
    EXPECT_FLOAT_EQ(view->wheelAmount, -0.25f);
    view->wheelAmount = 0;
    view->Scroll(-1); // zero counts as positive
    EXPECT_FLOAT_EQ(view->wheelAmount, -0.25f);
}

TEST_F(ScrollViewTest, AnOlderAxisScaleBecomesTheAxisSetting)
{
    struct Case
    {
        Vector3 scale;
        ScrollAxis axis;
    } cases[] = {{{1, 0, 0}, ScrollAxis::Horizontal},
                 {{0, 1, 0}, ScrollAxis::Vertical},
                 {{1, 1, 0}, ScrollAxis::Both},
                 {{0.5f, 1, 0}, ScrollAxis::Custom}};
    for (const Case& c : cases)
    {
        UIScrollView* view = View(10, 10);
        view->scrollAxis = ScrollAxis::Horizontal;
        view->oldAxisScale = c.scale;
        view->Awake();
        EXPECT_EQ(view->scrollAxis, c.axis);
        EXPECT_EQ(view->oldAxisScale, (Vector3{0, 0, 0}));
    }
    EXPECT_EQ(Scene::Add<UIScrollView>(Make("x"))->customAxis, (Vector2{1, 0})); // untouched default
    UIScrollView* custom = View(10, 10);
    custom->oldAxisScale = {0.5f, 1, 0};
    custom->Awake();
    EXPECT_EQ(custom->customAxis, (Vector2{0.5f, 1}));
}

TEST_F(ScrollViewTest, WhileMovingBarsFadeOutAtThreeAndInAtSixPerSecond)
{
    UIScrollView* view = View(400, 100, ScrollAxis::Horizontal);
    view->barVisibility = BarVisibility::WhileMoving;
    auto* bar = Scene::Add<UIScrollBar>(Make("Bar"));
    bar->Construct();
    auto* handle = WidgetUnder<UITexture>("Handle", bar->get_gameObject());
    bar->foregroundValue = handle;
    view->horizontalBar = bar;
    bar->set_alpha(1);
    Advance(0); // the real clock's first sample
    Advance(0.1f);
    view->LateUpdate(); // at rest: fading out
    EXPECT_NEAR(bar->get_alpha(), 0.7f, 1e-5f);
    view->dragTouchId = 1; // dragging content that needs scrolling
    Advance(0.05f);
    view->LateUpdate();
    EXPECT_NEAR(bar->get_alpha(), 1.0f, 1e-5f);
    // The view keeps the bar in step with the content: a quarter visible.
    view->UpdateScrollbars(true);
    EXPECT_FLOAT_EQ(bar->get_barSize(), 0.25f);
}
} // namespace
