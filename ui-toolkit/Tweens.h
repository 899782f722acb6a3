/*
 * Blends between two stored ends on each update and hands the result to the animated object. The
 * base calls OnUpdate with the eased factor; in most of these classes it ends in set_value, the
 * same setter that ApplyFrom and ApplyTo use to jump straight to an end. Data also flows the other
 * way: SetStartToCurrentValue and SetEndToCurrentValue overwrite an end with what get_value reads
 * from the object. The static Begin functions take the object, a duration and the destination, and
 * return the tween. Targets are kept as raw pointers, which a destroyed object does not clear.
 */
#pragma once
// The toolkit's tweens: each animates one property of its own object (a
// rectangle's alpha, a colour, a camera's field of view or orthographic
// size, a widget's width or height, the local position, rotation or scale,
// the whole pose toward other transforms, an audio source's volume, a
// colour's saturation and value) from `from` to `to` on the tween base's
// eased factor. Targets are looked up on first use and again once destroyed.
#include "engine-api/Color.h"
#include "engine-api/Quaternion.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector3.h"
#include "ui-toolkit/UITweener.h"

namespace ZazavEngine
{
class AudioSource;
class Camera;
class Light;
class Material;
class Transform;
} // namespace ZazavEngine

namespace zz::ui
{
class UIRect;
class UIWidget;
class UITable;

// The game's colour conversions (its ColorUtil), installed by the game: the
// toolkit sits below the game. Without them the saturation tween reads
// (0, 0) and writes nothing.
struct ColorHsvHooks
{
    // Writes its result into the caller's array, which must have room for four floats. The alpha
    // travels along as the fourth, so it can be handed back to hsvToColor. Both hooks are inline
    // statics: one pair serves the whole program and is null until it is installed, so test before
    // calling.
    static inline void (*colorToHsv)(ZazavEngine::Color colour, float hsva[4]) = nullptr;
    static inline ZazavEngine::Color (*hsvToColor)(float h, float s, float v, float a) = nullptr;
};

// Both ends start at 1, so until one of them is changed ApplyFrom and ApplyTo pass the same alpha
// to set_value.
class TweenAlpha final : public UITweener
{
public:
    float from = 1.0f;
    float to = 1.0f;
    UIRect* cachedRect = nullptr;

    float get_value();
    void set_value(float v);
    void OnUpdate(float factor, bool isFinished) override;
    // Replaces the configured start with the alpha the rectangle has now; the earlier value of
    // from is lost.
    void SetStartToCurrentValue() override { from = get_value(); }
    void SetEndToCurrentValue() override { to = get_value(); }
    void ApplyFrom() { set_value(from); }
    void ApplyTo() { set_value(to); }
    static TweenAlpha* Begin(ZazavEngine::GameObject* go, float duration, float alpha);
};

// The colour targets the colour tweens share (registered fields of each).
class ColourTargets : public UITweener
{
public:
    // Kept apart from the pointers because three null pointers alone could not tell a search that
    // found nothing from one that has not been made.
    bool targetsFound = false;
    UIWidget* targetWidget = nullptr;
    ZazavEngine::Material* targetMaterial = nullptr;
    ZazavEngine::Light* targetLight = nullptr;
};

// The ends are whole colours including alpha, so a tween meant to change only the tint needs the
// same alpha in both from and to.
class TweenColor final : public ColourTargets
{
public:
    ZazavEngine::Color from{1, 1, 1, 1};
    ZazavEngine::Color to{1, 1, 1, 1};

    ZazavEngine::Color get_value();
    void set_value(ZazavEngine::Color v);
    void OnUpdate(float factor, bool isFinished) override;
    void SetStartToCurrentValue() override { from = get_value(); }
    void SetEndToCurrentValue() override { to = get_value(); }
    void ApplyFrom() { set_value(from); }
    void ApplyTo() { set_value(to); }
    // Easily confused with SetStartToCurrentValue, which runs the other way: this one writes from
    // into the object, that one writes the object's value into from. It does the same as
    // ApplyFrom.
    void SetCurrentValueToStart() { set_value(from); }
    void SetCurrentValueToEnd() { set_value(to); }
    static TweenColor* Begin(ZazavEngine::GameObject* go, float duration, ZazavEngine::Color colour);
};

// Tweens a pair of numbers instead of a colour, so set_value has to build a colour from the pair
// before a target can take it, and get_value has to take one apart. Both directions depend on the
// ColorHsvHooks.
class TweenSatValMod final : public ColourTargets
{
public:
    ZazavEngine::Vector2 from{1, 1};
    ZazavEngine::Vector2 to{0.5f, 0.5f};
    ZazavEngine::Color baseColor{0, 0, 0, 1};

