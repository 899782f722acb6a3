/*
 * Turns pointer and key input on sliders and scroll bars into bar values, lays out the scroll
 * bar's handle, and registers the bar classes with the script runtime. OnBarStart attaches the
 * press and drag handlers by name, and these convert the pointer with ValueAtScreenPoint and store
 * the result with set_value. For a scroll bar, ValueAtLocalPoint and RefreshVisuals share one
 * layout, in which the handle's centre stays half its size from either end, so a change to one
 * needs the same change in the other. UpgradeSettings converts older fields once, and a direction
 * of 2 marks them as done.
 */
#include <cmath>

#include "engine-api/Application.h"
#include "engine-api/GameObject.h"
#include "engine-api/MathUtil.h"
#include "engine-api/Physics.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "ui-toolkit/UICamera.h"
#include "ui-toolkit/UIEventListener.h"
#include "ui-toolkit/UIProgressBar.h"
#include "ui-toolkit/UIWidget.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
bool Alive(Object* o)
{
    return Object::op_Implicit(o);
}

bool HasCollider(Component* c)
{
    return Alive(c) && Alive(c->GetComponent<Collider>());
}

// Looks for a method with two parameters, which fits both the press and the drag handlers. The
// result is null if the name is not registered or the delegate class is not set.
script::Delegate* Handler(script::Class* delegateClass, script::Object* target, const char* method)
{
    script::Method* m = script::ClassGetMethodFromName(script::ObjectGetClass(target), method, 2);
    return m != nullptr && delegateClass != nullptr ? script::DelegateCreate(delegateClass, target, m) : nullptr;
}

// Combining keeps the handlers that others have already put on the same object.
void AddPressAndDrag(GameObject* go, script::Object* target, const char* press, const char* drag)
{
    UIEventListener* listener = UIEventListener::Get(go);
    listener->onPress =
        script::DelegateCombine(listener->onPress, Handler(UIEventListener::s_BoolDelegate, target, press));
    listener->onDrag =
        script::DelegateCombine(listener->onDrag, Handler(UIEventListener::s_VectorDelegate, target, drag));
}

void InvokeDragEnded(script::Delegate* callback)
{
    if (callback == nullptr)
        return;
    script::Object* exception = nullptr;
    script::DelegateInvoke(callback, nullptr, &exception);
}
} // namespace

// ---- Slider

void UISlider::UpgradeSettings()
{
    // The value 2 means already converted. Without this test, each call would overwrite the
    // current value and direction with the old ones.
    if (oldDirection == 2)
        return;
    rawValue = oldValue;
    if (Alive(oldForeground))
        foregroundValue = oldForeground->GetComponent<UIWidget>();
    // For a slider an old vertical bar fills upward unless inverted, so a direction of 1 without
    // inversion gives BottomToTop. The scroll bar's own conversion has this the other way round.
    if (oldDirection != 0)
        fillDirectionValue = oldInverted ? BarDirection::TopToBottom : BarDirection::BottomToTop;
    else
        fillDirectionValue = oldInverted ? BarDirection::RightToLeft : BarDirection::LeftToRight;
    oldDirection = 2;
}

void UISlider::OnBarStart()
{
    // Without a background collider the bar's own object receives the input.
    GameObject* target = HasCollider(backgroundValue) ? backgroundValue->get_gameObject() : get_gameObject();
    AddPressAndDrag(target, this, "OnPressBackground", "OnDragBackground");
    // A thumb that is also the foreground is left out here. UIScrollBar hooks the foreground
    // itself, and a second hook would run each handler twice.
    if (HasCollider(thumbTransform) &&
        (!Alive(foregroundValue) || thumbTransform != foregroundValue->get_transform()))
        AddPressAndDrag(thumbTransform->get_gameObject(), this, "OnPressForeground", "OnDragForeground");
}

void UISlider::HookThumbLike(GameObject* go)
{
    AddPressAndDrag(go, this, "OnPressForeground", "OnDragForeground");
}

// The pointer handlers ignore their events under a controller, and OnPan changes the value from
// arrow keys.
bool UISlider::UnderController()
{
    return UICamera::inputScheme == InputScheme::Controller;
}

// The value jumps to the pointer on press and again on release, and the end of the drag is
// reported after that last change.
void UISlider::OnPressBackground(GameObject*, bool pressed)
{
    if (UnderController())
        return;
    cameraCache = UICamera::activeCamera;
    set_value(ValueAtScreenPoint(UICamera::lastPointerPosition));
    if (!pressed)
        InvokeDragEnded(onDragEnded);
}

