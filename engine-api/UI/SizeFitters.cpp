/*
 * Sizes a rect from its own settings, in two ways. The aspect fitter works at once: a changed
 * property, enabling or a resize leads to UpdateRect, which claims the properties it drives in the
 * tracker and then writes them. The content fitter asks for a layout rebuild and writes its size
 * when called back for each axis; the horizontal pass clears the tracker, so it has to come before
 * the vertical one. Both release their claims and ask for a rebuild when disabled.
 */
#include "engine-api/UI/SizeFitters.h"

#include "engine-api/Attributes.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/RectTransform.h"
#include "engine-api/UI/ComponentMenus.h"
#include "engine-api/UI/LayoutInternal.h"
#include "engine-api/UI/LayoutRebuilder.h"
#include "engine-api/UI/LayoutUtility.h"
#include "engine-api/UI/SetPropertyUtility.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::UI
{
namespace
{
// Both bits are also part of the stretched mask, which is 0x3F06 in hexadecimal.
constexpr int32_t kFitterDrivesWidth = 0x1000, kFitterDrivesHeight = 0x2000;
// Anchored position, anchors and size delta, x and y.
constexpr int32_t kFitterDrivesStretched = 16134;

// The cache is passed by reference, so both fitters share this lookup while each keeps its own
// m_Rect. Code that writes to the result tests it for null first.
RectTransform* CachedRect(RectTransform*& cache, Component* self)
{
    // Uses the engine's equality rather than a pointer test, so a cached object that the engine
    // counts as null is looked up again.
    if (Object::op_Equality(cache, nullptr))
        cache = layout_internal::AsRectTransform(self->get_transform());
    return cache;
}
} // namespace

RectTransform* AspectRatioFitter::get_rectTransform()
{
    return CachedRect(m_Rect, this);
}

// An inactive fitter just stores the value, since UpdateRect returns early; OnEnable applies it
// later.
void AspectRatioFitter::set_aspectMode(AspectMode value)
{
    if (SetPropertyUtility::SetStruct(m_AspectMode, value))
        UpdateRect();
}

void AspectRatioFitter::set_aspectRatio(float value)
{
    if (SetPropertyUtility::SetStruct(m_AspectRatio, value))
        UpdateRect();
}

void AspectRatioFitter::OnDisable()
{
    m_Tracker.Clear();
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

void AspectRatioFitter::UpdateRect()
{
    if (!IsActive())
        return;
    // Cleared before the mode is looked at, so switching to None or to the other axis leaves no
    // stale claim behind.
    m_Tracker.Clear();
    RectTransform* rect = get_rectTransform();
    if (rect == nullptr)
        return;
    switch (m_AspectMode)
    {
    case AspectMode::WidthControlsHeight:
        m_Tracker.Add(this, rect, kFitterDrivesHeight);
        // Only the height is written, so the width it is derived from stays as it was: width 200
        // with ratio 2 gives height 100.
        rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, rect->get_rect().m_Width / m_AspectRatio);
        break;
    case AspectMode::HeightControlsWidth:
        m_Tracker.Add(this, rect, kFitterDrivesWidth);
        rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, rect->get_rect().m_Height * m_AspectRatio);
        break;
    case AspectMode::FitInParent:
    case AspectMode::EnvelopeParent:
    {
        m_Tracker.Add(this, rect, kFitterDrivesStretched);
        // The anchors have to be set before sizeDelta reads them back: their span is then 1 on
        // both axes, so a delta of 0 means exactly the parent's length.
        rect->set_anchorMin(Vector2{0, 0});
        rect->set_anchorMax(Vector2{1, 1});
        rect->set_anchoredPosition(Vector2{0, 0});
        const Vector2 parent = rect->GetParentSize();
        // The size delta that makes the rect s long on the axis.
        auto sizeDelta = [&](float s, int32_t axis) {
            return s - parent.get_Item(axis) * (rect->get_anchorMax().get_Item(axis) - rect->get_anchorMin().get_Item(axis));
        };
        Vector2 d{0, 0};
        // For a 200 by 100 parent and ratio 1, 100 < 200 holds. FitInParent then takes the else
        // branch with d.x = 100 - 200 = -100, a 100 by 100 rect; EnvelopeParent sets d.y = 200 -
        // 100 = 100, a 200 by 200 rect. The axis left at 0 keeps the parent's length.
        if ((parent.y * m_AspectRatio < parent.x) != (m_AspectMode == AspectMode::FitInParent))
            d.y = sizeDelta(parent.x / m_AspectRatio, 1);
        else
            d.x = sizeDelta(parent.y * m_AspectRatio, 0);
        rect->set_sizeDelta(d);
        break;
    }
    default:
        break;
    }
}

RectTransform* ContentSizeFitter::get_rectTransform()
{
    return CachedRect(m_Rect, this);
}

void ContentSizeFitter::set_horizontalFit(FitMode value)
{
    if (SetPropertyUtility::SetStruct(m_HorizontalFit, value))
        SetDirty();
}

void ContentSizeFitter::set_verticalFit(FitMode value)
{
    if (SetPropertyUtility::SetStruct(m_VerticalFit, value))
        SetDirty();
}

