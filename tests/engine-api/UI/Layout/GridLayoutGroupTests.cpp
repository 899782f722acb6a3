// The grid layout group: the column and row counts it reports, where it
// puts each child from its start corner, and counts from stored or extreme
// values.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine-api/UI/GridLayoutGroup.h"
#include "engine-api/UI/LayoutRebuilder.h"
#include "tests/engine-api/UI/Layout/LayoutFixture.h"

namespace layout_test
{
namespace
{
using C = GridLayoutGroup::Constraint;

// The children stand in sibling order, so index i matches row i of the expected tables.
struct Built
{
    RectTransform* rect;
    GridLayoutGroup* grid;
    std::vector<RectTransform*> children;
};

class GridTest : public LayoutTest
{
protected:
    Built Make(int count, Vector2 size = {300, 200})
    {
        // The rect has no parent, so its anchors add nothing and its size is exactly the one asked
        // for.
        Built b{NewRect(nullptr, size), nullptr, {}};
        b.grid = AddGroup<GridLayoutGroup>(b.rect);
        for (int i = 0; i < count; ++i)
            b.children.push_back(NewRect(b.rect));
        return b;
    }
};

// Cells are 100 by 100 without spacing in these cases, so each width or height is a count times
// 100. Seven flexible children prefer 3 columns, the smallest count whose square holds them. At a
// width of 250 only 2 columns fit, and 7 children in lines of 2 take 4 rows, hence 400.
TEST_F(GridTest, CountsFollowTheConstraintAndTheWidthTheGroupWasGiven)
{
    struct Case
    {
        const char* what;
        C constraint;
        int32_t count;
        int children;
        float width;
        float minWidth, preferredWidth, height;
    };
    const Case cases[] = {
        {"seven flexible: 3 columns preferred, 1 minimum; 2 fit in 250: 4 rows", C::Flexible, 2, 7, 250, 100, 300,
         400},
        {"seven flexible in 300: 3 rows", C::Flexible, 2, 7, 300, 100, 300, 300},
        {"3 fixed columns, 6 children: 2 rows", C::FixedColumnCount, 3, 6, 300, 300, 300, 200},
        {"3 fixed columns, 7 children: 3 rows", C::FixedColumnCount, 3, 7, 300, 300, 300, 300},
        {"2 fixed rows, 7 children: 4 columns", C::FixedRowCount, 2, 7, 300, 400, 400, 200},
        {"a stored count of 0 counts as 1", C::FixedColumnCount, 0, 3, 300, 100, 100, 300},
        {"a stored negative row count counts as 1", C::FixedRowCount, -5, 3, 300, 300, 300, 100},
    };
    for (const Case& c : cases)
    {
        // The height of 500 matches none of the expected heights, so a result taken from the rect
        // instead of the row count would be noticed.
        Built b = Make(c.children, {c.width, 500});
        b.grid->m_Constraint = c.constraint;
        // Set on the field to get past the setter, which would already have raised 0 or -5 to 1.
        // The setter's own bound is checked after the loop.
        b.grid->m_ConstraintCount = c.count;
        b.grid->CalculateLayoutInputHorizontal();
        b.grid->CalculateLayoutInputVertical();
        EXPECT_FLOAT_EQ(b.grid->get_minWidth(), c.minWidth) << c.what;
        EXPECT_FLOAT_EQ(b.grid->get_preferredWidth(), c.preferredWidth) << c.what;
        EXPECT_FLOAT_EQ(b.grid->get_preferredHeight(), c.height) << c.what;
        EXPECT_FLOAT_EQ(b.grid->get_minHeight(), c.height) << c.what;
        EXPECT_EQ(b.grid->get_flexibleWidth(), -1) << c.what;
    }
    Built b = Make(1);
    b.grid->set_constraintCount(0);
    EXPECT_EQ(b.grid->get_constraintCount(), 1);
    b.grid->set_constraintCount(-3);
    EXPECT_EQ(b.grid->get_constraintCount(), 1);
}

// Child i takes column i % 3 counted from the right and row i / 3 counted from the bottom. Child 4
// has column 1 and row 1, so left is (2 - 1) * 100 = 100 and top is (1 - 1) * 100 = 0.
TEST_F(GridTest, LowerRightAlongHorizontalFillsLeftwardsThenUpwards)
{
    Built b = Make(5);
    b.grid->m_StartCorner = GridLayoutGroup::Corner::LowerRight;
    b.grid->m_Constraint = C::FixedColumnCount;
    b.grid->m_ConstraintCount = 3;
    LayoutRebuilder::ForceRebuildLayoutImmediate(b.rect);
    const std::pair<float, float> want[] = {{200, 100}, {100, 100}, {0, 100}, {200, 0}, {100, 0}};
    for (size_t i = 0; i < 5; ++i)
    {
        const Placement p = PlacementOf(b.children[i]);
        EXPECT_FLOAT_EQ(p.left, want[i].first) << i;
        EXPECT_FLOAT_EQ(p.top, want[i].second) << i;
        EXPECT_FLOAT_EQ(p.width, 100) << i;
        EXPECT_FLOAT_EQ(p.height, 100) << i;
    }
}

TEST_F(GridTest, AlongVerticalFillsColumnsAndAShortLineStartsAtTheCornersSide)
{
    // Three columns would fit in 300, but three children in lines of two use only two. The block
    // is therefore 200 wide and starts at the left, which puts its right column at 100 and not at
    // 200.
    Built b = Make(3, {300, 200});
    b.grid->m_StartCorner = GridLayoutGroup::Corner::UpperRight;
    b.grid->m_StartAxis = GridLayoutGroup::Axis::Vertical;
    LayoutRebuilder::ForceRebuildLayoutImmediate(b.rect);
    // Two rows fit: a full right column, then the third child top left of it.
    const std::pair<float, float> want[] = {{100, 0}, {100, 100}, {0, 0}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(PlacementOf(b.children[i]).left, want[i].first) << i;
        EXPECT_FLOAT_EQ(PlacementOf(b.children[i]).top, want[i].second) << i;
    }
}

TEST_F(GridTest, AnUnboundedAxisIsClampedToTheChildCountAndTheBlockAligned)
{
    Built b = Make(3, {100, 100});
    b.grid->m_CellSize = Vector2{10, 10};
    // With a step of 0 the number of cells that fit has no finite answer, so the child count has
    // to limit it.
    b.grid->m_Spacing = Vector2{-10, -10}; // cell plus spacing 0
    b.grid->m_ChildAlignment = TextAnchor::MiddleCenter;
    // The corner mirrors the column index, but with a step of 0 every index lands on the same
    // spot, so all three children are expected at 45.
    b.grid->m_StartCorner = GridLayoutGroup::Corner::UpperRight;
    LayoutRebuilder::ForceRebuildLayoutImmediate(b.rect);
    // Three columns of one row need 3 * 10 - 2 * 10 = 10: centred at 45.
    for (RectTransform* child : b.children)
    {
        EXPECT_FLOAT_EQ(PlacementOf(child).left, 45);
        EXPECT_FLOAT_EQ(PlacementOf(child).top, 45);
    }
}

// Dividing 3e38 by a cell of 1e-30 overflows float to infinity, and NaN stays NaN. Converting
// either to an integer is undefined in C++, so the counts have to be bounded before the
// conversion.
TEST_F(GridTest, HugeAndNaNWidthsGiveCountsInRange)
{
    for (const float width : {3e38f, std::numeric_limits<float>::quiet_NaN(), -1e30f})
    {
        Built b = Make(4, {width, 100});
        b.grid->m_CellSize = Vector2{1e-30f, 1e-30f};
        LayoutRebuilder::ForceRebuildLayoutImmediate(b.rect);
        // At least one row of 1e-30 is expected. A NaN height fails here too, since comparisons
        // with NaN are false.
        EXPECT_GE(b.grid->get_preferredHeight(), 1e-30f) << width;
        // An infinite position is accepted only when the width itself was NaN; the two finite
        // widths must not produce one.
        for (RectTransform* child : b.children)
            EXPECT_FALSE(std::isinf(PlacementOf(child).left) && !std::isnan(width)) << width;
    }
}
} // namespace
} // namespace layout_test
