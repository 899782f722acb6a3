#pragma once

// ZazavEngine.UI.CoroutineTween: the colour and float tween values and the
// runner that plays one of them as a coroutine on an owning behaviour.
// Tween values are copied on assignment; the runner's coroutine works on
// its own copy. A tween's target is a multicast callback (colour or float),
// made by the first AddOnChangedCallback.
//
// The coroutine: a target that is not valid ends it at once; otherwise each
// frame it adds the frame time (unscaled when ignoreTimeScale), applies the
// clamped fraction and yields, and applies 1 when the time is used up, so a
// duration of 0 or less applies only the end value.

#include <cstdint>

#include "engine-api/Color.h"
#include "engine-api/Debug.h"
#include "engine-api/GameObject.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/TimeScreen.h"
#include "platform/scriptruntime/ScriptCoroutine.h"
#include "platform/scriptruntime/ScriptReflection.h"

namespace script
{
class Delegate;
class ImageBuilder;
} // namespace script

namespace ZazavEngine::UI::CoroutineTween
{
script::Class* ColorCallbackClass();
script::Class* FloatCallbackClass();
script::Class* TweenRunnerDefinition();
constexpr const char* kNoCoroutineContainer = "Coroutine container not configured... did you forget to call Init?";

// ZazavEngine.UI.CoroutineTween.ITweenValue: what a runner plays. The two
// tween values implement it as value types; the runner's C++ template reads
// the same members directly.
struct ITweenValue
{
};

enum class ColorTweenMode : int32_t
{
    All = 0,
    RGB = 1,
    Alpha = 2,
};

struct ColorTween
{
    script::Delegate* m_Target = nullptr;
    Color m_StartColor{0, 0, 0, 0};
    Color m_TargetColor{0, 0, 0, 0};
    ColorTweenMode m_TweenMode = ColorTweenMode::All;
    float m_Duration = 0;
    bool m_IgnoreTimeScale = false;

    Color get_startColor() const { return m_StartColor; }
    void set_startColor(Color v) { m_StartColor = v; }
    Color get_targetColor() const { return m_TargetColor; }
    void set_targetColor(Color v) { m_TargetColor = v; }
    ColorTweenMode get_tweenMode() const { return m_TweenMode; }
    void set_tweenMode(ColorTweenMode v) { m_TweenMode = v; }
    float get_duration() const { return m_Duration; }
    void set_duration(float v) { m_Duration = v; }
    bool get_ignoreTimeScale() const { return m_IgnoreTimeScale; }
    void set_ignoreTimeScale(bool v) { m_IgnoreTimeScale = v; }

    void TweenValue(float floatPercentage);
    void AddOnChangedCallback(script::Delegate* callback);
    bool GetIgnoreTimescale() const { return m_IgnoreTimeScale; }
    float GetDuration() const { return m_Duration; }
    bool ValidTarget() const { return m_Target != nullptr; }
};

struct FloatTween
{
    script::Delegate* m_Target = nullptr;
    float m_StartValue = 0;
    float m_TargetValue = 0;
    float m_Duration = 0;
    bool m_IgnoreTimeScale = false;

    float get_startValue() const { return m_StartValue; }
    void set_startValue(float v) { m_StartValue = v; }
    float get_targetValue() const { return m_TargetValue; }
    void set_targetValue(float v) { m_TargetValue = v; }
    float get_duration() const { return m_Duration; }
    void set_duration(float v) { m_Duration = v; }
    bool get_ignoreTimeScale() const { return m_IgnoreTimeScale; }
    void set_ignoreTimeScale(bool v) { m_IgnoreTimeScale = v; }

    void TweenValue(float floatPercentage);
    void AddOnChangedCallback(script::Delegate* callback);
    bool GetIgnoreTimescale() const { return m_IgnoreTimeScale; }
    float GetDuration() const { return m_Duration; }
    bool ValidTarget() const { return m_Target != nullptr; }
};

// One C++ instantiation per tween type; an instance of "TweenRunner`1".
template <class T> class TweenRunner final : public script::Object
{
public:
    MonoBehaviour* m_CoroutineContainer = nullptr;
    script::Object* m_Tween = nullptr; // the running coroutine's enumerator

    static TweenRunner* New() { return static_cast<TweenRunner*>(script::ObjectNewOrRaise(ScriptInflatedClass())); }

    void Init(MonoBehaviour* coroutineContainer) { m_CoroutineContainer = coroutineContainer; }

    void StartTween(T info)
    {
        if (m_CoroutineContainer == nullptr)
        {
            Debug::LogWarning(script::StringNew(kNoCoroutineContainer));
            return;
        }
        StopTween();
        if (!m_CoroutineContainer->get_gameObject()->get_activeInHierarchy())
        {
            info.TweenValue(1.0f);
            return;
        }
        script::IEnumerator routine = Start(info, info.m_Target);
        m_Tween = routine.Get();
        m_CoroutineContainer->StartCoroutine(routine);
    }

    void StopTween()
    {
        if (m_Tween == nullptr)
            return;
        m_CoroutineContainer->StopCoroutine(script::IEnumerator(m_Tween));
        m_Tween = nullptr;
    }

    // target is the copy's callback, kept here so the collector sees it
    // while the coroutine waits.
    static script::IEnumerator Start(T tweenInfo, script::Delegate*& target)
    {
        if (!tweenInfo.ValidTarget())
            co_return;
        float elapsed = 0;
        while (elapsed < tweenInfo.GetDuration())
        {
            elapsed += tweenInfo.GetIgnoreTimescale() ? Time::get_unscaledDeltaTime() : Time::get_deltaTime();
            float percentage = elapsed / tweenInfo.GetDuration();
            percentage = percentage < 0 ? 0 : (percentage > 1 ? 1 : percentage);
            tweenInfo.TweenValue(percentage);
            co_yield nullptr;
        }
        tweenInfo.TweenValue(1.0f);
        (void)target;
    }

    static script::Class* ScriptInflatedClass()
    {
        script::Class* arguments[] = {script::detail::ClassOfValue<T>()};
        script::detail::ErasedInflateDesc d{sizeof(TweenRunner), script::detail::FactoryFor<TweenRunner>(),
                                            script::detail::CorlibPrimitive(script::kTypeObject), &Members};
        return script::detail::InflateErased(TweenRunnerDefinition(), arguments, 1, d);
    }

private:
    static void Members(script::ClassBuilder& b)
    {
        b.Field("m_CoroutineContainer", &TweenRunner::m_CoroutineContainer, script::kFieldFamily)
            .Field("m_Tween", &TweenRunner::m_Tween, script::kFieldFamily);
    }
};

void RegisterTweens(script::ImageBuilder& image);
} // namespace ZazavEngine::UI::CoroutineTween
