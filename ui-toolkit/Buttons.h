#pragma once
// The button family: components reacting to the event camera's messages on
// their own object (which carries the collider the ray hits). UIButtonColor
// tweens a target's colour between normal, hover and pressed; UIButton adds
// an enabled state with a disabled colour (children desaturated alike) and
// its click list; scale, offset and rotation buttons tween a transform; the
// activate, message and key-navigation buttons act on other objects.
#include "engine-api/Color.h"
#include "engine-api/Input.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Quaternion.h"
#include "engine-api/Vector3.h"
#include "ui-toolkit/EventDelegate.h"

namespace ZazavEngine
{
class GameObject;
class Transform;
} // namespace ZazavEngine

namespace zz::ui
{
class UIWidget;

// The empty base of the toolkit's widget-holding components (the colour
// button among them), so they can be found by one type.
class UIWidgetContainer : public ZazavEngine::MonoBehaviour
{
};

class UIButtonColor : public UIWidgetContainer
{
public:
    ZazavEngine::GameObject* tweenTarget = nullptr;
    ZazavEngine::Color hover{225.0f / 255.0f, 200.0f / 255.0f, 150.0f / 255.0f, 1.0f};
    ZazavEngine::Color pressed{183.0f / 255.0f, 163.0f / 255.0f, 123.0f / 255.0f, 1.0f};
    float duration = 0.2f;
    ZazavEngine::Color mColor{0, 0, 0, 0};
    bool mStarted = false;
    UIWidget* mWidget = nullptr;

    ZazavEngine::Color get_defaultColor();
    void set_defaultColor(ZazavEngine::Color value);
    void Start();
    void Init();

    virtual void OnEnable();
    virtual void OnPress(bool isPressed);
    virtual void OnHover(bool isOver);
    virtual void OnDragOver();
    virtual void OnDragOut();
    virtual void OnSelect(bool isSelected);
    void OnDisable();

    static void RegisterMembers(script::ClassBuilder& b);

protected:
    void TweenTo(ZazavEngine::Color colour);
    bool TargetAlive() const;
};

class UIButton : public UIButtonColor
{
public:
    static constexpr float kDisableTween = 0.15f;

    ZazavEngine::Color disabledColor{0.5f, 0.5f, 0.5f, 1.0f};
    bool dragHighlight = false;
    DelegateList* onClick = nullptr;
    script::ArrayOf<UIWidget*> childWidgets{};
    script::ArrayOf<ZazavEngine::Color> childColors{};
    script::ArrayOf<ZazavEngine::Color> childDisabledColors{};

    static inline UIButton* current = nullptr; // a registered static

    void Construct();
    bool get_isEnabled();
    void set_isEnabled(bool value);
    void UpdateColor(bool enabled, bool immediate);
    void OnClick();

    void OnEnable() override;
    void OnPress(bool isPressed) override;
    void OnHover(bool isOver) override;
    void OnDragOver() override;
    void OnDragOut() override;
    void OnSelect(bool isSelected) override;

    static void RegisterMembers(script::ClassBuilder& b);

private:
    bool DragReacts();
    void ApplyChildState(bool enabled);
};

// Offset, rotation and scale share one shape; Kind picks the value and tween.
enum class ButtonMotion : int32_t
{
    Offset,
    Rotation,
    Scale,
};

class UIButtonTransform : public ZazavEngine::MonoBehaviour
{
public:
    ZazavEngine::Transform* tweenTarget = nullptr;
    ZazavEngine::Vector3 hover{};
    ZazavEngine::Vector3 pressed{};
    float duration = 0.2f;
    ZazavEngine::Vector3 mStartVector{};
    ZazavEngine::Quaternion mStartRotation{0, 0, 0, 1};
    bool mStarted = false;

    void Start() { Init(); }
    void OnEnable();
    void OnDisable();
    void OnPress(bool isPressed);
    void OnHover(bool isOver);
    void OnSelect(bool isSelected);

protected:
    explicit UIButtonTransform(ButtonMotion m) : motion(m) {}
    void Init();
    void TweenToStart();
    void TweenToHover();
    void TweenToPressed();

private:
    ButtonMotion motion;
};

class UIButtonScale final : public UIButtonTransform
{
public:
    UIButtonScale() : UIButtonTransform(ButtonMotion::Scale)
    {
        hover = {1.1f, 1.1f, 1.1f};
        pressed = {1.05f, 1.05f, 1.05f};
    }
};
class UIButtonOffset final : public UIButtonTransform
{
public:
    UIButtonOffset() : UIButtonTransform(ButtonMotion::Offset) { pressed = {2.0f, -2.0f, 0.0f}; }
};
class UIButtonRotation final : public UIButtonTransform
{
public:
    UIButtonRotation() : UIButtonTransform(ButtonMotion::Rotation) {}
};

class UIButtonActivate final : public ZazavEngine::MonoBehaviour
{
public:
    ZazavEngine::GameObject* target = nullptr;
    bool state = true;
    void OnClick();
};

enum class MessageTrigger : int32_t
{
    Click = 0,
    HoverOn = 1,
    HoverOff = 2,
    Press = 3,
    Release = 4,
    DoubleClick = 5,
};

class UIButtonMessage final : public ZazavEngine::MonoBehaviour
{
public:
    ZazavEngine::GameObject* target = nullptr;
    script::String* functionName = nullptr;
    MessageTrigger trigger = MessageTrigger::Click;
    bool includeChildren = false;
    bool mStarted = false;

    void Start() { mStarted = true; }
    void OnEnable();
    void OnHover(bool isOver);
    void OnPress(bool isPressed);
    void OnSelect(bool isSelected);
    void OnClick();
    void OnDoubleClick();
    void Send();
};

class UIButtonKeys final : public ZazavEngine::MonoBehaviour
{
public:
    bool startsSelected = false;
    UIButtonKeys* selectOnClick = nullptr;
    UIButtonKeys* selectOnUp = nullptr;
    UIButtonKeys* selectOnDown = nullptr;
    UIButtonKeys* selectOnLeft = nullptr;
    UIButtonKeys* selectOnRight = nullptr;

    void Start();
    void OnKey(ZazavEngine::KeyCode key);
    void OnClick();

private:
    bool Usable(UIButtonKeys* keys);
    bool Select(UIButtonKeys* keys);
};

void RegisterButtons(script::ImageBuilder& image);
} // namespace zz::ui
