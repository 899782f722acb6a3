#pragma once
// The base of every toolkit tween: a factor running from 0 to 1 over a
// duration after an optional delay, on the toolkit's real time or the
// engine's scaled time, once, looping or back and forth; eased, passed
// through an animation curve and handed to the derived tween's OnUpdate. A
// one-shot run announces its end through onFinished and an optional message.
// NaN or infinite durations and delays count as 0 (bundles are outside data).
#include <cstdint>

#include "engine-api/MonoBehaviour.h"
#include "ui-toolkit/EventDelegate.h"

namespace ZazavEngine
{
class AnimationCurve;
class GameObject;
} // namespace ZazavEngine

namespace zz::ui
{
enum class TweenMethod : int32_t
{
    Linear = 0,
    EaseIn = 1,
    EaseOut = 2,
    EaseInOut = 3,
    BounceIn = 4,
    BounceOut = 5,
};

enum class TweenStyle : int32_t
{
    Once = 0,
    Loop = 1,
    PingPong = 2,
};

class UITweener : public ZazavEngine::MonoBehaviour
{
public:
    TweenMethod method = TweenMethod::Linear;
    TweenStyle style = TweenStyle::Once;
    ZazavEngine::AnimationCurve* animationCurve = nullptr;
    bool ignoreTimeScale = true;
    float delay = 0.0f;
    float duration = 1.0f;
    bool steeperCurves = false;
    int32_t tweenGroup = 0;
    DelegateList* onFinished = nullptr;
    ZazavEngine::GameObject* eventReceiver = nullptr;
    script::String* callWhenFinished = nullptr;
    bool mStarted = false;
    float mStartTime = 0.0f;
    float mDuration = 0.0f;
    float mAmountPerDelta = 1000.0f;
    float mFactor = 0.0f;

    // The tween whose finish callbacks are running.
    static inline UITweener* current = nullptr; // a registered static: the collector sees it

    // The new component's values (the managed constructor).
    void Construct();

    // What the derived tween means by the shaped factor.
    virtual void OnUpdate(float factor, bool isFinished) = 0;
    virtual void SetStartToCurrentValue() {}
    virtual void SetEndToCurrentValue() {}

    float get_amountPerDelta();
    float get_tweenFactor() const { return mFactor; }
    void set_tweenFactor(float value);
    int32_t get_direction() const { return mAmountPerDelta < 0.0f ? -1 : 1; }

    void Start() { Update(); }
    void Update();
    void OnDisable() { mStarted = false; }
    void Sample(float factor, bool isFinished);
    void PlayForward() { Play(true); }
    void PlayReverse() { Play(false); }
    static constexpr const char* kPlayObsolete = "Use PlayForward() instead";
    void Play() { Play(true); }
    void Play(bool forward);
    void ResetToBeginning();
    void Toggle();

    // Adds or reuses the tween of that class on go and plays it forward
    // from 0 (the class's own Begin then sets from and to).
    static UITweener* Begin(script::Class* tweenClass, ZazavEngine::GameObject* go, float duration);
    template <class T> static T* Begin(ZazavEngine::GameObject* go, float seconds)
    {
        return static_cast<T*>(Begin(script::ClassOf<T>(), go, seconds));
    }

    static float Bounce(float x);
    // The eased factor before the curve (the shape of method).
    static float Ease(TweenMethod method, bool steeper, float v);
    static float SafeSeconds(float seconds);

    // The older names.
    void ApplyFactor(float factor, bool isFinished) { OnUpdate(factor, isFinished); }
    void CaptureFrom() { SetStartToCurrentValue(); }
    void CaptureTo() { SetEndToCurrentValue(); }
    TweenMethod easingMethod() const { return method; }
    TweenStyle playStyle() const { return style; }

    static void Register(script::ImageBuilder& image, script::ClassBuilder& b);

private:
    void Finish();
};
} // namespace zz::ui
