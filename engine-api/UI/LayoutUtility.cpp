/*
 * Answers size queries about a rect by funnelling them into GetLayoutProperty, which walks the
 * rect's components and calls a getter on the layout elements among them. The getters below select
 * which of the six sizes is read; the axis versions merely choose between width and height.
 * Nothing is cached between calls, so an answer reflects what the elements report at that moment.
 */
#include "engine-api/UI/LayoutUtility.h"

#include <cstdint>

#include "engine-api/UI/LayoutInterfaces.h"
#include "engine-api/UI/LayoutInternal.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::UI
{
namespace
{
using namespace layout_internal;

// The getters are free functions because Property is a plain function pointer and cannot hold a
// member function.
float MinWidthOf(ILayoutElement* e)
{
    return e->get_minWidth();
}
float PreferredWidthOf(ILayoutElement* e)
{
    return e->get_preferredWidth();
}
float FlexibleWidthOf(ILayoutElement* e)
{
    return e->get_flexibleWidth();
}
float MinHeightOf(ILayoutElement* e)
{
    return e->get_minHeight();
}
float PreferredHeightOf(ILayoutElement* e)
{
    return e->get_preferredHeight();
}
float FlexibleHeightOf(ILayoutElement* e)
{
    return e->get_flexibleHeight();
}

float Larger(float a, float b)
{
    return a > b ? a : b;
}
} // namespace

float LayoutUtility::GetMinSize(RectTransform* rect, int32_t axis)
{
    // Axis 0 is horizontal; any other value is treated as vertical.
    return axis == 0 ? GetMinWidth(rect) : GetMinHeight(rect);
}
float LayoutUtility::GetPreferredSize(RectTransform* rect, int32_t axis)
{
    return axis == 0 ? GetPreferredWidth(rect) : GetPreferredHeight(rect);
}
float LayoutUtility::GetFlexibleSize(RectTransform* rect, int32_t axis)
{
    return axis == 0 ? GetFlexibleWidth(rect) : GetFlexibleHeight(rect);
}
float LayoutUtility::GetMinWidth(RectTransform* rect)
{
    return GetLayoutProperty(rect, &MinWidthOf, 0);
}
float LayoutUtility::GetPreferredWidth(RectTransform* rect)
{
    // Two separate queries, which different components may decide. A minimum of 50 and a preferred
    // width of 30 give 50.
    return Larger(GetLayoutProperty(rect, &MinWidthOf, 0), GetLayoutProperty(rect, &PreferredWidthOf, 0));
}
float LayoutUtility::GetFlexibleWidth(RectTransform* rect)
{
    return GetLayoutProperty(rect, &FlexibleWidthOf, 0);
}
float LayoutUtility::GetMinHeight(RectTransform* rect)
{
    return GetLayoutProperty(rect, &MinHeightOf, 0);
}
float LayoutUtility::GetPreferredHeight(RectTransform* rect)
{
    return Larger(GetLayoutProperty(rect, &MinHeightOf, 0), GetLayoutProperty(rect, &PreferredHeightOf, 0));
}
float LayoutUtility::GetFlexibleHeight(RectTransform* rect)
{
    return GetLayoutProperty(rect, &FlexibleHeightOf, 0);
}

float LayoutUtility::GetLayoutProperty(RectTransform* rect, Property property, float defaultValue)
{
    ILayoutElement* source = nullptr;
    return GetLayoutProperty(rect, property, defaultValue, source);
}

float LayoutUtility::GetLayoutProperty(RectTransform* rect, Property property, float defaultValue,
                                       ILayoutElement*& source)
{
    // Cleared first, so the caller gets a null source when the rect is null or no element has an
    // opinion.
    source = nullptr;
    if (Object::op_Equality(rect, nullptr))
        return 0;
    PooledComponents components(rect);
    float value = defaultValue;
    // The lowest possible priority, so an element of any higher priority replaces the default,
    // even with a smaller value.
    int32_t best = INT32_MIN;
    for (int32_t i = 0; i < components.Count(); ++i)
    {
        Component* c = components.At(i);
        auto* element = dynamic_cast<ILayoutElement*>(c);
        if (element == nullptr || IsDisabledBehaviour(c))
            continue;
        const int32_t priority = element->get_layoutPriority();
        // Elements of lower priority are dropped before their property is even read; equal ones go
        // on to the comparison below.
        if (priority < best)
            continue;
        const float v = property(element);
        // NaN is no opinion, as a negative size is.
        if (!(v >= 0))
            continue;
        // The best priority rises only here, after the opinion check, so a high-priority element
        // without an opinion does not shut out lower ones. With 80 at priority 0, then -1 and 20
        // at priority 1, the -1 is skipped and 20 replaces 80. Among equal values the first
        // element stays the source.
        if (priority > best)
        {
            value = v;
            best = priority;
            source = element;
        }
        else if (v > value)
        {
            value = v;
            source = element;
        }
    }
    return value;
}

// Exposes the nine size queries to scripts; neither GetLayoutProperty overload is registered here.
void RegisterLayoutUtility(script::ImageBuilder& image)
{
    using U = LayoutUtility;
    constexpr uint32_t kStatic = script::kMethodPublic | script::kMethodStatic;
    image.Class("ZazavEngine.UI", "LayoutUtility")
        .Method("GetMinSize", &U::GetMinSize, kStatic)
        .Method("GetPreferredSize", &U::GetPreferredSize, kStatic)
        .Method("GetFlexibleSize", &U::GetFlexibleSize, kStatic)
        .Method("GetMinWidth", &U::GetMinWidth, kStatic)
        .Method("GetPreferredWidth", &U::GetPreferredWidth, kStatic)
        .Method("GetFlexibleWidth", &U::GetFlexibleWidth, kStatic)
        .Method("GetMinHeight", &U::GetMinHeight, kStatic)
        .Method("GetPreferredHeight", &U::GetPreferredHeight, kStatic)
        .Method("GetFlexibleHeight", &U::GetFlexibleHeight, kStatic);
}
} // namespace ZazavEngine::UI
