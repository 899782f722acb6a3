#pragma once

// ZazavEngine.UI.LayoutGroup: the base of the components that size and
// place their direct children. It keeps the padding and the child
// alignment, gathers the children that take part (active, and not ignoring
// layout) in each horizontal size pass, reports its totals as a layout
// element, and places children from its left and top edges. A change made
// while the layout stages run is marked one frame later, so a pass never
// queues work for itself.

#include <cstdint>
#include <type_traits>

#include "engine-api/Vector2.h"
#include "engine-api/UI/DrivenRectTransformTracker.h"
#include "engine-api/UI/LayoutInterfaces.h"
#include "engine-api/UI/UIBehaviour.h"
#include "platform/scriptruntime/ScriptComparer.h"
#include "platform/scriptruntime/ScriptCoroutine.h"
#include "platform/scriptruntime/ScriptList.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class RectOffset;
class RectTransform;

// The engine's nine anchors: horizontal factor (value mod 3) / 2, vertical
// factor (value div 3) / 2.
enum class TextAnchor : int32_t
{
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};
} // namespace ZazavEngine

namespace ZazavEngine::UI
{
class LayoutGroup : public UIBehaviour, public ILayoutElement, public ILayoutGroup
{
public:
    // Serialized, in this order.
    RectOffset* m_Padding = nullptr;
    TextAnchor m_ChildAlignment = TextAnchor::UpperLeft;

    // Run-time state.
    RectTransform* m_Rect = nullptr;
    DrivenRectTransformTracker m_Tracker;
    Vector2 m_TotalMinSize{0, 0};
    Vector2 m_TotalPreferredSize{0, 0};
    Vector2 m_TotalFlexibleSize{0, 0};
    script::List<RectTransform*>* m_RectChildren = nullptr;

    void Construct();

    RectOffset* get_padding() { return m_Padding; }
    void set_padding(RectOffset* value) { SetProperty(m_Padding, value); }
    TextAnchor get_childAlignment() { return m_ChildAlignment; }
    void set_childAlignment(TextAnchor value) { SetProperty(m_ChildAlignment, value); }
    RectTransform* get_rectTransform();
    script::List<RectTransform*>* get_rectChildren() { return m_RectChildren; }

    // Gathers the children; subclasses call it first.
    void CalculateLayoutInputHorizontal() override;
    float get_minWidth() override { return GetTotalMinSize(0); }
    float get_preferredWidth() override { return GetTotalPreferredSize(0); }
    float get_flexibleWidth() override { return GetTotalFlexibleSize(0); }
    float get_minHeight() override { return GetTotalMinSize(1); }
    float get_preferredHeight() override { return GetTotalPreferredSize(1); }
    float get_flexibleHeight() override { return GetTotalFlexibleSize(1); }
    int32_t get_layoutPriority() override { return 0; }

    float GetTotalMinSize(int32_t axis) { return m_TotalMinSize.get_Item(axis); }
    float GetTotalPreferredSize(int32_t axis) { return m_TotalPreferredSize.get_Item(axis); }
    float GetTotalFlexibleSize(int32_t axis) { return m_TotalFlexibleSize.get_Item(axis); }
    float GetStartOffset(int32_t axis, float requiredSpaceWithoutPadding);
    float GetAlignmentOnAxis(int32_t axis);
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int32_t axis);
    void SetChildAlongAxis(RectTransform* rect, int32_t axis, float pos);
    void SetChildAlongAxis(RectTransform* rect, int32_t axis, float pos, float size);
    bool get_isRootLayoutGroup();

    void OnEnable() override { SetDirty(); }
    void OnDisable() override;
    void OnDidApplyAnimationProperties() override { SetDirty(); }
    void OnRectTransformDimensionsChange() override;
    virtual void OnTransformChildrenChanged() { SetDirty(); }

    // Assigns a changed value and marks the layout; the same value does nothing.
    template <class T> void SetProperty(T& field, T value)
    {
        if (SameValue(field, value))
            return;
        field = value;
        SetDirty();
    }
    void SetDirty();

    // Padding sides and sums (0 for a missing offset); the sums in float, so
    // stored sides near the integer limits do not overflow.
    int32_t PaddingLeft();
    int32_t PaddingTop();
    float PaddingSum(int32_t axis);

private:
    static bool SameOffset(RectOffset* a, RectOffset* b);
    template <class T> static bool SameValue(const T& a, const T& b)
    {
        if constexpr (std::is_same_v<T, RectOffset*>)
            return SameOffset(a, b);
        else
            return script::EqualityComparer<T>::Equal(a, b);
    }

public:
    script::IEnumerator DelayedSetDirty(RectTransform* rectTransform);
};

void RegisterTextAnchor(script::ImageBuilder& image);
void RegisterLayoutGroup(script::ImageBuilder& image);
} // namespace ZazavEngine::UI
