// The draggable camera and the draggable panel on the fake scene: the
// smooth start, the wheel's direction change, the world-space spring back
// into bounds, a missing bounds root; content that fits, the rubber band
// and its spring, the reset's corner, bars that drive without feeding
// back, bar fading, and the base's real-time step.
#include <limits>
#include <string>

#include "engine-api/Camera.h"
#include "tests/ui-toolkit/drag/DragWorld.h"
#include "ui-toolkit/RealTime.h"
#include "ui-toolkit/SpringMotion.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UIDraggableCamera.h"
#include "ui-toolkit/UIDraggablePanel.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UIProgressBar.h"

namespace
{
using namespace zz::ui;
using ZazavEngine::GameObject;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;

class DraggableCameraTest : public ui_test::DragWorld
{
protected:
    // A camera over a 200 × 100 screen (screen points are world points)
    // and a 100 × 50 widget under the bounds root at `at`.
    UIDraggableCamera* Camera(Vector3 at = {100, 50, 0})
    {
        ui_test::EngineFakes::screenWidth = 200;
        ui_test::EngineFakes::screenHeight = 100;
        cameraObject = Make("Camera");
        Scene::Add<ZazavEngine::Camera>(cameraObject);
        GameObject* area = Make("Area");
        auto* w = WidgetUnder<UITexture>("Map", area);
        w->set_width(100);
        w->set_height(50);
        Scene::positions[TransformOf(w->get_gameObject())] = at;
        auto* cam = Scene::Add<UIDraggableCamera>(cameraObject);
        cam->boundsRoot = TransformOf(area);
        cam->Awake();
        cam->Start();
        Touch();
        return cam;
    }
    Vector3 At() { return Scene::positions[TransformOf(cameraObject)]; }
    GameObject* cameraObject = nullptr;
};

TEST_F(DraggableCameraTest, ASmoothStartOnlyStartsAndADragMovesAgainstTheFinger)
{
    UIDraggableCamera* cam = Camera();
    auto* forward = Scene::Add<UIDragCamera>(Make("Handle", cameraObject));
    forward->Awake(); // found in the parents
    ASSERT_EQ(forward->draggableCamera, cam);
    forward->OnPress(true);
    forward->OnDrag({10, 4});
    EXPECT_EQ(At(), (Vector3{0, 0, 0}));
    EXPECT_TRUE(cam->dragStarted);
    forward->OnDrag({10, 4});
    EXPECT_EQ(At(), (Vector3{-10, -4, 0}));
    EXPECT_EQ(touch->clickMode, ClickMode::UnlessMoved);
    EXPECT_FLOAT_EQ(cam->get_momentum().x, -10 * 0.35f * 0.67f);
    cam->smoothStart = false;
    forward->OnPress(true);
    forward->OnDrag({-10, 0}); // the first step moves at once now
    EXPECT_EQ(At().x, 0.0f);
    cam->dragScale = {std::numeric_limits<float>::quiet_NaN(), 1};
    forward->OnDrag({5, 5}); // a bad scale moves nothing
    EXPECT_EQ(At(), (Vector3{0, -4, 0}));
}

TEST_F(DraggableCameraTest, AWheelTurnedBackResetsTheStoredValueFirst)
{
    UIDraggableCamera* cam = Camera();
    cam->wheelFactor = 1;
    struct Step
    {
        float value, stored;
    } steps[] = {{-3, -3}, {1, 1}, {2, 3}, {0, 3}, {-1, -1}};
    for (const Step& s : steps)
    {
        cam->Scroll(s.value);
        EXPECT_EQ(cam->wheel, s.stored) << s.value;
    }
    cam->wheel = 0;
    cam->Scroll(-2); // zero counts as positive
    EXPECT_EQ(cam->wheel, -2);
}

TEST_F(DraggableCameraTest, AfterTheReleaseItGlidesOnRealTimeAndTheWheelPushesIt)
{
    UIDraggableCamera* cam = Camera();
    cam->smoothStart = false;
    cam->Press(true);
    cam->Drag({10, 0});
    cam->Press(false);
    Advance(0);
    const float before = At().x;
    ui_test::EngineFakes::realTime += 0.1f;
    RealTime::EnsureInstance()->Sample(ui_test::EngineFakes::realTime);
    ui_test::ControlFakes::scaledDelta = 0; // the game's time stands still
    cam->Update();
    EXPECT_LT(At().x, before); // on along the drag, against the finger
    EXPECT_GT(cam->get_momentum().x, -10 * 0.35f * 0.67f);
    for (int i = 0; i < 40; ++i) // damped out: at rest
    {
        Advance(0.1f);
        cam->Update();
    }
    const float rest = At().x;
    Advance(0.1f);
    cam->Update();
    EXPECT_EQ(At().x, rest);
    // The wheel feeds the momentum per axis of the drag scale.
    cam->wheelFactor = 0.5f;
    cam->dragScale = {1, 0};
    cam->Scroll(1);
    Advance(0.05f);
    cam->Update();
    EXPECT_GT(At().x, rest);
    EXPECT_EQ(At().y, 0.0f);
}

TEST_F(DraggableCameraTest, AReleaseOutsideTheBoundsStartsAWorldSpaceSpringOf13)
{
    // The widget spans 250..350 while the view shows 0..200: 150 to go.
    UIDraggableCamera* cam = Camera({300, 50, 0});
    cam->Press(true);
    cam->Press(false);
    auto* sp = cameraObject->GetComponent<SpringPosition>();
    ASSERT_TRUE(ZazavEngine::Object::op_Implicit(sp));
    EXPECT_TRUE(sp->worldSpace);
    EXPECT_TRUE(sp->ignoreTimeScale);
    EXPECT_EQ(sp->strength, 13.0f);
    EXPECT_EQ(sp->target, (Vector3{150, 0, 0}));
    EXPECT_EQ(At(), (Vector3{0, 0, 0}));
    cam->Press(true); // a new press stops it
    EXPECT_FALSE(sp->get_enabled());
    // Without a spring the camera is kept in bounds at once.
    cam->inertia = DragInertia::Glide;
    cam->smoothStart = false;
    cam->Drag({0, 0});
    EXPECT_EQ(At(), (Vector3{150, 0, 0}));
}

TEST_F(DraggableCameraTest, WithoutABoundsRootItLogsItsPathAndDisablesItself)
{
    GameObject* go = Make("Lonely");
    auto* cam = Scene::Add<UIDraggableCamera>(go);
    cam->Awake();
    cam->Start();
    ASSERT_EQ(ui_test::DragFakes::errors.size(), 1u);
    std::string want = "Lonely";
    want.append(UIDraggableCamera::kNoBoundsRootText);
    EXPECT_EQ(ui_test::DragFakes::errors[0], want);
    EXPECT_FALSE(cam->get_enabled());
    cam->Press(true);
    EXPECT_FALSE(cam->pressed);
    EXPECT_FALSE(cam->ConstrainToBounds(true));
}

class DraggablePanelTest : public ui_test::DragWorld
{
protected:
    // A 100 × 100 window over content w × h centred on the panel's object.
    UIDraggablePanel* Panel(int32_t w, int32_t h)
    {
        viewObject = Make("View");
        panel = Scene::Add<UIPanel>(viewObject);
        panel->Construct();
        panel->clipModeValue = ClipMode::HardClip;
        panel->baseClipRegion = {0, 0, 100, 100};
        auto* dp = Scene::Add<UIDraggablePanel>(viewObject);
        dp->smoothStart = false;
        dp->Awake();
        content = WidgetUnder<UITexture>("Content", viewObject);
        content->set_width(w);
        content->set_height(h);
        Touch();
        return dp;
    }
    UIScrollBar* Bar(const char* name)
    {
        auto* bar = Scene::Add<UIScrollBar>(Make(name));
        bar->Construct();
        bar->foregroundValue = WidgetUnder<UITexture>("Handle", bar->get_gameObject());
        return bar;
    }
    void DragTo(UIDraggablePanel* dp, float x, float y = 0)
    {
        touch->position = {x, y};
        dp->Drag();
    }
    Vector3 At() { return Scene::positions[TransformOf(viewObject)]; }
    GameObject* viewObject = nullptr;
    UIPanel* panel = nullptr;
    UITexture* content = nullptr;
};

TEST_F(DraggablePanelTest, ContentThatFitsNeverMovesWhenDraggingOnlyIfLarger)
{
    UIDraggablePanel* dp = Panel(80, 80);
    dp->dragOnlyIfLarger = true;
    UIScrollBar* bar = Bar("Bar");
    dp->horizontalBar = bar;
    dp->Start();
    EXPECT_EQ(bar->get_alpha(), 0.0f); // hidden unless Always
    dp->Press(true);
    DragTo(dp, 30);
    dp->Scroll(1);
    dp->Press(false);
    Advance(0.1f);
    dp->LateUpdate();
    EXPECT_EQ(At(), (Vector3{0, 0, 0}));
    EXPECT_FALSE(dp->pressed);
    dp->barVisibility = PanelBarVisibility::Always;
    dp->Start();
    EXPECT_EQ(bar->get_alpha(), 1.0f);
}

TEST_F(DraggablePanelTest, PastTheEndItMovesAtHalfSpeedAndSpringsBackAt13)
{
    // The content's right end (at 400) lies beyond the window's (50): every
    // step moves half the finger's way.
    UIDraggablePanel* dp = Panel(400, 100);
    dp->dragScale = {1, 0, 0};
    Position(content) = {200, 0, 0};
    dp->Press(true);
    DragTo(dp, 10);
    EXPECT_EQ(At().x, 5.0f);
    EXPECT_EQ(panel->get_clipOffset().x, -5.0f); // the window stays put
    EXPECT_FLOAT_EQ(dp->get_momentum().x, 10.0f * 0.35f * 0.67f * 0.5f);
    dp->Press(false);
    auto* spring = viewObject->GetComponent<SpringPanel>();
    ASSERT_TRUE(ZazavEngine::Object::op_Implicit(spring));
    EXPECT_EQ(spring->strength, 13.0f);
    EXPECT_EQ(spring->target, (Vector3{-45, 0, 0})); // the end back at the window's edge
    EXPECT_EQ(At().x, 5.0f);                         // not at once
    dp->Press(true); // a new press stops it
    EXPECT_FALSE(spring->get_enabled());
    // Without the rubber band the content keeps up with the finger.
    UIDraggablePanel* stiff = Panel(400, 100);
    Position(content) = {200, 0, 0};
    stiff->rubberBand = false;
    stiff->Press(true);
    DragTo(stiff, 10);
    EXPECT_EQ(At().x, 10.0f);
}

TEST_F(DraggablePanelTest, ResetAtTheOriginShowsTheTopLeftCorner)
{
    struct Case
    {
        Vector2 amount;
        bool pending;
        Vector3 lockedScale;
        Vector3 at;
        Vector2 clip;
    } cases[] = {
        {{0, 0}, false, {1, 1, 1}, {150, -100, 0}, {-150, 100}}, // the top-left corner
        {{1, 1}, true, {1, 1, 1}, {-150, 100, 0}, {150, -100}},  // the bottom-right, the next frame
        {{0, 0}, false, {1, 0, 1}, {150, 0, 0}, {-150, 0}},      // a locked axis keeps its clip centre
    };
    for (const Case& c : cases)
    {
        UIDraggablePanel* dp = Panel(400, 300);
        dp->resetPosition = c.amount;
        dp->dragScale = c.lockedScale;
        if (c.pending)
        {
            dp->resetPending = true;
            Advance(0.016f);
            dp->LateUpdate();
            EXPECT_FALSE(dp->resetPending);
        }
        else
            dp->ResetPosition();
        EXPECT_EQ(At(), c.at) << c.amount.x;
        EXPECT_EQ(panel->get_clipOffset(), c.clip) << c.amount.x;
    }
}

TEST_F(DraggablePanelTest, AMovedBarMovesTheContentWithoutFeedingBack)
{
    UIDraggablePanel* dp = Panel(400, 100);
    UIScrollBar* bar = Bar("Bar");
    dp->horizontalBar = bar;
    dp->Start();
    EXPECT_FLOAT_EQ(bar->get_barSize(), 0.25f);
    EXPECT_FLOAT_EQ(bar->get_value(), 0.5f);
    bar->set_value(0);
    EXPECT_EQ(At().x, 150.0f); // the left end shown
    EXPECT_FALSE(dp->ignoreBarCallbacks);
    // Moving the content sets the bar, whose change callback is ignored meanwhile.
    dp->MoveRelative({-300, 0, 0});
    EXPECT_FLOAT_EQ(bar->get_value(), 1.0f);
    EXPECT_EQ(At().x, -150.0f);
}

TEST_F(DraggablePanelTest, WhileDraggingBarsFadeInAtSixAndOutAtThreePerSecond)
{
    UIDraggablePanel* dp = Panel(400, 100);
    dp->barVisibility = PanelBarVisibility::WhileDragging;
    UIScrollBar* bar = Bar("Bar");
    dp->horizontalBar = bar;
    dp->Start();
    bar->set_alpha(0);
    auto frame = [&](float t)
    {
        ui_test::EngineFakes::realTime = t;
        dp->LateUpdate();
    };
    frame(0); // the base's first step is 0
    dp->Press(true);
    DragTo(dp, 5);
    frame(0.1f);
    EXPECT_NEAR(bar->get_alpha(), 0.6f, 1e-5f);
    dp->Press(false);
    dp->momentumValue = {0, 0, 0};
    frame(0.2f);
    EXPECT_NEAR(bar->get_alpha(), 0.3f, 1e-5f);
}

TEST(IgnoreTimeScaleBehaviourTest, StepsAre0ThenWholeMillisecondsAtMostOneSecond)
{
    IgnoreTimeScaleBehaviour base;
    struct Step
    {
        float now, step;
    } steps[] = {
        {1.0f, 0.0f},       // the first call remembers the time
        {1.0078125f, 0.007f}, // 7.8125 ms: 7 taken, the rest carried
        {1.015625f, 0.008f},  // 7.8125 + 0.8125
        {0.5f, 0.0f},       // a clock running back adds nothing
        {9.0f, 1.0f},       // capped
    };
    for (const Step& s : steps)
        EXPECT_FLOAT_EQ(base.StepAt(s.now), s.step) << s.now;
}
} // namespace
