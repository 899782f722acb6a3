#pragma once

// The text editors, toolbar and system keyboard the on-screen keyboard
// uses, as small stand-ins of the platform's: editors keep UTF-16 text, a
// selection and their input traits; one view at a time is first responder;
// the system keyboard comes up when an editor becomes first responder and
// goes when it resigns, posting the platform's keyboard notifications with
// the end frame in window coordinates (points).
//
// The host's scripted "key" events act on the system keyboard (the
// phase names the action; see ConnectKeyboardToHostEvents). Main thread
// only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ios/HostScreens.h"

struct KeyboardRect
{
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
    bool operator==(const KeyboardRect&) const = default;
};
KeyboardRect KeyboardRectUnion(const KeyboardRect& a, const KeyboardRect& b);

// A range of UTF-16 units (the platform's NSRange).
struct TextRange
{
    int64_t location = 0;
    int64_t length = 0;
    bool operator==(const TextRange&) const = default;
};

// A rectangle as a notification's user-info value.
class NSRectValue final : public NSObject
{
public:
    explicit NSRectValue(const KeyboardRect& r) : rect(r) {}
    const char* ClassName() const override { return "NSValue"; }
    KeyboardRect rect;
};

extern const char* const UIKeyboardDidShowNotification;
extern const char* const UIKeyboardWillHideNotification;
extern const char* const UIKeyboardDidChangeFrameNotification;
extern const char* const UITextFieldTextDidEndEditingNotification;
extern const char* const UIKeyboardFrameEndUserInfoKey;

// A view that can sit above the keyboard: a frame with an origin, a hidden
// flag and a superview, and first-responder status.
class KeyboardHostView : public UIView
{
public:
    KeyboardRect frame;
    bool hidden = false;
    std::weak_ptr<UIView> superview;

    virtual bool canBecomeFirstResponder() const { return false; }
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    void removeFromSuperview();

protected:
    // Called after the view became or stopped being first responder.
    virtual void DidBecomeFirstResponder() {}
    virtual void DidResignFirstResponder() {}
    virtual bool ShouldBeginEditing() { return true; }
};

void AddSubview(UIView& parent, const std::shared_ptr<KeyboardHostView>& child);
std::shared_ptr<KeyboardHostView> CurrentFirstResponder();

// Input traits, with the platform's numbers.
struct TextInputTraits
{
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0; // 0 default, 1 no, 2 yes
    bool secureTextEntry = false;
    int64_t keyboardAppearance = 0;     // 0 default, 1 alert
    int64_t autocapitalizationType = 2; // 0 none, 1 words, 2 sentences, 3 all
    int64_t returnKeyType = 0;          // 0 default, 9 done
};

class UITextField;
class UITextView;

class UITextFieldDelegate
{
public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldChangeCharacters(UITextField&, TextRange, const std::u16string&) { return true; }
    virtual bool textFieldShouldReturn(UITextField&) { return true; }
};

class UITextViewDelegate
{
public:
    virtual ~UITextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(UITextView&) { return true; }
    virtual bool textViewShouldChangeText(UITextView&, TextRange, const std::u16string&) { return true; }
};

// What text fields and text views share: the text, the selection (the caret
// is an empty selection) and the traits. Positions are UTF-16 offsets from
// the beginning of the document (0) to its end (the length).
class TextEditorView : public KeyboardHostView
{
public:
    bool canBecomeFirstResponder() const override { return true; }
    const std::u16string& text() const { return m_Text; }
    // Replaces the text; the caret goes to the end.
    void setText(const std::u16string& text);
    TextRange selectedRange() const { return m_Selection; }
    // Positions outside the document are clamped to it.
    void setSelectedTextRange(int64_t from, int64_t to);
    // Replaces the selection, leaving the caret after the insertion.
    void insertText(const std::u16string& text);
    // The system keyboard typing: the delegate may refuse the change.
    bool TypeText(const std::u16string& text);
    virtual bool ShouldChange(TextRange range, const std::u16string& replacement) = 0;

    TextInputTraits traits;
    double fontSize = 0.0;
    std::shared_ptr<UIView> inputAccessoryView;

private:
    std::u16string m_Text;
    TextRange m_Selection;
};

class UITextField final : public TextEditorView
{
public:
    const char* ClassName() const override { return "UITextField"; }
    bool ShouldChange(TextRange range, const std::u16string& replacement) override;
    std::u16string placeholder;
    int borderStyle = 0;     // 3 rounded rectangle
    int clearButtonMode = 0; // 1 while editing
    UITextFieldDelegate* delegate = nullptr;

protected:
    void DidResignFirstResponder() override;
};

class UITextView final : public TextEditorView
{
public:
    const char* ClassName() const override { return "UITextView"; }
    bool ShouldChange(TextRange range, const std::u16string& replacement) override;
    UITextViewDelegate* delegate = nullptr;

protected:
    bool ShouldBeginEditing() override;
};

class UIBarButtonItem final : public NSObject
{
public:
    const char* ClassName() const override { return "UIBarButtonItem"; }
    // A system item (0 Done, 1 Cancel) or, with systemItem -1, a custom view.
    int systemItem = -1;
    std::shared_ptr<UIView> customView;
    std::function<void()> action;
};

class UIToolbar final : public KeyboardHostView
{
public:
    const char* ClassName() const override { return "UIToolbar"; }
    std::vector<std::shared_ptr<UIBarButtonItem>> items;
    // A tap on the first system item of that kind; false when there is none.
    bool TapSystemItem(int systemItem);
};

// The system keyboard's frame while shown (window points): the screen's
// width at its bottom, 216 points tall in portrait, 162 in landscape.
bool IsSystemKeyboardShown();
KeyboardRect SystemKeyboardFrame();

// The host's scripted "key" events, handed to the system keyboard:
//   "text"   types the event's text into the first responder;
//   "return" the return key (a text view gets a line break);
//   "done", "cancel"  a tap on the toolbar item above the first responder;
//   "select" selects from x, y units long;
//   "frame"  the keyboard moves to the top y (and x), keeping its size;
//   "hide"   the system hides the keyboard while the editor keeps focus.
// Idempotent.
void ConnectKeyboardToHostEvents();
// Forgets the first responder and the keyboard's state (tests).
void ResetSystemKeyboard();
