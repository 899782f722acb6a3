/*
 * Keeps a text field's value, its label and the on-screen keyboard in step, and lets a key act on
 * an object. Text from scripts, from the keyboard polled in Update or from a saved preference goes
 * through SetValue, which validates and stores it, redraws the label and runs onChange. Init has
 * to capture the label's own text, colour and pivot before the label is changed, so SetValue,
 * Submit and OnSelect call it early. The selected field, the keyboard and the draw offset are
 * statics, so one field is edited at a time. UIKeyBinding listens to a field's onSubmit to swallow
 * the release of the submitting key.
 */
#include "ui-toolkit/UIInput.h"

#include "engine-api/Application.h"
#include "engine-api/Camera.h"
#include "engine-api/Debug.h"
#include "engine-api/GameObject.h"
#include "engine-api/Input.h"
#include "engine-api/PlayerPrefs.h"
#include "engine-api/TouchScreenKeyboard.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "ui-toolkit/KiteText.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/UICamera.h"
#include "ui-toolkit/UILabel.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
bool Alive(Object* o)
{
    return Object::op_Implicit(o);
}

// Null and empty strings both give an empty view, so comparisons treat them alike. The view
// borrows the string's characters and must not outlive it.
std::u16string_view View(script::String* s)
{
    const int32_t n = s != nullptr ? script::StringLength(s) : 0;
    return n > 0 ? std::u16string_view(script::StringChars(s), static_cast<size_t>(n)) : std::u16string_view();
}

script::String* NewText(std::u16string_view t)
{
    return script::StringNewUTF16(t.data(), static_cast<int32_t>(t.size()));
}

bool Empty(script::String* s)
{
    return s == nullptr || script::StringLength(s) == 0;
}

// Keeps the pivot's row and replaces its column, relying on three enum values per row: value 5
// with column 0 gives row 5 / 3 = 1, then 1 * 3 + 0 = 3.
PivotPoint WithColumn(PivotPoint p, int32_t column)
{
    const int32_t row = static_cast<int32_t>(p) / 3;
    return static_cast<PivotPoint>(row * 3 + column);
}

// This test and the two letter tests cover ASCII only, so accented letters and other scripts'
// digits fail them.
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
bool IsLower(char16_t c)
{
    return c >= u'a' && c <= u'z';
}
bool IsUpper(char16_t c)
{
    return c >= u'A' && c <= u'Z';
}
} // namespace

// Fills only members that are still null, so it may run repeatedly and keeps handlers already
// attached.
void UIInput::Construct()
{
    if (onSubmit == nullptr)
        onSubmit = DelegateList::New();
    if (onChange == nullptr)
        onChange = DelegateList::New();
    if (defaultTextValue == nullptr)
        defaultTextValue = script::StringNew("");
    if (cachedKeyboardText == nullptr)
        cachedKeyboardText = script::StringNew("");
}

void UIInput::Init()
{
    // Without a live label doInit stays true, so a later call can still do the capture.
    if (!doInit || !Alive(label))
        return;
    Construct();
    // Cleared before UpdateLabel below, which calls Init while the flag is set; the two would
    // otherwise call each other without end.
    doInit = false;
    defaultTextValue = label->get_text() != nullptr ? label->get_text() : script::StringNew("");
    defaultColor = label->get_color();
    // Typed text is shown as it stands, not read as markup.
    label->set_parseMarkup(false);
    labelPivot = label->get_pivot();
    labelX = label->get_transform()->get_localPosition().x;
    UpdateLabel();
}

bool UIInput::LiveOnActive()
{
    return get_enabled() && get_gameObject()->get_activeInHierarchy();
}

std::u16string UIInput::value() const
{
    return std::u16string(View(valueStorage));
}

script::String* UIInput::get_defaultText()
{
    Init();
    return defaultTextValue;
}

void UIInput::set_defaultText(script::String* text)
{
    // Init goes first: run later, it would replace the new default with the label's text.
    Init();
    defaultTextValue = text != nullptr ? text : script::StringNew("");
    UpdateLabel();
}

// There is no movable caret: the position is the value's length, so composed text is shown at the
// end.
int32_t UIInput::get_cursorPosition() const
{
    return valueStorage != nullptr ? script::StringLength(valueStorage) : 0;
}

