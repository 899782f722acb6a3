#pragma once

// ZazavEngine.UI.LayoutUtility: how big a rect wants to be. Every active
// layout element on the rect is asked; the highest priority with any
// opinion (a value of 0 or more) decides, the largest value among equal
// priorities. A preferred size never reports below the minimum. Warm
// queries allocate nothing: the component lists are pooled.

#include <cstdint>

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class RectTransform;
}

namespace ZazavEngine::UI
{
class ILayoutElement;

struct LayoutUtility
{
    using Property = float (*)(ILayoutElement* element);

    static float GetMinSize(RectTransform* rect, int32_t axis);
    static float GetPreferredSize(RectTransform* rect, int32_t axis);
    static float GetFlexibleSize(RectTransform* rect, int32_t axis);
    static float GetMinWidth(RectTransform* rect);
    static float GetPreferredWidth(RectTransform* rect);
    static float GetFlexibleWidth(RectTransform* rect);
    static float GetMinHeight(RectTransform* rect);
    static float GetPreferredHeight(RectTransform* rect);
    static float GetFlexibleHeight(RectTransform* rect);
    // 0 (not the default) for a null rect.
    static float GetLayoutProperty(RectTransform* rect, Property property, float defaultValue);
    static float GetLayoutProperty(RectTransform* rect, Property property, float defaultValue,
                                   ILayoutElement*& source);
};

void RegisterLayoutUtility(script::ImageBuilder& image);
} // namespace ZazavEngine::UI