void UISlider::OnDragBackground(GameObject*, Vector2)
{
    if (UnderController())
        return;
    cameraCache = UICamera::activeCamera;
    set_value(ValueAtScreenPoint(UICamera::lastPointerPosition));
}

void UISlider::OnPressForeground(GameObject*, bool pressed)
{
    if (UnderController())
        return;
    // Remembers how far the value is from the point that was grabbed, so the handle does not jump
    // to the pointer. With a value of 0.5 grabbed at 0.45 the offset is 0.05, and dragging to 0.6
    // then gives 0.65.
    if (pressed)
        dragOffset = Alive(foregroundValue) ? get_value() - ValueAtScreenPoint(UICamera::lastPointerPosition) : 0.0f;
    else
        InvokeDragEnded(onDragEnded);
}

void UISlider::OnDragForeground(GameObject*, Vector2)
{
    if (UnderController())
        return;
    cameraCache = UICamera::activeCamera;
    set_value(dragOffset + ValueAtScreenPoint(UICamera::lastPointerPosition));
}

void UISlider::OnPan(int32_t key)
{
    if (!get_enabled())
        return;
    const int32_t n = steps();
    // Five steps have four gaps, so one key press moves by 0.25. Fewer than two steps means a
    // smooth bar, which moves by 0.125 and avoids dividing by zero.
    const float step = n < 2 ? 0.125f : 1.0f / static_cast<float>(n - 1);
    // Only the bar's axis picks the keys, and up or right always adds.
    const bool vertical = !runsHorizontally();
    if (key == (vertical ? kUpArrow : kRightArrow))
        set_value(rawValue + step);
    else if (key == (vertical ? kDownArrow : kLeftArrow))
        set_value(rawValue - step);
}

// ---- Scroll bar

void UIScrollBar::UpgradeSettings()
{
    if (oldScrollDirection != 2)
    {
        rawValue = oldScrollValue;
        if (oldScrollDirection == 0)
            fillDirectionValue = oldInverted ? BarDirection::RightToLeft : BarDirection::LeftToRight;
        else
            fillDirectionValue = oldInverted ? BarDirection::BottomToTop : BarDirection::TopToBottom;
        oldScrollDirection = 2;
    }
    // The base conversion has its own marker, oldDirection. If that is not yet 2, its writes to
    // rawValue and fillDirectionValue come last.
    UISlider::UpgradeSettings();
}

void UIScrollBar::OnBarStart()
{
    UISlider::OnBarStart();
    // The handle can be dragged like a thumb, but not if it sits on the bar's own object, which
    // may already carry the background handlers.
    if (HasCollider(foregroundValue) && foregroundValue->get_gameObject() != get_gameObject())
    {
        HookThumbLike(foregroundValue->get_gameObject());
        foregroundValue->autoFitCollider = true;
    }
}

// Listeners run only when the clamped size really changes. A NaN becomes 0, since NaN equals
// nothing and would pass the test below every time.
void UIScrollBar::set_barSize(float v)
{
    const float clamped = std::isnan(v) ? 0.0f : MathUtil::Clamp01(v);
    if (clamped == barSizeValue)
        return;
    barSizeValue = clamped;
    needsRefresh = true;
    if (onValueChanged != nullptr)
    {
        // The previous bar is put back afterwards, so a listener that changes another bar does not
        // lose track of the outer one.
        UIProgressBar* previous = activeBar;
        activeBar = this;
        EventDelegate::Execute(onValueChanged);
        activeBar = previous;
    }
    // Outside play mode the bar is redrawn at once, while in play mode needsRefresh stays set for
    // a later redraw.
    if (!Application::get_isPlaying())
        RefreshVisuals();
}

// Gives the value that would centre the handle on the point. For a bar from 0 to 200 with size
// 0.25, lo is 25 and hi is 175, so x = 100 gives 0.5. Points nearer the ends give results outside
// 0 to 1, such as about -0.17 for x = 0.
float UIScrollBar::ValueAtLocalPoint(Vector3 p)
{
    if (!Alive(foregroundValue))
        return UISlider::ValueAtLocalPoint(p);
    script::ArrayOf<Vector3> c = foregroundValue->localCornerPoints();
    const float half = MathUtil::Clamp01(barSizeValue) * 0.5f;
    float lo, hi, coordinate;
    if (!runsHorizontally())
    {
        lo = MathUtil::Lerp(c[0].y, c[1].y, half);
        hi = MathUtil::Lerp(c[3].y, c[2].y, 1.0f - half);
        coordinate = p.y;
    }
    else
    {
        lo = MathUtil::Lerp(c[0].x, c[2].x, half);
        hi = MathUtil::Lerp(c[0].x, c[2].x, 1.0f - half);
        coordinate = p.x;
    }
    // A handle of full size has no room to move, so the value stays as it is and the division by
    // zero is avoided.
    if (hi - lo == 0.0f)
        return get_value();
    if (fillDirectionValue == BarDirection::RightToLeft || fillDirectionValue == BarDirection::TopToBottom)
        return (hi - coordinate) / (hi - lo);
    return (coordinate - lo) / (hi - lo);
}