// Judges one character against the text accepted so far, not the raw input. In Float mode "-1.5.2"
// becomes "-1.52", because the second point finds one already in before.
char16_t UIInput::Filter(InputValidation mode, std::u16string_view before, char16_t ch)
{
    switch (mode)
    {
    case InputValidation::None:
        return ch;
    case InputValidation::Integer:
        if (IsDigit(ch) || (ch == u'-' && before.empty()))
            return ch;
        return 0;
    case InputValidation::Float:
        if (IsDigit(ch) || (ch == u'-' && before.empty()) || (ch == u'.' && before.find(u'.') == before.npos))
            return ch;
        return 0;
    case InputValidation::Alphanumeric:
        return IsDigit(ch) || IsLower(ch) || IsUpper(ch) ? ch : 0;
    case InputValidation::Username:
        // Capitals are folded instead of dropped: "Ab_7" becomes "ab7".
        if (IsUpper(ch))
            return static_cast<char16_t>(ch - u'A' + u'a');
        return IsLower(ch) || IsDigit(ch) ? ch : 0;
    case InputValidation::Name:
    {
        // The start of the text counts as following a space, so its first letter is raised. "new
        // YORK" becomes "New York": capitals inside a word are lowered.
        const char16_t p = before.empty() ? u' ' : before.back();
        if (IsLower(ch))
            return p == u' ' ? static_cast<char16_t>(ch - u'a' + u'A') : ch;
        // A letter after an apostrophe keeps its case, so D'A and D'a both stay as typed.
        if (IsUpper(ch))
            return p != u' ' && p != u'\'' ? static_cast<char16_t>(ch - u'A' + u'a') : ch;
        // One apostrophe is accepted per text, and it must follow a letter. The space rule below
        // drops leading and doubled spaces and a space after an apostrophe.
        if (ch == u'\'')
            return p != u' ' && p != u'\'' && before.find(u'\'') == before.npos ? ch : 0;
        if (ch == u' ')
            return p != u' ' && p != u'\'' ? ch : 0;
        return 0;
    }
    }
    return ch;
}

// Builds the result one character at a time, so a rejected character has no influence on the ones
// after it. A script validator replaces the built-in filter altogether and runs even on a disabled
// component, where the built-in one is skipped.
std::u16string UIInput::Validate(std::u16string_view text)
{
    std::u16string out;
    if (text.empty())
        return out;
    out.reserve(text.size());
    for (char16_t ch : text)
    {
        char16_t r = ch;
        if (onValidate != nullptr)
        {
            script::String* so = NewText(out);
            int32_t position = static_cast<int32_t>(out.size());
            // The string is passed as the object itself, the two value arguments by address, in
            // the order of the delegate's signature.
            void* args[] = {so, &position, &ch};
            script::Object* exception = nullptr;
            script::Object* boxed = script::DelegateInvoke(onValidate, args, &exception);
            if (exception != nullptr)
            {
                // A validator that throws costs only the character at hand; the loop goes on with
                // the next one.
                Debug::LogException(static_cast<script::Exception*>(exception), this);
                r = 0;
            }
            else
                r = boxed != nullptr ? *static_cast<char16_t*>(script::Unbox(boxed)) : 0;
        }
        else if (validation != InputValidation::None && get_enabled())
            r = Filter(validation, out, ch);
        if (r != 0)
            out.push_back(r);
    }
    // The cut comes after filtering, so dropped characters do not use up the limit: Integer with a
    // limit of 3 turns "a12b34" into "1234" and then "123". Zero or a negative limit means no cut.
    if (characterLimit > 0 && out.size() > static_cast<size_t>(characterLimit))
        out.resize(static_cast<size_t>(characterLimit));
    return out;
}

script::String* UIInput::ValidateText(script::String* text)
{
    return NewText(Validate(View(text)));
}

void UIInput::set_value(script::String* text)
{
    SetValue(View(text));
}

