/*
 * Computes the value of a colour or float tween at a given fraction and passes it to the script
 * callbacks gathered in the tween's target delegate. Nothing here advances time: the caller
 * supplies the fraction on each step. RegisterTweens describes the types to the script runtime and
 * fills the static class pointers, so the three accessors return null until it has run.
 */
#include "engine-api/UI/Tweens.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::UI::CoroutineTween
{
namespace
{
script::Class* s_ColorCallback = nullptr;
script::Class* s_FloatCallback = nullptr;
script::Class* s_TweenRunner = nullptr;

// An empty native type that gives the generic TweenRunner definition something to be registered
// with.
struct TweenRunnerDefinitionTag : script::Object
{
};

// The arguments are passed as an array of pointers, here to the local copy of the value, which
// lives until the call returns. An exception from a callback comes back through the out parameter
// and is raised again, so it reaches the caller instead of being lost.
template <class V> void Invoke(script::Delegate* target, V value)
{
    void* args[] = {&value};
    script::Object* exception = nullptr;
    script::DelegateInvoke(target, args, &exception);
    if (exception != nullptr)
        script::Raise(exception);
}
} // namespace

script::Class* ColorCallbackClass()
{
    return s_ColorCallback;
}
script::Class* FloatCallbackClass()
{
    return s_FloatCallback;
}
script::Class* TweenRunnerDefinition()
{
    return s_TweenRunner;
}

// Blends all four channels, then puts back the start values of those the mode leaves out. Halfway
// from (1, 0, 0, 1) to (0, 0, 1, 0), All gives (0.5, 0, 0.5, 0.5), Alpha (1, 0, 0, 0.5) and RGB
// (0.5, 0, 0.5, 1).
void ColorTween::TweenValue(float floatPercentage)
{
    if (!ValidTarget())
        return;
    Color c = Color::Lerp(m_StartColor, m_TargetColor, floatPercentage);
    if (m_TweenMode == ColorTweenMode::Alpha)
    {
        c.r = m_StartColor.r;
        c.g = m_StartColor.g;
        c.b = m_StartColor.b;
    }
    else if (m_TweenMode == ColorTweenMode::RGB)
        c.a = m_StartColor.a;
    Invoke(m_Target, c);
}

void ColorTween::AddOnChangedCallback(script::Delegate* callback)
{
    // Combining yields the delegate to keep, so the result has to be stored back; earlier
    // callbacks stay in it.
    m_Target = script::DelegateCombine(m_Target, callback);
}

void FloatTween::TweenValue(float floatPercentage)
{
    if (!ValidTarget())
        return;
    // Limits the fraction to 0 to 1, so the value cannot overshoot: from 10 to 20, 0.25 gives 12.5
    // and 1.5 gives 20.
    const float t = floatPercentage < 0 ? 0 : (floatPercentage > 1 ? 1 : floatPercentage);
    Invoke(m_Target, m_StartValue + (m_TargetValue - m_StartValue) * t);
}

void FloatTween::AddOnChangedCallback(script::Delegate* callback)
{
    m_Target = script::DelegateCombine(m_Target, callback);
}

void RegisterTweens(script::ImageBuilder& image)
{
    constexpr const char* kNs = "ZazavEngine.UI.CoroutineTween";
    using C = ColorTween;
    using F = FloatTween;
    // Registered first because both tween types name it as an interface they implement.
    image.Interface<ITweenValue>(kNs, "ITweenValue");
    // The outer types first: the mode and the callbacks are nested in them.
    script::ClassBuilder color = image.ValueType<C>(kNs, "ColorTween").Implements<ITweenValue>();
    script::ClassBuilder number = image.ValueType<F>(kNs, "FloatTween").Implements<ITweenValue>();
    image.Enum<ColorTweenMode>(kNs, "ColorTween/ColorTweenMode")
        .Constant("All", 0)
        .Constant("RGB", 1)
        .Constant("Alpha", 2);
    // The callback classes are kept so that other code can get them through the accessors above.
    s_ColorCallback = image.Delegate<void(Color)>(kNs, "ColorTween/ColorTweenCallback").Get();
    s_FloatCallback = image.Delegate<void(float)>(kNs, "FloatTween/FloatTweenCallback").Get();
    color.Field("m_Target", &C::m_Target, script::kFieldPrivate)
        .Field("m_StartColor", &C::m_StartColor, script::kFieldPrivate)
        .Field("m_TargetColor", &C::m_TargetColor, script::kFieldPrivate)
        .Field("m_TweenMode", &C::m_TweenMode, script::kFieldPrivate)
        .Field("m_Duration", &C::m_Duration, script::kFieldPrivate)
        .Field("m_IgnoreTimeScale", &C::m_IgnoreTimeScale, script::kFieldPrivate)
        .Property("startColor", &C::get_startColor, &C::set_startColor)
        .Property("targetColor", &C::get_targetColor, &C::set_targetColor)
        .Property("tweenMode", &C::get_tweenMode, &C::set_tweenMode)
        .Property("duration", &C::get_duration, &C::set_duration)
        .Property("ignoreTimeScale", &C::get_ignoreTimeScale, &C::set_ignoreTimeScale)
        .Method("TweenValue", &C::TweenValue)
        .Method("AddOnChangedCallback", &C::AddOnChangedCallback)
        .Method("GetIgnoreTimescale", &C::GetIgnoreTimescale)
        .Method("GetDuration", &C::GetDuration)
        .Method("ValidTarget", &C::ValidTarget);
    number.Field("m_Target", &F::m_Target, script::kFieldPrivate)
        .Field("m_StartValue", &F::m_StartValue, script::kFieldPrivate)
        .Field("m_TargetValue", &F::m_TargetValue, script::kFieldPrivate)
        .Field("m_Duration", &F::m_Duration, script::kFieldPrivate)
        .Field("m_IgnoreTimeScale", &F::m_IgnoreTimeScale, script::kFieldPrivate)
        .Property("startValue", &F::get_startValue, &F::set_startValue)
        .Property("targetValue", &F::get_targetValue, &F::set_targetValue)
        .Property("duration", &F::get_duration, &F::set_duration)
        .Property("ignoreTimeScale", &F::get_ignoreTimeScale, &F::set_ignoreTimeScale)
        .Method("TweenValue", &F::TweenValue)
        .Method("AddOnChangedCallback", &F::AddOnChangedCallback)
        .Method("GetIgnoreTimescale", &F::GetIgnoreTimescale)
        .Method("GetDuration", &F::GetDuration)
        .Method("ValidTarget", &F::ValidTarget);
    // The suffix `1 is the runtime's notation for one type parameter; the open definition is
    // stored, not a closed type.
    s_TweenRunner = image.Class<TweenRunnerDefinitionTag>(kNs, "TweenRunner`1").Generic().Get();
}
} // namespace ZazavEngine::UI::CoroutineTween
