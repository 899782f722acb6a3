#pragma once
// The game's checked text field: the trimmed text of an input passes a
// list of rules, and a state widget takes the normal, valid or invalid
// colour; line feeds never reach the input, and a hint label shows while
// the field is empty.
#include <cstdint>
#include <string>

#include "engine-api/Color.h"
#include "engine-api/MonoBehaviour.h"
#include "platform/scriptruntime/ScriptList.h"

namespace script
{
class Delegate;
class ImageBuilder;
class String;
} // namespace script

namespace zz::ui
{
class UIInput;
class UILabel;
class UIWidget;
} // namespace zz::ui

namespace zz::game
{
// One rule of a validated field.
class IInputValidator : public script::Object
{
public:
    virtual ~IInputValidator() = default;
    // Accepts everything; rules override it.
    virtual bool Validate(script::String* text) { return text != nullptr; }
};

class ValidatedInputField : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char16_t* kInvalidColorKey = u"InputInvalid";

    ui::UIInput* input = nullptr;
    ui::UIWidget* stateWidget = nullptr;
    ui::UILabel* hintLabel = nullptr;
    ui::UILabel* textLabel = nullptr;
    int32_t characterLimit = -1;
    int32_t maxLines = -1;
    bool checkRules = true;
    bool hasRules = true;
    script::String* text = nullptr;
    ZazavEngine::Color normalColor{1, 1, 1, 1};
    ZazavEngine::Color validColor{1, 1, 1, 1};
    ZazavEngine::Color invalidColor{1, 1, 1, 1};
    bool isValidValue = false;
    bool evaluated = false;
    script::Delegate* changed = nullptr;
    script::List<IInputValidator*>* rules = nullptr;

    void Construct();
    void Start();
    void add_changed(script::Delegate* callback);
    void remove_changed(script::Delegate* callback);
    void SetChangedListener(script::Delegate* callback);
    void ClearRules();
    void AddRule(IInputValidator* rule);
    void SetCharacterLimit(int32_t limit);
    void Reset();
    void SetText(script::String* value);
    void ForceCheck();
    bool get_isValid() const { return evaluated && isValidValue; }
    script::String* get_text() const { return text; }
    void OnInputChange();
    void OnInputSubmit();
    static char16_t DropLineFeed(script::String* before, int32_t position, char16_t ch);
    static std::u16string Trim(std::u16string_view text);

    static void Register(script::ImageBuilder& image);

private:
    void UpdateHint();
    void Check(std::u16string_view text);
};
} // namespace zz::game
