/*
 * Turns hover, press and click messages into a single interface sound. Each handler drops the
 * message while the component is disabled, compares it with the chosen trigger, and ends in Play
 * when the two agree. The hover and press handlers share one latch, so the messages may repeat
 * without replaying the sound.
 */
#include "ui-toolkit/UIPlaySound.h"

#include "engine-api/Audio.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/KiteTools.h"

namespace zz::ui
{
void UIPlaySound::Play()
{
    KiteTools::PlaySound(audioClip, volume, pitch);
}

void UIPlaySound::OnHover(bool isOver)
{
    if (!get_enabled())
        return;
    // The latch is kept for HoverIn alone. It starts false, so the states true, true, false, true
    // play on the first and the fourth; with HoverOut two leave messages in a row play twice.
    if (trigger == SoundTrigger::HoverIn)
    {
        if (latched == isOver)
            return;
        latched = isOver;
    }
    if ((isOver && trigger == SoundTrigger::HoverIn) || (!isOver && trigger == SoundTrigger::HoverOut))
        Play();
}

void UIPlaySound::OnPress(bool isPressed)
{
    if (!get_enabled())
        return;
    if (trigger == SoundTrigger::PressDown)
    {
        if (latched == isPressed)
            return;
        latched = isPressed;
    }
    if ((isPressed && trigger == SoundTrigger::PressDown) || (!isPressed && trigger == SoundTrigger::PressUp))
        Play();
}

void UIPlaySound::OnClick()
{
    if (get_enabled() && trigger == SoundTrigger::Click)
        Play();
}

void UIPlaySound::Register(script::ImageBuilder& image)
{
    // The class before its nested enum, the enum before the field of its type.
    script::ClassBuilder sound = image.Class<UIPlaySound>("", "UIPlaySound").Parent<ZazavEngine::MonoBehaviour>();
    // Scripts see other names than the C++ code, for example OnMouseOver for HoverIn, so the
    // numbers are what ties the two enums together and must stay equal.
    image.Enum<SoundTrigger>("", "UIPlaySound/Trigger")
        .Constant("OnClick", 0)
        .Constant("OnMouseOver", 1)
        .Constant("OnMouseOut", 2)
        .Constant("OnPress", 3)
        .Constant("OnRelease", 4);
    using S = UIPlaySound;
    sound.Field("audioClip", &S::audioClip)
        .Field("trigger", &S::trigger)
        .Field("mIsOver", &S::latched, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("volume", &S::volume)
        .Field("pitch", &S::pitch)
        .Method("Play", &S::Play)
        .Method("OnHover", &S::OnHover, script::kMethodPrivate)
        .Method("OnPress", &S::OnPress, script::kMethodPrivate)
        .Method("OnClick", &S::OnClick, script::kMethodPrivate);
}
} // namespace zz::ui
