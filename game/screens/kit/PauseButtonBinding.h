#pragma once
// Binds a toolkit button to the game's pause controller (the game main's
// pause watcher) and the resume button of the pause screen. The battle
// state and the controller are reached through PauseControl, which the
// game's image points at the game main; tests install a recording one.
#include <cstdint>

#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class ImageBuilder;
}
namespace ZazavEngine
{
class Component;
}
namespace zz::ui
{
class UIButton;
}

namespace zz::game
{
class PauseControl
{
public:
    virtual ~PauseControl() = default;
    virtual bool HasRoster() = 0;
    virtual int32_t BattleMode() = 0;
    virtual void Pause(bool user, int32_t mode) = 0;
    virtual void PauseDefault() = 0;
    virtual void Resume() = 0;
    virtual void CloseAndResume() = 0;
    // The game main's controller unless a test installed another; never null.
    static PauseControl& Get();
    static void Install(PauseControl* control) { installed = control; }

private:
    static inline PauseControl* installed = nullptr;
};

// Posts the button-pressed event (903) with the pressed object's name.
void PostButtonPressed(ZazavEngine::Component* pressed);

class PauseButtonBinding final : public script::Object
{
public:
    static constexpr int32_t kButtonPressedEvent = 903;

    ZazavEngine::Component* owner = nullptr;
    ui::UIButton* button = nullptr;
    int32_t kind = 0;
    bool alternate = false;

    static PauseButtonBinding* New(ZazavEngine::Component* owner, int32_t kind, bool alternate);
    // Shown: the button's click runs this binding; hidden: no click handler.
    void Show(bool visible);
    void OnClick();

    static void Register(script::ImageBuilder& image);
};
} // namespace zz::game