void UIInput::SetValue(std::u16string_view text)
{
    Init();
    Construct();
    drawStart = 0;
    const std::u16string t = Validate(text);
    // The keyboard is rewritten only if validation changed what it last held. Caching the same
    // string keeps Update from taking the correction for new typing.
    if (get_isSelected() && (keyboard != nullptr) && View(cachedKeyboardText) != t)
    {
        script::String* s = NewText(t);
        keyboard->set_text(s);
        cachedKeyboardText = s;
    }
    // Tested after the keyboard step on purpose: when "12" grows to "12a" and the filter drops the
    // letter, the value is unchanged but the keyboard still has to lose the "a".
    if (t == View(valueStorage))
        return;
    valueStorage = NewText(t);
    // An edit in progress is not saved here; Submit stores it.
    if (!get_isSelected())
        SaveToPlayerPrefs(valueStorage);
    UpdateLabel();
    RunChange();
    // An empty value keeps the default text UpdateLabel put there.
    if (Alive(label) && inputType != InputKind::Password && !t.empty())
    {
        // Works on a copy: the value keeps its thin spaces and only the label gets ordinary ones.
        std::u16string shown = t;
        for (char16_t& c : shown)
            if (c == kThinSpace)
                c = u' ';
        label->set_text(NewText(shown));
    }
}

void UIInput::RunChange()
{
    if (!EventDelegate::IsValid(onChange))
        return;
    // A handler may set another field's value and so run this again for that field; restoring
    // previous gives the outer handlers their own sender back.
    UIInput* previous = current;
    current = this;
    EventDelegate::Execute(onChange);
    current = previous;
}

void UIInput::set_isSelected(bool value)
{
    if (value)
        UICamera::set_selection(get_gameObject());
    else if (get_isSelected())
        UICamera::set_selection(nullptr);
}

void UIInput::SaveToPlayerPrefs(script::String* text)
{
    // A password never reaches the preferences store: it is kept in the clear there.
    if (Empty(savedAs) || inputType == InputKind::Password)
        return;
    // Removing the key makes a later Start find nothing saved and leave the field empty.
    if (Empty(text))
        PlayerPrefs::DeleteKey(savedAs);
    else
        PlayerPrefs::SetString(savedAs, text);
}

// The handlers run before the save, and the value is read again afterwards, so a handler that
// rewrites the value decides what is stored. A disabled or inactive field does nothing.
void UIInput::Submit()
{
    if (!LiveOnActive())
        return;
    UIInput* previous = current;
    current = this;
    Init();
    Construct();
    EventDelegate::Execute(onSubmit);
    SaveToPlayerPrefs(valueStorage);
    current = previous;
}

// Redraws the label from the value, the selection and the input kind. On a selected label that
// truncates, drawStart is the index of the first character drawn and moves to keep the caret in
// view.
void UIInput::UpdateLabel()
{
    if (!Alive(label))
        return;
    if (doInit)
    {
        Init();
        return; // Init ends with this update
    }
    const bool s = get_isSelected();
    const bool empty = Empty(valueStorage);
    // The default colour is for an empty field that is not selected.
    label->set_color(s || !empty ? activeTextColor : defaultColor);
    std::u16string text;
    int32_t n = 0;
    if (empty)
        text = s ? std::u16string() : std::u16string(View(defaultTextValue));
    else
    {
        std::u16string r = value();
        // The mask is as long as the value, so cursor positions fit both: "abcd" becomes "****".
        if (inputType == InputKind::Password)
            r.assign(r.size(), kMask);
        if (s)
        {
            // Splits the text at the cursor to show the input method's composition in place: value
            // "abc" with composition "x" gives n = 3 and "abcx".
            n = std::min(static_cast<int32_t>(r.size()), get_cursorPosition());
            const std::u16string_view composition = View(Input::get_compositionString());
            const std::u16string_view whole = r;
            text.reserve(r.size() + composition.size());
            text.append(whole.substr(0, static_cast<size_t>(n)));
            text.append(composition);
            text.append(whole.substr(static_cast<size_t>(n)));
        }
        else
            text = r;
    }
    if (s && label->get_overflowMethod() == LabelOverflow::TruncateContent)
    {
        // KiteText measures with shared settings, so this label's have to be loaded before
        // FitFromEnd.
        label->ApplyToTextEngine();
        const int32_t o = KiteText::FitFromEnd(text);
        // Zero means the whole text fits, so the scrolling and its pivot are undone.
        if (o == 0)
        {
            drawStart = 0;
            label->set_pivot(labelPivot);
        }
        else if (n < drawStart)
        {
            // The caret lies before the drawn part: drawing starts at the caret, with the pivot on
            // the left column.
            drawStart = n;
            label->set_pivot(WithColumn(labelPivot, 0));
        }
        else if (o < drawStart)
        {
            drawStart = o;
            label->set_pivot(WithColumn(labelPivot, 0));
        }
        else
        {
            // Measures just the text up to the caret. With drawStart at 2 and a result of 4,
            // drawing moves on to 4 and the pivot goes to the right column, which keeps the caret
            // end in view.
            const int32_t o2 = KiteText::FitFromEnd(std::u16string_view(text).substr(0, static_cast<size_t>(n)));
            if (o2 > drawStart)
            {
                drawStart = o2;
                label->set_pivot(WithColumn(labelPivot, 2));
            }
        }
        // The text may have become shorter since drawStart was set, and substr throws if its start
        // lies past the end.
        if (drawStart > static_cast<int32_t>(text.size()))
            drawStart = static_cast<int32_t>(text.size());
        label->set_text(NewText(std::u16string_view(text).substr(static_cast<size_t>(drawStart))));
        return;
    }
    if (!empty)
        drawStart = 0;
    // A field that has lost the selection may still carry the pivot set by the scrolling branch
    // above.
    if (label->get_pivot() != labelPivot)
        label->set_pivot(labelPivot);
    label->set_text(NewText(text));
}

