#include "engine-api/UI/HorizontalOrVerticalLayoutGroup.h"

#include "engine-api/Attributes.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/RectTransform.h"
#include "engine-api/UI/ComponentMenus.h"
#include "engine-api/UI/LayoutUtility.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::UI
{
namespace
{
float LayoutMax(float a, float b)
{
    return a > b ? a : b;
}
float LayoutClamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
float LayoutLerp(float a, float b, float t)
{
    return a + (b - a) * LayoutClamp(t, 0, 1);
}
} // namespace

HorizontalOrVerticalLayoutGroup::ChildSizes
HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int32_t axis, bool controlSize,
                                               bool childForceExpand)
{
    ChildSizes s{};
    if (controlSize)
    {
        s.min = LayoutUtility::GetMinSize(child, axis);
        s.preferred = LayoutUtility::GetPreferredSize(child, axis);
        s.flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    else
    {
        s.min = s.preferred = child->get_sizeDelta().get_Item(axis);
        s.flexible = 0;
    }
    if (childForceExpand)
        s.flexible = LayoutMax(s.flexible, 1);
    return s;
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int32_t axis, bool isVertical)
{
    const float combinedPadding = PaddingSum(axis);
    const bool controlSize = axis == 0 ? m_ChildControlWidth : m_ChildControlHeight;
    const bool forceExpand = axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
    float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0;
    const bool alongOtherAxis = isVertical != (axis == 1);
    const int32_t n = m_RectChildren != nullptr ? m_RectChildren->get_Count() : 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const ChildSizes s = GetChildSizes(m_RectChildren->get_Item(i), axis, controlSize, forceExpand);
        if (alongOtherAxis)
        {
            totalMin = LayoutMax(s.min + combinedPadding, totalMin);
            totalPreferred = LayoutMax(s.preferred + combinedPadding, totalPreferred);
            totalFlexible = LayoutMax(s.flexible, totalFlexible);
        }
        else
        {
            totalMin += s.min + m_Spacing;
            totalPreferred += s.preferred + m_Spacing;
            totalFlexible += s.flexible;
        }
    }
    if (!alongOtherAxis && n > 0)
    {
        totalMin -= m_Spacing;
        totalPreferred -= m_Spacing;
    }
    totalPreferred = LayoutMax(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int32_t axis, bool isVertical)
{
    RectTransform* rect = get_rectTransform();
    if (rect == nullptr || m_RectChildren == nullptr)
        return;
    const Rect r = rect->get_rect();
    const float size = axis == 0 ? r.m_Width : r.m_Height;
    const bool controlSize = axis == 0 ? m_ChildControlWidth : m_ChildControlHeight;
    const bool forceExpand = axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
    const float alignment = GetAlignmentOnAxis(axis);
    const bool alongOtherAxis = isVertical != (axis == 1);
    const int32_t n = m_RectChildren->get_Count();
    if (alongOtherAxis)
    {
        const float innerSize = size - PaddingSum(axis);
        for (int32_t i = 0; i < n; ++i)
        {
            RectTransform* child = m_RectChildren->get_Item(i);
            const ChildSizes s = GetChildSizes(child, axis, controlSize, forceExpand);
            const float requiredSpace = LayoutClamp(innerSize, s.min, s.flexible > 0 ? size : s.preferred);
            const float startOffset = GetStartOffset(axis, requiredSpace);
            if (controlSize)
                SetChildAlongAxis(child, axis, startOffset, requiredSpace);
            else
            {
                const float offsetInCell = (requiredSpace - child->get_sizeDelta().get_Item(axis)) * alignment;
                SetChildAlongAxis(child, axis, startOffset + offsetInCell);
            }
        }
        return;
    }
    float pos = float(axis == 0 ? PaddingLeft() : PaddingTop());
    const float totalMin = GetTotalMinSize(axis), totalPreferred = GetTotalPreferredSize(axis);
    const float totalFlexible = GetTotalFlexibleSize(axis);
    if (totalFlexible == 0 && totalPreferred < size)
        pos = GetStartOffset(axis, totalPreferred - PaddingSum(axis));
    const float minMaxLerp = totalMin != totalPreferred ? LayoutClamp((size - totalMin) / (totalPreferred - totalMin), 0, 1) : 0;
    const float itemFlexibleMultiplier =
        size > totalPreferred && totalFlexible > 0 ? (size - totalPreferred) / totalFlexible : 0;
    for (int32_t i = 0; i < n; ++i)
    {
        RectTransform* child = m_RectChildren->get_Item(i);
        const ChildSizes s = GetChildSizes(child, axis, controlSize, forceExpand);
        const float childSize = LayoutLerp(s.min, s.preferred, minMaxLerp) + s.flexible * itemFlexibleMultiplier;
        if (controlSize)
            SetChildAlongAxis(child, axis, pos, childSize);
        else
        {
            const float offsetInCell = (childSize - child->get_sizeDelta().get_Item(axis)) * alignment;
            SetChildAlongAxis(child, axis, pos + offsetInCell);
        }
        pos += childSize + m_Spacing;
    }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal()
{
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}

void VerticalLayoutGroup::CalculateLayoutInputHorizontal()
{
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, true);
}

namespace
{
template <class D> void RegisterDirection(script::ImageBuilder& image, const char* name)
{
    image.Class<D>("ZazavEngine.UI", name)
        .template Parent<HorizontalOrVerticalLayoutGroup>()
        .template Attribute<ComponentMenuAttribute>([]() { return NewComponentMenu(D::kMenuPath, D::kMenuOrder); })
        .VirtualMethod("CalculateLayoutInputHorizontal", &D::CalculateLayoutInputHorizontal)
        .VirtualMethod("CalculateLayoutInputVertical", &D::CalculateLayoutInputVertical)
        .VirtualMethod("SetLayoutHorizontal", &D::SetLayoutHorizontal)
        .VirtualMethod("SetLayoutVertical", &D::SetLayoutVertical);
}
} // namespace

void RegisterHorizontalOrVerticalLayoutGroups(script::ImageBuilder& image)
{
    using G = HorizontalOrVerticalLayoutGroup;
    image.Class<G>("ZazavEngine.UI", "HorizontalOrVerticalLayoutGroup")
        .Parent<LayoutGroup>()
        .Abstract()
        .Field("m_Spacing", &G::m_Spacing, script::kFieldFamily)
        .Attribute<SerializeField>()
        .Field("m_ChildForceExpandWidth", &G::m_ChildForceExpandWidth, script::kFieldFamily)
        .Attribute<SerializeField>()
        .Field("m_ChildForceExpandHeight", &G::m_ChildForceExpandHeight, script::kFieldFamily)
        .Attribute<SerializeField>()
        .Field("m_ChildControlWidth", &G::m_ChildControlWidth, script::kFieldFamily)
        .Attribute<SerializeField>()
        .Field("m_ChildControlHeight", &G::m_ChildControlHeight, script::kFieldFamily)
        .Attribute<SerializeField>()
        .Property("spacing", &G::get_spacing, &G::set_spacing)
        .Property("childForceExpandWidth", &G::get_childForceExpandWidth, &G::set_childForceExpandWidth)
        .Property("childForceExpandHeight", &G::get_childForceExpandHeight, &G::set_childForceExpandHeight)
        .Property("childControlWidth", &G::get_childControlWidth, &G::set_childControlWidth)
        .Property("childControlHeight", &G::get_childControlHeight, &G::set_childControlHeight)
        .Method("CalcAlongAxis", &G::CalcAlongAxis, script::kMethodFamily | script::kMethodHideBySig)
        .Method("SetChildrenAlongAxis", &G::SetChildrenAlongAxis, script::kMethodFamily | script::kMethodHideBySig);
    RegisterDirection<HorizontalLayoutGroup>(image, "HorizontalLayoutGroup");
    RegisterDirection<VerticalLayoutGroup>(image, "VerticalLayoutGroup");
}
} // namespace ZazavEngine::UI
