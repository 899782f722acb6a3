// GUI's text field: on a platform with an on-screen keyboard a tap opens the
// keyboard and the field shows what it holds; elsewhere the field takes the
// mouse and keys itself and edits through its text editor.
#include "engine-api/GUITextField.h"

#include <string>

#include "engine-api/Event.h"
#include "engine-api/Font.h"
#include "engine-api/GUIContent.h"
#include "engine-api/GUISkin.h"
#include "engine-api/GUIStyle.h"
#include "engine-api/GUIUtility.h"
#include "engine-api/Input.h"
#include "engine-api/TextEditor.h"
#include "engine-api/TouchScreenKeyboard.h"

namespace ZazavEngine
{
namespace
{
// kShift and kAlt are bits tested against the modifiers, so other modifiers held along with them
// don't matter, while the event types are compared whole.
constexpr int32_t kMouseDown = 0, kMouseUp = 1, kMouseDrag = 3, kKeyDown = 4, kRepaint = 7;
constexpr int32_t kShift = 1, kAlt = 4;
constexpr int32_t kKeyboardFocus = int32_t(FocusType::Keyboard);

// Raises a null-reference error when no event is current, so callers use the result without a
// check.
Event* CurrentEvent()
{
    Event* e = Event::get_current();
    if (e == nullptr)
        script::RaiseNullReference(nullptr);
    return e;
}

// Counts in UTF-16 units: "hello" with a limit of 3 becomes "hel", and with 0 nothing is left. A
// text that fits, or a negative limit, gives back the same string object.
script::String* Cut(script::String* text, int32_t maxLength)
{
    if (text == nullptr)
        script::RaiseNullReference(nullptr);
    if (maxLength < 0 || script::StringLength(text) <= maxLength)
        return text;
    return script::StringNewUTF16(script::StringChars(text), maxLength);
}

// Acts on mouse down and repaint only. The editor is kept under the control id between events, so
// the keyboard opened by one event is found again by later repaints.
void HandleTouch(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength,
                 GUIStyle* style, script::String* secureText, char16_t maskChar, TextEditor* editor)
{
    Event* e = CurrentEvent();
    const int32_t type = e->get_type();
    if (type == kMouseDown)
    {
        if (!position.Contains(e->get_mousePosition()))
            return;
        GUIUtility::set_hotControl(id);
        // The field that opened the keyboard before lets go of it here. Otherwise its next repaint
        // would copy this field's typing into its own text.
        if (GUI::hotTextField != -1 && GUI::hotTextField != id)
            GUIStateStore::GetStateObject<TextEditor>(GUI::hotTextField)->keyboardOnScreen = nullptr;
        GUI::hotTextField = id;
        if (GUIUtility::get_keyboardControl() != id)
            GUIUtility::set_keyboardControl(id);
        editor->keyboardOnScreen =
            TouchScreenKeyboard::Open(secureText != nullptr ? secureText : content->get_text(),
                                      TouchScreenKeyboardType::Default, true, multiline, secureText != nullptr);
        e->Use();
    }
    else if (type == kRepaint)
    {
        if (editor->keyboardOnScreen != nullptr)
        {
            // The text is taken before the done test, so what was typed last is kept when the
            // keyboard is dropped. The changed flag waits until the keyboard is done, though the
            // text follows on every repaint.
            content->set_text(Cut(editor->keyboardOnScreen->get_text(), maxLength));
            if (editor->keyboardOnScreen->get_done())
            {
                editor->keyboardOnScreen = nullptr;
                GUI::set_changed(true);
            }
        }
        // The mask is in the content only while it is drawn. The clear text goes back afterwards
        // because TextField returns the content's text, which would otherwise be the mask
        // characters.
        script::String* clear = content->get_text();
        if (secureText != nullptr)
            content->set_text(GUI::GetMaskedText(clear, maskChar));
        style->Draw(position, content, id, false);
        content->set_text(clear);
    }
}

// Cases that break go on to the shared steps after the switch; a return skips them and leaves the
// event unused for other controls.
void HandleDesktop(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength,
                   GUIStyle* style, TextEditor* editor)
{
    Event* e = CurrentEvent();
    bool change = false;
    switch (e->get_type())
    {
    case kMouseDown:
        if (position.Contains(e->get_mousePosition()))
        {
            // Being hot keeps later drags and the mouse up coming to this field even outside its
            // rect; keyboard control brings it the keys.
            GUIUtility::set_hotControl(id);
            GUIUtility::set_keyboardControl(id);
            editor->m_HasFocus = true;
            editor->MoveCursorToPosition(e->get_mousePosition());
            GUISkin* skin = GUI::CurrentSkin();
            GUISettings* settings = skin->get_settings();
            // The cursor already stands at the click when the word or paragraph is selected. The
            // counts are compared exactly, so a fourth quick click only places the cursor.
            if (e->get_clickCount() == 2 && settings->get_doubleClickSelectsWord())
            {
                editor->SelectCurrentWord();
                editor->DblClickSnap(0);
                editor->MouseDragSelectsWholeWords(true);
            }
            if (e->get_clickCount() == 3 && settings->get_tripleClickSelectsLine())
            {
                editor->SelectCurrentParagraph();
                editor->MouseDragSelectsWholeWords(true);
                editor->DblClickSnap(1);
            }
            e->Use();
        }
        break;
    case kMouseDrag:
        // Tests the hot control instead of the rect: a drag begun in the field goes on selecting
        // outside it, and one begun elsewhere is ignored.
        if (GUIUtility::get_hotControl() == id)
        {
            if ((e->get_modifiers() & kShift) != 0)
                editor->MoveCursorToPosition(e->get_mousePosition());
            else
                editor->SelectToPosition(e->get_mousePosition());
            e->Use();
        }
        break;
    case kMouseUp:
        if (GUIUtility::get_hotControl() == id)
        {
            // Ends the whole-word dragging that a double or triple click began, so that the next
            // plain drag selects by character again.
            editor->MouseDragSelectsWholeWords(false);
            GUIUtility::set_hotControl(0);
            e->Use();
        }
        break;
    case kKeyDown:
    {
        if (GUIUtility::get_keyboardControl() != id)
            return;
        // Editing keys go to the editor first; only a key it doesn't handle is looked at as a
        // character below.
        if (editor->HandleKeyEvent(e))
        {
            e->Use();
            change = true;
            content->set_text(editor->get_text());
            break;
        }
        const char16_t c = e->get_character();
        // Tab is neither inserted nor used up, whether it comes as a key code or as a character.
        if (e->get_keyCode() == 9 || c == u'\t')
            return;
        // In a single-line field a newline is left unused, unless Alt is held, which lets it
        // through to be inserted.
        if (c == u'\n' && !multiline && (e->get_modifiers() & kAlt) == 0)
            return;
        Font* font = style->get_font();
        if (font == nullptr)
            font = GUI::CurrentSkin()->get_font();
        // A newline needs no glyph, but any other character must be in the font. One the font
        // lacks enters neither branch: the text stays and the event isn't used.
        if (c == u'\n' || (c != 0 && font != nullptr && font->HasCharacter(c)))
        {
            editor->Insert(c);
            change = true;
        }
        else if (c == 0)
        {
            // A key without a character is used up in any case, but counts as a change only while
            // an input method is composing text, as the selection is then replaced.
            if (script::StringLength(Input::get_compositionString()) > 0)
            {
                editor->ReplaceSelection(script::StringNew(""));
                change = true;
            }
            e->Use();
        }
        break;
    }
    case kRepaint:
        // The focused field is drawn by its editor, which adds the cursor; the others are drawn by
        // the style alone.
        if (GUIUtility::get_keyboardControl() == id)
            editor->DrawCursor(content->get_text());
        else
            style->Draw(position, content, id, false);
        break;
    default: break;
    }
    // Comes after the switch so that a mouse down which has just given this field the focus counts
    // too.
    if (GUIUtility::get_keyboardControl() == id)
        GUIUtility::set_textFieldInput(true);
    if (change)
    {
        GUI::set_changed(true);
        // Only the content is cut here. With a limit of 3 and "abcd" in the editor, the caller
        // gets "abc", and the editor is loaded with that on the next call if the caller passes it
        // back.
        content->set_text(Cut(editor->get_text(), maxLength));
        e->Use();
    }
}
} // namespace

script::String* GUI::TextField(Rect position, script::String* text)
{
    // The result travels through the content: DoTextField changes its text in place, and it is
    // read back once the event is handled.
    GUIContent* content = GUIContent::TempText(text);
    const int32_t id = GUIUtility::GetControlIDInRect(kKeyboardFocus, position);
    DoTextField(position, id, content, false, -1, CurrentSkin()->get_textField());
    return content->get_text();
}

void GUI::DoTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength,
                      GUIStyle* style)
{
    DoTextField(position, id, content, multiline, maxLength, style, nullptr);
}

