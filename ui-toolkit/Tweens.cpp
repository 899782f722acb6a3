#include "ui-toolkit/Tweens.h"

#include "ui-toolkit/KiteMath.h"

#include <cmath>

#include "engine-api/Audio.h"
#include "engine-api/Camera.h"
#include "engine-api/ComponentAttributes.h"
#include "engine-api/Debug.h"
#include "engine-api/GameObject.h"
#include "engine-api/Material.h"
#include "engine-api/Renderer.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/KiteToolsGeneric.h"
#include "ui-toolkit/UIRect.h"
#include "ui-toolkit/UITable.h"
#include "ui-toolkit/UIWidget.h"

namespace zz::ui
{
namespace
{
using ZazavEngine::Color;
using ZazavEngine::Object;
using ZazavEngine::Quaternion;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

bool Alive(Object* o)
{
    return Object::op_Implicit(o);
}

Vector3 Mix(Vector3 a, Vector3 b, float f)
{
    return {a.x * (1.0f - f) + b.x * f, a.y * (1.0f - f) + b.y * f, a.z * (1.0f - f) + b.z * f};
}

// Halves go to the even neighbour; NaN and the out-of-range give the nearest end.
int32_t RoundToEven(float v)
{
    if (std::isnan(v))
        return 0;
    const float r = std::nearbyint(v);
    if (r >= 2147483520.0f)
        return INT32_MAX;
    if (r <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(r);
}

// A finite colour: a NaN from a bundle's curve never reaches a target.
Color Finite(Color c)
{
    auto f = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    return {f(c.r), f(c.g), f(c.b), f(c.a)};
}

void FindTargets(ZazavEngine::Component* self, ColourTargets& t)
{
    t.targetsFound = true;
    t.targetWidget = self->GetComponent<UIWidget>();
    auto* renderer = self->GetComponent<ZazavEngine::Renderer>();
    if (Alive(renderer))
        t.targetMaterial = renderer->get_material();
    t.targetLight = self->GetComponent<ZazavEngine::Light>();
    if (!Alive(t.targetWidget) && !Alive(t.targetMaterial) && !Alive(t.targetLight))
        t.targetWidget = self->GetComponentInChildren<UIWidget>();
}

Color CurrentColour(ColourTargets& t)
{
    if (Alive(t.targetWidget))
        return t.targetWidget->color;
    if (Alive(t.targetLight))
        return t.targetLight->get_color();
    if (Alive(t.targetMaterial))
        return t.targetMaterial->get_color();
    return {0, 0, 0, 1};
}

void WriteColour(ColourTargets& t, Color c)
{
    c = Finite(c);
    if (Alive(t.targetWidget))
        t.targetWidget->set_color(c);
    if (Alive(t.targetMaterial))
        t.targetMaterial->set_color(c);
    if (Alive(t.targetLight))
    {
        t.targetLight->set_color(c);
        t.targetLight->set_enabled(c.r + c.g + c.b > 0.01f);
    }
}

// The table step: the nearest table above asks for a new layout; with no
// table the request is dropped.
template <class T> void TableStep(T& tween)
{
    if (!Alive(tween.cachedTable))
    {
        tween.cachedTable = FindInParents<UITable>(tween.get_gameObject());
        if (!Alive(tween.cachedTable))
        {
            tween.cachedTable = nullptr;
            tween.repositionTable = false;
            return;
        }
    }
    tween.cachedTable->set_repositionNow(true);
}

template <class T> T* BeginOn(ZazavEngine::GameObject* go, float duration)
{
    return UITweener::Begin<T>(go, duration);
}

template <class T> void FinishAtOnce(T* tween, float duration)
{
    if (!(UITweener::SafeSeconds(duration) > 0.0f))
    {
        tween->Sample(1.0f, true);
        tween->set_enabled(false);
    }
}
} // namespace

// ---- Alpha

float TweenAlpha::get_value()
{
    if (!Alive(cachedRect))
    {
        cachedRect = GetComponent<UIRect>();
        if (!Alive(cachedRect))
            cachedRect = GetComponentInChildren<UIRect>();
    }
    return Alive(cachedRect) ? cachedRect->get_alpha() : 0.0f;
}

void TweenAlpha::set_value(float v)
{
    get_value();
    if (Alive(cachedRect) && std::isfinite(v))
        cachedRect->set_alpha(v);
}

void TweenAlpha::OnUpdate(float factor, bool)
{
    set_value(from + (to - from) * Clamp01(factor));
}

TweenAlpha* TweenAlpha::Begin(ZazavEngine::GameObject* go, float duration, float alpha)
{
    TweenAlpha* t = BeginOn<TweenAlpha>(go, duration);
    t->from = t->get_value();
    t->to = alpha;
    FinishAtOnce(t, duration);
    return t;
}

// ---- Colour

Color TweenColor::get_value()
{
    if (!targetsFound)
        FindTargets(this, *this);
    return CurrentColour(*this);
}

void TweenColor::set_value(Color v)
{
    if (!targetsFound)
        FindTargets(this, *this);
    WriteColour(*this, v);
}

void TweenColor::OnUpdate(float factor, bool)
{
    set_value(Color::Lerp(from, to, Clamp01(factor)));
}

TweenColor* TweenColor::Begin(ZazavEngine::GameObject* go, float duration, Color colour)
{
    TweenColor* t = BeginOn<TweenColor>(go, duration);
    t->from = t->get_value();
    t->to = colour;
    FinishAtOnce(t, duration);
    return t;
}

// ---- Saturation and value

void TweenSatValMod::Find()
{
    FindTargets(this, *this);
    baseColor = CurrentColour(*this);
}

Vector2 TweenSatValMod::get_value()
{
    if (!targetsFound)
        Find();
    if (!Alive(targetWidget) && !Alive(targetLight) && !Alive(targetMaterial))
        return {0, 0};
    if (ColorHsvHooks::colorToHsv == nullptr)
        return {0, 0};
    float hsva[4];
    ColorHsvHooks::colorToHsv(CurrentColour(*this), hsva);
    return {hsva[1], hsva[2]};
}

void TweenSatValMod::set_value(Vector2 v)
{
    if (!targetsFound)
        Find();
    if (ColorHsvHooks::colorToHsv == nullptr || ColorHsvHooks::hsvToColor == nullptr)
        return;
    if (!std::isfinite(v.x) || !std::isfinite(v.y))
        return;
    float hsva[4];
    ColorHsvHooks::colorToHsv(baseColor, hsva);
    Color c = ColorHsvHooks::hsvToColor(hsva[0], hsva[1] * v.x, hsva[2] * v.y, hsva[3]);
    c.a = CurrentColour(*this).a;
    WriteColour(*this, c);
}

void TweenSatValMod::OnUpdate(float factor, bool)
{
    set_value({from.x * (1.0f - factor) + to.x * factor, from.y * (1.0f - factor) + to.y * factor});
}

TweenSatValMod* TweenSatValMod::Begin(ZazavEngine::GameObject* go, float duration, float saturation, float value)
{
    TweenSatValMod* t = BeginOn<TweenSatValMod>(go, duration);
    t->from = t->get_value();
    t->to = {saturation, value};
    FinishAtOnce(t, duration);
    return t;
}

// ---- Cameras

float TweenFieldOfView::get_value()
{
    if (!Alive(cachedCamera))
        cachedCamera = GetComponent<ZazavEngine::Camera>();
    return Alive(cachedCamera) ? cachedCamera->get_fieldOfView() : 0.0f;
}

void TweenFieldOfView::set_value(float v)
{
    get_value();
    if (Alive(cachedCamera) && std::isfinite(v))
        cachedCamera->set_fieldOfView(v);
}

TweenFieldOfView* TweenFieldOfView::Begin(ZazavEngine::GameObject* go, float duration, float fieldOfView)
{
    TweenFieldOfView* t = BeginOn<TweenFieldOfView>(go, duration);
    t->from = t->get_value();
    t->to = fieldOfView;
    FinishAtOnce(t, duration);
    return t;
}

float TweenOrthographicSize::get_value()
{
    if (!Alive(cachedCamera))
        cachedCamera = GetComponent<ZazavEngine::Camera>();
    return Alive(cachedCamera) ? cachedCamera->get_orthographicSize() : 0.0f;
}

void TweenOrthographicSize::set_value(float v)
{
    get_value();
    if (Alive(cachedCamera) && std::isfinite(v))
        cachedCamera->set_orthographicSize(v);
}

TweenOrthographicSize* TweenOrthographicSize::Begin(ZazavEngine::GameObject* go, float duration, float size)
{
    TweenOrthographicSize* t = BeginOn<TweenOrthographicSize>(go, duration);
    t->from = t->get_value();
    t->to = size;
    FinishAtOnce(t, duration);
    return t;
}

// ---- Width and height

int32_t TweenWidth::get_value()
{
    if (!Alive(cachedWidget))
        cachedWidget = GetComponent<UIWidget>();
    return Alive(cachedWidget) ? cachedWidget->get_width() : 0;
}

void TweenWidth::set_value(int32_t v)
{
    get_value();
    if (Alive(cachedWidget))
        cachedWidget->set_width(v);
}

void TweenWidth::OnUpdate(float factor, bool)
{
    set_value(RoundToEven(float(from) * (1.0f - factor) + float(to) * factor));
    if (repositionTable)
        TableStep(*this);
}

TweenWidth* TweenWidth::Begin(UIWidget* widget, float duration, int32_t width)
{
    if (widget == nullptr)
        script::RaiseNullReference(nullptr);
    TweenWidth* t = BeginOn<TweenWidth>(widget->get_gameObject(), duration);
    t->from = widget->get_width();
    t->to = width;
    FinishAtOnce(t, duration);
    return t;
}

int32_t TweenHeight::get_value()
{
    if (!Alive(cachedWidget))
        cachedWidget = GetComponent<UIWidget>();
    return Alive(cachedWidget) ? cachedWidget->get_height() : 0;
}

void TweenHeight::set_value(int32_t v)
{
    get_value();
    if (Alive(cachedWidget))
        cachedWidget->set_height(v);
}

void TweenHeight::OnUpdate(float factor, bool)
{
    set_value(RoundToEven(float(from) * (1.0f - factor) + float(to) * factor));
    if (repositionTable)
        TableStep(*this);
}

TweenHeight* TweenHeight::Begin(UIWidget* widget, float duration, int32_t height)
{
    if (widget == nullptr)
        script::RaiseNullReference(nullptr);
    TweenHeight* t = BeginOn<TweenHeight>(widget->get_gameObject(), duration);
    t->from = widget->get_height();
    t->to = height;
    FinishAtOnce(t, duration);
    return t;
}

// ---- Position, rotation, scale

void TweenPosition::Awake()
{
    cachedRect = GetComponent<UIRect>();
}

Vector3 TweenPosition::get_value()
{
    if (!Alive(cachedTransform))
        cachedTransform = get_transform();
    return cachedTransform->get_localPosition();
}

void TweenPosition::set_value(Vector3 v)
{
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        return;
    if (!Alive(cachedTransform))
        cachedTransform = get_transform();
    // An anchored rectangle moves by whole units with its anchors, or they
    // would pull it back on their next update.
    if (Alive(cachedRect) && cachedRect->isAnchoredAny())
    {
        const Vector3 now = cachedTransform->get_localPosition();
        KiteMath::MoveRect(cachedRect, v.x - now.x, v.y - now.y);
        return;
    }
    cachedTransform->set_localPosition(v);
}

void TweenPosition::OnUpdate(float factor, bool)
{
    set_value(Mix(from, to, factor));
}

TweenPosition* TweenPosition::Begin(ZazavEngine::GameObject* go, float duration, Vector3 position)
{
    TweenPosition* t = BeginOn<TweenPosition>(go, duration);
    t->from = t->get_value();
    t->to = position;
    FinishAtOnce(t, duration);
    return t;
}

Quaternion TweenRotation::get_value()
{
    if (!Alive(cachedTransform))
        cachedTransform = get_transform();
    return cachedTransform->get_localRotation();
}

void TweenRotation::set_value(Quaternion v)
{
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.w))
        return;
    if (!Alive(cachedTransform))
        cachedTransform = get_transform();
    cachedTransform->set_localRotation(v);
}