void UIInput::Start()
{
    Construct();
    // A value already on the component wins over the saved preference.
    if (!Empty(valueStorage))
    {
        const std::u16string stored = value();
        const std::u16string_view find = kStartFind, replace = kStartReplace;
        std::u16string v;
        v.reserve(stored.size());
        // Copies the text while replacing the escape: the four characters a, backslash, n, b
        // become a, line break, b.
        for (size_t at = 0; at < stored.size();)
            if (std::u16string_view(stored).substr(at, find.size()) == find)
            {
                v.append(replace);
                at += find.size();
            }
            else
                v.push_back(stored[at++]);
        SetValue(v);
    }
    else if (!Empty(savedAs) && PlayerPrefs::HasKey(savedAs))
        SetValue(View(PlayerPrefs::GetString(savedAs)));
}

void UIInput::OnSelect(bool selected)
{
    if (textEntryChanged != nullptr)
        textEntryChanged(selected);
    if (selected)
    {
        // Set before Init, whose UpdateLabel draws the field according to whether it is selected.
        selection = this;
        Init();
        if (!Alive(label) || !LiveOnActive())
            return;
        label->set_color(activeTextColor);
        const int32_t platform = Application::get_platform();
        // On these platforms the keyboard object holds the text being typed and Update polls it,
        // so the input method setup further down is skipped.
        if (platform == kIosPlatform || platform == kOtherKeyboardPlatform)
        {
            script::String* text = valueStorage != nullptr ? valueStorage : script::StringNew("");
            // A password opens without autocorrection or multiple lines, and with an empty string
            // in place of the default text.
            if (inputType == InputKind::Password)
                keyboard = TouchScreenKeyboard::Open(text, TouchScreenKeyboardType::Default, false, false, true, false,
                                                     script::StringNew(""));
            else
                keyboard = TouchScreenKeyboard::Open(text, static_cast<TouchScreenKeyboardType>(keyboardType),
                                                     inputType == InputKind::AutoCorrect, label->get_multiLine(),
                                                     false, false, defaultTextValue);
            UpdateLabel();
            return;
        }
        Input::set_imeCompositionMode(IMECompositionMode::On);
        // Places the composition at the label's first corner, converted to screen coordinates if
        // the event camera has a live render camera and used as it is otherwise.
        script::ArrayOf<Vector3> corners = label->worldCornerPoints();
        Vector3 at = corners[0];
        UICamera* eventCamera = UICamera::activeEventCamera;
        if (Alive(eventCamera) && Alive(eventCamera->renderCamera()))
            at = eventCamera->renderCamera()->WorldToScreenPoint(at);
        Input::set_compositionCursorPos(Vector2{at.x, at.y});
        drawStart = 0;
        UpdateLabel();
        return;
    }
    if (Alive(label) && LiveOnActive())
    {
        if ((keyboard != nullptr))
        {
            keyboard->set_active(false);
            keyboard = nullptr;
        }
        if (Empty(valueStorage))
        {
            label->set_text(defaultTextValue);
            label->set_color(defaultColor);
        }
        else
            label->set_text(valueStorage);
        Input::set_imeCompositionMode(IMECompositionMode::Off);
        // Scrolling may have changed the pivot during the edit.
        label->set_pivot(labelPivot);
    }
    // Cleared before UpdateLabel, so the label is drawn as unselected; for a password that puts
    // the mask in place of the text set above.
    selection = nullptr;
    UpdateLabel();
}

