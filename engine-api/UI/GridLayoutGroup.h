#pragma once

// ZazavEngine.UI.GridLayoutGroup: children in a grid of equal cells, filled
// row by row or column by column from a chosen corner. It reports the size
// the grid needs; the row count follows the width the horizontal passes
// gave the group. Counts never drop below one cell, and a stored constraint
// count below 1 counts as 1.

#include <cstdint>

#include "engine-api/Vector2.h"
#include "engine-api/UI/LayoutGroup.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine::UI
{
class GridLayoutGroup : public LayoutGroup
{
public:
    static constexpr const char* kMenuPath = "Layout/Grid Layout Group";
    static constexpr int32_t kMenuOrder = 152;

    enum class Corner : int32_t
    {
        UpperLeft = 0,
        UpperRight = 1,
        LowerLeft = 2,
        LowerRight = 3,
    };
    enum class Axis : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };
    enum class Constraint : int32_t
    {
        Flexible = 0,
        FixedColumnCount = 1,
        FixedRowCount = 2,
    };

    // Serialized, in this order, after the base's.
    Corner m_StartCorner = Corner::UpperLeft;
    Axis m_StartAxis = Axis::Horizontal;
    Vector2 m_CellSize{100, 100};
    Vector2 m_Spacing{0, 0};
    Constraint m_Constraint = Constraint::Flexible;
    int32_t m_ConstraintCount = 2;

    Corner get_startCorner() { return m_StartCorner; }
    void set_startCorner(Corner value) { SetProperty(m_StartCorner, value); }
    Axis get_startAxis() { return m_StartAxis; }
    void set_startAxis(Axis value) { SetProperty(m_StartAxis, value); }
    Vector2 get_cellSize() { return m_CellSize; }
    void set_cellSize(Vector2 value) { SetProperty(m_CellSize, value); }
    Vector2 get_spacing() { return m_Spacing; }
    void set_spacing(Vector2 value) { SetProperty(m_Spacing, value); }
    Constraint get_constraint() { return m_Constraint; }
    void set_constraint(Constraint value) { SetProperty(m_Constraint, value); }
    int32_t get_constraintCount() { return m_ConstraintCount; }
    void set_constraintCount(int32_t value) { SetProperty(m_ConstraintCount, value < 1 ? 1 : value); }

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

    // A float count as a 32-bit count in 1..2147483647 (NaN counts as 1).
    static int32_t ClampCount(double count);

private:
    int32_t ConstraintCount() const { return m_ConstraintCount < 1 ? 1 : m_ConstraintCount; }
};

void RegisterGridLayoutGroup(script::ImageBuilder& image);
} // namespace ZazavEngine::UI