void TweenRotation::OnUpdate(float factor, bool)
{
    set_value(Quaternion::Slerp(Quaternion::Euler(from), Quaternion::Euler(to), factor));
}

void TweenRotation::SetStartToCurrentValue()
{
    from = get_value().get_eulerAngles();
}
void TweenRotation::SetEndToCurrentValue()
{
    to = get_value().get_eulerAngles();
}
void TweenRotation::SetCurrentValueToStart()
{
    set_value(Quaternion::Euler(from));
}
void TweenRotation::SetCurrentValueToEnd()
{
    set_value(Quaternion::Euler(to));
}

TweenRotation* TweenRotation::Begin(ZazavEngine::GameObject* go, float duration, Quaternion rotation)
{
    TweenRotation* t = BeginOn<TweenRotation>(go, duration);
    t->from = t->get_value().get_eulerAngles();
    t->to = rotation.get_eulerAngles();
    FinishAtOnce(t, duration);
    return t;
}

Vector3 TweenScale::get_value()
{
    if (!Alive(cachedTransform))
        cachedTransform = get_transform();
    return cachedTransform->get_localScale();
}

void TweenScale::set_value(Vector3 v)
{
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        return;
    if (!Alive(cachedTransform))
        cachedTransform = get_transform();
    cachedTransform->set_localScale(v);
}

