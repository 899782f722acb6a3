#pragma once
// Plays an audio clip through the toolkit's interface sound when the event
// camera clicks, hovers or presses the object, as its trigger chooses. A
// hover-in or press-down trigger ignores a repeated equal state, so a
// pointer that stays over the object plays one sound.
#include <cstdint>

#include "engine-api/MonoBehaviour.h"

namespace script
{
class ImageBuilder;
}
namespace ZazavEngine
{
class AudioClip;
}

namespace zz::ui
{
enum class SoundTrigger : int32_t
{
    Click = 0,
    HoverIn = 1,
    HoverOut = 2,
    PressDown = 3,
    PressUp = 4,
};

class UIPlaySound : public ZazavEngine::MonoBehaviour
{
public:
    ZazavEngine::AudioClip* audioClip = nullptr;
    SoundTrigger trigger = SoundTrigger::Click;
    bool latched = false; // the last hover or press state its trigger saw
    float volume = 1.0f;
    float pitch = 1.0f;

    void OnHover(bool isOver);
    void OnPress(bool isPressed);
    void OnClick();
    void Play();

    static void Register(script::ImageBuilder& image);
};
} // namespace zz::ui