void GUI::DoTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength,
                      GUIStyle* style, script::String* secureText)
{
    DoTextField(position, id, content, multiline, maxLength, style, secureText, u'\0');
}

// The other overloads end here. The caller owns the text and the editor is reloaded from it on
// every event, so a caller that drops the returned string loses the edit.
void GUI::DoTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength,
                      GUIStyle* style, script::String* secureText, char16_t maskChar)
{
    GUIUtility::CheckOnGUI();
    if (content == nullptr || style == nullptr)
        script::RaiseNullReference(nullptr);
    // Cut before the editor is loaded, so that an edit never starts from a text over the limit.
    content->set_text(Cut(content->get_text(), maxLength));
    TextEditor* editor = GUIStateStore::GetStateObject<TextEditor>(id);
    editor->set_text(content->get_text());
    editor->SaveBackup();
    // The editor outlives the call, while the rect, style and mode may differ each time, so they
    // are written again before any input is handled.
    editor->set_position(position);
    editor->style = style;
    editor->multiline = multiline;
    editor->controlID = id;
    editor->DetectFocusChange();
    if (TouchScreenKeyboard::get_isSupported())
        HandleTouch(position, id, content, multiline, maxLength, style, secureText, maskChar, editor);
    else
        HandleDesktop(position, id, content, multiline, maxLength, style, editor);
    // Runs after the handlers' early returns as well, since those leave only the handler.
    editor->UpdateScrollOffsetIfNeeded(CurrentEvent());
}