void TweenScale::OnUpdate(float factor, bool)
{
    set_value(Mix(from, to, factor));
    if (repositionTable)
        TableStep(*this);
}

TweenScale* TweenScale::Begin(ZazavEngine::GameObject* go, float duration, Vector3 scale)
{
    TweenScale* t = BeginOn<TweenScale>(go, duration);
    t->from = t->get_value();
    t->to = scale;
    FinishAtOnce(t, duration);
    return t;
}

// ---- Whole pose

void TweenTransform::OnUpdate(float factor, bool isFinished)
{
    if (!Alive(to))
        return;
    if (!Alive(cachedTransform))
        cachedTransform = get_transform();
    if (!startCaptured)
    {
        startCaptured = true;
        startPosition = cachedTransform->get_position();
        startRotation = cachedTransform->get_rotation();
        startScale = cachedTransform->get_localScale();
    }
    if (!std::isfinite(factor))
        return;
    const bool hasFrom = Alive(from);
    const Vector3 aPosition = hasFrom ? from->get_position() : startPosition;
    const Vector3 aScale = hasFrom ? from->get_localScale() : startScale;
    const Quaternion aRotation = hasFrom ? from->get_rotation() : startRotation;
    cachedTransform->set_position(Mix(aPosition, to->get_position(), factor));
    cachedTransform->set_localScale(Mix(aScale, to->get_localScale(), factor));
    cachedTransform->set_rotation(Quaternion::Slerp(aRotation, to->get_rotation(), factor));
    if (parentWhenFinished && isFinished)
        cachedTransform->set_parent(to);
}

