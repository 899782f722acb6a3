// The maths that move and measure widgets: edge drags (pivot kept, minimum
// size, even centred sizes, half-up pixels), dragged handles, whole-pixel
// moves with their anchor offsets, widget bounds and world-space quads.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>

#include "engine-api/Camera.h"
#include "tests/ui-toolkit/LayoutWorld.h"
#include "ui-toolkit/KiteMath.h"
#include "ui-toolkit/TextureWidgets.h"

using namespace zz::ui;
using ZazavEngine::Quaternion;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;

namespace
{
// The components run x, y, z, w. With no rotation the widget's axes are its parent's, so the
// planned offsets can be read directly as edge movements.
const Quaternion kIdentity{0, 0, 0, 1};

// Each row gives edge movements in the widget's own axes, positive to the right and up. Width
// changes by right minus left and height by top minus bottom, while the offset is how far the
// pivot point itself moves.
TEST(EdgePlanTest, EdgeDragsKeepThePivotTheMinimumAndEvenCentredSizes)
{
    struct Case
    {
        const char* what;
        Vector2 pivot;
        int32_t width, height;
        float left, bottom, right, top;
        int32_t minW, minH;
        float dx, dy;
        int32_t newW, newH;
    };
    // In the first row -3 and 3 round down to -4 and 2: the width grows by 6 and the centre moves
    // by (-4 + 2) / 2 = -1. In the third, a left edge moved by 20 would cross the right one, so it
    // stops at 8 and leaves the minimum of 2, with the right edge still at 10. In the last, the
    // top pivot drops only from 10 to 4, hence -6.
    const Case cases[] = {
        {"centred edges round down to even", {0.5f, 0.5f}, 100, 100, -3, 0, 3, 0, 2, 2, -1, 0, 106, 100},
        {"an odd centred width becomes even", {0.5f, 0.5f}, 101, 100, 0, 0, 0, 0, 2, 2, 0, 0, 100, 100},
        {"bottom-left: the left edge past the minimum keeps the right edge", {0, 0}, 10, 10, 20, 0, 0, 0, 2, 2, 8, 0,
         2, 10},
        {"bottom-left: the right edge past the minimum keeps the left edge", {0, 0}, 10, 10, 0, 0, -20, 0, 2, 2, 0, 0,
         2, 10},
        {"the caller's minimum wins over the widget's", {0, 0}, 60, 10, 20, 0, 0, 0, 50, 2, 10, 0, 50, 10},
        {"top-right moves with both far edges", {1, 1}, 100, 100, 0, 0, 5, 7, 2, 2, 5, 7, 105, 107},
        {"top: the top edge and half the sides", {0.5f, 1}, 100, 100, 0, 0, 0, 4, 2, 2, 0, 4, 100, 104},
        {"half-up pixels: 2.5 is 3, -2.5 is -2", {0, 0}, 100, 100, 2.5f, -2.5f, 0, 0, 2, 2, 3, -2, 97, 102},
        {"a top edge dragged past the minimum keeps the bottom edge", {0.5f, 1}, 100, 10, 0, 0, 0, -20, 2, 4, 0, -6, 100, 4},
    };
    for (const Case& c : cases)
    {
        // Names the row in any failure below, since the expected numbers alone do not tell the
        // rows apart.
        SCOPED_TRACE(c.what);
        const EdgePlan plan = KiteMath::PlanWidgetEdges(c.pivot, kIdentity, c.width, c.height, c.left, c.bottom,
                                                        c.right, c.top, c.minW, c.minH);
        EXPECT_FLOAT_EQ(plan.offset.x, c.dx);
        EXPECT_FLOAT_EQ(plan.offset.y, c.dy);
        EXPECT_EQ(plan.offset.z, 0.0f);
        EXPECT_EQ(plan.width, c.newW);
        EXPECT_EQ(plan.height, c.newH);
    }
}

TEST(EdgePlanTest, RotatedWidgetsMoveAlongTheirOwnAxes)
{
    // A quarter turn: the widget's x axis points up its parent's y.
    const Quaternion q{0, 0, 0.70710678f, 0.70710678f};
    // The left edge moves 4 along the widget's x axis, which is 4 along the parent's y. The width
    // still shrinks by 4, as sizes are counted in the widget's own axes.
    const EdgePlan plan = KiteMath::PlanWidgetEdges({0, 0}, q, 100, 100, 4, 0, 0, 0, 2, 2);
    // A tolerance is needed because the quaternion's components are rounded values.
    EXPECT_NEAR(plan.offset.x, 0, 1e-4);
    EXPECT_NEAR(plan.offset.y, 4, 1e-4);
    EXPECT_EQ(plan.width, 96);
}

TEST(EdgePlanTest, ExtremeAndBrokenInputsSaturate)
{
    // Converting NaN or an out-of-range float to an integer is undefined in C++, so these inputs
    // must be handled before the cast: NaN gives 0 and huge values stop at the integer limits.
    EXPECT_EQ(KiteMath::FloorHalfUp(NAN), 0);
    EXPECT_EQ(KiteMath::FloorHalfUp(1e20f), INT32_MAX);
    EXPECT_EQ(KiteMath::FloorHalfUp(-1e20f), INT32_MIN);
    // Half-up means floor(value + 0.5), so -0.5 goes up to 0 and not down to -1.
    EXPECT_EQ(KiteMath::FloorHalfUp(-0.5f), 0);
    // The width is already at the integer maximum and both sides push outwards, so the sum must
    // saturate instead of wrapping negative. The NaN top edge counts as no movement, which keeps
    // the height at 10.
    const EdgePlan huge = KiteMath::PlanWidgetEdges({0, 0}, kIdentity, INT32_MAX, 10, -1e30f, 0, 1e30f, NAN, 2, 2);
    EXPECT_EQ(huge.width, INT32_MAX);
    EXPECT_EQ(huge.height, 10);
    // Both edges are dragged far past each other, and the result is the minimum width, not a
    // negative one.
    const EdgePlan shrunk = KiteMath::PlanWidgetEdges({0.5f, 0.5f}, kIdentity, 10, 10, 1e30f, 0, -1e30f, 0, 2, 2);
    EXPECT_EQ(shrunk.width, 2);
}

TEST(EdgePlanTest, EachHandleDragsItsOwnEdges)
{
    struct Case
    {
        PivotPoint handle;
        float left, bottom, right, top;
    };
    // The horizontal drag goes to the left or right edge and the vertical one to the bottom or
    // top. Side handles ignore the other direction, and edges that are not dragged get 0.
    const Case cases[] = {
        {PivotPoint::TopLeft, 3, 0, 0, 5},  {PivotPoint::Top, 0, 0, 0, 5},    {PivotPoint::TopRight, 0, 0, 3, 5},
        {PivotPoint::Left, 3, 0, 0, 0},     {PivotPoint::Right, 0, 0, 3, 0},  {PivotPoint::BottomLeft, 3, 5, 0, 0},
        {PivotPoint::Bottom, 0, 5, 0, 0},   {PivotPoint::BottomRight, 0, 5, 3, 0},
    };
    for (const Case& c : cases)
    {
        // The results are ordered left, bottom, right, top, the same order in which
        // PlanWidgetEdges takes its edges.
        float e[4];
        ASSERT_TRUE(KiteMath::HandleEdges(c.handle, 3, 5, e)) << int(c.handle);
        EXPECT_EQ(e[0], c.left) << int(c.handle);
        EXPECT_EQ(e[1], c.bottom) << int(c.handle);
        EXPECT_EQ(e[2], c.right) << int(c.handle);
        EXPECT_EQ(e[3], c.top) << int(c.handle);
    }
    float e[4];
    // The centre has no edge to drag, and neither does a value outside the handles. The false
    // return is what a caller has to check before using the array.
    EXPECT_FALSE(KiteMath::HandleEdges(PivotPoint::Center, 3, 5, e));
    EXPECT_FALSE(KiteMath::HandleEdges(static_cast<PivotPoint>(9), 3, 5, e));
}

TEST(CornerBoundsTest, EmptyFoldsGiveAZeroBoxAtTheFallback)
{
    // With no points added the result is a zero-size box at the given fallback point, so callers
    // never see an inverted or infinite box.
    CornerBounds none;
    const ZazavEngine::Bounds empty = none.Result({7, 8, 9});
    EXPECT_EQ(empty.center.x, 7);
    EXPECT_EQ(empty.extents.x, 0);
    CornerBounds some;
    // The two points share no extreme corner: the smallest x comes from the first and the smallest
    // y from the second, so each axis has to be folded separately. The fallback no longer has a
    // say.
    some.Add({-1, 2, 0});
    some.Add({3, -4, 0});
    const ZazavEngine::Bounds b = some.Result({7, 8, 9});
    EXPECT_EQ(b.get_min().x, -1);
    EXPECT_EQ(b.get_max().y, 2);
    EXPECT_EQ(b.get_min().y, -4);
    EXPECT_EQ(b.get_max().x, 3);
}

class LayoutMathTest : public ui_test::LayoutWorld
{
};

TEST_F(LayoutMathTest, MovesAreWholePixelsAndCarryAnchoredOffsets)
{
    UITexture* target = Widget<UITexture>("Target");
    UITexture* w = Widget<UITexture>("Moved");
    // Halves go up on both axes: 2.5 becomes 3 and -2.5 becomes -2.
    KiteMath::MoveWidget(w, 2.5f, -2.5f);
    EXPECT_EQ(Position(w).x, 3);
    EXPECT_EQ(Position(w).y, -2);
    EXPECT_EQ(w->anchorLeft->offset, 0); // no target: offsets stay

    // Left side anchored to the target's left edge; the right side free.
    Position(w) = {0, 0, 0};
    // Only the left anchor gets a target, wired by hand, so the checks below can tell a carried
    // offset from one left alone.
    w->anchorLeft->targetTransform = target->transformRef();
    w->anchorLeft->targetRect = target;
    w->anchorsResolved = true;
    KiteMath::MoveWidget(w, 10.4f, 0);
    // The offset takes the same rounded 10 as the position. If it stayed 0, the anchor would still
    // describe the old place and could pull the edge back.
    EXPECT_EQ(w->anchorLeft->offset, 10);
    EXPECT_EQ(w->anchorRight->offset, 0);
    EXPECT_EQ(Position(w).x, 10); // the anchors agree with the move
    EXPECT_EQ(w->get_width(), 100);

    // A null widget raises a script exception in both calls instead of being ignored.
    EXPECT_NE(game_test::Raised([] { KiteMath::MoveWidget(nullptr, 1, 1); }), nullptr);
    EXPECT_NE(game_test::Raised([] { KiteMath::AdjustWidgetEdges(nullptr, 1, 1, 1, 1); }), nullptr);
}

TEST_F(LayoutMathTest, EdgeAdjustmentsAndHandlesReachTheWidget)
{
    UITexture* w = Widget<UITexture>("Edges");
    // With the pivot at the bottom left, the position is the left edge, so position plus width
    // gives the right edge in the checks below.
    w->set_pivotRaw(PivotPoint::BottomLeft);
    w->set_width(10);
    w->set_height(10);
    // No minimum is passed here, yet the width still stops at 2: the left edge moves by 8 of the
    // 20 asked for.
    KiteMath::AdjustWidgetEdges(w, 20, 0, 0, 0);
    EXPECT_EQ(Position(w).x, 8);
    EXPECT_EQ(w->get_width(), 2);
    EXPECT_EQ(Position(w).x + w->get_width(), 10); // the right edge stayed

    UITexture* r = Widget<UITexture>("Handles");
    // The centre handle drags no edges, so the widget moves as a whole: 2.5 rounds to 3 and the
    // size stays 100.
    KiteMath::ResizeWidget(r, PivotPoint::Center, 2.5f, 0, 2, 2);
    EXPECT_EQ(Position(r).x, 3);
    EXPECT_EQ(r->get_width(), 100);
    r->set_pivotRaw(PivotPoint::Left);
    // The right handle uses only the horizontal 6 and drops the vertical 40. The pivot lies on the
    // left edge, so the position does not change.
    KiteMath::ResizeWidget(r, PivotPoint::Right, 6, 40, 2, 2);
    EXPECT_EQ(r->get_width(), 106);
    EXPECT_EQ(r->get_height(), 100);
    EXPECT_EQ(Position(r).x, 3);
}

TEST_F(LayoutMathTest, BoundsSpanTheEnabledWidgetsUnlessInactiveOnesCount)
{
    ZazavEngine::GameObject* root = Scene::NewObject("Root");
    UITexture* a = Widget<UITexture>("A", root);
    UITexture* b = Widget<UITexture>("B", root);
    // A spans x from -150 to -50. B, centred at (200, 50), spans x from 150 to 250 and reaches up
    // to y 100.
    Position(a) = {-100, 0, 0}; // 100 x 100, centred
    Position(b) = {200, 50, 0};
    ZazavEngine::Transform* t = root->get_transform();
    // The fake scene's positions are used as world positions, so moving the root leaves the world
    // box alone and shifts the relative one by -10, from -150 to -160.
    Scene::positions[t] = {10, 0, 0};

    ZazavEngine::Bounds world = KiteMath::CalculateWorldWidgetBounds(t);
    EXPECT_EQ(world.get_min().x, -150);
    EXPECT_EQ(world.get_max().x, 250);
    EXPECT_EQ(world.get_max().y, 100);
    ZazavEngine::Bounds relative = KiteMath::CalculateRelativeWidgetBounds(t);
    EXPECT_EQ(relative.get_min().x, -160);

    b->set_enabled(false);
    // With B disabled only A counts, whose right edge is at -50. Passing true brings B back in, at
    // 250 - 10 = 240 relative to the root.
    EXPECT_EQ(KiteMath::CalculateWorldWidgetBounds(t).get_max().x, -50);
    EXPECT_EQ(KiteMath::CalculateRelativeWidgetBounds(t, true).get_max().x, 240);

    a->set_enabled(false);
    // With no enabled widget left, both boxes have zero size: the relative one at the root's
    // origin, the world one at the root's own position, x 10.
    relative = KiteMath::CalculateRelativeWidgetBounds(t);
    EXPECT_EQ(relative.center.x, 0);
    EXPECT_EQ(relative.extents.x, 0);
    world = KiteMath::CalculateWorldWidgetBounds(t);
    EXPECT_EQ(world.center.x, 10);
    EXPECT_EQ(world.extents.x, 0);

    // A nullptr does not convert implicitly to bool, so this picks the overload that takes a
    // second transform. Null there gives an empty box, while a null first argument raises.
    EXPECT_EQ(KiteMath::CalculateRelativeWidgetBounds(t, nullptr).extents.x, 0);
    EXPECT_EQ(KiteMath::CalculateWorldWidgetBounds(nullptr).center.x, 0);
    EXPECT_NE(game_test::Raised([t] { KiteMath::CalculateRelativeWidgetBounds(nullptr, t); }), nullptr);
}

TEST_F(LayoutMathTest, WorldQuadsAreMeasuredOnTheScreen)
{
    auto* camera = Live<ZazavEngine::Camera>();
    // The corners run around the edge of a unit square at one depth. On screen it covers x 375 to
    // 475 and y 667 to 767.
    const Vector3 square[4] = {{0, 0, 5}, {0, 1, 5}, {1, 1, 5}, {1, 0, 5}};
    // 100 pixels a unit, the origin at (375, 667).
    EXPECT_EQ(KiteMath::DistanceToQuad(square, camera, {400, 700}), 0);
    // The point lies level with the middle of the square and 50 pixels left of its edge at 375.
    // Points inside, like the one above, are at distance 0.
    EXPECT_FLOAT_EQ(KiteMath::DistanceToQuad(square, camera, {325, 717}), 50);
}
} // namespace