    ZazavEngine::Vector2 get_value();
    void set_value(ZazavEngine::Vector2 v);
    void OnUpdate(float factor, bool isFinished) override;
    void SetStartToCurrentValue() override { from = get_value(); }
    void SetEndToCurrentValue() override { to = get_value(); }
    void ApplyFrom() { set_value(from); }
    void ApplyTo() { set_value(to); }
    void SetCurrentValueToStart() { set_value(from); }
    void SetCurrentValueToEnd() { set_value(to); }
    static TweenSatValMod* Begin(ZazavEngine::GameObject* go, float duration, float saturation, float value);

private:
    // Returns nothing, so what it finds can reach get_value and set_value only through members.
    void Find();
};

class TweenFieldOfView final : public UITweener
{
public:
    float from = 45.0f;
    float to = 45.0f;
    ZazavEngine::Camera* cachedCamera = nullptr;

    float get_value();
    void set_value(float v);
    // The weighted form gives exactly from at factor 0 and exactly to at factor 1. The factor is
    // not clamped, so an easing that overshoots carries on past the end: from 45 to 60 at 1.2
    // gives -9 + 72 = 63. The finished flag plays no part here.
    void OnUpdate(float factor, bool isFinished) override { set_value(from * (1.0f - factor) + to * factor); }
    void SetStartToCurrentValue() override { from = get_value(); }
    void SetEndToCurrentValue() override { to = get_value(); }
    void ApplyFrom() { set_value(from); }
    void ApplyTo() { set_value(to); }
    void SetCurrentValueToStart() { set_value(from); }
    void SetCurrentValueToEnd() { set_value(to); }
    static TweenFieldOfView* Begin(ZazavEngine::GameObject* go, float duration, float fieldOfView);
};

class TweenOrthographicSize final : public UITweener
{
public:
    float from = 1.0f;
    float to = 1.0f;
    ZazavEngine::Camera* cachedCamera = nullptr;

    float get_value();
    void set_value(float v);
    // The same unclamped blend as for the field of view: from 5 to 10 at 0.25 gives 3.75 + 2.5 =
    // 6.25.
    void OnUpdate(float factor, bool isFinished) override { set_value(from * (1.0f - factor) + to * factor); }
    void SetStartToCurrentValue() override { from = get_value(); }
    void SetEndToCurrentValue() override { to = get_value(); }
    void ApplyFrom() { set_value(from); }
    void ApplyTo() { set_value(to); }
    static TweenOrthographicSize* Begin(ZazavEngine::GameObject* go, float duration, float size);
};

// Width and height: whole units, halves to the even neighbour.
class TweenWidth final : public UITweener
{
public:
    // The ends are integers while the blend between them is not. From 100 to 105 the midpoint
    // 102.5 becomes 102, and from 100 to 103 the midpoint 101.5 becomes 102 as well.
    int32_t from = 100;
    int32_t to = 100;
    bool repositionTable = false;
    UITable* cachedTable = nullptr;
    UIWidget* cachedWidget = nullptr;

    int32_t get_value();
    void set_value(int32_t v);
    void OnUpdate(float factor, bool isFinished) override;
    void SetStartToCurrentValue() override { from = get_value(); }
    void SetEndToCurrentValue() override { to = get_value(); }
    void ApplyFrom() { set_value(from); }
    void ApplyTo() { set_value(to); }
    void SetCurrentValueToStart() { set_value(from); }
    void SetCurrentValueToEnd() { set_value(to); }
    // Takes the widget itself and not a game object as most other Begin functions do, so the
    // caller must already have the component.
    static TweenWidth* Begin(UIWidget* widget, float duration, int32_t width);
};

// Mirrors TweenWidth member for member, so a change to the rounding or the table handling of one
// most likely belongs in both.
class TweenHeight final : public UITweener
{
public:
    int32_t from = 100;
    int32_t to = 100;
    bool repositionTable = false;
    UITable* cachedTable = nullptr;
    UIWidget* cachedWidget = nullptr;

    int32_t get_value();
    void set_value(int32_t v);
    void OnUpdate(float factor, bool isFinished) override;
    void SetStartToCurrentValue() override { from = get_value(); }
    void SetEndToCurrentValue() override { to = get_value(); }
    void ApplyFrom() { set_value(from); }
    void ApplyTo() { set_value(to); }
    void SetCurrentValueToStart() { set_value(from); }
    void SetCurrentValueToEnd() { set_value(to); }
    static TweenHeight* Begin(UIWidget* widget, float duration, int32_t height);
};

class TweenPosition final : public UITweener
{
public:
    // Both ends default to the origin, not to where the object stands. Fill them, or capture them
    // with SetStartToCurrentValue, before ApplyFrom or ApplyTo, or the object is sent to zero.
    ZazavEngine::Vector3 from{};
    ZazavEngine::Vector3 to{};
    ZazavEngine::Transform* cachedTransform = nullptr;
    UIRect* cachedRect = nullptr;

