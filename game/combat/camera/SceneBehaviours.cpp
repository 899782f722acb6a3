#include "game/combat/camera/SceneBehaviours.h"

#include <algorithm>

namespace zz::game
{

void SoundVolume::SetVolume(float value)
{
    volume = value;
    muted = value <= 0.0f;
    Apply(value * userSetting);
}

void VolumeFader::FadeTo(float target, float seconds)
{
    if (seconds <= 0.0f)
    {
        timer = -1.0f;
        target_.SetVolume(target);
        return;
    }
    targetVolume = target;
    duration = seconds;
    startVolume = target_.GetVolume();
    timer = 0.0f;
}

void VolumeFader::Update(float frameTime)
{
    if (timer < 0.0f)
        return;
    timer += frameTime;
    if (timer >= duration)
    {
        timer = -1.0f;
        target_.SetVolume(targetVolume);
        return;
    }
    float u = std::clamp(timer / duration, 0.0f, 1.0f);
    float w = 3.0f * u * u - 2.0f * u * u * u;
    target_.SetVolume(startVolume * (1.0f - w) + targetVolume * w);
}

void SpinBehaviour::Update(ISpinTarget& target, float frameTime) const
{
    target.RotateLocal(axis, speed * frameTime);
}

std::string NamedAsset::BaseName(const std::string& objectName)
{
    size_t at = objectName.find('_');
    // Without a '_' the substring would have a negative length: keep the name.
    return at == std::string::npos ? objectName : objectName.substr(0, at);
}

const ScaledEntryList::Entry* ScaledEntryList::Find(const std::string& name) const
{
    for (const Entry& e : entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

void ScaledEntryList::Add(const std::string& name, float first, float second, bool flag)
{
    if (Find(name) == nullptr)
        entries.push_back({name, first, second, flag});
}

} // namespace zz::game
