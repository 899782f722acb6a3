#include "game/screens/kit/UILocalize.h"

#include <cstdlib>
#include <string>

#include "engine-api/GameObject.h"
#include "game/services/LanguageFileLocalizer.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "ui-toolkit/KiteToolsGeneric.h"
#include "ui-toolkit/UIInput.h"
#include "ui-toolkit/UILabel.h"
#include "ui-toolkit/UISprite.h"

namespace zz::game
{
namespace
{
bool Alive(ZazavEngine::Object* o) { return ZazavEngine::Object::op_Implicit(o); }

std::string Native(script::String* s)
{
    char* c = script::StringToCString(s);
    std::string out = c != nullptr ? c : "";
    std::free(c);
    return out;
}
script::String* Managed(const std::string& s) { return script::StringNewLength(s.data(), s.size()); }
} // namespace

void UILocalize::Start()
{
    started = true;
    if (LanguageFileLocalizer::get_IsActive())
        Localize();
}

void UILocalize::OnEnable()
{
    if (started && LanguageFileLocalizer::get_IsActive())
        Localize();
}

void UILocalize::OnLocalize()
{
    LanguageFileLocalizer* localizer = LanguageFileLocalizer::s_Instance;
    if (localizer != nullptr && localizer->get_CurrentLanguage() != Native(language))
        Localize();
}

void UILocalize::Localize()
{
    LanguageFileLocalizer* localizer = LanguageFileLocalizer::get_Instance();
    auto* label = GetComponent<ui::UILabel>();
    auto* sprite = Alive(label) ? nullptr : GetComponent<ui::UISprite>();
    // A label placed with its text and no key keys itself by that text.
    if (Alive(label) && Native(language).empty() && Native(key).empty())
        key = label->get_text();
    const std::string k = Native(key);
    const std::string value = k.empty() ? std::string() : LanguageFileLocalizer::Localize(k);
    if (Alive(label))
    {
        ui::UIInput* input = ui::FindInParents<ui::UIInput>(label->get_gameObject());
        if (Alive(input) && input->label == label)
            input->set_defaultText(Managed(value));
        else
            label->set_text(Managed(value));
    }
    else if (Alive(sprite))
    {
        sprite->set_spriteName(Managed(value));
        sprite->SnapToPixels();
    }
    if (localizer != nullptr)
        language = Managed(localizer->get_CurrentLanguage());
}

void UILocalize::Register(script::ImageBuilder& image)
{
    using L = UILocalize;
    image.Class<UILocalize>("", "UILocalize")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("key", &L::key)
        .Field("mLanguage", &L::language, script::kFieldPrivate)
        .Field("mStarted", &L::started, script::kFieldPrivate)
        .Method("Start", &L::Start, script::kMethodPrivate)
        .Method("OnEnable", &L::OnEnable, script::kMethodPrivate)
        .Method("OnLocalize", &L::OnLocalize, script::kMethodPrivate);
}
} // namespace zz::game
