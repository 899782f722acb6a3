/*
 * Shows a price on a toolkit button as an amount beside a currency icon, as a money text, or as
 * plain text without the icon. Bind has to come first: it finds the labels and the icon that Setup
 * and SetText write to. Both can be called again on the same button, so they set position, text
 * and colour anew each time. The session's currency margin only picks the amount's colour; whether
 * the button can be pressed is up to the caller's flag.
 */
#include "game/screens/kit/CostButtonView.h"

#include <charconv>
#include <cstddef>
#include <string>

#include "engine-api/Color.h"
#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"
#include "game/flow/shop/ClientSessionState.h"
#include "game/shared/ComponentLookup.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/Buttons.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/UILabel.h"
#include "ui-toolkit/UISprite.h"

namespace zz::game
{
using namespace ZazavEngine;

namespace
{
bool Alive(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}
bool Empty(script::String* s)
{
    return script::StringLength(s) == 0;
}
} // namespace

const char* UiConstants::CurrencySpriteNameText(int32_t kind)
{
    switch (kind)
    {
    case 0: return "currency_coin";
    case 1: return "currency_gem";
    case 2: return "currency_ticket";
    case 4: return "currency_token";
    default: return "";
    }
}

script::String* UiConstants::CurrencySpriteName(int32_t kind)
{
    return script::StringNew(CurrencySpriteNameText(kind));
}

// The view is unbound at first: button and its parts stay null until Bind.
CostButtonView* CostButtonView::New()
{
    return script::New<CostButtonView>();
}

// The alternate and extra labels are optional and tested before each use. Label and icon are
// required, as Setup and SetText use them without such a test.
void CostButtonView::Bind(ui::UIButton* value)
{
    button = value;
    label = TransformUtil::FindComponentOf<ui::UILabel>(button, kLabelName);
    altLabel = TransformUtil::FindComponentOfQuiet<ui::UILabel>(button, kAltLabelName, true);
    icon = TransformUtil::FindComponentOf<ui::UISprite>(button, kIconName);
    extraLabel = TransformUtil::FindComponentOfQuiet<ui::UILabel>(button, kExtraLabelName, true);
}

void CostButtonView::SetClickCallback(script::Delegate* callback)
{
    // An unbound view, or a button without a click list, is reported as the script runtime's null
    // reference before the list is touched.
    if (button == nullptr || button->onClick == nullptr)
        script::RaiseNullReference(nullptr);
    // Without the Clear, a screen that sets its callback on every refresh would run the earlier
    // ones too.
    button->onClick->Clear();
    button->onClick->Add(ui::EventDelegate::New(callback));
}

void CostButtonView::Show()
{
    GameObjectUtil::SetActive(button, true);
}

void CostButtonView::Hide()
{
    GameObjectUtil::SetActive(button, false);
}

Transform* CostButtonView::GetTransform()
{
    return Alive(button) ? button->get_transform() : nullptr;
}

void CostButtonView::ShowLabel(ui::UILabel* l, bool on)
{
    SetComponentObjectActive(l, on);
}

script::String* CostButtonView::AmountText(int32_t amount)
{
    return script::StringNew(std::to_string(amount).c_str());
}

script::String* CostButtonView::MoneyText(int32_t amount)
{
    // The prefix and the digits in one buffer (no string concatenation).
    char text[48] = {};
    // At most 8 prefix characters are copied, which leaves room for the number. to_chars writes no
    // terminator, so the buffer starts zeroed and its last byte is kept out of reach.
    size_t n = 0;
    for (const char* p = kMoneyPrefix; *p && n < 8; ++p)
        text[n++] = *p;
    // The amount is in hundredths and printed in the shortest form: 499 gives $4.99 and 500 gives
    // $5, without padded zeros.
    std::to_chars(text + n, text + sizeof text - 1, float(amount) / 100.0f);
    return script::StringNew(text);
}

void CostButtonView::SetText(script::String* text, script::String* extra)
{
    SetComponentObjectActive(icon, false);
    // Setup moves the label to x 32 beside the icon; with the icon hidden it returns to x 0.
    label->get_transform()->set_localPosition(plainLabelPosition);
    label->set_text(text);
    // Clears the red an earlier Setup may have left.
    label->set_color(Color::get_white());
    if (extraLabel != nullptr)
    {
        ShowLabel(extraLabel, true);
        extraLabel->set_text(extra);
    }
}

void CostButtonView::Setup(bool enabled, int32_t kind, int32_t amount, script::String* priceText,
                           script::String* extraText)
{
    button->set_isEnabled(enabled);
    label->get_transform()->set_localPosition(iconLabelPosition);
    icon->set_spriteName(UiConstants::CurrencySpriteName(kind));
    if (kind == 3)
    {
        // The caller's price text wins; the amount is formatted only when that text is empty.
        script::String* text = Empty(priceText) ? MoneyText(amount) : priceText;
        ui::UILabel* shown = label;
        if (altLabel != nullptr)
        {
            // The alternate label takes the place of both the normal label and the icon.
            ShowLabel(altLabel, true);
            ShowLabel(label, false);
            SetComponentObjectActive(icon, false);
            shown = altLabel;
        }
        else
        {
            ShowLabel(label, true);
            SetComponentObjectActive(icon, true);
        }
        shown->set_text(text);
        shown->set_color(Color::get_white());
    }
    else
    {
        // Undoes the layout of an earlier kind-3 Setup on the same button.
        if (altLabel != nullptr)
            ShowLabel(altLabel, false);
        ShowLabel(label, true);
        SetComponentObjectActive(icon, true);
        label->set_text(AmountText(amount));
        // Only a negative margin turns the amount red; a margin of exactly 0 stays white.
        label->set_color(ClientSessionState::GetCurrencyMargin(kind, amount) < 0 ? Color::get_red()
                                                                                 : Color::get_white());
    }
    if (extraLabel != nullptr)
    {
        // Shown whatever extraText holds, so a caller that wants it hidden has to do that after
        // each Setup, through get_ExtraLabel.
        ShowLabel(extraLabel, true);
        extraLabel->set_text(extraText);
    }
}

void CostButtonView::Register(script::ImageBuilder& image)
{
    using V = CostButtonView;
    // The text helpers and the older-named wrappers are not registered and are reached from C++
    // only.
    image.Class<CostButtonView>("", "CostButtonView")
        .Field("button", &V::button)
        .Field("label", &V::label)
        .Field("altLabel", &V::altLabel)
        .Field("iconLabelPosition", &V::iconLabelPosition)
        .Field("plainLabelPosition", &V::plainLabelPosition)
        .Field("icon", &V::icon)
        .Field("extraLabel", &V::extraLabel)
        .Method("Bind", &V::Bind)
        .Method("SetClickCallback", &V::SetClickCallback)
        .Method("Show", &V::Show)
        .Method("Hide", &V::Hide)
        .Method("SetText", &V::SetText)
        .Method("Setup", &V::Setup)
        .Property("ExtraLabel", &V::get_ExtraLabel)
        .Method("GetTransform", &V::GetTransform);
}
} // namespace zz::game
