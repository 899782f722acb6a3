#pragma once
// Plays the tweens of one group on a target (its own object by default,
// optionally with its children) when the event camera's notification that
// its trigger names arrives: forward, backward, or each tween reversed. Its
// finish list runs once, when the last tween it started has ended; it can
// deactivate the target once every tween ended in a chosen direction.
#include <cstdint>

#include "engine-api/MonoBehaviour.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "ui-toolkit/EventDelegate.h"

namespace script
{
class ImageBuilder;
}
namespace ZazavEngine
{
class GameObject;
}

namespace zz::ui
{
class UITweener;

enum class PlayTrigger : int32_t
{
    Click = 0,
    Hover = 1,
    Press = 2,
    HoverIn = 3,
    HoverOut = 4,
    PressDown = 5,
    PressUp = 6,
    Toggled = 7,
    ToggledOn = 8,
    ToggledOff = 9,
    DoubleClick = 10,
    Selected = 11,
    SelectedOn = 12,
    SelectedOff = 13,
};

enum class PlayDirection : int32_t
{
    Backward = -1,
    Switch = 0, // each tween reverses its own direction
    Forward = 1,
};

enum class WhenInactive : int32_t
{
    Skip = 0,
    ActivateAndPlay = 1,
};

enum class DeactivateWhen : int32_t
{
    AfterBackward = -1,
    Never = 0,
    AfterForward = 1,
};

class UIPlayTween : public ZazavEngine::MonoBehaviour
{
public:
    ZazavEngine::GameObject* tweenTarget = nullptr;
    int32_t tweenGroupFilter = 0;
    PlayTrigger trigger = PlayTrigger::Click;
    PlayDirection playDirection = PlayDirection::Forward;
    bool resetOnPlay = false;
    bool resetIfInactive = false;
    WhenInactive whenInactive = WhenInactive::Skip;
    DeactivateWhen deactivateWhen = DeactivateWhen::Never;
    bool includeChildren = false;
    DelegateList* onPlayFinished = nullptr;
    ZazavEngine::GameObject* messageReceiver = nullptr; // the older form of onPlayFinished
    script::String* finishMessage = nullptr;
    script::ArrayOf<UITweener*> playingTweens{};
    bool started = false;
    int32_t runningCount = 0;
    bool latched = false; // a dual-state trigger last played forward

    // The player whose finish list is running.
    static inline UIPlayTween* current = nullptr; // a registered static

    void Construct();
    void Awake();
    void Start();
    void OnEnable();
    void Update();

    void OnClick();
    void OnDoubleClick();
    void OnHover(bool isOver);
    void OnPress(bool isPressed);
    void OnSelect(bool isSelected);
    void OnToggle(bool isOn);
    // A toggle on the object reports through its change list.
    void OnToggleChanged();
    // The end of a drag replays a latched forward play backward.
    void OnDragEnd();

    void Play(bool forward);
    // Each tween it started calls this once at its end.
    void OnFinished();

    static void Register(script::ImageBuilder& image);

private:
    void PlayDual(bool state, PlayTrigger dual, PlayTrigger on, PlayTrigger off);
};
} // namespace zz::ui