void UIScrollBar::RefreshVisuals()
{
    if (!Alive(foregroundValue))
    {
        UISlider::RefreshVisuals();
        return;
    }
    needsRefresh = false;
    const float half = MathUtil::Clamp01(barSizeValue) * 0.5f;
    // The centre runs from half to 1 - half, which keeps the handle inside the bar. With size
    // 0.25, a value of 0 fills 0 to 0.25 and a value of 0.5 fills 0.375 to 0.625.
    const float centre = MathUtil::Lerp(half, 1.0f - half, get_value());
    const float lo = centre - half, hi = centre + half;
    const bool forward =
        fillDirectionValue == BarDirection::LeftToRight || fillDirectionValue == BarDirection::BottomToTop;
    // Reversed directions mirror the range, so 0 to 0.25 becomes 0.75 to 1.
    if (!runsHorizontally())
        foregroundValue->set_fillRegion(forward ? Vector4{0, lo, 1, hi} : Vector4{0, 1 - hi, 1, 1 - lo});
    else
        foregroundValue->set_fillRegion(forward ? Vector4{lo, 0, hi, 1} : Vector4{1 - hi, 0, 1 - lo, 1});
    if (Alive(thumbTransform))
    {
        // Read after the new fill region is set. The middle of this rectangle is converted from
        // the foreground's local space to world space for the thumb.
        const Vector4 r = foregroundValue->drawRect();
        const Vector3 centrePoint{(r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f, 0};
        PlaceThumb(foregroundValue->get_transform()->TransformPoint(centrePoint));
    }
}

// ---- Registration

void RegisterBars(script::ImageBuilder& image)
{
    // Each class is registered after its parent: the progress bar, then the slider, then the
    // scroll bar.
    script::ClassBuilder bar = image.Class<UIProgressBar>("", "UIProgressBar").Parent<UIWidgetContainer>();
    image.Enum<BarDirection>("", "UIProgressBar/FillDirection")
        .Constant("LeftToRight", 0)
        .Constant("RightToLeft", 1)
        .Constant("BottomToTop", 2)
        .Constant("TopToBottom", 3);
    UIProgressBar::RegisterMembers(bar);
    using S = UISlider;
    // The script field rawValue is bound to oldValue, not to the C++ member rawValue. The handler
    // names must match the strings in OnBarStart and HookThumbLike, which Handler looks up.
    image.Class<UISlider>("", "UISlider")
        .Parent<UIProgressBar>()
        .Field("foreground", &S::oldForeground, script::kFieldPrivate)
        .Field("rawValue", &S::oldValue, script::kFieldPrivate)
        .Field("direction", &S::oldDirection, script::kFieldPrivate)
        .Field("mInverted", &S::oldInverted, script::kFieldPrivate)
        .Property("sliderValue", &S::get_sliderValue, &S::set_sliderValue)
        .Attribute<script::ObsoleteAttribute>([]() -> script::Object*
                                              { return script::ObsoleteAttribute::New(S::kSliderValueObsolete); })
        .Property("inverted", &S::get_inverted, &S::set_inverted)
        .Attribute<script::ObsoleteAttribute>([]() -> script::Object*
                                              { return script::ObsoleteAttribute::New(S::kInvertedObsolete); })
        .Method("OnPressBackground", &S::OnPressBackground, script::kMethodPrivate)
        .Method("OnDragBackground", &S::OnDragBackground, script::kMethodPrivate)
        .Method("OnPressForeground", &S::OnPressForeground, script::kMethodPrivate)
        .Method("OnDragForeground", &S::OnDragForeground, script::kMethodPrivate)
        .Method("OnKey", &S::OnKey, script::kMethodPrivate);
    using C = UIScrollBar;
    image.Class<UIScrollBar>("", "UIScrollBar")
        .Parent<UISlider>()
        .Field("mSize", &C::barSizeValue, script::kFieldPrivate)
        .Field("mScroll", &C::oldScrollValue, script::kFieldPrivate)
        .Field("mDir", &C::oldScrollDirection, script::kFieldPrivate)
        .Property("barSize", &C::get_barSize, &C::set_barSize);
}
} // namespace zz::ui
