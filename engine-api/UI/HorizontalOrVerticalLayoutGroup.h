#pragma once

// ZazavEngine.UI.HorizontalOrVerticalLayoutGroup and its two directions:
// children in one row or one column. Along the main axis children shrink
// from preferred toward minimum together when space is short and grow by
// their flexible weights when space is left over; with nothing flexible
// the block is aligned as a whole. Across it each child fills the inner
// size within its own bounds.

#include <cstdint>

#include "engine-api/UI/LayoutGroup.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine::UI
{
class HorizontalOrVerticalLayoutGroup : public LayoutGroup
{
public:
    // Serialized, in this order, after the base's.
    float m_Spacing = 0;
    bool m_ChildForceExpandWidth = true;
    bool m_ChildForceExpandHeight = true;
    bool m_ChildControlWidth = true;
    bool m_ChildControlHeight = true;

    float get_spacing() { return m_Spacing; }
    void set_spacing(float value) { SetProperty(m_Spacing, value); }
    bool get_childForceExpandWidth() { return m_ChildForceExpandWidth; }
    void set_childForceExpandWidth(bool value) { SetProperty(m_ChildForceExpandWidth, value); }
    bool get_childForceExpandHeight() { return m_ChildForceExpandHeight; }
    void set_childForceExpandHeight(bool value) { SetProperty(m_ChildForceExpandHeight, value); }
    bool get_childControlWidth() { return m_ChildControlWidth; }
    void set_childControlWidth(bool value) { SetProperty(m_ChildControlWidth, value); }
    bool get_childControlHeight() { return m_ChildControlHeight; }
    void set_childControlHeight(bool value) { SetProperty(m_ChildControlHeight, value); }

    void CalcAlongAxis(int32_t axis, bool isVertical);
    void SetChildrenAlongAxis(int32_t axis, bool isVertical);

private:
    struct ChildSizes
    {
        float min, preferred, flexible;
    };
    ChildSizes GetChildSizes(RectTransform* child, int32_t axis, bool controlSize, bool childForceExpand);
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup
{
public:
    static constexpr const char* kMenuPath = "Layout/Horizontal Layout Group";
    static constexpr int32_t kMenuOrder = 150;

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, false); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup
{
public:
    static constexpr const char* kMenuPath = "Layout/Vertical Layout Group";
    static constexpr int32_t kMenuOrder = 151;

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
};

void RegisterHorizontalOrVerticalLayoutGroups(script::ImageBuilder& image);
} // namespace ZazavEngine::UI
