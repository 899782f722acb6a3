/*
 * Advances a tween's factor, shapes it and hands it on. Update adds elapsed time multiplied by a
 * signed rate to mFactor, wraps or reflects it according to the style, and calls Sample, which
 * eases the value, passes it through the curve and calls OnUpdate. The sign of mAmountPerDelta is
 * the direction of play, so Play, Toggle and the ping-pong turns work by changing it. A run of
 * style Once that leaves the 0 to 1 range is clamped, sampled a last time, disabled and passed to
 * Finish, which runs the callbacks.
 */
#include "ui-toolkit/UITweener.h"

#include <cmath>

#include "engine-api/AnimationCurve.h"
#include "engine-api/GameObject.h"
#include "engine-api/TimeScreen.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/RealTime.h"

namespace zz::ui
{
namespace
{
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Two keys joined with slope 1 form a straight line from (0, 0) to (1, 1), so the default curve
// leaves the eased value as it is.
ZazavEngine::AnimationCurve* DefaultCurve()
{
    using ZazavEngine::Keyframe;
    auto keys = script::ArrayOf<Keyframe>::New(2);
    keys[0] = Keyframe::Make(0.0f, 0.0f, 0.0f, 1.0f);
    keys[1] = Keyframe::Make(1.0f, 1.0f, 1.0f, 0.0f);
    auto* curve = script::New<ZazavEngine::AnimationCurve>();
    curve->ConstructWithKeys(keys);
    return curve;
}
} // namespace

float UITweener::SafeSeconds(float seconds)
{
    return std::isfinite(seconds) ? seconds : 0.0f;
}

// Fills in only what is missing, which lets Begin and Finish call it on a tween that already has a
// curve and callbacks.
void UITweener::Construct()
{
    if (animationCurve == nullptr)
        animationCurve = DefaultCurve();
    if (onFinished == nullptr)
        onFinished = DelegateList::New();
}

// Caches the rate and works it out again only when duration has changed: 2 seconds give 0.5 per
// second, and zero or less gives 1000. A fresh rate is positive, so Play calls this before it
// applies the direction.
float UITweener::get_amountPerDelta()
{
    const float seconds = SafeSeconds(duration);
    if (seconds != mDuration || std::isnan(mDuration))
    {
        mDuration = seconds;
        mAmountPerDelta = std::fabs(seconds > 0.0f ? 1.0f / seconds : 1000.0f);
    }
    return mAmountPerDelta;
}

void UITweener::set_tweenFactor(float value)
{
    mFactor = std::isnan(value) ? 0.0f : Clamp01(value);
}

void UITweener::Update()
{
    const float delta = ignoreTimeScale ? RealTime::get_deltaTime() : ZazavEngine::Time::get_deltaTime();
    const float time = ignoreTimeScale ? RealTime::get_time() : ZazavEngine::Time::get_time();
    if (!mStarted)
    {
        // The delay is counted from the first Update after a start. OnDisable clears mStarted, so
        // enabling the tween again waits through the delay once more.
        mStarted = true;
        mStartTime = time + SafeSeconds(delay);
    }
    if (time < mStartTime)
        return;
    // At a duration of 2 seconds, a frame of 0.02 seconds adds 0.01. In reverse the rate is
    // negative and the factor falls.
    mFactor += delta * get_amountPerDelta();
    if (!std::isfinite(mFactor))
        mFactor = 0.0f; // a broken clock does not poison the tween
    if (style == TweenStyle::PingPong)
    {
        if (mFactor > 1.0f)
        {
            // Reflects the overshoot instead of dropping it: 1.2 becomes 0.8 and the direction
            // turns.
            mFactor = 1.0f - (mFactor - std::floor(mFactor));
            mAmountPerDelta = -mAmountPerDelta;
        }
        else if (mFactor < 0.0f)
        {
            // The same at the lower end: -0.2 becomes 0.2 and the tween runs forward again.
            mFactor = -mFactor;
            mFactor -= std::floor(mFactor);
            mAmountPerDelta = -mAmountPerDelta;
        }
    }
    else if (style == TweenStyle::Loop && mFactor > 1.0f)
    {
        // Keeps the overshoot, so 1.3 continues at 0.3 and the loop does not lose time.
        mFactor -= std::floor(mFactor);
    }
    const float seconds = SafeSeconds(duration);
    // A Once run ends when the factor passes beyond 0 or 1, not when it lands on it. A duration of
    // 0 skips this branch and finishes on its first active Update.
    if (style != TweenStyle::Once || (seconds != 0.0f && mFactor >= 0.0f && mFactor <= 1.0f))
    {
        Sample(mFactor, false);
        return;
    }
    mFactor = Clamp01(mFactor);
    Sample(mFactor, true);
    // Disabled before Finish, so a callback that plays this tween again has the last word on
    // whether it is enabled.
    if (seconds == 0.0f || (mFactor == 1.0f && mAmountPerDelta > 0.0f) || (mFactor == 0.0f && mAmountPerDelta < 0.0f))
        set_enabled(false);
    Finish();
}

void UITweener::Finish()
{
    Construct();
    UITweener* previous = current;
    current = this;
    // Callbacks may add entries: they land in the fresh list, ahead of the
    // carried-over ones.
    DelegateList* taken = onFinished;
    // Once onFinished points to the new list, this tween no longer refers to the old one, so it is
    // rooted against collection while its callbacks run.
    script::Rooted<script::Object> keepTaken(taken);
    onFinished = DelegateList::New();
    EventDelegate::Execute(taken);
    // The same entries are carried over (a copy would lose a raw callback).
    for (int32_t i = 0; i < taken->get_Count(); ++i)
    {
        EventDelegate* entry = taken->get_Item(i);
        // Null entries count as present and are dropped. An entry equal to one that a callback has
        // just added is not added a second time.
        bool present = entry == nullptr;
        for (int32_t j = 0; j < onFinished->get_Count() && !present; ++j)
        {
            EventDelegate* other = onFinished->get_Item(j);
            present = other != nullptr && other->Equals(entry);
        }
        if (!present)
        {
            entry->oneShot = false;
            onFinished->Add(entry);
        }
    }
    if (ZazavEngine::Object::op_Implicit(eventReceiver) && callWhenFinished != nullptr &&
        callWhenFinished->Length() > 0)
        eventReceiver->SendMessage(callWhenFinished, this, ZazavEngine::SendMessageOptions::DontRequireReceiver);
    current = previous; // none outside a finish; the outer tween's in a nested one
}

// Four parabolas, each shifted to its own centre. For x = 0.6 the second applies: 0.054546 squared
// times 7.5625 plus 0.75 gives about 0.7725. At x = 1 the last one ends on 1.
float UITweener::Bounce(float x)
{
    if (x < 0.363636f)
        return 7.5685f * x * x;
    if (x < 0.727272f)
    {
        x -= 0.545454f;
        return 7.5625f * x * x + 0.75f;
    }
    if (x < 0.90909f)
    {
        x -= 0.818181f;
        return 7.5625f * x * x + 0.9375f;
    }
    x -= 0.9545454f;
    return 7.5625f * x * x + 0.984375f;
}

// Maps 0 to 1 onto 0 to 1 before the curve is applied. At v = 0.5, EaseIn gives about 0.293, or
// 0.086 when steeper; EaseOut gives about 0.707, or 0.914 when steeper.
float UITweener::Ease(TweenMethod m, bool steeper, float v)
{
    switch (m)
    {
    case TweenMethod::EaseIn:
        v = 1.0f - std::sin(kHalfPi * (1.0f - v));
        if (steeper)
            v *= v;
        return v;
    case TweenMethod::EaseOut:
        v = std::sin(kHalfPi * v);
        if (steeper)
        {
            v = 1.0f - v;
            v = 1.0f - v * v;
        }
        return v;
    case TweenMethod::EaseInOut:
        if (steeper)
        {
            // Works on the distance from the middle and restores the side through the sign. For v
            // = 0.25, w goes -0.5, 0.5, 0.75, and the result is -0.375 + 0.5 = 0.125.
            float w = v * 2.0f - 1.0f;
            const float sign = w < 0.0f ? -1.0f : 1.0f;
            w = 1.0f - std::fabs(w);
            w = 1.0f - w * w;
            return sign * w * 0.5f + 0.5f;
        }
        return v - std::sin(v * kTwoPi) / kTwoPi;
    case TweenMethod::BounceIn:
        return Bounce(v);
    case TweenMethod::BounceOut:
        // Bounce run backwards and upside down: v = 0.4 gives 1 - Bounce(0.6), about 0.2275.
        return 1.0f - Bounce(1.0f - v);
    default:
        return v;
    }
}

// The factor is clamped before easing, but the curve's result is not, so a curve may overshoot 0
// or 1 on purpose.
void UITweener::Sample(float factor, bool isFinished)
{
    float v = Ease(method, steeperCurves, std::isnan(factor) ? 0.0f : Clamp01(factor));
    if (animationCurve != nullptr)
        v = animationCurve->Evaluate(v);
    if (!std::isfinite(v))
        v = 0.0f; // a bundle's broken curve
    OnUpdate(v, isFinished);
}

// Sets the direction and keeps the current factor, so reversing halfway goes back from there.
// Update is called at once so that the tween does not wait for the next frame.
void UITweener::Play(bool forward)
{
    mAmountPerDelta = std::fabs(get_amountPerDelta());
    if (!forward)
        mAmountPerDelta = -mAmountPerDelta;
    set_enabled(true);
    Update();
}

// The beginning depends on the direction: a reversed tween restarts from 1. The value is shown
// immediately, and the enabled state is left alone.
void UITweener::ResetToBeginning()
{
    mStarted = false;
    mFactor = mAmountPerDelta < 0.0f ? 1.0f : 0.0f;
    Sample(mFactor, false);
}

// Past 0 the current direction is reversed; at 0 there is nothing to go back to, so the tween runs
// forward.
void UITweener::Toggle()
{
    if (mFactor > 0.0f)
        mAmountPerDelta = -get_amountPerDelta();
    else
        mAmountPerDelta = std::fabs(get_amountPerDelta());
    set_enabled(true);
}

// A reused component keeps its method, delay, time source and onFinished entries; the style, curve
// and message receiver are reset here. A null object raises a null reference.
UITweener* UITweener::Begin(script::Class* tweenClass, ZazavEngine::GameObject* go, float seconds)
{
    if (go == nullptr)
        script::RaiseNullReference(nullptr);
    auto* tween = static_cast<UITweener*>(go->GetComponent(script::ClassGetSystemType(tweenClass)));
    if (!ZazavEngine::Object::op_Implicit(tween))
        tween = static_cast<UITweener*>(go->AddComponent(script::ClassGetSystemType(tweenClass)));
    tween->Construct();
    tween->mStarted = false;
    tween->duration = seconds;
    tween->mFactor = 0.0f;
    // Read after duration is assigned, so the rate matches the new length, and made positive in
    // case the reused tween was running in reverse.
    tween->mAmountPerDelta = std::fabs(tween->get_amountPerDelta());
    tween->style = TweenStyle::Once;
    tween->animationCurve = DefaultCurve();
    tween->eventReceiver = nullptr;
    tween->callWhenFinished = nullptr;
    tween->set_enabled(true);
    // With no time to run, the end value is applied right here and the tween is disabled. This
    // path does not go through Finish.
    if (!(SafeSeconds(seconds) > 0.0f))
    {
        tween->Sample(1.0f, true);
        tween->set_enabled(false);
    }
    return tween;
}

void UITweener::Register(script::ImageBuilder& image, script::ClassBuilder& b)
{
    using T = UITweener;
    image.Enum<TweenMethod>("", "UITweener/Method")
        .Constant("Linear", 0)
        .Constant("EaseIn", 1)
        .Constant("EaseOut", 2)
        .Constant("EaseInOut", 3)
        .Constant("BounceIn", 4)
        .Constant("BounceOut", 5);
    image.Enum<TweenStyle>("", "UITweener/Style").Constant("Once", 0).Constant("Loop", 1).Constant("PingPong", 2);
    // The strings are the script-side names. Play has two overloads, so each needs a cast to say
    // which one is registered.
    b.Field("method", &T::method)
        .Field("style", &T::style)
        .Field("animationCurve", &T::animationCurve)
        .Field("ignoreTimeScale", &T::ignoreTimeScale)
        .Field("delay", &T::delay)
        .Field("duration", &T::duration)
        .Field("steeperCurves", &T::steeperCurves)
        .Field("tweenGroup", &T::tweenGroup)
        .Field("onFinished", &T::onFinished)
        .Field("eventReceiver", &T::eventReceiver)
        .Field("callWhenFinished", &T::callWhenFinished)
        .Field("mStarted", &T::mStarted, script::kFieldPrivate)
        .Field("mStartTime", &T::mStartTime, script::kFieldPrivate)
        .Field("mDuration", &T::mDuration, script::kFieldPrivate)
        .Field("mAmountPerDelta", &T::mAmountPerDelta, script::kFieldPrivate)
        .Field("mFactor", &T::mFactor, script::kFieldPrivate)
        .Static("current", &T::current)
        .Constructor(&T::Construct)
        .Property("amountPerDelta", &T::get_amountPerDelta)
        .Property("tweenFactor", &T::get_tweenFactor, &T::set_tweenFactor)
        .Property("direction", &T::get_direction)
        .Method("Start", &T::Start, script::kMethodPrivate)
        .Method("Update", &T::Update, script::kMethodPrivate)
        .Method("OnDisable", &T::OnDisable, script::kMethodPrivate)
        .Method("Sample", &T::Sample)
        .Method("PlayForward", &T::PlayForward)
        .Method("PlayReverse", &T::PlayReverse)
        .Method("Play", static_cast<void (T::*)(bool)>(&T::Play))
        .Method("Play", static_cast<void (T::*)()>(&T::Play))
        .Attribute<script::ObsoleteAttribute>([]() -> script::Object*
                                              { return script::ObsoleteAttribute::New(UITweener::kPlayObsolete); })
        .Method("ResetToBeginning", &T::ResetToBeginning)
        .Method("Toggle", &T::Toggle);
}
} // namespace zz::ui