void UIInput::Update()
{
    if (!(keyboard != nullptr) || !get_isSelected())
        return;
    script::String* text = keyboard->get_text();
    if (View(text) != View(cachedKeyboardText))
    {
        // The cache is updated before set_value, so SetValue compares its result with what the
        // keyboard now holds and writes back only a correction.
        cachedKeyboardText = text != nullptr ? text : script::StringNew("");
        set_value(text);
    }
    // Checked after the text was taken over, so Submit sees the last typed characters. A cancelled
    // entry is not submitted, but its text stays in the value.
    if (keyboard->get_done())
    {
        if (!keyboard->get_wasCanceled())
            Submit();
        // Dropped before deselecting, so OnSelect finds no keyboard left to close.
        keyboard = nullptr;
        set_isSelected(false);
        cachedKeyboardText = script::StringNew("");
    }
}

// ---- Key binding

bool UIKeyBinding::IsModifierActive() const
{
    // Either of a modifier's two key codes is enough. None does not ask for the modifiers to be
    // up, so a plain binding also fires while Shift is held.
    switch (modifier)
    {
    case KeyModifier::None:
        return true;
    case KeyModifier::Shift:
        return Input::GetKeyInt(304) || Input::GetKeyInt(303);
    case KeyModifier::Control:
        return Input::GetKeyInt(306) || Input::GetKeyInt(305);
    case KeyModifier::Alt:
        return Input::GetKeyInt(308) || Input::GetKeyInt(307);
    }
    return false;
}

void UIKeyBinding::Start()
{
    UIInput* input = get_gameObject()->GetComponent<UIInput>();
    isInput = Alive(input);
    if (isInput)
    {
        // This Start may run before the field's own, when onSubmit could still be null.
        input->Construct();
        EventDelegate::Add(input->onSubmit, EventDelegate::NewCallback(this, "OnSubmit"));
    }
}

// Remembers that this binding's key caused the submit, so Update ignores its release. Otherwise
// letting the key go would select the field again right after it was submitted.
void UIKeyBinding::OnSubmit()
{
    if (UICamera::activeKey == keyCode && IsModifierActive())
        ignoreUp = true;
}

void UIKeyBinding::Update()
{
    if (keyCode == 0 || !IsModifierActive())
        return;
    GameObject* go = get_gameObject();
    if (action == KeyAction::Select)
    {
        if (Input::GetKeyUpInt(keyCode))
        {
            // An object without a field is selected on release in any case; a field is not while
            // text input has the focus or the key has just submitted it.
            if (!isInput || (!ignoreUp && !UICamera::textInputFocused))
                UICamera::set_selection(go);
            // Reset at each release, so one submit swallows one release.
            ignoreUp = false;
        }
        return;
    }
    // While text is being typed the key belongs to the text, not to the binding.
    if (UICamera::textInputFocused)
        return;
    UICamera::EnsureState();
    TouchRecord* record = UICamera::controllerState;
    if (record == nullptr)
        return;
    // The controller's record stands in for a pointer while the events are sent, so handlers find
    // go as the target; it is cleared again at the end.
    UICamera::activeTouch = record;
    UICamera::inputScheme = InputScheme::Controller;
    record->target = go;
    if (Input::GetKeyDownInt(keyCode))
        UICamera::SendBool(go, "OnPress", true);
    // A separate test, not an else: a key that goes down and up within one frame still sends
    // press, release and click.
    if (Input::GetKeyUpInt(keyCode))
    {
        UICamera::SendBool(go, "OnPress", false);
        UICamera::SendEvent(go, "OnClick", nullptr);
    }
    record->target = nullptr;
}

// ---- Registration

