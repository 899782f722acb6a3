// Grids, springs and centring on the fake scene: the cells of both
// arrangements, inactive children, the spring's frame independence (against
// the float32 model), the thresholds kept and recomputed, the panel spring's
// clip shift, the panel's gentle constraint as a real-time spring of 13 and
// the next page after a quick drag.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/ui-toolkit/controls/ControlsWorld.h"
#include "ui-toolkit/SpringMotion.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UICamera.h"
#include "ui-toolkit/UIGrid.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UIScrollView.h"

// These tests lay out grids, step springs and recentre pages on the fake scene, then read the
// outcome from Scene::positions and from the components' own fields. No clock is moved here:
// springs advance through Step with an explicit time, and layouts run through Start, Reposition or
// Update. Springs that panels and centring create are looked up on the object that moves and
// checked by target and strength, before any step. ZZ_SPRING_MODEL is the script that python3 runs
// to supply the reference spring factor.
extern const char* const ZZ_SPRING_MODEL;

namespace
{
using namespace zz::ui;
using ZazavEngine::GameObject;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;

class SpringGridTest : public ui_test::ControlsWorld
{
protected:
    // Start is left to the caller, because Reposition on an enabled grid that has not started only
    // marks the layout as due.
    UIGrid* Grid(int32_t children, GridArrangement arrangement)
    {
        GameObject* go = Make("Grid");
        auto* grid = Scene::Add<UIGrid>(go);
        grid->arrangement = arrangement;
        grid->maxPerLine = 2;
        grid->cellWidth = 100;
        grid->cellHeight = 50;
        for (int32_t i = 0; i < children; ++i)
            items.push_back(Make(("Item" + std::to_string(i)).c_str(), go));
        return grid;
    }
    // Results follow creation order, not cell order, so index 1 is the same child before and after
    // a layout; z is dropped.
    std::vector<Vector2> Cells()
    {
        std::vector<Vector2> out;
        for (GameObject* item : items)
        {
            const Vector3 p = Scene::positions[Scene::transformOf[item]];
            out.push_back({p.x, p.y});
        }
        return out;
    }
    std::vector<GameObject*> items;
};

TEST_F(SpringGridTest, CellsFillRowsOrColumnsAndInactiveChildrenTakeNone)
{
    UIGrid* grid = Grid(5, GridArrangement::Horizontal);
    grid->Start(); // lays out once, then rests
    EXPECT_FALSE(grid->get_enabled());
    // Rows grow downwards: child i lands at (i % 2 * 100, -(i / 2) * 50), so child 4 opens the
    // third row at {0, -100}.
    EXPECT_EQ(Cells(), (std::vector<Vector2>{{0, 0}, {100, 0}, {0, -50}, {100, -50}, {0, -100}}));
    grid->arrangement = GridArrangement::Vertical;
    grid->Reposition();
    // maxPerLine now counts down a column, so child 2 starts the second column at x 100 and child
    // 4 the third at x 200.
    EXPECT_EQ(Cells(), (std::vector<Vector2>{{0, 0}, {0, -50}, {100, 0}, {100, -50}, {200, 0}}));

    // With hideInactive an inactive child keeps its place and the next takes its cell.
    grid->arrangement = GridArrangement::Horizontal;
    // A spot that is no cell, so any write to the inactive child would show.
    Scene::positions[Scene::transformOf[items[1]]] = {7, 7, 3};
    Scene::active[items[1]] = false;
    grid->Reposition();
    EXPECT_EQ(Cells(), (std::vector<Vector2>{{0, 0}, {7, 7}, {100, 0}, {0, -50}, {100, -50}}));
    EXPECT_EQ(Scene::positions[Scene::transformOf[items[1]]].z, 3); // its own z kept
    grid->hideInactive = false;
    grid->Reposition();
    // The child is still inactive, but with hideInactive off it is counted again and gets the
    // second cell.
    EXPECT_EQ(Cells()[1], (Vector2{100, 0}));
}

TEST_F(SpringGridTest, SortedGridsOrderByNameAndAPendingLayoutWaitsForTheUpdate)
{
    GameObject* go = Make("Grid");
    auto* grid = Scene::Add<UIGrid>(go);
    grid->sorted = true;
    grid->cellWidth = 10;
    // Creation order b, a, C differs from the ordinal order C, a, b and from a case-blind order a,
    // b, C, so only an ordinal sort passes.
    GameObject* b = Make("b", go);
    GameObject* a = Make("a", go);
    GameObject* c = Make("C", go); // ordinal: capitals first
    // Before initialisation, an enabled grid only marks the layout due.
    grid->Reposition();
    EXPECT_TRUE(grid->repositionPending);
    // Second place, in creation or sorted order, would be x 10; 0 shows that nothing was laid out.
    EXPECT_EQ(Scene::positions[Scene::transformOf[a]].x, 0);
    grid->Start();
    grid->set_repositionNow(true);
    EXPECT_TRUE(grid->get_enabled());
    // Wipes the place the earlier layout gave, so the x of 10 below can only come from Update.
    Scene::positions[Scene::transformOf[a]] = {};
    grid->Update();
    EXPECT_FALSE(grid->repositionPending);
    EXPECT_FALSE(grid->get_enabled()); // lays out only when asked
    EXPECT_EQ(Scene::positions[Scene::transformOf[c]].x, 0);
    EXPECT_EQ(Scene::positions[Scene::transformOf[a]].x, 10);
    EXPECT_EQ(Scene::positions[Scene::transformOf[b]].x, 20);
}

TEST_F(SpringGridTest, ASpringCoversTheSameShareHoweverTheTimeIsSplit)
{
    // Each run makes its own object, so neither position nor threshold carries over from the run
    // before.
    auto run = [&](int frames, float dt)
    {
        GameObject* go = Make("Moving");
        SpringPosition* sp = SpringPosition::Begin(go, {100, 0, 0}, 10);
        for (int i = 0; i < frames; ++i)
            sp->Step(dt);
        return Scene::positions[Scene::transformOf[go]].x;
    };
    const float one = run(1, 0.1f), ten = run(10, 0.01f);
    EXPECT_NEAR(one, ten, 1e-4f); // the same within float rounding
    // Strength 10 covers 0.01 of the remaining way per millisecond. After 100 ms 0.99^100, about
    // 0.366, is left, so the object stands near 63.4 of 100.
    EXPECT_NEAR(one / 100.0f, 1.0 - std::pow(0.99, 100), 1e-5);

    // The float32 model's factor for the frame moves it bit for bit.
    float a = 0, b = 0, s = 10, dt = 0.1f;
    // The inputs travel as raw bit patterns in hex, so no decimal rounding can disturb the exact
    // comparison at the end.
    uint32_t bits[4];
    std::memcpy(&bits[0], &s, 4), std::memcpy(&bits[1], &dt, 4), std::memcpy(&bits[2], &a, 4),
        std::memcpy(&bits[3], &b, 4);
    char line[128];
    std::snprintf(line, sizeof line, "echo 'F %08x %08x %08x %08x' | python3 %s", bits[0], bits[1], bits[2], bits[3],
                  ZZ_SPRING_MODEL);
    FILE* p = popen(line, "r");
    ASSERT_NE(p, nullptr);
    char out[32] = {};
    ASSERT_NE(std::fgets(out, sizeof out, p), nullptr);
    pclose(p);
    // The first eight characters of the reply are the factor, again as float bits in hex.
    const uint32_t factorBits = uint32_t(std::stoul(std::string(out).substr(0, 8), nullptr, 16));
    float factor = 0;
    std::memcpy(&factor, &factorBits, 4);
    // The start is 0, so the position is just the target times the factor and exact equality can
    // be asked for.
    EXPECT_EQ(one, 100.0f * factor);
}

TEST_F(SpringGridTest, ARunningSpringKeepsItsThresholdAPanelSpringRecomputesIt)
{
    GameObject* go = Make("Moving");
    SpringPosition* sp = SpringPosition::Begin(go, {100, 0, 0}, 10);
    sp->Step(0.016f);
    // 0.001 of the full 100, measured before the step moved anything; the way left afterwards,
    // about 85, would give 0.085.
    EXPECT_FLOAT_EQ(sp->threshold, 0.1f);
    SpringPosition::Begin(go, {1000, 0, 0}, 10); // still running
    EXPECT_FLOAT_EQ(sp->threshold, 0.1f);
    // Each step leaves about 0.366 of the way, so some ten steps bring 985 below 0.1; the count
    // only stops a spring that never rests.
    for (int i = 0; i < 400 && sp->get_enabled(); ++i)
        sp->Step(0.1f);
    EXPECT_FALSE(sp->get_enabled());
    EXPECT_EQ(Scene::positions[Scene::transformOf[go]].x, 1000); // exactly there at the end
    SpringPosition::Begin(go, {0, 0, 0}, 10); // stopped: starts afresh
    EXPECT_EQ(sp->threshold, 0);

    UIPanel* panel = Scene::Add<UIPanel>(Make("Panel"));
    panel->Construct();
    SpringPanel* spring = SpringPanel::Begin(panel->get_gameObject(), {200, 0, 0}, 8);
    spring->Step(0.016f);
    const float first = spring->threshold;
    EXPECT_FLOAT_EQ(first, 1.0f); // 0.005 of 200
    SpringPanel::Begin(panel->get_gameObject(), {200, 0, 0}, 8);
    // Even with the same target and the spring still running, Begin clears the threshold, unlike
    // SpringPosition above.
    EXPECT_EQ(spring->threshold, 0);
    // The clip offset moves back by what the panel moved.
    const float x = Scene::positions[Scene::transformOf[panel]].x;
    spring->Step(0.016f);
    const float moved = Scene::positions[Scene::transformOf[panel]].x - x;
    EXPECT_GT(moved, 0);
    // x holds the first step's travel, so the offset must mirror the whole way from 0, not just
    // the last step.
    EXPECT_FLOAT_EQ(panel->get_clipOffset().x, -(x + moved));
}

TEST_F(SpringGridTest, TheGentleConstraintIsALocalRealTimeSpringOf13)
{
    UIPanel* panel = Scene::Add<UIPanel>(Make("Panel"));
    panel->Construct();
    panel->clipModeValue = ClipMode::HardClip;
    panel->baseClipRegion = {0, 0, 100, 100};
    GameObject* content = Make("Content");
    // Centre 70 and size 20 span 60 to 80. The window ends at 50, so the content must go 30 to the
    // left, hence the target of -30.
    ZazavEngine::Bounds out = ZazavEngine::Bounds::New({70, 0, 0}, {20, 20, 0});
    EXPECT_TRUE(panel->ConstrainToBounds(Scene::transformOf[content], out, false));
    auto* sp = content->GetComponent<SpringPosition>();
    ASSERT_TRUE(ZazavEngine::Object::op_Implicit(sp));
    EXPECT_EQ(sp->strength, 13);
    EXPECT_TRUE(sp->ignoreTimeScale);
    EXPECT_FALSE(sp->worldSpace);
    EXPECT_EQ(sp->target.x, -30);
    EXPECT_EQ(Scene::positions[Scene::transformOf[content]].x, 0); // not yet moved
    // The immediate form stops the spring.
    EXPECT_TRUE(panel->ConstrainToBounds(Scene::transformOf[content], out, true));
    // Left running, the spring would go on moving the content after the immediate placement.
    EXPECT_FALSE(sp->get_enabled());
}

TEST_F(SpringGridTest, AQuickDragPastTheThresholdCentresTheNextChild)
{
    GameObject* viewObject = Make("View");
    auto* panel = Scene::Add<UIPanel>(viewObject);
    panel->Construct();
    panel->clipModeValue = ClipMode::HardClip;
    panel->baseClipRegion = {0, 0, 100, 100};
    auto* view = Scene::Add<UIScrollView>(viewObject);
    view->panel = panel;
    GameObject* row = Make("Row", viewObject);
    auto* centre = Scene::Add<UICenterOnChild>(row);
    centre->nextPageThreshold = 30;
    for (int i = 0; i < 3; ++i)
    {
        GameObject* page = Make(("Page" + std::to_string(i)).c_str(), row);
        Scene::positions[Scene::transformOf[page]] = {100.0f * float(i), 0, 0};
    }
    centre->Recenter(); // the first page is nearest the window's centre
    // childOrder[0] is the row itself, so the pages are entries 1 to 3.
    EXPECT_EQ(centre->get_centeredObject(), Scene::objectOf[ui_test::ControlFakes::childOrder[1].first]);
    auto* touch = script::New<TouchRecord>();
    keep.emplace_back(touch);
    // 40 exceeds the threshold of 30. Nothing has moved the view, so by distance alone the first
    // page would win again.
    touch->totalDelta = {-40, 0}; // a quick drag to the left
    UICamera::activeTouch = touch;
    centre->Recenter();
    GameObject* second = Scene::objectOf[ui_test::ControlFakes::childOrder[2].first];
    EXPECT_EQ(centre->get_centeredObject(), second);
    auto* spring = viewObject->GetComponent<SpringPanel>();
    ASSERT_TRUE(ZazavEngine::Object::op_Implicit(spring));
    // The second page sits at x 100, so the panel has to move to -100 to bring it to the window's
    // centre.
    EXPECT_EQ(spring->target.x, -100);
    EXPECT_EQ(spring->strength, 8);
    // The active touch is static and would otherwise carry over into later tests.
    UICamera::activeTouch = nullptr;
}

TEST_F(SpringGridTest, CoastingContentCentresThePageItIsHeadingFor)
{
    GameObject* viewObject = Make("View");
    auto* panel = Scene::Add<UIPanel>(viewObject);
    panel->Construct();
    panel->clipModeValue = ClipMode::HardClip;
    panel->baseClipRegion = {0, 0, 100, 100};
    auto* view = Scene::Add<UIScrollView>(viewObject);
    view->panel = panel;
    GameObject* row = Make("Row", viewObject);
    auto* centre = Scene::Add<UICenterOnChild>(row);
    for (int i = 0; i < 3; ++i)
    {
        GameObject* page = Make(("Page" + std::to_string(i)).c_str(), row);
        Scene::positions[Scene::transformOf[page]] = {100.0f * float(i), 0, 0};
    }
    // Moving left at 20 a frame with the default momentum factor of 35, the
    // pick leads the centre by 20 x 3.5 = 70: the second page is nearer.
    view->set_currentMomentum(Vector3{-20, 0, 0});
    // This test sets no touch, so the momentum decides: from 70 the first page is 70 away and the
    // second 30.
    centre->Recenter();
    EXPECT_EQ(centre->get_centeredObject(), Scene::objectOf[ui_test::ControlFakes::childOrder[2].first]);
    // Centring uses up the momentum, so coasting does not pull against the spring.
    EXPECT_EQ(view->get_currentMomentum().x, 0);
}

TEST_F(SpringGridTest, CentringWithoutAScrollViewWarnsOnceAndStops)
{
    auto* centre = Scene::Add<UICenterOnChild>(Make("Lonely"));
    centre->Recenter();
    EXPECT_FALSE(centre->get_enabled());
    // An assertion that ends the test, because back() below needs a log that is not empty.
    ASSERT_EQ(game_test::CountLog(2), 1);
    EXPECT_EQ(game_test::Log().back().text, "UICenterOnChild requires UIScrollView");
}
} // namespace
