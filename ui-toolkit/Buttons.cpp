/*
 * Turns hover, press, drag, select, click and key events into tweens, delegate calls, messages and
 * selection changes. The tweening buttons capture their target's resting value once in Init,
 * guarded by mStarted, and work out each later state from that value, not from what is on screen.
 * Events may arrive before Start, so the handlers run Init themselves when needed. UIButton puts
 * an enabled test in front of the colour handlers it inherits. UICamera's activeTouch, inputScheme
 * and selection are state shared by the handlers, which read them to choose a state.
 * RegisterButtons at the end exposes the classes to the script runtime.
 */
#include "ui-toolkit/Buttons.h"

#include "engine-api/GameObject.h"
#include "engine-api/Material.h"
#include "engine-api/Physics.h"
#include "engine-api/Renderer.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/Tweens.h"
#include "ui-toolkit/UICamera.h"
#include "ui-toolkit/UIWidget.h"

namespace zz::ui
{
namespace
{
using ZazavEngine::Color;
using ZazavEngine::GameObject;
using ZazavEngine::Object;
using ZazavEngine::Quaternion;
using ZazavEngine::Vector3;

// Uses the engine's own truth test, as a pointer can be non-null and still fail it. Use this, not
// a comparison with nullptr, for engine objects held in fields.
bool Alive(Object* o)
{
    return Object::op_Implicit(o);
}

// A null or dead go is never a match, so callers can pass touch targets and selections unchecked.
bool IsMe(ZazavEngine::Component* self, GameObject* go)
{
    return Alive(go) && Object::op_Equality(self->get_gameObject(), go);
}

// Turns a result that fails Alive into a real nullptr, so callers need only a plain pointer test.
ZazavEngine::Collider* ColliderOf(ZazavEngine::Component* self)
{
    auto* c = self->GetComponent<ZazavEngine::Collider>();
    return Alive(c) ? c : nullptr;
}
} // namespace

// ---- Colour button

void UIButtonColor::Init()
{
    // Must be set before the rest: OnEnable below leads to handlers that call Init while mStarted
    // is false, and would recurse without end.
    mStarted = true;
    if (!Alive(tweenTarget))
        tweenTarget = get_gameObject();
    mWidget = tweenTarget->GetComponent<UIWidget>();
    // The first source found wins: widget, then renderer material, then light. Its present colour
    // becomes the normal colour, so Init has to run before any tween changes it.
    if (Alive(mWidget))
    {
        mColor = mWidget->color;
    }
    else if (auto* renderer = tweenTarget->GetComponent<ZazavEngine::Renderer>(); Alive(renderer))
    {
        mColor = renderer->get_material()->get_color();
    }
    else if (auto* light = tweenTarget->GetComponent<ZazavEngine::Light>(); Alive(light))
    {
        mColor = light->get_color();
    }
    else
    {
        tweenTarget = nullptr; // nothing to colour
    }
    // A virtual call: on a UIButton it runs that class's OnEnable, which shows the disabled colour
    // straight away if the button is not enabled.
    OnEnable();
}

// Before Init mColor is only transparent black, so the capture is forced first.
Color UIButtonColor::get_defaultColor()
{
    if (!mStarted)
        Init();
    return mColor;
}

// Init goes first because a later one would overwrite the value with the captured colour. No tween
// starts here; the new colour shows at the next return to normal.
void UIButtonColor::set_defaultColor(Color value)
{
    if (!mStarted)
        Init();
    mColor = value;
}

// An earlier event may have run Init already; capturing again could take a half-tweened colour for
// the normal one.
void UIButtonColor::Start()
{
    if (!mStarted)
        Init();
}

bool UIButtonColor::TargetAlive() const
{
    return Alive(tweenTarget);
}

void UIButtonColor::TweenTo(Color colour)
{
    if (TargetAlive())
        TweenColor::Begin(tweenTarget, duration, colour);
}

// Before Start the hover step is skipped, as no normal colour is captured yet. The touch step runs
// regardless, and its handlers run Init if needed. A press on this object comes after the hover
// tween and so replaces it. UIButton overrides this without calling it.
void UIButtonColor::OnEnable()
{
    if (mStarted)
        OnHover(UICamera::IsPointedAt(get_gameObject()));
    if (TouchRecord* t = UICamera::activeTouch)
    {
        if (IsMe(this, t->pressTarget))
            OnPress(true);
        else if (IsMe(this, t->target))
            OnHover(true);
    }
}

// Leaving goes back to mColor, the captured or assigned normal colour, whatever tween is running.
void UIButtonColor::OnHover(bool isOver)
{
    if (!get_enabled())
        return;
    if (!mStarted)
        Init();
    TweenTo(isOver ? hover : mColor);
}

// On release, the hover colour follows only under the controller scheme with the touch still on
// this object. With another scheme, or no active touch, the colour goes back to normal.
void UIButtonColor::OnPress(bool isPressed)
{
    if (!get_enabled())
        return;
    if (!mStarted)
        Init();
    if (isPressed)
        TweenTo(pressed);
    else if (UICamera::activeTouch != nullptr && IsMe(this, UICamera::activeTouch->target) &&
             UICamera::inputScheme == InputScheme::Controller)
        TweenTo(hover);
    else
        TweenTo(mColor);
}

void UIButtonColor::OnDragOver()
{
    if (!get_enabled())
        return;
    if (!mStarted)
        Init();
    TweenTo(pressed);
}

void UIButtonColor::OnDragOut()
{
    if (!get_enabled())
        return;
    if (!mStarted)
        Init();
    TweenTo(mColor);
}

// Gaining the selection highlights only under the controller scheme, but losing it is handled
// under every scheme, so a highlight cannot outlast a change of scheme. OnHover is virtual, so
// UIButton's enabled test applies again.
void UIButtonColor::OnSelect(bool isSelected)
{
    if (!get_enabled())
        return;
    if (isSelected && UICamera::inputScheme != InputScheme::Controller)
        return;
    OnHover(isSelected);
}

// Puts the normal colour back at once and stops the tween, so the target is not left part way
// between two colours. Before Init there is no captured colour to restore, hence the mStarted
// test.
void UIButtonColor::OnDisable()
{
    if (!mStarted || !TargetAlive())
        return;
    if (auto* tween = tweenTarget->GetComponent<TweenColor>(); Alive(tween))
    {
        tween->set_value(mColor);
        tween->set_enabled(false);
    }
}

// ---- Button

void UIButton::Construct()
{
    // Also called from OnEnable and OnClick, so a list that is already set must be kept.
    if (onClick == nullptr)
        onClick = DelegateList::New();
}

// Needs both the component and its collider enabled; an object without a collider counts as
// disabled.
bool UIButton::get_isEnabled()
{
    if (!get_enabled())
        return false;
    ZazavEngine::Collider* c = ColliderOf(this);
    return c != nullptr && c->get_enabled();
}

// With a collider, only the collider is switched and the component's own flag is left alone;
// without one, the component is switched. The button's own colour is tweened, while the child
// widgets change at once.
void UIButton::set_isEnabled(bool value)
{
    if (ZazavEngine::Collider* c = ColliderOf(this))
        c->set_enabled(value);
    else
        set_enabled(value);
    UpdateColor(value, false);
    ApplyChildState(value);
}

// Immediate still begins the tween, then sets its end value and stops it, so a tween already
// running on the target cannot carry on towards another colour.
void UIButton::UpdateColor(bool enabled, bool immediate)
{
    if (!mStarted)
        Init();
    if (!TargetAlive())
        return;
    const Color c = enabled ? mColor : disabledColor;
    TweenColor* tween = TweenColor::Begin(tweenTarget, kDisableTween, c);
    if (immediate && tween != nullptr)
    {
        tween->set_value(c);
        tween->set_enabled(false);
    }
}

// The child list and both colour sets are built on the first call and then reused. Colours given
// to children afterwards are overwritten by the next call, and widgets added later are not
// touched.
void UIButton::ApplyChildState(bool enabled)
{
    if (!mStarted)
        Init();
    if (!childWidgets)
    {
        childWidgets = GetComponentsInChildren<UIWidget>(false);
        const int32_t n = childWidgets.Length();
        childColors = script::ArrayOf<Color>::New(n);
        childDisabledColors = script::ArrayOf<Color>::New(n);
        if (n > 0 && ColorHsvHooks::colorToHsv != nullptr && ColorHsvHooks::hsvToColor != nullptr)
        {
            float normal[4], disabled[4];
            ColorHsvHooks::colorToHsv(mColor, normal);
            ColorHsvHooks::colorToHsv(disabledColor, disabled);
            // Children are dimmed in proportion to the button's own change. If slot 1 falls from
            // 0.4 to 0.1 the ratio is 0.25, and a child at 0.8 gets 0.2. A zero normal value would
            // divide by zero, so the ratio is then 1 and leaves the child's value as it is.
            const float satRatio = normal[1] > 0.0f ? disabled[1] / normal[1] : 1.0f;
            const float valRatio = normal[2] > 0.0f ? disabled[2] / normal[2] : 1.0f;
            for (int32_t i = 0; i < n; ++i)
            {
                // White only fills the slot of a dead child so that the arrays keep the same
                // indexes; the loop at the end skips such children.
                const Color kept = Alive(childWidgets[i]) ? childWidgets[i]->color : Color{1, 1, 1, 1};
                childColors[i] = kept;
                float hsv[4];
                ColorHsvHooks::colorToHsv(kept, hsv);
                // Slots 0 and 3 are the child's own, so only the two scaled parts differ from its
                // normal colour.
                childDisabledColors[i] = ColorHsvHooks::hsvToColor(hsv[0], hsv[1] * satRatio, hsv[2] * valRatio, hsv[3]);
            }
        }
        else
        {
            // Without both conversion hooks the two sets are equal, and children look the same
            // enabled or disabled.
            for (int32_t i = 0; i < n; ++i)
                childColors[i] = childDisabledColors[i] = Alive(childWidgets[i]) ? childWidgets[i]->color : Color{};
        }
    }
    for (int32_t i = 0; i < childWidgets.Length(); ++i)
    {
        UIWidget* w = childWidgets[i];
        // The target's own widget is coloured by the tween from UpdateColor; setting it here as
        // well would work against that tween.
        if (!Alive(w) || w == mWidget)
            continue;
        w->set_color(enabled ? childColors[i] : childDisabledColors[i]);
    }
}

// Replaces the base version completely. The disabled case comes before the mStarted test because
// UpdateColor runs Init itself, so a disabled button shows its colour before Start. An enabled one
// waits for Init, which calls back here.
void UIButton::OnEnable()
{
    Construct();
    if (!get_isEnabled())
    {
        UpdateColor(false, true);
        return;
    }
    if (!mStarted)
        return;
    // Under the controller scheme the selected object counts as hovered, under the mouse scheme
    // the pointed one. Other schemes have no hover, so the normal colour is tweened in.
    switch (UICamera::inputScheme)
    {
    case InputScheme::Controller:
        OnHover(IsMe(this, UICamera::selectionValue));
        break;
    case InputScheme::Mouse:
        OnHover(IsMe(this, UICamera::pointedObject));
        break;
    default:
        UpdateColor(true, false);
        break;
    }
}

// While disabled, hover changes are dropped in both directions, otherwise leaving the button would
// tween it from the disabled to the normal colour. The call is qualified, since a plain OnHover
// would call this override again.
void UIButton::OnHover(bool isOver)
{
    if (get_isEnabled())
        UIButtonColor::OnHover(isOver);
}

void UIButton::OnPress(bool isPressed)
{
    if (get_isEnabled())
        UIButtonColor::OnPress(isPressed);
}

void UIButton::OnSelect(bool isSelected)
{
    if (get_isEnabled())
        UIButtonColor::OnSelect(isSelected);
}

// Without dragHighlight, only a drag whose press began on this button changes its colour.
bool UIButton::DragReacts()
{
    return get_isEnabled() &&
           (dragHighlight || (UICamera::activeTouch != nullptr && IsMe(this, UICamera::activeTouch->pressTarget)));
}

void UIButton::OnDragOver()
{
    if (DragReacts())
        UIButtonColor::OnDragOver();
}

void UIButton::OnDragOut()
{
    if (DragReacts())
        UIButtonColor::OnDragOut();
}

void UIButton::OnClick()
{
    if (!get_isEnabled())
        return;
    Construct();
    // A callback may click another button, so the outer value is kept and put back; callbacks read
    // current to learn which button was clicked.
    UIButton* previous = current;
    current = this;
    // The list keeps running even when a callback disables this button.
    script::Rooted<script::Object> keepList(onClick);
    EventDelegate::Execute(onClick);
    current = previous;
}

// ---- Offset, rotation, scale

void UIButtonTransform::Init()
{
    // The guard is inside, so handlers call this on every event. Capturing again during a tween
    // would make the resting value drift.
    if (mStarted)
        return;
    mStarted = true;
    if (!Alive(tweenTarget))
        tweenTarget = get_transform();
    if (motion == ButtonMotion::Offset)
        mStartVector = tweenTarget->get_localPosition();
    else if (motion == ButtonMotion::Scale)
        mStartVector = tweenTarget->get_localScale();
    else
        mStartRotation = tweenTarget->get_localRotation();
}

// The tween goes on the target's object, which need not be the one that carries this component.
void UIButtonTransform::TweenToStart()
{
    if (!Alive(tweenTarget))
        return;
    GameObject* go = tweenTarget->get_gameObject();
    if (motion == ButtonMotion::Offset)
        TweenPosition::Begin(go, duration, mStartVector)->method = TweenMethod::EaseInOut;
    else if (motion == ButtonMotion::Scale)
        TweenScale::Begin(go, duration, mStartVector)->method = TweenMethod::EaseInOut;
    else
        TweenRotation::Begin(go, duration, mStartRotation)->method = TweenMethod::EaseInOut;
}

// Works from the captured value, so repeated events do not add up. Offset adds: rest (10, 5, 0)
// with hover (3, 0, 0) gives (13, 5, 0). Scale multiplies each axis: 2 with 1.1 gives 2.2.
// Rotation applies the Euler angles after the resting rotation, about its own axes.
void UIButtonTransform::TweenToHover()
{
    if (!Alive(tweenTarget))
        return;
    GameObject* go = tweenTarget->get_gameObject();
    if (motion == ButtonMotion::Offset)
        TweenPosition::Begin(go, duration, mStartVector + hover)->method = TweenMethod::EaseInOut;
    else if (motion == ButtonMotion::Scale)
        TweenScale::Begin(go, duration, Vector3::Scale(mStartVector, hover))->method = TweenMethod::EaseInOut;
    else
        TweenRotation::Begin(go, duration, Quaternion::op_Multiply(mStartRotation, Quaternion::Euler(hover)))->method =
            TweenMethod::EaseInOut;
}

// Also starts from rest, not from the hover state: a scale of 2 with pressed 1.05 goes to 2.1,
// even when hover had brought it to 2.2.
void UIButtonTransform::TweenToPressed()
{
    if (!Alive(tweenTarget))
        return;
    GameObject* go = tweenTarget->get_gameObject();
    if (motion == ButtonMotion::Offset)
        TweenPosition::Begin(go, duration, mStartVector + pressed)->method = TweenMethod::EaseInOut;
    else if (motion == ButtonMotion::Scale)
        TweenScale::Begin(go, duration, Vector3::Scale(mStartVector, pressed))->method = TweenMethod::EaseInOut;
    else
        TweenRotation::Begin(go, duration, Quaternion::op_Multiply(mStartRotation, Quaternion::Euler(pressed)))->method =
            TweenMethod::EaseInOut;
}

// Without the mStarted test the first enable would reach Init through OnHover and capture the
// resting value before Start.
void UIButtonTransform::OnEnable()
{
    if (mStarted)
        OnHover(UICamera::IsPointedAt(get_gameObject()));
}

// Snaps back to the resting value and stops the tween. Where no tween component is found, nothing
// is set.
void UIButtonTransform::OnDisable()
{
    if (!mStarted || !Alive(tweenTarget))
        return;
    GameObject* go = tweenTarget->get_gameObject();
    if (motion == ButtonMotion::Offset)
    {
        if (auto* t = go->GetComponent<TweenPosition>(); Alive(t))
            t->set_value(mStartVector), t->set_enabled(false);
    }
    else if (motion == ButtonMotion::Scale)
    {
        if (auto* t = go->GetComponent<TweenScale>(); Alive(t))
            t->set_value(mStartVector), t->set_enabled(false);
    }
    else if (auto* t = go->GetComponent<TweenRotation>(); Alive(t))
    {
        t->set_value(mStartRotation), t->set_enabled(false);
    }
}

void UIButtonTransform::OnHover(bool isOver)
{
    if (!get_enabled())
        return;
    Init();
    if (isOver)
        TweenToHover();
    else
        TweenToStart();
}

// On release the target goes to the hover state if the object is still pointed at, under any input
// scheme; the colour button does this only for the controller.
void UIButtonTransform::OnPress(bool isPressed)
{
    if (!get_enabled())
        return;
    Init();
    if (isPressed)
        TweenToPressed();
    else if (UICamera::IsPointedAt(get_gameObject()))
        TweenToHover();
    else
        TweenToStart();
}

void UIButtonTransform::OnSelect(bool isSelected)
{
    if (!get_enabled() || (isSelected && UICamera::inputScheme != InputScheme::Controller))
        return;
    OnHover(isSelected);
}

// ---- Activate, message, keys

void UIButtonActivate::OnClick()
{
    // There is no enabled test here. The click sets the fixed state and does not toggle, so a
    // second click changes nothing more.
    if (Alive(target))
        KiteTools::SetActive(target, state);
}

// Enabling again replays the hover state, so with the HoverOff trigger a message goes out when the
// pointer is elsewhere. The first enable, before Start, sends nothing.
void UIButtonMessage::OnEnable()
{
    if (mStarted)
        OnHover(UICamera::IsPointedAt(get_gameObject()));
}

void UIButtonMessage::OnHover(bool isOver)
{
    if (!get_enabled())
        return;
    if ((isOver && trigger == MessageTrigger::HoverOn) || (!isOver && trigger == MessageTrigger::HoverOff))
        Send();
}

void UIButtonMessage::OnPress(bool isPressed)
{
    if (!get_enabled())
        return;
    if ((isPressed && trigger == MessageTrigger::Press) || (!isPressed && trigger == MessageTrigger::Release))
        Send();
}

// Selection is treated as hover, so it fires the HoverOn and HoverOff triggers; there is no
// trigger of its own.
void UIButtonMessage::OnSelect(bool isSelected)
{
    if (!get_enabled() || (isSelected && UICamera::inputScheme != InputScheme::Controller))
        return;
    OnHover(isSelected);
}

void UIButtonMessage::OnClick()
{
    if (get_enabled() && trigger == MessageTrigger::Click)
        Send();
}

void UIButtonMessage::OnDoubleClick()
{
    if (get_enabled() && trigger == MessageTrigger::DoubleClick)
        Send();
}

// The message's argument is this button's object, not the target, so a receiver can tell who sent
// it. Having no receiver is allowed.
void UIButtonMessage::Send()
{
    if (functionName == nullptr || functionName->Length() == 0)
        return;
    // The fallback is stored, so later sends go to this object too until target is set again.
    if (!Alive(target))
        target = get_gameObject();
    GameObject* self = get_gameObject();
    if (includeChildren)
    {
        auto all = target->GetComponentsInChildren<ZazavEngine::Transform>(false);
        // The active test is made just before each send, so an object switched off by an earlier
        // receiver is passed over.
        for (int32_t i = 0; i < all.Length(); ++i)
            if (Alive(all[i]) && KiteTools::GetActive(all[i]->get_gameObject()))
                all[i]->get_gameObject()->SendMessage(functionName, self,
                                                      ZazavEngine::SendMessageOptions::DontRequireReceiver);
    }
    else
    {
        target->SendMessage(functionName, self, ZazavEngine::SendMessageOptions::DontRequireReceiver);
    }
}

bool UIButtonKeys::Usable(UIButtonKeys* keys)
{
    return Alive(keys) && keys->get_enabled() && KiteTools::GetActive(keys->get_gameObject());
}

// Reports whether the selection moved, which lets OnKey chain its candidates. An unusable
// neighbour is not looked past to its own neighbours.
bool UIButtonKeys::Select(UIButtonKeys* keys)
{
    if (!Usable(keys))
        return false;
    UICamera::set_selection(keys->get_gameObject());
    return true;
}

// Takes the selection only if no live, active object holds it, so among several starting buttons
// the first one to run keeps it.
void UIButtonKeys::Start()
{
    if (!Usable(this) || !startsSelected)
        return;
    GameObject* selected = UICamera::get_selection();
    if (!Alive(selected) || !KiteTools::GetActive(selected))
    {
        // Set before the selection, because the OnSelect handlers here ignore a gain under any
        // other scheme.
        UICamera::inputScheme = InputScheme::Controller;
        UICamera::set_selection(get_gameObject());
    }
}

void UIButtonKeys::OnKey(ZazavEngine::KeyCode key)
{
    if (!Usable(this))
        return;
    switch (int32_t(key))
    {
    case 273:
        Select(selectOnUp);
        break;
    case 274:
        Select(selectOnDown);
        break;
    case 275:
        Select(selectOnRight);
        break;
    case 276:
        Select(selectOnLeft);
        break;
    // The chain stops at the first usable neighbour. Plain order is right, down, up, left; with
    // 304 or 303 held it is exactly the reverse. If right is unset and down is usable, down is
    // selected.
    case 9:
        if (ZazavEngine::Input::GetKeyInt(304) || ZazavEngine::Input::GetKeyInt(303))
            Select(selectOnLeft) || Select(selectOnUp) || Select(selectOnDown) || Select(selectOnRight);
        else
            Select(selectOnRight) || Select(selectOnDown) || Select(selectOnUp) || Select(selectOnLeft);
        break;
    default:
        break;
    }
}

void UIButtonKeys::OnClick()
{
    if (Usable(this))
        Select(selectOnClick);
}

// ---- Registration

void UIButtonColor::RegisterMembers(script::ClassBuilder& b)
{
    using C = UIButtonColor;
    // UIButton adds no entries for the virtual handlers: a pointer to a virtual member calls the
    // override, so these entries serve both classes. A handler that loses its virtual in the
    // header would bypass UIButton's enabled test.
    b.Field("tweenTarget", &C::tweenTarget)
        .Field("hover", &C::hover)
        .Field("pressed", &C::pressed)
        .Field("duration", &C::duration)
        .Field("mColor", &C::mColor, script::kFieldPrivate)
        .Field("mStarted", &C::mStarted, script::kFieldPrivate)
        .Field("mWidget", &C::mWidget, script::kFieldPrivate)
        .Property("defaultColor", &C::get_defaultColor, &C::set_defaultColor)
        .Method("Start", &C::Start, script::kMethodPrivate)
        .Method("OnEnable", &C::OnEnable, script::kMethodVirtual)
        .Method("OnPress", &C::OnPress, script::kMethodVirtual)
        .Method("OnHover", &C::OnHover, script::kMethodVirtual)
        .Method("OnDragOver", &C::OnDragOver, script::kMethodVirtual)
        .Method("OnDragOut", &C::OnDragOut, script::kMethodVirtual)
        .Method("OnSelect", &C::OnSelect, script::kMethodVirtual)
        .Method("OnDisable", &C::OnDisable, script::kMethodPrivate);
}

void UIButton::RegisterMembers(script::ClassBuilder& b)
{
    using B = UIButton;
    // The three caches have registered names that differ from their C++ names. They are marked as
    // not serialized, in keeping with ApplyChildState building them on demand.
    b.Field("disabledColor", &B::disabledColor)
        .Field("dragHighlight", &B::dragHighlight)
        .Field("onClick", &B::onClick)
        .Field("mWidgets", &B::childWidgets, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("mColors", &B::childColors, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("mDisabledColors", &B::childDisabledColors, script::kFieldPrivate | script::kFieldNotSerialized)
        .Static("current", &B::current)
        .Constructor(&B::Construct)
        .Property("isEnabled", &B::get_isEnabled, &B::set_isEnabled)
        .Method("UpdateColor", &B::UpdateColor)
        .Method("OnClick", &B::OnClick, script::kMethodPrivate);
}

namespace
{
// Registers the shared base members under each concrete class, with MonoBehaviour as parent,
// because UIButtonTransform itself is not registered. The motion kind is not exposed; it is fixed
// by each class's constructor.
template <class T> void TransformButton(script::ImageBuilder& image, const char* name)
{
    image.Class<T>("", name)
        .template Parent<ZazavEngine::MonoBehaviour>()
        .Field("tweenTarget", &UIButtonTransform::tweenTarget)
        .Field("hover", &UIButtonTransform::hover)
        .Field("pressed", &UIButtonTransform::pressed)
        .Field("duration", &UIButtonTransform::duration)
        .Field("mStartVector", &UIButtonTransform::mStartVector, script::kFieldPrivate)
        .Field("mStartRotation", &UIButtonTransform::mStartRotation, script::kFieldPrivate)
        .Field("mStarted", &UIButtonTransform::mStarted, script::kFieldPrivate)
        .Method("Start", &UIButtonTransform::Start, script::kMethodPrivate)
        .Method("OnEnable", &UIButtonTransform::OnEnable, script::kMethodPrivate)
        .Method("OnDisable", &UIButtonTransform::OnDisable, script::kMethodPrivate)
        .Method("OnPress", &UIButtonTransform::OnPress, script::kMethodPrivate)
        .Method("OnHover", &UIButtonTransform::OnHover, script::kMethodPrivate)
        .Method("OnSelect", &UIButtonTransform::OnSelect, script::kMethodPrivate);
}
} // namespace

// Parents are registered before the classes that name them: container, colour button, button.
void RegisterButtons(script::ImageBuilder& image)
{
    image.Class<UIWidgetContainer>("", "UIWidgetContainer").Parent<ZazavEngine::MonoBehaviour>();
    script::ClassBuilder colour = image.Class<UIButtonColor>("", "UIButtonColor").Parent<UIWidgetContainer>();
    UIButtonColor::RegisterMembers(colour);
    script::ClassBuilder button = image.Class<UIButton>("", "UIButton").Parent<UIButtonColor>();
    UIButton::RegisterMembers(button);
    TransformButton<UIButtonScale>(image, "UIButtonScale");
    TransformButton<UIButtonOffset>(image, "UIButtonOffset");
    TransformButton<UIButtonRotation>(image, "UIButtonRotation");
    image.Class<UIButtonActivate>("", "UIButtonActivate")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("target", &UIButtonActivate::target)
        .Field("state", &UIButtonActivate::state)
        .Method("OnClick", &UIButtonActivate::OnClick, script::kMethodPrivate);
    script::ClassBuilder message =
        image.Class<UIButtonMessage>("", "UIButtonMessage").Parent<ZazavEngine::MonoBehaviour>();
    // The values must stay equal to those of MessageTrigger, though the names differ: OnMouseOver
    // is HoverOn, with value 1. The enum is registered before the trigger field that uses it.
    image.Enum<MessageTrigger>("", "UIButtonMessage/Trigger")
        .Constant("OnClick", 0)
        .Constant("OnMouseOver", 1)
        .Constant("OnMouseOut", 2)
        .Constant("OnPress", 3)
        .Constant("OnRelease", 4)
        .Constant("OnDoubleClick", 5);
    using M = UIButtonMessage;
    message.Field("target", &M::target)
        .Field("functionName", &M::functionName)
        .Field("trigger", &M::trigger)
        .Field("includeChildren", &M::includeChildren)
        .Field("mStarted", &M::mStarted, script::kFieldPrivate)
        .Method("Start", &M::Start, script::kMethodPrivate)
        .Method("OnEnable", &M::OnEnable, script::kMethodPrivate)
        .Method("OnHover", &M::OnHover, script::kMethodPrivate)
        .Method("OnPress", &M::OnPress, script::kMethodPrivate)
        .Method("OnSelect", &M::OnSelect, script::kMethodPrivate)
        .Method("OnClick", &M::OnClick, script::kMethodPrivate)
        .Method("OnDoubleClick", &M::OnDoubleClick, script::kMethodPrivate);
    script::ClassBuilder keys = image.Class<UIButtonKeys>("", "UIButtonKeys").Parent<ZazavEngine::MonoBehaviour>();
    using K = UIButtonKeys;
    keys.Field("startsSelected", &K::startsSelected)
        .Field("selectOnClick", &K::selectOnClick)
        .Field("selectOnUp", &K::selectOnUp)
        .Field("selectOnDown", &K::selectOnDown)
        .Field("selectOnLeft", &K::selectOnLeft)
        .Field("selectOnRight", &K::selectOnRight)
        .Method("Start", &K::Start, script::kMethodPrivate)
        .Method("OnKey", &K::OnKey, script::kMethodPrivate)
        .Method("OnClick", &K::OnClick, script::kMethodPrivate);
}
} // namespace zz::ui
