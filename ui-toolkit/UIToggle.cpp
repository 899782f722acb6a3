/*
 * Carries out the state changes of toggles that can exclude one another within a group, and what
 * follows from a change. Taps and writes to value go through set_value, which guards a group's
 * last active option, and then to Set; Start and group mates call Set directly. Enabled toggles
 * share one static list, which Set walks to switch group mates off before it announces its own
 * change. While listeners run, the static current names the toggle that changed, and the companion
 * components, subscribed in Awake, read their state from it. ToggleGroupSwitch lifts the group
 * number for a moment to bypass both group rules.
 */
#include "ui-toolkit/UIToggle.h"

#include <cmath>

#include "engine-api/Animation.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/Tweens.h"
#include "ui-toolkit/UIWidget.h"

namespace zz::ui
{
namespace
{
// Uses the engine's conversion to bool instead of a pointer compare; callers rely on it to turn
// away null before they dereference.
bool Alive(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}
} // namespace

void UIToggle::EnsureList()
{
    if (list == nullptr)
        list = GrowableList<UIToggle*>::New();
}

// Fills only what is still null, so Start, Set and the companions' Awake can call it again without
// dropping listeners already added.
void UIToggle::Construct()
{
    if (onChange == nullptr)
        onChange = DelegateList::New();
    if (functionName == nullptr)
        functionName = script::StringNew(kDefaultFunction);
}

// Refuses one case: switching off a started toggle that has a group and no optionCanBeNone. With
// group 2, a tap on the active option asks for false and nothing changes. Set(false) skips this
// test, which is how group mates are switched off.
void UIToggle::set_value(bool state)
{
    if (group == 0 || state || optionCanBeNone || !mStarted)
        Set(state);
}

UIToggle* UIToggle::GetActiveToggle(int32_t wanted)
{
    EnsureList();
    for (int32_t i = 0; i < list->size; ++i)
    {
        UIToggle* t = list->get_Item(i);
        if (Alive(t) && t->group == wanted && t->mIsActive)
            return t;
    }
    return nullptr;
}

void UIToggle::OnEnable()
{
    EnsureList();
    list->Add(this);
}

// A disabled toggle keeps its state but leaves the list, so a group mate's Set no longer switches
// it off and GetActiveToggle no longer finds it.
void UIToggle::OnDisable()
{
    EnsureList();
    list->Remove(this);
}

void UIToggle::Start()
{
    Construct();
    // Set returns early on an unchanged state, so the opposite is stored first. With startsActive
    // true, mIsActive goes false and then true, and the sprite, group and listeners all receive
    // the initial state.
    mIsActive = !startsActive;
    mStarted = true;
    Set(startsActive);
}

void UIToggle::OnClick()
{
    if (get_enabled())
        set_value(!mIsActive);
}

void UIToggle::Set(bool state)
{
    Construct();
    // Before Start the state is kept in startsActive as well, so that Start applies it; no
    // listener is notified and no group mate changes yet.
    if (!mStarted)
    {
        mIsActive = state;
        startsActive = state;
        if (Alive(activeSprite))
            activeSprite->set_alpha(state ? 1.0f : 0.0f);
        return;
    }
    if (state == mIsActive)
        return;
    // Mates go off while mIsActive here is still false, so their listeners run before this toggle
    // counts as on. A mate already off returns at once from its Set, so a restarted walk does not
    // notify it again.
    if (group != 0 && state)
    {
        EnsureList();
        // A listener may enable or disable toggles: the walk restarts then.
        int32_t count = list->size;
        for (int32_t i = 0; i < count;)
        {
            UIToggle* other = list->get_Item(i);
            if (other != this && Alive(other) && other->group == group)
                other->Set(false);
            if (list->size != count)
            {
                count = list->size;
                i = 0;
            }
            else
            {
                ++i;
            }
        }
    }
    mIsActive = state;
    if (Alive(activeSprite))
    {
        if (instantTween)
        {
            // A fade still running from an earlier change would undo this.
            if (auto* fade = activeSprite->GetComponent<TweenAlpha>(); Alive(fade))
                fade->set_enabled(false);
            activeSprite->set_alpha(state ? 1.0f : 0.0f);
        }
        else
            TweenAlpha::Begin(activeSprite->get_gameObject(), kFade, state ? 1.0f : 0.0f);
    }
    // A listener may change another toggle, which nests a Set inside this one. Restoring the saved
    // value gives the outer listeners their own toggle back.
    UIToggle* previous = current;
    current = this;
    if (EventDelegate::IsValid(onChange))
    {
        script::Rooted<script::Object> keep(onChange);
        EventDelegate::Execute(onChange);
    }
    else if (Alive(eventReceiver) && functionName != nullptr && functionName->Length() > 0)
    {
        // The receiver is a fallback, reached only when onChange fails IsValid; it gets the new
        // state as a boxed bool.
        bool value = mIsActive;
        eventReceiver->SendMessage(functionName, script::Box(script::ClassOf<bool>(), &value),
                                   ZazavEngine::SendMessageOptions::DontRequireReceiver);
    }
    current = previous;
    if (Alive(activeAnimation))
        ActiveAnimation::Play(activeAnimation, state ? 1 : -1);
}

void ActiveAnimation::Play(ZazavEngine::Animation* animation, int32_t direction)
{
    if (!Alive(animation) || direction == 0)
        return;
    const float sign = direction > 0 ? 1.0f : -1.0f;
    const int32_t count = animation->GetStateCount();
    for (int32_t i = 0; i < count; ++i)
    {
        ZazavEngine::AnimationState* state = animation->GetStateAtIndex(i);
        if (state == nullptr)
            continue;
        // Only the sign depends on the direction: a speed of -2 played forwards becomes 2. A zero,
        // infinite or NaN speed is replaced by 1.
        const float speed = std::fabs(state->get_speed());
        state->set_speed(sign * (std::isfinite(speed) && speed > 0.0f ? speed : 1.0f));
        const float length = state->get_length(), time = state->get_time();
        // With length 1.5, playing backwards from time 0 starts at 1.5, while from 0.6 it
        // continues there. The negated comparisons also catch a NaN time.
        if (sign < 0.0f && !(time > 0.0f))
            state->set_time(length);
        else if (sign > 0.0f && !(time < length))
            state->set_time(0.0f);
    }
    animation->Play(ZazavEngine::PlayMode::StopSameLayer);
}

// ---- Companions

void UIToggledComponents::Awake()
{
    if (whenOn == nullptr)
        whenOn = script::List<ZazavEngine::MonoBehaviour*>::New();
    if (whenOff == nullptr)
        whenOff = script::List<ZazavEngine::MonoBehaviour*>::New();
    // The single oldTarget is used only when both lists are empty, and goes to whenOff if
    // oldInverse is set; otherwise it is dropped.
    if (Alive(oldTarget))
    {
        if (whenOn->get_Count() > 0 || whenOff->get_Count() > 0)
            oldTarget = nullptr;
        else
            (oldInverse ? whenOff : whenOn)->Add(oldTarget);
    }
    UIToggle* toggle = GetComponent<UIToggle>();
    if (!Alive(toggle))
        script::RaiseNullReference(nullptr);
    // The toggle may not have run Construct yet, and onChange must exist before a listener is
    // added. A listener added before the toggle's Start also hears the initial state.
    toggle->Construct();
    EventDelegate::Add(toggle->onChange, EventDelegate::NewCallback(this, "Toggle"));
}

void UIToggledComponents::Toggle()
{
    if (!get_enabled())
        return;
    if (UIToggle::current == nullptr)
        script::RaiseNullReference(nullptr);
    const bool on = UIToggle::current->get_value();
    for (ZazavEngine::MonoBehaviour* b : *whenOn)
    {
        // A null entry ends the update here, with the entries before it already switched.
        if (b == nullptr)
            script::RaiseNullReference(nullptr);
        b->set_enabled(on);
    }
    for (ZazavEngine::MonoBehaviour* b : *whenOff)
    {
        if (b == nullptr)
            script::RaiseNullReference(nullptr);
        b->set_enabled(!on);
    }
}

void UIToggledObjects::Awake()
{
    if (whenOn == nullptr)
        whenOn = script::List<ZazavEngine::GameObject*>::New();
    if (whenOff == nullptr)
        whenOff = script::List<ZazavEngine::GameObject*>::New();
    if (Alive(oldTarget))
    {
        if (whenOn->get_Count() > 0 || whenOff->get_Count() > 0)
            oldTarget = nullptr;
        else
            (oldInverse ? whenOff : whenOn)->Add(oldTarget);
    }
    UIToggle* toggle = GetComponent<UIToggle>();
    if (!Alive(toggle))
        script::RaiseNullReference(nullptr);
    toggle->Construct();
    EventDelegate::Add(toggle->onChange, EventDelegate::NewCallback(this, "Toggle"));
}

void UIToggledObjects::Toggle()
{
    // This test comes before the enabled check, so a null current raises even on a disabled
    // component, unlike in UIToggledComponents.
    if (UIToggle::current == nullptr)
        script::RaiseNullReference(nullptr);
    const bool on = UIToggle::current->get_value();
    if (!get_enabled())
        return;
    for (ZazavEngine::GameObject* go : *whenOn)
        if (Alive(go))
            KiteTools::SetActive(go, on);
    for (ZazavEngine::GameObject* go : *whenOff)
        if (Alive(go))
            KiteTools::SetActive(go, !on);
}

// ---- Group switch

void ToggleGroupSwitch::Select(int32_t group, UIToggle* const* toggles, int32_t count, int32_t index)
{
    // With group 0, set_value(false) is not refused and the later Set(true) does not walk the
    // list. Group members left out of the array therefore keep their state. A started toggle that
    // was on and is chosen again notifies twice, off and then on.
    for (int32_t i = 0; i < count; ++i)
    {
        toggles[i]->group = 0;
        toggles[i]->instantTween = true;
        toggles[i]->set_value(false);
    }
    // An index outside the array, such as -1, leaves all the given toggles off.
    if (index >= 0 && index < count)
        toggles[index]->Set(true);
    // The group number is put back only after the changes, and instantTween ends false even for a
    // toggle that had it set before.
    for (int32_t i = 0; i < count; ++i)
    {
        toggles[i]->group = group;
        toggles[i]->instantTween = false;
    }
}

void ToggleGroupSwitch::Select(int32_t group, UIToggle* a, UIToggle* b, int32_t index)
{
    UIToggle* all[] = {a, b};
    Select(group, all, 2, index);
}

void ToggleGroupSwitch::Select(int32_t group, UIToggle* a, UIToggle* b, UIToggle* c, int32_t index)
{
    UIToggle* all[] = {a, b, c};
    Select(group, all, 3, index);
}

void ToggleGroupSwitch::Select(int32_t group, UIToggle* a, UIToggle* b, UIToggle* c, UIToggle* d, int32_t index)
{
    UIToggle* all[] = {a, b, c, d};
    Select(group, all, 4, index);
}

// ---- Registration

void RegisterToggles(script::ImageBuilder& image)
{
    using T = UIToggle;
    script::ClassBuilder toggle = image.Class<UIToggle>("", "UIToggle").Parent<ZazavEngine::MonoBehaviour>();
    GrowableList<UIToggle*>::Register(image, "GrowableList`1[UIToggle]");
    toggle.Field("group", &T::group)
        .Field("activeSprite", &T::activeSprite)
        .Field("activeAnimation", &T::activeAnimation)
        .Field("startsActive", &T::startsActive)
        .Field("instantTween", &T::instantTween)
        .Field("optionCanBeNone", &T::optionCanBeNone)
        .Field("onChange", &T::onChange)
        .Field("eventReceiver", &T::eventReceiver)
        .Field("functionName", &T::functionName)
        .Field("mIsActive", &T::mIsActive, script::kFieldPrivate)
        .Field("mStarted", &T::mStarted, script::kFieldPrivate)
        .Static("list", &T::list)
        .Static("current", &T::current)
        .Constructor(&T::Construct)
        .Property("value", &T::get_value, &T::set_value)
        .Property("isChecked", &T::get_isChecked, &T::set_isChecked)
        .Attribute<script::ObsoleteAttribute>([]() -> script::Object*
                                              { return script::ObsoleteAttribute::New(UIToggle::kIsCheckedObsolete); })
        .Method("GetActiveToggle", &T::GetActiveToggle)
        .Method("OnEnable", &T::OnEnable, script::kMethodPrivate)
        .Method("OnDisable", &T::OnDisable, script::kMethodPrivate)
        .Method("Start", &T::Start, script::kMethodPrivate)
        .Method("OnClick", &T::OnClick, script::kMethodPrivate)
        .Method("Set", &T::Set);
    using C = UIToggledComponents;
    // Some registered names differ from the members: whenOn is activate, whenOff is deactivate,
    // oldTarget is target. Toggle is registered under the same string that Awake passes to
    // NewCallback.
    image.Class<UIToggledComponents>("", "UIToggledComponents")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("activate", &C::whenOn)
        .Field("deactivate", &C::whenOff)
        .Field("target", &C::oldTarget, script::kFieldPrivate)
        .Field("inverse", &C::oldInverse, script::kFieldPrivate)
        .Method("Awake", &C::Awake, script::kMethodPrivate)
        .Method("Toggle", &C::Toggle);
    using O = UIToggledObjects;
    image.Class<UIToggledObjects>("", "UIToggledObjects")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("activate", &O::whenOn)
        .Field("deactivate", &O::whenOff)
        .Field("target", &O::oldTarget, script::kFieldPrivate)
        .Field("inverse", &O::oldInverse, script::kFieldPrivate)
        .Method("Awake", &O::Awake, script::kMethodPrivate)
        .Method("Toggle", &O::Toggle);
    // Sealed together with abstract is how .NET metadata marks a static class; the Select
    // overloads are not registered with it.
    image.Class("", "ToggleGroupSwitch").Sealed().Abstract();
}
} // namespace zz::ui
