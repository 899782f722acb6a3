#pragma once
// The game's price button over a toolkit button: an amount label beside a
// currency icon (or a price text for money paid outside the game), an
// optional alternate label for that text and an optional extra label. A
// managed object without a component of its own, so screens keep it in
// their fields; it finds its parts below the button by fixed names.
#include <cstdint>

#include "engine-api/Vector3.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
class GameObject;
class Transform;
} // namespace ZazavEngine
namespace zz::ui
{
class UIButton;
class UILabel;
class UISprite;
} // namespace zz::ui

namespace zz::game
{
// The fixed texts of the game's price displays.
struct UiConstants
{
    // Kinds 0, 1, 2 and 4 have a sprite; kind 3 (paid outside the game) and
    // any other kind the empty name.
    static script::String* CurrencySpriteName(int32_t kind);
    static const char* CurrencySpriteNameText(int32_t kind);
};
inline script::String* GetCurrencySpriteName(int32_t kind)
{
    return UiConstants::CurrencySpriteName(kind);
}

class CostButtonView : public script::Object
{
public:
    static constexpr const char* kLabelName = "Label";
    static constexpr const char* kAltLabelName = "AltLabel";
    static constexpr const char* kIconName = "Icon";
    static constexpr const char* kExtraLabelName = "ExtraLabel";
    // A kind-3 price without its own text: this prefix and amount / 100.
    static constexpr const char* kMoneyPrefix = "$";

    ui::UIButton* button = nullptr;
    ui::UILabel* label = nullptr;
    ui::UILabel* altLabel = nullptr;
    ZazavEngine::Vector3 iconLabelPosition{32, -2, 0};
    ZazavEngine::Vector3 plainLabelPosition{0, -2, 0};
    ui::UISprite* icon = nullptr;
    ui::UILabel* extraLabel = nullptr;

    static CostButtonView* New();
    void Bind(ui::UIButton* value);
    // The click list holds exactly this callback afterwards.
    void SetClickCallback(script::Delegate* callback);
    void Show();
    void Hide();
    ui::UILabel* get_ExtraLabel() const { return extraLabel; }
    ZazavEngine::Transform* GetTransform();
    void SetText(script::String* text, script::String* extra);
    void Setup(bool enabled, int32_t kind, int32_t amount, script::String* priceText, script::String* extraText);
    // The label texts Setup writes (exposed for the screens' own checks).
    static script::String* AmountText(int32_t amount);
    static script::String* MoneyText(int32_t amount);

    // The older name's operations.
    void SetPrice(bool enabled, int32_t kind, int32_t amount, script::String* priceText, script::String* caption)
    {
        Setup(enabled, kind, amount, priceText, caption);
    }
    void SetTexts(script::String* main, script::String* second) { SetText(main, second); }
    void SetClick(script::Delegate* callback) { SetClickCallback(callback); }

    static void Register(script::ImageBuilder& image);

private:
    void ShowLabel(ui::UILabel* l, bool on);
};
using PriceButton = CostButtonView;
} // namespace zz::game
