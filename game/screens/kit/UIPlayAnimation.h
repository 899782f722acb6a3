#pragma once
// Plays an Animation clip through the clip player when the event camera's
// notification that its trigger names arrives. The dual-state triggers
// (hover, press) play only when the state differs from the last one played;
// a drag over or out of the object and a drop replay them as a pointer
// would. Its finish list runs when the clip ends.
#include <cstdint>

#include "engine-api/MonoBehaviour.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/UIPlayTween.h"

namespace script
{
class ImageBuilder;
}
namespace ZazavEngine
{
class Animation;
class GameObject;
} // namespace ZazavEngine

namespace zz::game
{
class DirectionalClipPlayer;
// The animation player's name for the clip player it plays through.
using ClipPlayer = DirectionalClipPlayer;

class UIPlayAnimation : public ZazavEngine::MonoBehaviour
{
public:
    ZazavEngine::Animation* targetAnimation = nullptr;
    script::String* clipName = nullptr;
    ui::PlayTrigger trigger = ui::PlayTrigger::Click;
    ui::PlayDirection playDirection = ui::PlayDirection::Forward;
    bool resetOnPlay = false;
    bool clearSelection = false;
    ui::WhenInactive whenInactive = ui::WhenInactive::Skip;
    ui::DeactivateWhen deactivateWhen = ui::DeactivateWhen::Never;
    ui::DelegateList* onPlayFinished = nullptr;
    ZazavEngine::GameObject* messageReceiver = nullptr; // the older form of onPlayFinished
    script::String* finishMessage = nullptr;
    bool started = false;
    bool latched = false;
    bool dragHighlight = false;

    void Construct();
    void Awake();
    void Start();
    void OnEnable();

    void OnClick();
    void OnDoubleClick();
    void OnHover(bool isOver);
    void OnPress(bool isPressed);
    void OnSelect(bool isSelected);
    void OnToggle(bool isOn);
    void OnDragOver();
    void OnDragOut();
    void OnDrop(ZazavEngine::GameObject* dragged);

    // The public play: only when the direction differs from the last.
    void Play(bool forward) { Play(forward, true); }
    void Play(bool forward, bool onlyIfDifferent);
    void OnFinished();

    static void Register(script::ImageBuilder& image);

private:
    void PlayDual(bool state, ui::PlayTrigger dual, ui::PlayTrigger on, ui::PlayTrigger off);
};
} // namespace zz::game