TweenTransform* TweenTransform::Begin(ZazavEngine::GameObject* go, float duration, ZazavEngine::Transform* target)
{
    return Begin(go, duration, nullptr, target);
}

TweenTransform* TweenTransform::Begin(ZazavEngine::GameObject* go, float duration, ZazavEngine::Transform* source,
                                      ZazavEngine::Transform* target)
{
    TweenTransform* t = BeginOn<TweenTransform>(go, duration);
    t->from = source;
    t->to = target;
    FinishAtOnce(t, duration);
    return t;
}

// ---- Volume

ZazavEngine::AudioSource* TweenVolume::get_audioSource()
{
    if (!Alive(audioSource))
    {
        audioSource = GetComponent<ZazavEngine::AudioSource>();
        if (!Alive(audioSource))
        {
            ZazavEngine::Debug::LogError(script::StringNew(kNoSourceError), this);
            set_enabled(false);
            return nullptr;
        }
    }
    return audioSource;
}

float TweenVolume::get_value()
{
    ZazavEngine::AudioSource* source = get_audioSource();
    return source != nullptr ? source->get_volume() : 0.0f;
}

void TweenVolume::set_value(float v)
{
    ZazavEngine::AudioSource* source = get_audioSource();
    if (source == nullptr || !std::isfinite(v))
        return;
    source->set_volume(v);
    source->set_enabled(source->get_volume() > 0.01f);
}