// Marks the rebuild directly instead of through SetDirty, whose IsActive test could drop the
// request while the component is being disabled.
void ContentSizeFitter::OnDisable()
{
    m_Tracker.Clear();
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

void ContentSizeFitter::SetDirty()
{
    if (!IsActive())
        return;
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

// The tracker is cleared here and not in SetLayoutVertical, which would otherwise drop the width
// claim made just before.
void ContentSizeFitter::SetLayoutHorizontal()
{
    m_Tracker.Clear();
    HandleSelfFittingAlongAxis(0);
}

// Axis 0 is horizontal and 1 vertical, for the fit mode, the size query and the cast to
// RectTransform::Axis alike. An unconstrained axis is neither claimed nor written, so its size
// stays free.
void ContentSizeFitter::HandleSelfFittingAlongAxis(int32_t axis)
{
    const int32_t fit = int32_t(axis == 0 ? m_HorizontalFit : m_VerticalFit);
    RectTransform* rect = get_rectTransform();
    if (fit == 0 || rect == nullptr)
        return;
    m_Tracker.Add(this, rect, axis == 0 ? kFitterDrivesWidth : kFitterDrivesHeight);
    const float size =
        fit == 1 ? LayoutUtility::GetMinSize(rect, axis) : LayoutUtility::GetPreferredSize(rect, axis);
    rect->SetSizeWithCurrentAnchors(RectTransform::Axis(axis), size);
}

void RegisterSizeFitters(script::ImageBuilder& image)
{
    constexpr const char* kNs = "ZazavEngine.UI";
    constexpr uint32_t kHook = script::kMethodFamily | script::kMethodHideBySig;
    // The cached rect and the tracker are working state that is built up again at run time, so
    // they are kept out of serialization.
    constexpr uint32_t kRuntime = script::kFieldPrivate | script::kFieldNotSerialized;
    {
        using A = AspectRatioFitter;
        script::ClassBuilder fitter =
            image.Class<A>(kNs, "AspectRatioFitter")
                .Parent<UIBehaviour>()
                .Implements<ILayoutController>()
                .Implements<ILayoutSelfController>()
                .Attribute<ComponentMenuAttribute>([]() { return NewComponentMenu(A::kMenuPath, A::kMenuOrder); })
                .Attribute<RequireComponent>(&NewRequireRectTransform);
        // The constants repeat the values of the native enum by hand, so the two have to change
        // together.
        image.Enum<A::AspectMode>(kNs, "AspectRatioFitter/AspectMode")
            .Constant("None", 0)
            .Constant("WidthControlsHeight", 1)
            .Constant("HeightControlsWidth", 2)
            .Constant("FitInParent", 3)
            .Constant("EnvelopeParent", 4);
        fitter.Field("m_AspectMode", &A::m_AspectMode, script::kFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_AspectRatio", &A::m_AspectRatio, script::kFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_Rect", &A::m_Rect, kRuntime)
            .Field("m_Tracker", &A::m_Tracker, kRuntime)
            .Property("aspectMode", &A::get_aspectMode, &A::set_aspectMode)
            .Property("aspectRatio", &A::get_aspectRatio, &A::set_aspectRatio)
            .Property("rectTransform", &A::get_rectTransform)
            .VirtualMethod("OnEnable", &A::OnEnable, kHook)
            .VirtualMethod("OnDisable", &A::OnDisable, kHook)
            .VirtualMethod("OnRectTransformDimensionsChange", &A::OnRectTransformDimensionsChange, kHook)
            .Method("UpdateRect", &A::UpdateRect, script::kMethodPrivate | script::kMethodHideBySig)
            .VirtualMethod("SetLayoutHorizontal", &A::SetLayoutHorizontal)
            .VirtualMethod("SetLayoutVertical", &A::SetLayoutVertical);
    }
    {
        using C = ContentSizeFitter;
        script::ClassBuilder fitter =
            image.Class<C>(kNs, "ContentSizeFitter")
                .Parent<UIBehaviour>()
                .Implements<ILayoutController>()
                .Implements<ILayoutSelfController>()
                .Attribute<ComponentMenuAttribute>([]() { return NewComponentMenu(C::kMenuPath, C::kMenuOrder); })
                .Attribute<RequireComponent>(&NewRequireRectTransform);
        image.Enum<C::FitMode>(kNs, "ContentSizeFitter/FitMode")
            .Constant("Unconstrained", 0)
            .Constant("MinSize", 1)
            .Constant("PreferredSize", 2);
        // The serialized fields come first, in the order the class declares them.
        fitter.Field("m_HorizontalFit", &C::m_HorizontalFit, script::kFieldFamily)
            .Attribute<SerializeField>()
            .Field("m_VerticalFit", &C::m_VerticalFit, script::kFieldFamily)
            .Attribute<SerializeField>()
            .Field("m_Rect", &C::m_Rect, kRuntime)
            .Field("m_Tracker", &C::m_Tracker, kRuntime)
            .Property("horizontalFit", &C::get_horizontalFit, &C::set_horizontalFit)
            .Property("verticalFit", &C::get_verticalFit, &C::set_verticalFit)
            .Property("rectTransform", &C::get_rectTransform)
            .VirtualMethod("OnEnable", &C::OnEnable, kHook)
            .VirtualMethod("OnDisable", &C::OnDisable, kHook)
            .VirtualMethod("OnRectTransformDimensionsChange", &C::OnRectTransformDimensionsChange, kHook)
            .Method("SetDirty", &C::SetDirty, kHook)
            .Method("HandleSelfFittingAlongAxis", &C::HandleSelfFittingAlongAxis,
                    script::kMethodPrivate | script::kMethodHideBySig)
            .VirtualMethod("SetLayoutHorizontal", &C::SetLayoutHorizontal)
            .VirtualMethod("SetLayoutVertical", &C::SetLayoutVertical);
    }
}
} // namespace ZazavEngine::UI
