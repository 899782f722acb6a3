#pragma once
// The game's interface sounds: UISound plays one of the audio manager's
// named sounds when its object is clicked, hovered or pressed, as its
// trigger chooses; UIPlaySFXPackage plays one of the game's named sound
// packages the same way. An empty name plays nothing.
#include <cstdint>
#include <string>

#include "engine-api/MonoBehaviour.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "ui-toolkit/UIPlaySound.h"

namespace script
{
class ImageBuilder;
}

namespace zz::game
{
enum class UISoundTrigger : int32_t
{
    Click = 0,
    HoverIn = 1,
    HoverOut = 2,
    PressDown = 3,
    Custom = 4, // the argument-less notification (OnActivate)
    PressUp = 5,
};

class UISound : public ZazavEngine::MonoBehaviour
{
public:
    script::String* soundName = nullptr;
    UISoundTrigger trigger = UISoundTrigger::Click;
    float volume = 1.0f;
    float pitch = 1.0f;

    // The audio manager's player, or a test's recorder in its place.
    static inline void (*playNamed)(const std::string& name, float volume, float pitch) = nullptr;

    void Play();
    void OnHover(bool isOver);
    void OnPress(bool isPressed);
    void OnClick();
    // Plays for trigger 4 whether or not the behaviour is enabled.
    void OnActivate();

    static void Register(script::ImageBuilder& image);
};

// The game's sound-package player, installed by the audio side; unset,
// packages play nothing.
struct SoundPackages
{
    static inline void (*play)(script::String* packageName) = nullptr;
};

class UIPlaySFXPackage : public ZazavEngine::MonoBehaviour
{
public:
    ui::SoundTrigger trigger = ui::SoundTrigger::Click;
    script::String* packageName = nullptr;

    void Play();
    void OnHover(bool isOver);
    void OnPress(bool isPressed);
    void OnClick();

    static void Register(script::ImageBuilder& image);
};
} // namespace zz::game
