#include "game/screens/kit/UISound.h"

#include <string>

#include "engine-api/CommonClasses.h"
#include "game/services/audio/AudioManager.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
namespace
{
bool Empty(script::String* s)
{
    return s == nullptr || s->Length() == 0;
}

template <const char* Path> script::Object* Menu()
{
    auto* menu = script::New<ZazavEngine::ComponentMenuAttribute>();
    menu->Construct(script::StringNew(Path));
    return menu;
}
constexpr char kSoundMenu[] = "Game/UISound";
constexpr char kPackageMenu[] = "Game/UIPlaySFXPackage";

std::string Utf8(script::String* s)
{
    const char16_t* c = script::StringChars(s);
    std::string out;
    for (int32_t i = 0; i < s->Length(); ++i)
        out += char(c[i] < 0x80 ? c[i] : '?'); // sound names are ASCII keys
    return out;
}
} // namespace

void UISound::Play()
{
    if (Empty(soundName))
        return;
    if (playNamed != nullptr)
    {
        playNamed(Utf8(soundName), volume, pitch);
        return;
    }
    AudioManager* audio = AudioManager::get_Instance();
    if (audio == nullptr)
        return;
    audio->PlaySound(Utf8(soundName), nullptr, false, false, volume, pitch);
}

void UISound::OnHover(bool isOver)
{
    if (!get_enabled())
        return;
    if ((isOver && trigger == UISoundTrigger::HoverIn) || (!isOver && trigger == UISoundTrigger::HoverOut))
        Play();
}

void UISound::OnPress(bool isPressed)
{
    if (!get_enabled())
        return;
    if ((isPressed && trigger == UISoundTrigger::PressDown) || (!isPressed && trigger == UISoundTrigger::PressUp))
        Play();
}

void UISound::OnClick()
{
    if (get_enabled() && trigger == UISoundTrigger::Click)
        Play();
}

void UISound::OnActivate()
{
    if (trigger == UISoundTrigger::Custom)
        Play();
}

void UIPlaySFXPackage::Play()
{
    if (!Empty(packageName) && SoundPackages::play != nullptr)
        SoundPackages::play(packageName);
}

void UIPlaySFXPackage::OnHover(bool isOver)
{
    if (!get_enabled())
        return;
    if ((isOver && trigger == ui::SoundTrigger::HoverIn) || (!isOver && trigger == ui::SoundTrigger::HoverOut))
        Play();
}

void UIPlaySFXPackage::OnPress(bool isPressed)
{
    if (!get_enabled())
        return;
    if ((isPressed && trigger == ui::SoundTrigger::PressDown) || (!isPressed && trigger == ui::SoundTrigger::PressUp))
        Play();
}

void UIPlaySFXPackage::OnClick()
{
    if (get_enabled() && trigger == ui::SoundTrigger::Click)
        Play();
}

void UISound::Register(script::ImageBuilder& image)
{
    image.Enum<UISoundTrigger>("", "UISoundTrigger")
        .Constant("Click", 0)
        .Constant("HoverIn", 1)
        .Constant("HoverOut", 2)
        .Constant("PressDown", 3)
        .Constant("Activate", 4)
        .Constant("PressUp", 5);
    using S = UISound;
    image.Class<UISound>("", "UISound")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Attribute<ZazavEngine::ComponentMenuAttribute>(&Menu<kSoundMenu>)
        .Field("soundName", &S::soundName)
        .Field("trigger", &S::trigger)
        .Field("volume", &S::volume)
        .Field("pitch", &S::pitch)
        .Method("Play", &S::Play)
        .Method("OnHover", &S::OnHover, script::kMethodPrivate)
        .Method("OnPress", &S::OnPress, script::kMethodPrivate)
        .Method("OnClick", &S::OnClick, script::kMethodPrivate)
        .Method("OnActivate", &S::OnActivate, script::kMethodPrivate);
    using P = UIPlaySFXPackage;
    image.Class<UIPlaySFXPackage>("", "UIPlaySFXPackage")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Attribute<ZazavEngine::ComponentMenuAttribute>(&Menu<kPackageMenu>)
        .Field("trigger", &P::trigger)
        .Field("packageName", &P::packageName)
        .Method("Play", &P::Play)
        .Method("OnHover", &P::OnHover, script::kMethodPrivate)
        .Method("OnPress", &P::OnPress, script::kMethodPrivate)
        .Method("OnClick", &P::OnClick, script::kMethodPrivate);
}
} // namespace zz::game
