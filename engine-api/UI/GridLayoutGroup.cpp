/*
 * Lays out children in a grid of equal cells in four passes that depend on each other. The
 * horizontal input pass runs the base pass and reports widths from the child count; the horizontal
 * layout pass fixes each child's anchors and size. The vertical input pass then derives the row
 * count, from the group's current width when the constraint is flexible, and the vertical layout
 * pass works out the final columns and rows and positions every child on both axes.
 */
#include "engine-api/UI/GridLayoutGroup.h"

#include <cmath>

#include "engine-api/Attributes.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/RectTransform.h"
#include "engine-api/UI/ComponentMenus.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::UI
{
namespace
{
constexpr int32_t kMaxCount = 2147483647;

int32_t GridClamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// ceil(n / count - 0.001), as the float arithmetic gives it.
int32_t GridCeilCount(int32_t n, int32_t count)
{
    // Taking off 0.001 keeps a quotient that rounds just above a whole number from gaining an
    // extra line. 7 children over 3 give 2.332 and so 3; 6 over 3 give 1.999 and so 2; no children
    // still give 1 through ClampCount.
    return GridLayoutGroup::ClampCount(std::ceil(double(float(n) / float(count) - 0.001f)));
}
} // namespace

int32_t GridLayoutGroup::ClampCount(double count)
{
    // Written as a negated test so that NaN, which fails every comparison, also ends up as 1.
    if (!(count >= 1))
        return 1;
    // Checked before the cast, because converting a double outside the int32_t range is undefined;
    // infinity ends here too.
    if (count >= double(kMaxCount))
        return kMaxCount;
    return int32_t(count);
}

void GridLayoutGroup::CalculateLayoutInputHorizontal()
{
    // Must come first: the child list read on the next line belongs to the base class.
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int32_t n = m_RectChildren->get_Count();
    int32_t minColumns = 0, preferredColumns = 0;
    switch (m_Constraint)
    {
    case Constraint::FixedColumnCount:
        minColumns = preferredColumns = ConstraintCount();
        break;
    case Constraint::FixedRowCount:
        minColumns = preferredColumns = GridCeilCount(n, ConstraintCount());
        break;
    default:
        // Flexible grids can shrink to one column but prefer a roughly square shape: 10 children
        // have a root of about 3.16, so 4 columns are preferred.
        minColumns = 1;
        preferredColumns = ClampCount(std::ceil(std::sqrt(double(n))));
        break;
    }
    const float ph = PaddingSum(0);
    const float step = m_CellSize.x + m_Spacing.x;
    // Each column brings one spacing with it, and the last has no gap after it, so one spacing is
    // taken off. With padding 20, cells of 100 and spacing 10, 3 columns need 20 + 330 - 10 = 340.
    SetLayoutInputForAxis(ph + float(minColumns) * step - m_Spacing.x, ph + float(preferredColumns) * step - m_Spacing.x,
                          -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical()
{
    // A missing child list counts as no children; the height then still covers at least one row.
    const int32_t n = m_RectChildren != nullptr ? m_RectChildren->get_Count() : 0;
    int32_t minRows = 0;
    switch (m_Constraint)
    {
    case Constraint::FixedColumnCount:
        minRows = GridCeilCount(n, ConstraintCount());
        break;
    case Constraint::FixedRowCount:
        minRows = ConstraintCount();
        break;
    default:
    {
        RectTransform* rect = get_rectTransform();
        const float width = rect != nullptr ? rect->get_rect().m_Width : 0;
        // Adding one spacing to the free width makes up for the last column having no gap after
        // it, and 0.001 keeps an exact fit from being floored to one column fewer. Width 320
        // without padding, cells of 100 and spacing 10 give 330.001 / 110, so 3 columns, and 7
        // children then need 3 rows.
        const int32_t cellCountX = ClampCount(
            std::floor(double((width - PaddingSum(0) + m_Spacing.x + 0.001f) / (m_CellSize.x + m_Spacing.x))));
        minRows = ClampCount(std::ceil(double(n) / double(cellCountX)));
        break;
    }
    }
    const float height = PaddingSum(1) + float(minRows) * (m_CellSize.y + m_Spacing.y) - m_Spacing.y;
    // Minimum and preferred height are the same, since by now the column count is settled and
    // leaves one possible row count.
    SetLayoutInputForAxis(height, height, -1, 1);
}

// Sets sizes and anchors only. Positions wait for SetLayoutVertical, because a flexible grid's row
// limit depends on the group's height.
void GridLayoutGroup::SetLayoutHorizontal()
{
    if (m_RectChildren == nullptr)
        return;
    constexpr int32_t kDriven = 0x0F00 | 0x2 | 0x4 | 0x1000 | 0x2000; // anchors, position, size delta
    for (int32_t i = 0; i < m_RectChildren->get_Count(); ++i)
    {
        RectTransform* child = m_RectChildren->get_Item(i);
        m_Tracker.Add(this, child, kDriven);
        // Both anchors sit on the parent's top left corner, so the size delta set below is the
        // child's actual size and does not stretch with the parent.
        child->set_anchorMin(Vector2{0, 1});
        child->set_anchorMax(Vector2{0, 1});
        child->set_sizeDelta(m_CellSize);
    }
}

void GridLayoutGroup::SetLayoutVertical()
{
    RectTransform* rect = get_rectTransform();
    if (rect == nullptr || m_RectChildren == nullptr)
        return;
    const int32_t n = m_RectChildren->get_Count();
    const Rect r = rect->get_rect();
    const float width = r.m_Width, height = r.m_Height;
    int32_t cellCountX = 1, cellCountY = 1;
    if (m_Constraint == Constraint::FixedColumnCount)
    {
        cellCountX = ConstraintCount();
        cellCountY = GridCeilCount(n, cellCountX);
    }
    else if (m_Constraint == Constraint::FixedRowCount)
    {
        cellCountY = ConstraintCount();
        cellCountX = GridCeilCount(n, cellCountY);
    }
    else
    {
        const float stepX = m_CellSize.x + m_Spacing.x, stepY = m_CellSize.y + m_Spacing.y;
        // A step of zero or less would make the division meaningless, so the axis counts as having
        // room for any number of cells; the clamps below bring that back to what the children
        // need.
        cellCountX = stepX <= 0 ? kMaxCount
                                : ClampCount(std::floor(double((width - PaddingSum(0) + m_Spacing.x + 0.001f) /
                                                               stepX)));
        cellCountY = stepY <= 0 ? kMaxCount
                                : ClampCount(std::floor(double((height - PaddingSum(1) + m_Spacing.y + 0.001f) /
                                                               stepY)));
    }
    // Relies on the numeric order of Corner: the remainder is 1 for the right corners and the
    // quotient is 1 for the lower ones. LowerLeft, 2, gives 0 and 1.
    const int32_t cornerX = int32_t(m_StartCorner) % 2;
    const int32_t cornerY = int32_t(m_StartCorner) / 2;
    int32_t cellsPerMainAxis, actualCellCountX, actualCellCountY;
    if (m_StartAxis == Axis::Horizontal)
    {
        // The wrap length keeps the unclamped count, while the actual counts shrink to the cells
        // in use so that alignment and mirroring ignore empty columns and rows. With 7 children,
        // room for 3 columns and 5 rows, the block is 3 by 3.
        cellsPerMainAxis = cellCountX;
        actualCellCountX = GridClamp(cellCountX, 1, n);
        actualCellCountY = GridClamp(cellCountY, 1, ClampCount(std::ceil(double(n) / double(cellsPerMainAxis))));
    }
    else
    {
        cellsPerMainAxis = cellCountY;
        actualCellCountY = GridClamp(cellCountY, 1, n);
        actualCellCountX = GridClamp(cellCountX, 1, ClampCount(std::ceil(double(n) / double(cellsPerMainAxis))));
    }
    // The block's size without padding: n cells have n - 1 gaps, so 3 columns of 100 with spacing
    // 10 take 320.
    const Vector2 requiredSpace{
        float(actualCellCountX) * m_CellSize.x + float(actualCellCountX - 1) * m_Spacing.x,
        float(actualCellCountY) * m_CellSize.y + float(actualCellCountY - 1) * m_Spacing.y};
    const Vector2 startOffset{GetStartOffset(0, requiredSpace.x), GetStartOffset(1, requiredSpace.y)};
    for (int32_t i = 0; i < n; ++i)
    {
        int32_t positionX, positionY;
        if (m_StartAxis == Axis::Horizontal)
        {
            // With 3 cells per row, child 4 lands in column 1, row 1. Filling by columns swaps the
            // two formulas.
            positionX = i % cellsPerMainAxis;
            positionY = i / cellsPerMainAxis;
        }
        else
        {
            positionX = i / cellsPerMainAxis;
            positionY = i % cellsPerMainAxis;
        }
        // Mirrors the index within the used cells, so filling starts from the far side: with 3
        // columns, column 0 becomes 2.
        if (cornerX == 1)
            positionX = actualCellCountX - 1 - positionX;
        if (cornerY == 1)
            positionY = actualCellCountY - 1 - positionY;
        RectTransform* child = m_RectChildren->get_Item(i);
        // The step includes the spacing, but the size passed on is the bare cell, which leaves the
        // gap between neighbours.
        SetChildAlongAxis(child, 0, startOffset.x + (m_CellSize.x + m_Spacing.x) * float(positionX), m_CellSize.x);
        SetChildAlongAxis(child, 1, startOffset.y + (m_CellSize.y + m_Spacing.y) * float(positionY), m_CellSize.y);
    }
}

void RegisterGridLayoutGroup(script::ImageBuilder& image)
{
    using G = GridLayoutGroup;
    constexpr const char* kNs = "ZazavEngine.UI";
    script::ClassBuilder grid =
        image.Class<G>(kNs, "GridLayoutGroup")
            .Parent<LayoutGroup>()
            .Attribute<ComponentMenuAttribute>([]() { return NewComponentMenu(G::kMenuPath, G::kMenuOrder); });
    // The numbers repeat the C++ enum values by hand and have to change together with them;
    // SetLayoutVertical also does arithmetic on the corner values.
    image.Enum<G::Corner>(kNs, "GridLayoutGroup/Corner")
        .Constant("UpperLeft", 0)
        .Constant("UpperRight", 1)
        .Constant("LowerLeft", 2)
        .Constant("LowerRight", 3);
    image.Enum<G::Axis>(kNs, "GridLayoutGroup/Axis").Constant("Horizontal", 0).Constant("Vertical", 1);
    image.Enum<G::Constraint>(kNs, "GridLayoutGroup/Constraint")
        .Constant("Flexible", 0)
        .Constant("FixedColumnCount", 1)
        .Constant("FixedRowCount", 2);
    // The fields after their nested types.
    grid.Field("m_StartCorner", &G::m_StartCorner, script::kFieldFamily)
        .Attribute<SerializeField>()
        .Field("m_StartAxis", &G::m_StartAxis, script::kFieldFamily)
        .Attribute<SerializeField>()
        .Field("m_CellSize", &G::m_CellSize, script::kFieldFamily)
        .Attribute<SerializeField>()
        .Field("m_Spacing", &G::m_Spacing, script::kFieldFamily)
        .Attribute<SerializeField>()
        .Field("m_Constraint", &G::m_Constraint, script::kFieldFamily)
        .Attribute<SerializeField>()
        .Field("m_ConstraintCount", &G::m_ConstraintCount, script::kFieldFamily)
        .Attribute<SerializeField>()
        .Property("startCorner", &G::get_startCorner, &G::set_startCorner)
        .Property("startAxis", &G::get_startAxis, &G::set_startAxis)
        .Property("cellSize", &G::get_cellSize, &G::set_cellSize)
        .Property("spacing", &G::get_spacing, &G::set_spacing)
        .Property("constraint", &G::get_constraint, &G::set_constraint)
        .Property("constraintCount", &G::get_constraintCount, &G::set_constraintCount)
        .VirtualMethod("CalculateLayoutInputHorizontal", &G::CalculateLayoutInputHorizontal)
        .VirtualMethod("CalculateLayoutInputVertical", &G::CalculateLayoutInputVertical)
        .VirtualMethod("SetLayoutHorizontal", &G::SetLayoutHorizontal)
        .VirtualMethod("SetLayoutVertical", &G::SetLayoutVertical);
}
} // namespace ZazavEngine::UI
