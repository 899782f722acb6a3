/*
 * Starts a group of tweens when the chosen notification arrives and follows them to their end. The
 * handlers filter by trigger and meet in Play, which collects the tweens, starts those of the
 * group and hooks OnFinished to each one. From there two paths run side by side: OnFinished counts
 * the reports down to run the finish callbacks, while Update polls the same tween array to decide
 * whether the target is deactivated. A latch remembers a forward play of a two-state trigger so
 * that the end of a drag can undo it.
 */
#include "ui-toolkit/UIPlayTween.h"

#include "engine-api/GameObject.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/UICamera.h"
#include "ui-toolkit/UIToggle.h"
#include "ui-toolkit/UITweener.h"

namespace zz::ui
{
using ZazavEngine::GameObject;
using ZazavEngine::Object;

namespace
{
constexpr const char* kFinishMethod = "OnFinished";
constexpr const char* kToggleMethod = "OnToggleChanged";

bool Alive(Object* o)
{
    return Object::op_Implicit(o);
}
} // namespace

// Registered as the script constructor and called again from Awake, so it must leave an existing
// callback list in place.
void UIPlayTween::Construct()
{
    if (onPlayFinished == nullptr)
        onPlayFinished = DelegateList::New();
}

void UIPlayTween::Awake()
{
    Construct();
    // The older message form gives way to a valid callback list.
    if (Alive(messageReceiver) && EventDelegate::IsValid(onPlayFinished))
    {
        // With both forms kept, OnFinished would run the list and send the message for the same
        // play.
        messageReceiver = nullptr;
        finishMessage = nullptr;
    }
}

void UIPlayTween::Start()
{
    started = true;
    if (!Alive(tweenTarget))
        tweenTarget = get_gameObject();
    // A toggle on the object reports its state changes to the toggle triggers.
    auto* toggle = get_gameObject()->GetComponent<UIToggle>();
    // The callback is found by name, so the string has to match the method name given in Register.
    if (Alive(toggle) && toggle->onChange != nullptr)
        EventDelegate::Add(toggle->onChange, EventDelegate::NewCallback(this, kToggleMethod));
}

void UIPlayTween::OnEnable()
{
    // The target is defaulted and the toggle hooked in Start, so nothing is replayed before it has
    // run.
    if (!started)
        return;
    GameObject* self = get_gameObject();
    // Replays the pointer's present state: with the Hover trigger, enabling the object while the
    // pointer is elsewhere plays backward.
    OnHover(UICamera::IsPointedAt(self));
    if (TouchRecord* touch = UICamera::activeTouch)
    {
        // Runs after OnHover and overrides its latch, so that OnDragEnd goes by what the current
        // touch really began on or lies over.
        if (trigger == PlayTrigger::Press || trigger == PlayTrigger::PressDown)
            latched = touch->pressTarget == self;
        if (trigger == PlayTrigger::Hover || trigger == PlayTrigger::HoverIn)
            latched = touch->target == self;
    }
}

void UIPlayTween::Update()
{
    if (deactivateWhen == DeactivateWhen::Never || !playingTweens)
        return;
    bool allEndedThatWay = true;
    for (int32_t i = 0; i < playingTweens.Length(); ++i)
    {
        UITweener* tween = playingTweens[i];
        if (!Alive(tween) || tween->tweenGroup != tweenGroupFilter)
            continue;
        // Returning keeps the array, so the check is repeated on the next frame until the whole
        // group has stopped.
        if (tween->get_enabled())
            return; // still running
        // The enum values equal tween directions: AfterForward is 1, so one tween that ended at -1
        // is enough to keep the target active.
        if (tween->get_direction() != int32_t(deactivateWhen))
            allEndedThatWay = false;
    }
    if (allEndedThatWay && Alive(tweenTarget))
        KiteTools::SetActive(tweenTarget, false);
    // Dropping the array ends the polling until the next Play, whichever way the tweens ended.
    playingTweens = {};
}

// Serves the paired notifications. With Press, a press calls Play(true) and the release
// Play(false); with PressDown the release matches nothing. An off trigger such as PressUp passes
// false, so with the Forward direction it plays backward.
void UIPlayTween::PlayDual(bool state, PlayTrigger dual, PlayTrigger on, PlayTrigger off)
{
    if (!get_enabled())
        return;
    if (trigger == dual || (state && trigger == on) || (!state && trigger == off))
    {
        // Toggle triggers and the one-sided ones leave the latch alone here.
        if (trigger == PlayTrigger::Hover || trigger == PlayTrigger::Press || trigger == PlayTrigger::Selected)
            latched = state;
        Play(state);
    }
}

void UIPlayTween::OnClick()
{
    if (get_enabled() && trigger == PlayTrigger::Click)
        Play(true);
}

void UIPlayTween::OnDoubleClick()
{
    if (get_enabled() && trigger == PlayTrigger::DoubleClick)
        Play(true);
}

void UIPlayTween::OnHover(bool isOver)
{
    PlayDual(isOver, PlayTrigger::Hover, PlayTrigger::HoverIn, PlayTrigger::HoverOut);
}

void UIPlayTween::OnPress(bool isPressed)
{
    PlayDual(isPressed, PlayTrigger::Press, PlayTrigger::PressDown, PlayTrigger::PressUp);
}

void UIPlayTween::OnSelect(bool isSelected)
{
    PlayDual(isSelected, PlayTrigger::Selected, PlayTrigger::SelectedOn, PlayTrigger::SelectedOff);
}

void UIPlayTween::OnToggle(bool isOn)
{
    PlayDual(isOn, PlayTrigger::Toggled, PlayTrigger::ToggledOn, PlayTrigger::ToggledOff);
}

void UIPlayTween::OnDragEnd()
{
    if (!get_enabled() || !latched)
        return;
    // Cleared before playing, so a second drag end without a new forward play does nothing.
    latched = false;
    Play(false);
}

void UIPlayTween::Play(bool forward)
{
    // A new play starts its own count; what was left of an earlier one is discarded.
    runningCount = 0;
    GameObject* target = Alive(tweenTarget) ? tweenTarget : get_gameObject();
    if (!KiteTools::GetActive(target))
    {
        if (whenInactive != WhenInactive::ActivateAndPlay)
            return;
        KiteTools::SetActive(target, true);
    }
    playingTweens = includeChildren ? target->GetComponentsInChildren<UITweener>(false)
                                    : target->GetComponents<UITweener>();
    if (!playingTweens || playingTweens.Length() == 0)
    {
        // With no tweens at all the play counts as over at once: the target may be deactivated,
        // but the finish callbacks do not run.
        if (deactivateWhen != DeactivateWhen::Never && Alive(tweenTarget))
            KiteTools::SetActive(tweenTarget, false);
        return;
    }
    script::Delegate* finish = EventDelegate::NewCallback(this, kFinishMethod);
    bool activated = false;
    for (int32_t i = 0; i < playingTweens.Length(); ++i)
    {
        UITweener* tween = playingTweens[i];
        if (!Alive(tween) || tween->tweenGroup != tweenGroupFilter)
            continue;
        if (!activated && !KiteTools::GetActive(target))
            KiteTools::SetActive(target, true);
        activated = true;
        ++runningCount;
        // Switch ignores both the requested direction and the reset options.
        if (playDirection == PlayDirection::Switch)
            tween->Toggle();
        else
        {
            // resetIfInactive rewinds just the tweens that are standing still; a running one
            // carries on from where it is.
            if (resetOnPlay || (resetIfInactive && !tween->get_enabled()))
                tween->ResetToBeginning();
            // Backward inverts the request, so Play(false) from a release or a drag end runs the
            // tweens forward.
            tween->Play(playDirection == PlayDirection::Backward ? !forward : forward);
        }
        EventDelegate::Add(tween->onFinished, finish, true);
    }
}

void UIPlayTween::OnFinished()
{
    // Each started tween reports once; the last one ends the play.
    if (--runningCount != 0)
        return;
    // Saved and put back, because a finish callback may end another player's play and set current
    // itself.
    UIPlayTween* previous = current;
    current = this;
    EventDelegate::Execute(onPlayFinished);
    if (Alive(messageReceiver) && finishMessage != nullptr && finishMessage->Length() > 0)
        messageReceiver->SendMessage(finishMessage, nullptr, ZazavEngine::SendMessageOptions::DontRequireReceiver);
    // The receiver hears of one finished play unless it is assigned again, while the callback list
    // runs for each.
    messageReceiver = nullptr;
    current = previous;
}

void UIPlayTween::OnToggleChanged()
{
    // The toggle's state is read from its static, which is set only while a toggle runs its
    // callbacks, so a call from elsewhere may find null.
    if (UIToggle::current != nullptr)
        OnToggle(UIToggle::current->get_value());
}

void UIPlayTween::Register(script::ImageBuilder& image)
{
    // The script names differ from the C++ ones, as OnActivate for Toggled, so the numbers must
    // follow PlayTrigger exactly.
    image.Enum<PlayTrigger>("AnimationOrTween", "Trigger")
        .Constant("OnClick", 0)
        .Constant("OnHover", 1)
        .Constant("OnPress", 2)
        .Constant("OnHoverTrue", 3)
        .Constant("OnHoverFalse", 4)
        .Constant("OnPressTrue", 5)
        .Constant("OnPressFalse", 6)
        .Constant("OnActivate", 7)
        .Constant("OnActivateTrue", 8)
        .Constant("OnActivateFalse", 9)
        .Constant("OnDoubleClick", 10)
        .Constant("OnSelect", 11)
        .Constant("OnSelectTrue", 12)
        .Constant("OnSelectFalse", 13);
    image.Enum<PlayDirection>("AnimationOrTween", "Direction")
        .Constant("Reverse", -1)
        .Constant("Toggle", 0)
        .Constant("Forward", 1);
    image.Enum<WhenInactive>("AnimationOrTween", "EnableCondition")
        .Constant("DoNothing", 0)
        .Constant("EnableThenPlay", 1);
    image.Enum<DeactivateWhen>("AnimationOrTween", "DisableCondition")
        .Constant("DisableAfterReverse", -1)
        .Constant("DoNotDisable", 0)
        .Constant("DisableAfterForward", 1);
    using P = UIPlayTween;
    // Run-time state is kept out of the serialized data, unlike the settings above it.
    constexpr uint32_t kRunTime = script::kFieldPrivate | script::kFieldNotSerialized;
    image.Class<UIPlayTween>("", "UIPlayTween")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Static("current", &P::current)
        .Field("tweenTarget", &P::tweenTarget)
        .Field("tweenGroup", &P::tweenGroupFilter)
        .Field("trigger", &P::trigger)
        .Field("playDirection", &P::playDirection)
        .Field("resetOnPlay", &P::resetOnPlay)
        .Field("resetIfDisabled", &P::resetIfInactive)
        .Field("ifDisabledOnPlay", &P::whenInactive)
        .Field("disableWhenFinished", &P::deactivateWhen)
        .Field("includeChildren", &P::includeChildren)
        .Field("onFinished", &P::onPlayFinished)
        .Field("eventReceiver", &P::messageReceiver)
        .Field("callWhenFinished", &P::finishMessage)
        .Field("mTweens", &P::playingTweens, kRunTime)
        .Field("mStarted", &P::started, kRunTime)
        .Field("mActive", &P::runningCount, kRunTime)
        .Field("mActivated", &P::latched, kRunTime)
        .Constructor(&P::Construct)
        .Method("Awake", &P::Awake, script::kMethodPrivate)
        .Method("Start", &P::Start, script::kMethodPrivate)
        .Method("OnEnable", &P::OnEnable, script::kMethodPrivate)
        .Method("Update", &P::Update, script::kMethodPrivate)
        .Method("OnClick", &P::OnClick, script::kMethodPrivate)
        .Method("OnDoubleClick", &P::OnDoubleClick, script::kMethodPrivate)
        .Method("OnHover", &P::OnHover, script::kMethodPrivate)
        .Method("OnPress", &P::OnPress, script::kMethodPrivate)
        .Method("OnSelect", &P::OnSelect, script::kMethodPrivate)
        .Method("OnToggle", &P::OnToggle)
        .Method("OnDragEnd", &P::OnDragEnd, script::kMethodPrivate)
        .Method("Play", static_cast<void (P::*)(bool)>(&P::Play))
        .Method(kFinishMethod, &P::OnFinished)
        .Method(kToggleMethod, &P::OnToggleChanged);
}
} // namespace zz::ui
