#pragma once
// The editable text field on a label: selection opens the on-screen
// keyboard (iOS) or the typed-text stream with the input method's
// composition shown in place; every character passes a validator, the
// value may be cut to a limit, kept in a preference (never for password
// inputs) and reported through change and submit callbacks. The key
// binding turns a keyboard key into a press and click, or a selection.
#include <cstdint>
#include <string>

#include "engine-api/Color.h"
#include "engine-api/MonoBehaviour.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/KiteMath.h"

namespace ZazavEngine
{
class TouchScreenKeyboard;
}

namespace script
{
class Class;
class Delegate;
class ImageBuilder;
class String;
} // namespace script

namespace zz::ui
{
class UILabel;

enum class InputKind : int32_t
{
    Standard = 0,
    AutoCorrect = 1,
    Password = 2,
};

enum class InputValidation : int32_t
{
    None = 0,
    Integer = 1,
    Float = 2,
    Alphanumeric = 3,
    Username = 4,
    Name = 5,
};

class UIInput : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr char16_t kMask = u'*';
    static constexpr char16_t kThinSpace = u'\u2006';
    // "Start" turns the escaped line breaks of a stored value into real ones.
    static constexpr const char16_t* kStartFind = u"\\n";
    static constexpr const char16_t* kStartReplace = u"\n";
    static constexpr const char* kValueObsolete = "Use UIInput.value instead";
    static constexpr const char* kSelectedObsolete = "Use UIInput.isSelected instead";
    static constexpr int32_t kIosPlatform = 8, kOtherKeyboardPlatform = 11;

    UILabel* label = nullptr;
    InputKind inputType = InputKind::Standard;
    int32_t keyboardType = 0;
    InputValidation validation = InputValidation::None;
    int32_t characterLimit = 0;
    script::String* savedAs = nullptr;
    ZazavEngine::Color activeTextColor{1, 1, 1, 1};
    ZazavEngine::Color caretColor{1, 1, 1, 0.8f};
    ZazavEngine::Color selectionColor{1, 223.0f / 255.0f, 141.0f / 255.0f, 0.5f};
    DelegateList* onSubmit = nullptr;
    DelegateList* onChange = nullptr;
    script::Delegate* onValidate = nullptr; // (string, int, char) -> char
    script::String* valueStorage = nullptr;
    script::String* defaultTextValue = nullptr;
    ZazavEngine::Color defaultColor{1, 1, 1, 1};
    float labelX = 0.0f;
    bool doInit = true;
    PivotPoint labelPivot = PivotPoint::TopLeft;
    script::String* cachedKeyboardText = nullptr;

    static inline UIInput* current = nullptr;
    static inline UIInput* selection = nullptr;
    static inline int32_t drawStart = 0;
    static inline ZazavEngine::TouchScreenKeyboard* keyboard = nullptr;
    // The game's text-entry flag: true while a field is selected.
    static inline void (*textEntryChanged)(bool typing) = nullptr;
    // The delegate class "UIInput/OnValidate".
    static inline script::Class* s_OnValidateClass = nullptr;

    virtual ~UIInput() = default;
    void Construct();
    void Init();

    std::u16string value() const;
    script::String* get_value() const { return valueStorage; }
    void set_value(script::String* text);
    void SetValue(std::u16string_view text);
    script::String* get_defaultText();
    void set_defaultText(script::String* text);
    bool get_isSelected() const { return selection == this; }
    void set_isSelected(bool value);
    int32_t get_cursorPosition() const;

    std::u16string Validate(std::u16string_view text);
    script::String* ValidateText(script::String* text);
    // The built-in filter of one character; 0 drops it.
    static char16_t Filter(InputValidation mode, std::u16string_view before, char16_t ch);
    void Submit();
    void SaveToPlayerPrefs(script::String* text);
    void UpdateLabel();
    void Start();
    void OnSelect(bool selected);
    void Update();

private:
    bool LiveOnActive();
    void RunChange();
};

// A field class that only adds its own name.
class UIInputSaved final : public UIInput
{
};

enum class KeyModifier : int32_t
{
    None = 0,
    Shift = 1,
    Control = 2,
    Alt = 3,
};

enum class KeyAction : int32_t
{
    PressAndClick = 0,
    Select = 1,
};

class UIKeyBinding : public ZazavEngine::MonoBehaviour
{
public:
    int32_t keyCode = 0;
    KeyModifier modifier = KeyModifier::None;
    KeyAction action = KeyAction::PressAndClick;
    bool ignoreUp = false;
    bool isInput = false;

    void Start();
    void Update();
    void OnSubmit();
    bool IsModifierActive() const;
};

void RegisterInput(script::ImageBuilder& image);
} // namespace zz::ui