void TweenVolume::OnUpdate(float factor, bool)
{
    set_value(from * (1.0f - factor) + to * factor);
}

TweenVolume* TweenVolume::Begin(ZazavEngine::GameObject* go, float duration, float volume)
{
    TweenVolume* t = BeginOn<TweenVolume>(go, duration);
    t->from = t->get_value();
    t->to = volume;
    // As every other tween: the requested volume is in place at return.
    FinishAtOnce(t, duration);
    return t;
}

// ---- Registration

namespace
{
constexpr uint32_t kRunTime = script::kFieldPrivate | script::kFieldNotSerialized;
constexpr const char* kValueObsolete = "Use 'value' instead";
constexpr const char* kCaptureFromMenu = "Set 'From' to current value";
constexpr const char* kCaptureToMenu = "Set 'To' to current value";
constexpr const char* kApplyFromMenu = "Assume value of 'From'";
constexpr const char* kApplyToMenu = "Assume value of 'To'";

template <const char* const* Text> script::Object* MenuItem()
{
    return ZazavEngine::MethodMenuItemAttribute::New(*Text);
}

// The editor's commands on a tween that has all four.
template <class T> void MenuCommands(script::ClassBuilder& b)
{
    b.Method("SetStartToCurrentValue", &T::SetStartToCurrentValue)
        .template Attribute<ZazavEngine::MethodMenuItemAttribute>(&MenuItem<&kCaptureFromMenu>)
        .Method("SetEndToCurrentValue", &T::SetEndToCurrentValue)
        .template Attribute<ZazavEngine::MethodMenuItemAttribute>(&MenuItem<&kCaptureToMenu>)
        .Method("ApplyFrom", &T::ApplyFrom)
        .template Attribute<ZazavEngine::MethodMenuItemAttribute>(&MenuItem<&kApplyFromMenu>)
        .Method("ApplyTo", &T::ApplyTo)
        .template Attribute<ZazavEngine::MethodMenuItemAttribute>(&MenuItem<&kApplyToMenu>);
}

template <class T, class V> void ValueMembers(script::ClassBuilder& b, const char* olderName, bool menuCommands)
{
    b.Field("from", &T::from).Field("to", &T::to).Property("value", &T::get_value, &T::set_value);
    if (menuCommands)
        MenuCommands<T>(b);
    else
        b.Method("SetStartToCurrentValue", &T::SetStartToCurrentValue)
            .Method("SetEndToCurrentValue", &T::SetEndToCurrentValue);
    if (olderName != nullptr)
        b.Property(olderName, &T::get_value, &T::set_value)
            .template Attribute<script::ObsoleteAttribute>([]() -> script::Object*
                                                  { return script::ObsoleteAttribute::New(kValueObsolete); });
    (void)sizeof(V);
}

void TargetFields(script::ClassBuilder& b)
{
    b.Field("mFound", &ColourTargets::targetsFound, kRunTime)
        .Field("mWidget", &ColourTargets::targetWidget, kRunTime)
        .Field("mMat", &ColourTargets::targetMaterial, kRunTime)
        .Field("mLight", &ColourTargets::targetLight, kRunTime);
}
} // namespace

