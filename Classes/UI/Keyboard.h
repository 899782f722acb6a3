#pragma once

// The on-screen keyboard: the KeyboardDelegate singleton with its
// single-line field (inside a toolbar with Done and Cancel) and its
// multi-line view, shown above the system keyboard as a request needs; it
// follows the keyboard's frame, filters emoji out of the input and records
// whether editing ended by Done or Cancel. The C entry points below are
// what the engine's keyboard calls (InstallShellKeyboard puts them into its
// table). Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "Classes/UI/KeyboardViews.h"
#include "platform/ios/NotificationCenter.h"

// Whether the text holds an emoji: a pictograph of U+1D000-U+1F9FF, a keycap
// sequence or one of the symbols the system keyboard offers as emoji. The
// editors refuse such input.
bool ContainsEmoji(const std::u16string& text);

struct KeyboardParams
{
    const char* text = nullptr; // UTF-8, may be null
    const char* placeholder = nullptr;
    int64_t keyboardType = 0;       // the platform's keyboard type
    int64_t autocorrectionType = 0; // the platform's autocorrection type
    int64_t keyboardAppearance = 0; // the platform's appearance
    bool multiline = false;
    bool secure = false;
};

class KeyboardDelegate final : public NSObject, public UITextFieldDelegate, public UITextViewDelegate
{
public:
    const char* ClassName() const override { return "KeyboardDelegate"; }

    // Creates the instance at the end of the launch; it must not exist yet.
    static void Initialize();
    // The instance, created when absent.
    static KeyboardDelegate* Instance();
    // The instance or null, creating nothing.
    static KeyboardDelegate* Existing();
    // Sets the rotating flag when the instance exists and is active.
    static void StartReorientation();
    static void FinishReorientation();

    // Builds the editors and toolbars and observes the keyboard; only one
    // instance may exist.
    void init();

    void setKeyboardParams(const KeyboardParams& params);
    void setTextInputTraits(TextEditorView& editor, const KeyboardParams& params, int64_t capitalization);
    void show();
    void hide();
    void showUI();
    void hideUI();
    void textInputDone();
    void textInputCancel();

    bool textFieldShouldReturn(UITextField& field) override;
    bool textViewShouldBeginEditing(UITextView& view) override;
    bool textFieldShouldChangeCharacters(UITextField& field, TextRange range, const std::u16string& text) override;
    bool textViewShouldChangeText(UITextView& view, TextRange range, const std::u16string& text) override;

    std::u16string getText() const;
    void setText(const std::u16string& text);
    TextRange querySelection() const;
    KeyboardRect queryArea() const;

    void shouldHideInput(bool hide);
    void updateInputHidden();
    void keyboardDidShow(const NSNotification& notification);
    void keyboardWillHide(const NSNotification& notification);
    void keyboardDidChangeFrame(const NSNotification& notification);
    void systemHideKeyboard();
    void positionInput(const KeyboardRect& keyboard, double x, double y);

    bool active() const { return _active; }
    bool done() const { return _done; }
    bool canceled() const { return _canceled; }
    bool rotating() const { return _rotating; }
    bool canGetSelection() const { return _canGetSelection; }
    bool inputHidden() const { return _inputHidden; }
    bool multiline() const { return _multiline; }
    int64_t currentKeyboardType() const { return keyboardType; }
    const std::shared_ptr<UITextView>& editorTextView() const { return textView; }
    const std::shared_ptr<UITextField>& editorTextField() const { return textField; }
    const std::shared_ptr<UIToolbar>& editorFieldToolbar() const { return fieldToolbar; }
    const std::shared_ptr<UIToolbar>& editorViewToolbar() const { return viewToolbar; }
    const std::shared_ptr<TextEditorView>& currentInputView() const { return inputView; }
    const std::shared_ptr<KeyboardHostView>& currentEditView() const { return editView; }

    // Drops the instance, its observers and the module's requests (tests).
    static void DestroyForTests();

private:
    struct Toolbar
    {
        std::shared_ptr<UIToolbar> toolbar;
        std::vector<std::shared_ptr<UIBarButtonItem>> items;
    };
    Toolbar createToolbarWithView(const std::shared_ptr<UIView>& view);
    TextEditorView& editor() const;
    static void setTextWorkaround(TextEditorView& editor, const std::u16string& text);

    std::shared_ptr<UITextView> textView;
    std::shared_ptr<UIToolbar> viewToolbar;
    std::vector<std::shared_ptr<UIBarButtonItem>> viewToolbarItems;
    std::shared_ptr<UITextField> textField;
    std::shared_ptr<UIToolbar> fieldToolbar;
    std::vector<std::shared_ptr<UIBarButtonItem>> fieldToolbarItems;
    std::shared_ptr<TextEditorView> inputView;
    std::shared_ptr<KeyboardHostView> editView;
    KeyboardRect _area;
    std::u16string initialText;
    int64_t keyboardType = 0;
    bool _multiline = false, _inputHidden = false, _active = false, _done = false, _canceled = false, _rotating = false,
         _canGetSelection = false;
};

// The view the editors are placed in: the current delegate's rendering view,
// or the one set here (null: back to the delegate's).
std::shared_ptr<UIView> KeyboardRenderingView();
void SetKeyboardRenderingView(const std::shared_ptr<UIView>& view);

// ---- C entry points the engine's keyboard calls ----

// Engine values through the shell's tables: keyboard type 0-7 as the same
// platform type (anything else the default keyboard), autocorrection false
// as 1 (no) and true as 0 (default), alert false as 0 (default) and true as 1.
void ShowKeyboardWithParams(int type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                            const char* placeholder);
void ShowKeyboard();
void HideKeyboard();
void SetKeyboardText(const char* text);
std::string GetKeyboardText();
bool IsKeyboardActive();
bool IsKeyboardDone();
bool IsKeyboardCanceled();
// Stores the request and marks it pending; an active keyboard applies it at
// once.
void SetKeyboardInputHidden(bool hidden);
void GetKeyboardSelection(int* location, int* length);

// Process entry: the entry points above become the engine's keyboard, and
// integrating a loaded scene hides the keyboard.
void InstallShellKeyboard();
