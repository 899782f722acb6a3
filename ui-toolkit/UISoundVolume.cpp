/*
 * Awake loads the stored volume into the slider and then subscribes OnVolumeChange, which writes
 * later slider moves back to KiteTools.
 */
#include "ui-toolkit/UISoundVolume.h"

#include "engine-api/GameObject.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/UIProgressBar.h"

namespace zz::ui
{
void UISoundVolume::Awake()
{
    slider = get_gameObject()->GetComponent<UISlider>();
    if (!ZazavEngine::Object::op_Implicit(slider))
    {
        slider = nullptr;
        return;
    }
    slider->set_value(KiteTools::get_soundVolume());
    // Added after set_value, so loading the stored volume does not itself run the new callback.
    EventDelegate::Add(slider->onValueChanged, EventDelegate::NewCallback(this, "OnVolumeChange"));
}

void UISoundVolume::OnVolumeChange()
{
    // The value comes from activeBar, not from the slider field; with no active bar the stored
    // volume stays unchanged.
    if (UIProgressBar::activeBar != nullptr)
        KiteTools::set_soundVolume(UIProgressBar::activeBar->get_value());
}

void UISoundVolume::Register(script::ImageBuilder& image)
{
    image.Class<UISoundVolume>("", "UISoundVolume")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("slider", &UISoundVolume::slider, script::kFieldPrivate | script::kFieldNotSerialized)
        .Method("Awake", &UISoundVolume::Awake, script::kMethodPrivate)
        .Method("OnVolumeChange", &UISoundVolume::OnVolumeChange, script::kMethodPrivate);
}
} // namespace zz::ui