void RegisterTweens(script::ImageBuilder& image)
{
    using ZazavEngine::MonoBehaviour;
    script::ClassBuilder base = image.Class<UITweener>("", "UITweener").Parent<MonoBehaviour>().Abstract();
    UITweener::Register(image, base);

    script::ClassBuilder alpha = image.Class<TweenAlpha>("", "TweenAlpha").Parent<UITweener>();
    ValueMembers<TweenAlpha, float>(alpha, "alpha", false);
    alpha.Field("mRect", &TweenAlpha::cachedRect, kRunTime);

    script::ClassBuilder colour = image.Class<TweenColor>("", "TweenColor").Parent<UITweener>();
    ValueMembers<TweenColor, Color>(colour, "color", true);
    TargetFields(colour);

    script::ClassBuilder satVal = image.Class<TweenSatValMod>("", "TweenSatValMod").Parent<UITweener>();
    ValueMembers<TweenSatValMod, Vector2>(satVal, nullptr, true);
    TargetFields(satVal);
    satVal.Field("mBaseColor", &TweenSatValMod::baseColor, kRunTime);

    script::ClassBuilder fov = image.Class<TweenFieldOfView>("", "TweenFieldOfView").Parent<UITweener>();
    ValueMembers<TweenFieldOfView, float>(fov, "fov", true);
    fov.Field("mCam", &TweenFieldOfView::cachedCamera, kRunTime);

    script::ClassBuilder ortho = image.Class<TweenOrthographicSize>("", "TweenOrthoSize").Parent<UITweener>();
    ValueMembers<TweenOrthographicSize, float>(ortho, "orthoSize", false);
    ortho.Field("mCam", &TweenOrthographicSize::cachedCamera, kRunTime);

    script::ClassBuilder width = image.Class<TweenWidth>("", "TweenWidth").Parent<UITweener>();
    ValueMembers<TweenWidth, int32_t>(width, "width", true);
    width.Field("repositionTable", &TweenWidth::repositionTable)
        .Field("mWidget", &TweenWidth::cachedWidget, kRunTime)
        .Field("mTable", &TweenWidth::cachedTable, kRunTime);

    script::ClassBuilder height = image.Class<TweenHeight>("", "TweenHeight").Parent<UITweener>();
    ValueMembers<TweenHeight, int32_t>(height, "height", true);
    height.Field("repositionTable", &TweenHeight::repositionTable)
        .Field("mWidget", &TweenHeight::cachedWidget, kRunTime)
        .Field("mTable", &TweenHeight::cachedTable, kRunTime);

    script::ClassBuilder position = image.Class<TweenPosition>("", "TweenPosition").Parent<UITweener>();
    ValueMembers<TweenPosition, Vector3>(position, "position", true);
    position.Field("mTrans", &TweenPosition::cachedTransform, kRunTime)
        .Field("mRect", &TweenPosition::cachedRect, kRunTime)
        .Method("Awake", &TweenPosition::Awake, script::kMethodPrivate);

    script::ClassBuilder rotation = image.Class<TweenRotation>("", "TweenRotation").Parent<UITweener>();
    rotation.Field("from", &TweenRotation::from)
        .Field("to", &TweenRotation::to)
        .Field("mTrans", &TweenRotation::cachedTransform, kRunTime)
        .Property("value", &TweenRotation::get_value, &TweenRotation::set_value);
    MenuCommands<TweenRotation>(rotation);
    rotation.Property("rotation", &TweenRotation::get_value, &TweenRotation::set_value)
        .Attribute<script::ObsoleteAttribute>([]() -> script::Object*
                                              { return script::ObsoleteAttribute::New(kValueObsolete); });

    script::ClassBuilder scale = image.Class<TweenScale>("", "TweenScale").Parent<UITweener>();
    ValueMembers<TweenScale, Vector3>(scale, "scale", true);
    scale.Field("repositionTable", &TweenScale::repositionTable)
        .Field("mTrans", &TweenScale::cachedTransform, kRunTime)
        .Field("mTable", &TweenScale::cachedTable, kRunTime);

    image.Class<TweenTransform>("", "TweenTransform")
        .Parent<UITweener>()
        .Field("from", &TweenTransform::from)
        .Field("to", &TweenTransform::to)
        .Field("parentWhenFinished", &TweenTransform::parentWhenFinished)
        .Field("mTrans", &TweenTransform::cachedTransform, kRunTime)
        .Field("mPos", &TweenTransform::startPosition, kRunTime)
        .Field("mRot", &TweenTransform::startRotation, kRunTime)
        .Field("mScale", &TweenTransform::startScale, kRunTime);

    script::ClassBuilder volume = image.Class<TweenVolume>("", "TweenVolume").Parent<UITweener>();
    ValueMembers<TweenVolume, float>(volume, "volume", false);
    volume.Field("mSource", &TweenVolume::audioSource, kRunTime);
}
} // namespace zz::ui
