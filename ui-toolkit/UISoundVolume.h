#pragma once
// Binds the slider on its object to the toolkit's sound volume, which the
// toolkit keeps in the player preferences.
#include "engine-api/MonoBehaviour.h"

namespace script
{
class ImageBuilder;
}

namespace zz::ui
{
class UISlider;

class UISoundVolume : public ZazavEngine::MonoBehaviour
{
public:
    UISlider* slider = nullptr;

    void Awake();
    void OnVolumeChange();

    static void Register(script::ImageBuilder& image);
};
} // namespace zz::ui
