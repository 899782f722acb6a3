#include "game/screens/kit/ValidatedInputField.h"

#include "engine-api/GameObject.h"
#include "game/screens/kit/KeyValueTable.h"
#include "game/screens/kit/TextLocalizer.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/UIInput.h"
#include "ui-toolkit/UILabel.h"
#include "ui-toolkit/UIWidget.h"

namespace zz::game
{
using ZazavEngine::Object;

namespace
{
bool Alive(Object* o)
{
    return Object::op_Implicit(o);
}

std::u16string_view View(script::String* s)
{
    const int32_t n = s != nullptr ? script::StringLength(s) : 0;
    return n > 0 ? std::u16string_view(script::StringChars(s), static_cast<size_t>(n)) : std::u16string_view();
}

bool IsWhiteSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

void RefreshLocalised(ui::UILabel* label)
{
    if (auto* localised = dynamic_cast<LocalizedLabel*>(label))
        localised->Localize();
}
} // namespace

void ValidatedInputField::Construct()
{
    if (rules == nullptr)
        rules = script::List<IInputValidator*>::New();
    if (text == nullptr)
        text = script::StringNew("");
}

std::u16string ValidatedInputField::Trim(std::u16string_view t)
{
    size_t a = 0, b = t.size();
    while (a < b && IsWhiteSpace(t[a]))
        ++a;
    while (b > a && IsWhiteSpace(t[b - 1]))
        --b;
    return std::u16string(t.substr(a, b - a));
}

char16_t ValidatedInputField::DropLineFeed(script::String*, int32_t, char16_t ch)
{
    return ch == u'\n' ? 0 : ch;
}

void ValidatedInputField::Start()
{
    Construct();
    if (KeyValueTable* table = KeyValueTable::GetKeyValueTable())
        invalidColor = table->GetParsed(kInvalidColorKey);
    input = get_gameObject()->GetComponent<ui::UIInput>();
    if (!Alive(input))
        return;
    input->Construct();
    ui::EventDelegate::Add(input->onChange, ui::EventDelegate::NewCallback(this, "OnInputChange"));
    ui::EventDelegate::Add(input->onSubmit, ui::EventDelegate::NewCallback(this, "OnInputSubmit"));
    if (ui::UIInput::s_OnValidateClass != nullptr)
        input->onValidate = script::DelegateFromFunctionPointer(ui::UIInput::s_OnValidateClass,
                                                                reinterpret_cast<const void*>(&DropLineFeed));
    if (characterLimit >= 0)
        input->characterLimit = characterLimit;
    if (maxLines >= 0 && Alive(input->label))
        input->label->set_maxLineCount(maxLines);
    Reset();
}

void ValidatedInputField::add_changed(script::Delegate* callback)
{
    changed = script::DelegateCombine(changed, callback);
}

void ValidatedInputField::remove_changed(script::Delegate* callback)
{
    changed = script::DelegateRemove(changed, callback);
}

void ValidatedInputField::SetChangedListener(script::Delegate* callback)
{
    changed = callback;
}

void ValidatedInputField::ClearRules()
{
    Construct();
    rules->Clear();
}

void ValidatedInputField::AddRule(IInputValidator* rule)
{
    Construct();
    rules->Add(rule);
    hasRules = true;
}

void ValidatedInputField::SetCharacterLimit(int32_t limit)
{
    characterLimit = limit;
    if (Alive(input))
        input->characterLimit = limit;
}

void ValidatedInputField::Reset()
{
    // Emptied first: the change it reports would colour the widget invalid.
    if (Alive(input))
        input->SetValue(u"");
    if (Alive(hintLabel))
        RefreshLocalised(hintLabel);
    if (Alive(stateWidget))
        stateWidget->set_color(normalColor);
    isValidValue = false;
    evaluated = true;
}

void ValidatedInputField::UpdateHint()
{
    if (!Alive(hintLabel))
        return;
    if (Alive(textLabel) && !View(textLabel->get_text()).empty())
        hintLabel->set_text(script::StringNew(""));
    else
        RefreshLocalised(hintLabel);
}

void ValidatedInputField::Check(std::u16string_view raw)
{
    Construct();
    const std::u16string trimmed = Trim(raw);
    script::String* candidate = script::StringNewUTF16(trimmed.data(), static_cast<int32_t>(trimmed.size()));
    if (checkRules)
        for (int32_t i = 0; i < rules->get_Count(); ++i)
        {
            IInputValidator* rule = rules->get_Item(i);
            if (rule != nullptr && !rule->Validate(candidate))
            {
                if (Alive(stateWidget))
                    stateWidget->set_color(invalidColor);
                isValidValue = false;
                return;
            }
        }
    if (Alive(stateWidget))
        stateWidget->set_color(validColor);
    text = candidate;
    isValidValue = true;
    evaluated = true;
}

void ValidatedInputField::OnInputChange()
{
    evaluated = false;
    UpdateHint();
    Check(Alive(textLabel) ? View(textLabel->get_text()) : std::u16string_view());
    if (changed != nullptr)
    {
        script::Object* exception = nullptr;
        script::DelegateInvoke(changed, nullptr, &exception);
    }
}

void ValidatedInputField::OnInputSubmit() {}

void ValidatedInputField::SetText(script::String* value)
{
    if (Alive(input))
        input->set_value(value);
    OnInputChange();
}

void ValidatedInputField::ForceCheck()
{
    const bool keep = checkRules;
    checkRules = true;
    UpdateHint();
    Check(Alive(textLabel) ? View(textLabel->get_text()) : std::u16string_view());
    checkRules = keep;
}

void ValidatedInputField::Register(script::ImageBuilder& image)
{
    image.Class<IInputValidator>("", "IInputValidator").Abstract();
    using V = ValidatedInputField;
    image.Class<ValidatedInputField>("", "ValidatedInputField")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("input", &V::input, script::kFieldPrivate)
        .Field("stateWidget", &V::stateWidget)
        .Field("hintLabel", &V::hintLabel)
        .Field("textLabel", &V::textLabel)
        .Field("characterLimit", &V::characterLimit)
        .Field("maxLines", &V::maxLines)
        .Field("checkRules", &V::checkRules)
        .Field("hasRules", &V::hasRules, script::kFieldPrivate)
        .Field("text", &V::text, script::kFieldPrivate)
        .Field("normalColor", &V::normalColor)
        .Field("validColor", &V::validColor)
        .Field("invalidColor", &V::invalidColor)
        .Field("isValid", &V::isValidValue, script::kFieldPrivate)
        .Field("evaluated", &V::evaluated, script::kFieldPrivate)
        .Field("changed", &V::changed, script::kFieldPrivate)
        .Field("rules", &V::rules, script::kFieldPrivate)
        .Constructor(&V::Construct)
        .Method("Start", &V::Start, script::kMethodPrivate)
        .Method("OnInputChange", &V::OnInputChange, script::kMethodPrivate)
        .Method("OnInputSubmit", &V::OnInputSubmit, script::kMethodPrivate)
        .Method("ClearRules", &V::ClearRules)
        .Method("SetCharacterLimit", &V::SetCharacterLimit)
        .Method("Reset", &V::Reset)
        .Method("SetText", &V::SetText)
        .Method("ForceCheck", &V::ForceCheck)
        .Property("isValid", &V::get_isValid);
}
} // namespace zz::game