script::String* GUI::GetMaskedText(script::String* password, char16_t maskChar)
{
    // On other events the password itself comes back, even a null one; the null check applies only
    // where a mask is built. "abc" with '*' gives "***".
    const int32_t type = CurrentEvent()->get_type();
    if (type != kRepaint && type != kMouseDown)
        return password;
    if (password == nullptr)
        script::RaiseNullReference(nullptr);
    const std::u16string mask(size_t(script::StringLength(password)), maskChar);
    return script::StringNewUTF16(mask.data(), int32_t(mask.size()));
}

void RegisterGUIStateStore(script::ImageBuilder& image)
{
    using S = GUIStateStore;
    image.Class<S>("ZazavEngine", "GUIStateStore")
        .Static("s_StateCache", &S::s_StateCache, script::kFieldPrivate | script::kFieldStatic)
        .Method(ZZ_MEMBER(S, ClearCache));
    // Adds to the GUI class that RegisterGUI declares instead of declaring it again.
    script::ClassBuilder gui(script::ClassOf<GUI>());
    gui.Static("hotTextField", &GUI::hotTextField, script::kFieldPrivate | script::kFieldStatic)
        .Method("TextField", &GUI::TextField, script::kMethodPublic | script::kMethodHideBySig | script::kMethodStatic)
        .Method("GetMaskedText", &GUI::GetMaskedText, script::kMethodPrivate | script::kMethodStatic);
}
} // namespace ZazavEngine
