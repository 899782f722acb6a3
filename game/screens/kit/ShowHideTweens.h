#pragma once
// ShowHideTweens plays the tweens of its show group (50) on and below its
// object when the piece is shown and those of its hide group (51) when it
// is hidden, and reports how long the longest of each lasts so the screen
// opener can wait for it. Tweens inactive at its start are never played.
// ResumeButton is the pause screen's button: a click resumes the game,
// then announces the press (903 with the button's name).
#include <cstdint>

#include "engine-api/MonoBehaviour.h"
#include "game/screens/widgets/GatedButton.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class ImageBuilder;
}
namespace zz::ui
{
class UITweener;
}

namespace zz::game
{
class ShowHideTweens : public ZazavEngine::MonoBehaviour
{
public:
    int32_t showGroup = 50;
    int32_t hideGroup = 51;
    float showDuration = 0.0f;
    float hideDuration = 0.0f;
    script::ArrayOf<ui::UITweener*> showTweens{};
    script::ArrayOf<ui::UITweener*> hideTweens{};

    void Start();
    void PlayShow() { Play(showTweens); }
    void PlayHide() { Play(hideTweens); }
    float get_showDuration() const { return showDuration; }
    float get_hideDuration() const { return hideDuration; }

    static void Register(script::ImageBuilder& image);

private:
    static void Play(script::ArrayOf<ui::UITweener*> tweens);
};

class ResumeButton : public GatedButton
{
public:
    void OnClick();
    static void Register(script::ImageBuilder& image);
};
} // namespace zz::game
