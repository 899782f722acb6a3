// The drag object, the scroll-view forwarder and the resize handle on the
// fake scene: confinement by spring after the release or at once, the
// first step's zero offset, whole-pixel steps, other touches and bad
// scales ignored, the glide against a float32 model, a forwarder finding
// its new view, and the resize's minimum.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/ui-toolkit/drag/DragWorld.h"
#include "ui-toolkit/RealTime.h"
#include "ui-toolkit/SpringMotion.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UIDragObject.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UIScrollView.h"

// The path of the Python script that works out the expected glide. The glide test runs it with
// python3.
extern const char* const ZZ_GLIDE_MODEL;

namespace
{
using namespace zz::ui;
using ZazavEngine::GameObject;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;

// Every call to Dragged builds new objects and replaces these pointers, so At reads the target of
// the latest call.
class DragObjectTest : public ui_test::DragWorld
{
protected:
    // A 20 × 20 target at the centre of a 100 × 100 clipping panel.
    UIDragObject* Dragged(bool inPanel = true)
    {
        GameObject* root = nullptr;
        if (inPanel)
        {
            // The clip region is centred on zero and its edges lie at -50 and 50. A target 20 wide
            // touches the right edge when its centre is at x = 40.
            panelObject = Make("Panel");
            panel = Scene::Add<UIPanel>(panelObject);
            panel->Construct();
            panel->clipModeValue = ClipMode::HardClip;
            panel->baseClipRegion = {0, 0, 100, 100};
            root = panelObject;
        }
        auto* widget = WidgetUnder<UITexture>("Target", root);
        widget->set_width(20);
        widget->set_height(20);
        targetObject = widget->get_gameObject();
        // The component sits on an object of its own, so a change in the target's position can
        // only come through the target pointer.
        auto* drag = Scene::Add<UIDragObject>(Make("Handle"));
        drag->target = TransformOf(targetObject);
        drag->keepInPanel = inPanel;
        drag->OnEnable();
        Touch();
        return drag;
    }
    // The delta passed is zero because the drag works from the touch's position, and the test sets
    // that first.
    void DragTo(UIDragObject* drag, float x, float y = 0)
    {
        touch->position = {x, y};
        drag->OnDrag({0, 0});
    }
    Vector3 At() { return Scene::positions[TransformOf(targetObject)]; }
    GameObject* panelObject = nullptr;
    GameObject* targetObject = nullptr;
    UIPanel* panel = nullptr;
};

TEST_F(DragObjectTest, PastTheClipEdgeOnlyWithASpringBackAtTheRelease)
{
    // GlideAndSpring: dragged past the edge (right edge at 80 > 50), pulled
    // back by a spring of 13 when released. Glide: held at the edge at once.
    for (DragInertia inertia : {DragInertia::GlideAndSpring, DragInertia::Glide})
    {
        UIDragObject* drag = Dragged();
        drag->inertia = inertia;
        drag->OnPress(true);
        DragTo(drag, 30); // the first step only starts
        EXPECT_EQ(At(), (Vector3{0, 0, 0}));
        // From here only differences count: 30 to 60 moves the target to 30, and 60 to 100 would
        // move it to 70.
        DragTo(drag, 60);
        EXPECT_EQ(At(), (Vector3{30, 0, 0}));
        DragTo(drag, 100);
        const bool spring = inertia == DragInertia::GlideAndSpring;
        EXPECT_EQ(At().x, spring ? 70.0f : 40.0f) << int(inertia);
        drag->OnPress(false);
        auto* sp = targetObject->GetComponent<SpringPosition>();
        if (spring)
        {
            ASSERT_TRUE(ZazavEngine::Object::op_Implicit(sp));
            EXPECT_TRUE(sp->get_enabled());
            // The spring pulls from 70 back to 40, the nearest place where the whole target is
            // inside the panel.
            EXPECT_EQ(sp->target, (Vector3{40, 0, 0}));
            EXPECT_EQ(sp->strength, 13.0f);
            EXPECT_EQ(drag->momentum, (Vector3{0, 0, 0})); // the spring replaces the glide
        }
        else
            EXPECT_FALSE(ZazavEngine::Object::op_Implicit(sp) && sp->get_enabled());
    }
}

TEST_F(DragObjectTest, InsideAPanelEveryStepEndsOnWholeLocalUnits)
{
    // Halves go to the even neighbour, which is why 2.5 goes down and 3.5 goes up. The last case
    // gives exactly 5 and needs no rounding.
    struct Case
    {
        float scale, step, at;
    } cases[] = {{0.5f, 5, 2}, {0.7f, 5, 4}, {0.5f, 10, 5}}; // 2.5 → 2, 3.5 → 4
    for (const Case& c : cases)
    {
        UIDragObject* drag = Dragged();
        drag->set_dragScale({c.scale, c.scale, 0});
        drag->OnPress(true);
        DragTo(drag, 0);
        DragTo(drag, c.step);
        EXPECT_EQ(At().x, c.at) << c.scale << " " << c.step;
    }
    // Without a panel the target follows exactly.
    UIDragObject* free = Dragged(false);
    free->set_dragScale({0.5f, 0.5f, 0});
    free->OnPress(true);
    DragTo(free, 0);
    DragTo(free, 5);
    EXPECT_EQ(At().x, 2.5f);
}

TEST_F(DragObjectTest, OtherTouchesDisabledComponentsAndBadScalesMoveNothing)
{
    UIDragObject* drag = Dragged();
    drag->OnPress(true);
    // Uses up the first step, which never moves the target. Without it the checks below would pass
    // even if the other touch were obeyed.
    DragTo(drag, 0);
    UICamera::activeTouchId = 2; // another finger
    DragTo(drag, 30);
    drag->OnPress(false); // not this touch's release
    EXPECT_TRUE(drag->pressed);
    UICamera::activeTouchId = 1;
    // A NaN added to the position would stay there, as every later sum with it is NaN too. The
    // step must therefore be dropped before it reaches the position or the momentum.
    drag->set_dragScale({std::numeric_limits<float>::quiet_NaN(), 1, 0});
    DragTo(drag, 40);
    EXPECT_EQ(At(), (Vector3{0, 0, 0}));
    EXPECT_EQ(drag->momentum, (Vector3{0, 0, 0}));
    drag->set_enabled(false);
    // The scale is valid again and the touch is the right one, so only the disabled state is left
    // to stop this step.
    drag->set_dragScale({1, 1, 0});
    DragTo(drag, 60);
    EXPECT_EQ(At(), (Vector3{0, 0, 0}));
}

TEST_F(DragObjectTest, TheWheelPushesAlongItsMomentumAndAnOlderFactorConverts)
{
    UIDragObject* drag = Dragged(false);
    drag->set_dragScale({2, 1, 0});
    // The older single factor is multiplied by the drag scale on enabling: 3 × (2, 1) gives (6,
    // 3). It is then set to zero, so a second enabling has nothing to convert.
    drag->olderWheelFactor = 3;
    drag->OnEnable();
    EXPECT_EQ(drag->wheelMomentum, (Vector3{6, 3, 0}));
    EXPECT_EQ(drag->olderWheelFactor, 0.0f);
    drag->OnEnable(); // once only
    EXPECT_EQ(drag->wheelMomentum, (Vector3{6, 3, 0}));
    drag->OnScroll(-1);
    // A scroll of -1 gives a twentieth of the wheel momentum with the sign turned: 6 becomes 0.3
    // and 3 becomes 0.15.
    EXPECT_EQ(drag->wheel, (Vector3{0.3f, 0.15f, 0}));
    Advance(0);
    Advance(0.05f);
    drag->LateUpdate();
    EXPECT_LT(At().x, 0.0f); // the wheel's value is taken from the momentum
    EXPECT_LT(At().y, 0.0f);
}

TEST_F(DragObjectTest, TheGlideMatchesAFloat32ModelAndRunsOnRealTime)
{
    UIDragObject* drag = Dragged(false);
    drag->OnPress(true);
    DragTo(drag, 0);
    DragTo(drag, 40);
    drag->OnPress(false);
    const float momentum = drag->momentum.x;
    ASSERT_GT(momentum, 0.0f);
    // The frames run from half a millisecond to two seconds, so that very short and very long
    // steps are compared too.
    const float dts[] = {0.016f, 0.0333f, 0.25f, 0.0005f, 2.0f};
    Advance(0); // the real clock's first sample
    std::vector<float> got, used;
    for (float dt : dts)
    {
        ui_test::EngineFakes::realTime += dt;
        RealTime::EnsureInstance()->Sample(ui_test::EngineFakes::realTime);
        // With the scaled delta at zero, the target can only glide if LateUpdate reads the real
        // clock.
        ui_test::ControlFakes::scaledDelta = 0; // the game's time stands still
        // The model gets the delta the clock reports, not the one asked for, because adding to the
        // running time and subtracting again can round it.
        used.push_back(RealTime::get_deltaTime());
        drag->LateUpdate();
        got.push_back(At().x);
    }
    // The process id in the name keeps test processes that run at the same time from sharing the
    // file.
    const std::string in = "/tmp/zz-glide-" + std::to_string(::getpid()) + ".txt";
    {
        // The inner block closes the stream, which writes the file out fully before the script
        // reads it.
        std::ofstream out(in);
        char line[64];
        uint32_t bits;
        // Floats travel as their bit patterns in hex, so no decimal conversion can change them on
        // the way to the model.
        std::memcpy(&bits, &momentum, 4);
        std::snprintf(line, sizeof line, "%08x %08x\n", bits, 0x42200000u); // from x = 40
        out << line;
        for (float dt : used)
        {
            std::memcpy(&bits, &dt, 4);
            std::snprintf(line, sizeof line, "%08x\n", bits);
            out << line;
        }
    }
    FILE* p = popen((std::string("python3 ") + ZZ_GLIDE_MODEL + " < " + in).c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string model;
    char chunk[1024];
    // The output is read to its end before pclose, which then waits for the script and returns its
    // exit status. Anything but 0 stops the test.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;)
        model.append(chunk, n);
    ASSERT_EQ(pclose(p), 0);
    std::remove(in.c_str());
    std::istringstream lines(model);
    // The bits are compared, so a difference in the last rounding of any frame already fails. If
    // the model prints too few lines, want stays empty and the comparison fails as well.
    for (size_t i = 0; i < got.size(); ++i)
    {
        std::string want;
        lines >> want;
        uint32_t bits;
        std::memcpy(&bits, &got[i], 4);
        char have[16];
        std::snprintf(have, sizeof have, "%08x", bits);
        EXPECT_EQ(want, have) << "frame " << i << " at " << got[i];
    }
}

TEST_F(DragObjectTest, ADragScrollViewMovedDuringAPressFindsItsNewViewAtTheRelease)
{
    auto viewOf = [&](const char* name)
    {
        GameObject* go = Make(name);
        auto* p = Scene::Add<UIPanel>(go);
        p->Construct();
        auto* v = Scene::Add<UIScrollView>(go);
        v->smoothDragStart = false;
        return v;
    };
    UIScrollView* first = viewOf("First");
    UIScrollView* second = viewOf("Second");
    GameObject* item = Make("Item", first->get_gameObject());
    auto* forward = Scene::Add<UIDragScrollView>(item);
    // Enabling looks up the parents for a scroll view and finds the one the item was created
    // under.
    forward->OnEnable();
    EXPECT_EQ(forward->scrollView, first);
    Touch();
    forward->OnPress(true);
    // The parent changes between press and release, so the view found on enabling is no longer
    // above the item. The release searches again.
    TransformOf(item)->SetParent(TransformOf(second->get_gameObject()), true);
    forward->OnPress(false);
    EXPECT_EQ(forward->scrollView, second);
    // A view set from outside stays, wherever the object goes.
    forward->scrollView = first;
    // The view now differs from the one the component found itself, so it counts as set from
    // outside. The item is still under Second, and a new search would have replaced it.
    forward->OnPress(true);
    forward->OnPress(false);
    EXPECT_EQ(forward->scrollView, first);
    EXPECT_FALSE(forward->autoFound);
}

TEST_F(DragObjectTest, ResizingFromTheBottomRightStopsAtTheMinimumWidth)
{
    auto* widget = WidgetUnder<UITexture>("Box");
    widget->set_width(200);
    widget->set_height(150);
    auto* resize = Scene::Add<UIDragResize>(Make("Corner"));
    resize->target = widget;
    ASSERT_EQ(resize->pivot, 8);
    // The corner of a 200 × 150 box centred on zero is at (100, -75), so the touch starts right on
    // it.
    Touch({100, -75});
    resize->OnDragStart();
    ASSERT_TRUE(resize->resizing);
    // From this corner a move to the right adds width and a move down, negative y, adds height:
    // (50, -20) gives 250 × 170. A width of 200 - 150 = 50 is raised to the minimum of 100, and
    // the last case hits the minimum both ways.
    struct Case
    {
        float dx, dy;
        int32_t width, height;
    } cases[] = {{50, -20, 250, 170}, {-60, 0, 140, 150}, {-150, 10, 100, 140}, {-400, 200, 100, 100}};
    for (const Case& c : cases) // each from the start state: only the total counts
    {
        touch->position = {100 + c.dx, -75 + c.dy};
        resize->OnDrag({0, 0});
        EXPECT_EQ(widget->get_width(), c.width) << c.dx;
        EXPECT_EQ(widget->get_height(), c.height) << c.dy;
    }
    resize->OnDragEnd();
    // This position would make the box 500 wide if the resize were still running.
    touch->position = {400, -400};
    resize->OnDrag({0, 0});
    EXPECT_EQ(widget->get_width(), 100);
}
} // namespace
