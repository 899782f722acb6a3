/*
 * Turns the panel's card into a clickable button and reacts to its clicks. Start adds the
 * collider, button, click handler and sound in that order and stops with a warning at the first
 * part that fails, leaving the earlier ones in place. A click then logs two lines and updates the
 * label and the fill. The card must already exist when Start runs.
 */
#include "game/screens/kit/SampleToolkitPanel.h"

#include <cstdio>

#include "engine-api/Audio.h"
#include "engine-api/Debug.h"
#include "engine-api/GameObject.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Physics.h"
#include "engine-api/Transform.h"
#include "game/screens/kit/UiEventLists.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/Buttons.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/UILabel.h"
#include "ui-toolkit/UIPlaySound.h"
#include "ui-toolkit/UISprite.h"

namespace zz::game
{
using namespace ZazavEngine;

namespace
{
GameObject* FindChild(Transform* root, const char* path)
{
    // An inactive or active child is taken alike once Find returns it; a missing one becomes a
    // plain null, so callers can compare the pointer directly.
    Transform* t = root->Find(script::StringNew(path));
    return Object::op_Implicit(t) ? t->get_gameObject() : nullptr;
}

void Warn(const char* text)
{
    Debug::LogWarning(script::StringNew(text));
}
} // namespace

void SampleToolkitPanel::Start()
{
    GameObject* card = FindChild(get_transform(), kButtonPath);
    if (card == nullptr)
    {
        Warn("SampleToolkitPanel: the button could not be added, the panel has no card");
        return;
    }
    // The collider comes before the button because without it the camera's rays have nothing to
    // hit, and a button would be of no use.
    if (!Object::op_Implicit(ui::KiteTools::AddWidgetCollider(card)))
    {
        Warn("SampleToolkitPanel: the button's collider could not be added");
        return;
    }
    auto* button = card->AddComponent<ui::UIButton>();
    if (!Object::op_Implicit(button))
    {
        Warn("SampleToolkitPanel: the button could not be added");
        return;
    }
    button->Construct();
    // The card keeps its white while the pointer rests on it; a press tints it.
    button->hover = Color{1, 1, 1, 1};
    // The handler is given by name. The same constant registers the method below, so the two
    // cannot drift apart.
    UiEventLists::SetClickHandler(button, this, script::StringNew(kClickMethod));
    auto* sound = card->AddComponent<ui::UIPlaySound>();
    if (!Object::op_Implicit(sound))
    {
        Warn("SampleToolkitPanel: the button's sound could not be added");
        return;
    }
    sound->trigger = ui::SoundTrigger::Click;
    sound->audioClip = clickClip;
    // A missing clip brings a warning only; the button and its click handler still work.
    if (!Object::op_Implicit(clickClip))
        Warn("SampleToolkitPanel: the button has no click sound");
}

void SampleToolkitPanel::OnButtonClicked()
{
    Debug::Log(script::StringNew(kClickedLine));
    // The click's sound starts this frame: its time on the clock the mix is paced by.
    char when[96];
    // The prefix takes 39 characters, so a time of 12.3456 is written as "12.346 s" and gives 47
    // in all. snprintf would cut a longer line at 95 and still terminate it.
    std::snprintf(when, sizeof when, "%s%.3f s", kSoundLine, double(Time::get_realtimeSinceStartup()));
    Debug::Log(script::StringNew(when));
    // The label and the fill are looked up separately at each click, so a panel lacking one still
    // updates the other.
    if (GameObject* go = FindChild(get_transform(), kLabelPath))
        if (auto* label = go->GetComponent<ui::UILabel>(); Object::op_Implicit(label))
            label->set_text(kClickedText);
    if (GameObject* go = FindChild(get_transform(), kFillPath))
        if (auto* fill = go->GetComponent<ui::UISprite>(); Object::op_Implicit(fill))
            fill->set_fillAmount(1.0f);
}

void SampleToolkitPanel::Register(script::ImageBuilder& image)
{
    image.Class<SampleToolkitPanel>("", kClassName)
        .Parent<MonoBehaviour>()
        .Field("clickClip", &SampleToolkitPanel::clickClip)
        .Method("Start", &SampleToolkitPanel::Start, script::kMethodPrivate)
        .Method(kClickMethod, &SampleToolkitPanel::OnButtonClicked);
}
} // namespace zz::game