void RegisterInput(script::ImageBuilder& image)
{
    script::ClassBuilder input = image.Class<UIInput>("", "UIInput").Parent<MonoBehaviour>();
    image.Enum<InputValidation>("", "UIInput/Validation")
        .Constant("None", 0)
        .Constant("Integer", 1)
        .Constant("Float", 2)
        .Constant("Alphanumeric", 3)
        .Constant("Username", 4)
        .Constant("Name", 5);
    image.Enum<InputKind>("", "UIInput/KeyboardType")
        .Constant("Standard", 0)
        .Constant("AutoCorrect", 1)
        .Constant("Password", 2);
    // The signature has to match the arguments Validate passes: string, int and char, giving a
    // char.
    UIInput::s_OnValidateClass =
        image.Delegate<char16_t(script::String*, int32_t, char16_t)>("", "UIInput/OnValidate").Get();
    using I = UIInput;
    // Scripts look members up by these strings, so a C++ member can be renamed freely but its
    // string cannot. The names text and selected are obsolete aliases on the accessors of value
    // and isSelected.
    input.Field("label", &I::label)
        .Field("inputType", &I::inputType)
        .Field("keyboardType", &I::keyboardType)
        .Field("validation", &I::validation)
        .Field("characterLimit", &I::characterLimit)
        .Field("savedAs", &I::savedAs)
        .Field("activeTextColor", &I::activeTextColor)
        .Field("caretColor", &I::caretColor)
        .Field("selectionColor", &I::selectionColor)
        .Field("onSubmit", &I::onSubmit)
        .Field("onChange", &I::onChange)
        .Field("onValidate", &I::onValidate)
        .Field("mValue", &I::valueStorage, script::kFieldPrivate)
        .Field("mDefaultText", &I::defaultTextValue, script::kFieldPrivate)
        .Field("mDefaultColor", &I::defaultColor, script::kFieldPrivate)
        .Field("mPosition", &I::labelX, script::kFieldPrivate)
        .Field("mDoInit", &I::doInit, script::kFieldPrivate)
        .Field("mPivot", &I::labelPivot, script::kFieldPrivate)
        .Field("mCached", &I::cachedKeyboardText, script::kFieldPrivate)
        .Static("current", &I::current)
        .Static("selection", &I::selection)
        .Static("mDrawStart", &I::drawStart, script::kFieldPrivate | script::kFieldStatic)
        .Static("mKeyboard", &I::keyboard, script::kFieldPrivate | script::kFieldStatic)
        .Constructor(&I::Construct)
        .Property("defaultText", &I::get_defaultText, &I::set_defaultText)
        .Property("value", &I::get_value, &I::set_value)
        .Property("text", &I::get_value, &I::set_value)
        .Attribute<script::ObsoleteAttribute>([]() -> script::Object*
                                              { return script::ObsoleteAttribute::New(I::kValueObsolete); })
        .Property("isSelected", &I::get_isSelected, &I::set_isSelected)
        .Property("selected", &I::get_isSelected, &I::set_isSelected)
        .Attribute<script::ObsoleteAttribute>([]() -> script::Object*
                                              { return script::ObsoleteAttribute::New(I::kSelectedObsolete); })
        .Property("cursorPosition", &I::get_cursorPosition)
        .Method("Validate", &I::ValidateText)
        .Method("Submit", &I::Submit)
        .Method("SaveToPlayerPrefs", &I::SaveToPlayerPrefs, script::kMethodFamily)
        .Method("UpdateLabel", &I::UpdateLabel)
        .Method("Start", &I::Start, script::kMethodPrivate)
        .Method("OnSelect", &I::OnSelect, script::kMethodPrivate)
        .Method("Update", &I::Update, script::kMethodPrivate);
    image.Class<UIInputSaved>("", "UIInputSaved").Parent<UIInput>();
    script::ClassBuilder binding = image.Class<UIKeyBinding>("", "UIKeyBinding").Parent<MonoBehaviour>();
    image.Enum<KeyModifier>("", "UIKeyBinding/Modifier")
        .Constant("None", 0)
        .Constant("Shift", 1)
        .Constant("Control", 2)
        .Constant("Alt", 3);
    image.Enum<KeyAction>("", "UIKeyBinding/Action").Constant("PressAndClick", 0).Constant("Select", 1);
    using K = UIKeyBinding;
    binding.Field("keyCode", &K::keyCode)
        .Field("modifier", &K::modifier)
        .Field("action", &K::action)
        .Field("mIgnoreUp", &K::ignoreUp, script::kFieldPrivate)
        .Field("mIsInput", &K::isInput, script::kFieldPrivate)
        .Method("Start", &K::Start, script::kMethodPrivate)
        .Method("Update", &K::Update, script::kMethodPrivate)
        .Method("OnSubmit", &K::OnSubmit, script::kMethodPrivate)
        .Method("IsModifierActive", &K::IsModifierActive, script::kMethodFamily);
    // Answers UICamera's question whether an object carries a live input field.
    UICamera::hasInputField = [](GameObject* go) { return Alive(go->GetComponent<UIInput>()); };
}
} // namespace zz::ui