    void Awake();
    ZazavEngine::Vector3 get_value();
    void set_value(ZazavEngine::Vector3 v);
    void OnUpdate(float factor, bool isFinished) override;
    void SetStartToCurrentValue() override { from = get_value(); }
    void SetEndToCurrentValue() override { to = get_value(); }
    void ApplyFrom() { set_value(from); }
    void ApplyTo() { set_value(to); }
    void SetCurrentValueToStart() { set_value(from); }
    void SetCurrentValueToEnd() { set_value(to); }
    static TweenPosition* Begin(ZazavEngine::GameObject* go, float duration, ZazavEngine::Vector3 position);
};

// Stores its ends as three numbers but reads and writes the object as a quaternion, so capturing
// and applying an end each need a conversion and cannot be the one-line assignments of the other
// tweens. A quaternion does not keep full turns: an end of 370 degrees, once applied and captured
// again, does not come back as 370.
class TweenRotation final : public UITweener
{
public:
    ZazavEngine::Vector3 from{};
    ZazavEngine::Vector3 to{};
    ZazavEngine::Transform* cachedTransform = nullptr;

    ZazavEngine::Quaternion get_value();
    void set_value(ZazavEngine::Quaternion v);
    void OnUpdate(float factor, bool isFinished) override;
    void SetStartToCurrentValue() override;
    void SetEndToCurrentValue() override;
    void SetCurrentValueToStart();
    void SetCurrentValueToEnd();
    // Goes through SetCurrentValueToStart, not set_value, so the conversion from the stored angles
    // stays in one place.
    void ApplyFrom() { SetCurrentValueToStart(); }
    void ApplyTo() { SetCurrentValueToEnd(); }
    static TweenRotation* Begin(ZazavEngine::GameObject* go, float duration, ZazavEngine::Quaternion rotation);
};

class TweenScale final : public UITweener
{
public:
    // One, not zero, is the neutral scale; a zero default would collapse the object as soon as an
    // end was applied.
    ZazavEngine::Vector3 from{1, 1, 1};
    ZazavEngine::Vector3 to{1, 1, 1};
    bool repositionTable = false;
    UITable* cachedTable = nullptr;
    ZazavEngine::Transform* cachedTransform = nullptr;

    ZazavEngine::Vector3 get_value();
    void set_value(ZazavEngine::Vector3 v);
    void OnUpdate(float factor, bool isFinished) override;
    void SetStartToCurrentValue() override { from = get_value(); }
    void SetEndToCurrentValue() override { to = get_value(); }
    void ApplyFrom() { set_value(from); }
    void ApplyTo() { set_value(to); }
    void SetCurrentValueToStart() { set_value(from); }
    void SetCurrentValueToEnd() { set_value(to); }
    static TweenScale* Begin(ZazavEngine::GameObject* go, float duration, ZazavEngine::Vector3 scale);
};

// Its ends are other transforms held by pointer, not values, so they can move or be destroyed
// while the tween runs. It has no value accessors and overrides neither SetStartToCurrentValue nor
// SetEndToCurrentValue, so those calls get the base's behaviour.
class TweenTransform final : public UITweener
{
public:
    ZazavEngine::Transform* from = nullptr;
    ZazavEngine::Transform* to = nullptr;
    bool parentWhenFinished = false;
    // Returns a reference to parentWhenFinished, so a caller can write through it as well as read
    // it.
    bool& reparentOnFinish() { return parentWhenFinished; }
    ZazavEngine::Transform* cachedTransform = nullptr;
    ZazavEngine::Vector3 startPosition{};
    // The identity rotation; four zeros would not be a valid rotation.
    ZazavEngine::Quaternion startRotation{0, 0, 0, 1};
    ZazavEngine::Vector3 startScale{1, 1, 1};
    // Tells whether the three start fields hold a captured pose. Their defaults cannot show it,
    // since an object may really stand at the origin, unrotated and at scale one.
    bool startCaptured = false;

    void OnUpdate(float factor, bool isFinished) override;
    static TweenTransform* Begin(ZazavEngine::GameObject* go, float duration, ZazavEngine::Transform* to);
    static TweenTransform* Begin(ZazavEngine::GameObject* go, float duration, ZazavEngine::Transform* from,
                                 ZazavEngine::Transform* to);
};

class TweenVolume final : public UITweener
{
public:
    static constexpr const char* kNoSourceError = "TweenVolume needs an AudioSource on the same object";

    float from = 1.0f;
    float to = 1.0f;
    ZazavEngine::AudioSource* audioSource = nullptr;

    ZazavEngine::AudioSource* get_audioSource();
    float get_value();
    void set_value(float v);
    void OnUpdate(float factor, bool isFinished) override;
    void SetStartToCurrentValue() override { from = get_value(); }
    void SetEndToCurrentValue() override { to = get_value(); }
    void ApplyFrom() { set_value(from); }
    void ApplyTo() { set_value(to); }
    static TweenVolume* Begin(ZazavEngine::GameObject* go, float duration, float volume);
};

// The single entry point for registering this family: unlike UIAnchor and UIAtlas, the classes
// above have no Register of their own.
void RegisterTweens(script::ImageBuilder& image);
} // namespace zz::ui
