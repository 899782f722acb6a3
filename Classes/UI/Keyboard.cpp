/*
 * Runs one text-editing session at a time over the system keyboard and reports its text and
 * outcome to the engine. ShowKeyboardWithParams fills the single-line field or the multi-line
 * view, ShowKeyboard places it and makes it first responder, and the keyboard's notifications then
 * position, reveal or hide it. The flags _active, _done and _canceled carry the session's state to
 * the polling entry points. A hide-input request lives in file-level variables, so it can arrive
 * before the delegate exists. Incoming text is UTF-8, the editors hold UTF-16, and typed text
 * passes the emoji filter at the end.
 */
#include "Classes/UI/Keyboard.h"

// Sections: the instance and its editors; requests; the keyboard's
// notifications; the C entry points; the emoji filter.

#include <vector>

#include "Classes/Zazav/DisplayManager.h"
#include "Classes/ZazavAppController.h"
#include "Runtime/Input/OnScreenKeyboard.h"
#include "Runtime/Scenes/PreloadServices.h"
#include "Runtime/iOSPlatform/TouchInput.h"
#include "platform/ios/DeviceInfo.h"
#include "platform/ios/HostApplication.h"

namespace
{
// The only strong reference kept here; the observers and button actions hold the delegate weakly,
// so resetting this can free it.
std::shared_ptr<KeyboardDelegate> g_KeyboardInstance;
// The requested hide-input flag and whether it waits to be applied.
bool g_RequestedInputHidden = false;
bool g_InputHiddenPending = false;
// Held weakly, so the override does not keep its view alive. The separate flag tells "no override"
// from "overridden, but the view is gone".
std::weak_ptr<UIView> g_RenderingViewOverride;
bool g_RenderingViewOverridden = false;

// Decodes by hand so that bad input still gives text: each byte that starts no complete sequence
// becomes one U+FFFD, and decoding resumes at the next byte. The bytes 41 C3 42 give A, U+FFFD, B,
// because 42 is not a continuation byte. Null gives an empty string.
std::u16string Utf16FromUtf8(const char* text)
{
    std::u16string out;
    if (text == nullptr)
        return out;
    const std::string s(text);
    for (size_t i = 0; i < s.size();)
    {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The sequence length comes from the lead byte's high bits; 0 marks a byte that cannot
        // start a sequence, such as a stray continuation byte.
        const int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        // The length check must come before the loop, which reads up to n - 1 bytes past i.
        bool valid = n > 0 && i + size_t(n) <= s.size();
        for (int k = 1; valid && k < n; ++k)
        {
            const unsigned char d = static_cast<unsigned char>(s[i + size_t(k)]);
            valid = (d >> 6) == 2;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!valid)
        {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        i += size_t(n);
        if (cp >= 0x10000)
        {
            // Code points above the 16-bit range become a surrogate pair. F0 9F 98 80 decodes to
            // 0x1F600; less 0x10000 that is 0xF600, whose upper part 0x3D gives D83D and whose low
            // ten bits 0x200 give DE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        }
        else
            out.push_back(char16_t(cp));
    }
    return out;
}

// The reverse of Utf16FromUtf8 for text leaving to the engine. A valid surrogate pair is joined
// into one code point before encoding, so it becomes a single four-byte sequence and not two
// three-byte ones.
std::string Utf8FromUtf16(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            ++i;
        }
        else if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD; // a lone surrogate has no UTF-8 form
        if (cp < 0x80)
            out.push_back(char(cp));
        else if (cp < 0x800)
        {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
        else if (cp < 0x10000)
        {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
        else
        {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// The notification's end frame, from window coordinates into the rendering
// view's: the view fills the window from its origin, so they are the same.
bool KeyboardEndFrame(const NSNotification& notification, KeyboardRect& out)
{
    // Every step may fail: no user info, no such key, or a value of another type. The function
    // then returns false and leaves out untouched.
    auto info = As<NSDictionary>(notification.userInfo);
    auto value = info ? As<NSRectValue>(info->objectForKey(UIKeyboardFrameEndUserInfoKey)) : nullptr;
    if (!value)
        return false;
    out = value->rect;
    return true;
}

// The height a keyboard frame is compared with to tell whether it is still on screen. The main
// screen stands in when there is no rendering view, and 0 when there is neither.
double RenderingViewHeight()
{
    if (std::shared_ptr<UIView> view = KeyboardRenderingView())
        return view->frameSize.height;
    std::shared_ptr<HostScreen> screen = HostScreen::mainScreen();
    return screen ? screen->bounds.height : 0.0;
}
} // namespace

std::shared_ptr<UIView> KeyboardRenderingView()
{
    // An override whose view has been destroyed yields null and does not fall back to the
    // controller's view. Callers have to accept null in either case.
    if (g_RenderingViewOverridden)
        return g_RenderingViewOverride.lock();
    ZazavAppController* controller = GetCurrentAppController();
    return controller != nullptr ? std::static_pointer_cast<UIView>(controller->zazavView()) : nullptr;
}

void SetKeyboardRenderingView(const std::shared_ptr<UIView>& view)
{
    g_RenderingViewOverride = view;
    g_RenderingViewOverridden = view != nullptr;
}

// ---- the instance and its editors ----

void KeyboardDelegate::Initialize()
{
    // Unlike Instance, this treats an existing delegate as an error, so it must run before
    // anything that creates one on demand, such as SetKeyboardText or ShowKeyboardWithParams.
    if (g_KeyboardInstance)
    {
        HostAssertionFailure("[KeyboardDelegate Initialize] called after creating keyboard", __FILE__, __LINE__);
        return;
    }
    Instance();
}

KeyboardDelegate* KeyboardDelegate::Instance()
{
    if (!g_KeyboardInstance)
    {
        // init calls shared_from_this, so the object must already belong to a shared_ptr. The
        // global is set only after init returns, so Existing does not hand out a half-built
        // delegate.
        auto instance = std::make_shared<KeyboardDelegate>();
        instance->init();
        g_KeyboardInstance = instance;
    }
    return g_KeyboardInstance.get();
}

KeyboardDelegate* KeyboardDelegate::Existing()
{
    return g_KeyboardInstance.get();
}

void KeyboardDelegate::StartReorientation()
{
    // Between this call and FinishReorientation, systemHideKeyboard ignores hide reports. An idle
    // keyboard has no session to protect, so the flag is not set for it.
    if (g_KeyboardInstance && g_KeyboardInstance->_active)
        g_KeyboardInstance->_rotating = true;
}

void KeyboardDelegate::FinishReorientation()
{
    if (g_KeyboardInstance)
        g_KeyboardInstance->_rotating = false;
}

void KeyboardDelegate::init()
{
    if (g_KeyboardInstance && g_KeyboardInstance.get() != this)
    {
        HostAssertionFailure("You can have only one instance of KeyboardDelegate", __FILE__, __LINE__);
        return;
    }
    textView = std::make_shared<UITextView>();
    // These frames are only starting values; positionInput sets the real place once the keyboard's
    // frame is known.
    textView->frame = KeyboardRect{0, 480, 480, 30};
    textView->fontSize = 18;
    textView->hidden = true;
    textView->delegate = this;
    Toolbar plain = createToolbarWithView(nullptr);
    viewToolbar = plain.toolbar;
    viewToolbarItems = plain.items;

    // The field has to exist before its toolbar is built, because the toolbar takes it as its
    // first item. The multi-line view's toolbar holds the buttons alone.
    textField = std::make_shared<UITextField>();
    textField->frame = KeyboardRect{0, 0, 120, 30};
    textField->borderStyle = 3;
    textField->fontSize = 20;
    textField->clearButtonMode = 1;
    textField->delegate = this;
    Toolbar withField = createToolbarWithView(textField);
    fieldToolbar = withField.toolbar;
    fieldToolbarItems = withField.items;

    // The centre holds observers weakly; the handlers must not own the
    // delegate either.
    std::weak_ptr<KeyboardDelegate> weak = std::static_pointer_cast<KeyboardDelegate>(shared_from_this());
    // Routes a notification to a member function. The lambda copies the weak pointer and the
    // handler, so it stays valid after init returns and does nothing once the delegate is gone.
    auto observe = [&](const char* name, void (KeyboardDelegate::*handler)(const NSNotification&))
    {
        NSNotificationCenter::defaultCenter().addObserver(
            shared_from_this(),
            [weak, handler](const NSNotification& n)
            {
                if (auto self = weak.lock())
                    ((*self).*handler)(n);
            },
            name);
    };
    observe(UIKeyboardDidShowNotification, &KeyboardDelegate::keyboardDidShow);
    observe(UIKeyboardWillHideNotification, &KeyboardDelegate::keyboardWillHide);
    observe(UIKeyboardDidChangeFrameNotification, &KeyboardDelegate::keyboardDidChangeFrame);
    // Editing that ends without a button press counts as Done. After Cancel this is harmless,
    // since textInputDone does not clear _canceled.
    NSNotificationCenter::defaultCenter().addObserver(
        shared_from_this(),
        [weak](const NSNotification&)
        {
            if (auto self = weak.lock())
                self->textInputDone();
        },
        UITextFieldTextDidEndEditingNotification);
    ConnectKeyboardToHostEvents();
}

// Builds the bar's items in the order optional view, Done, Cancel. With a null view only the two
// buttons are made.
KeyboardDelegate::Toolbar KeyboardDelegate::createToolbarWithView(const std::shared_ptr<UIView>& view)
{
    Toolbar result;
    result.toolbar = std::make_shared<UIToolbar>();
    result.toolbar->frame = KeyboardRect{0, 160, 320, 40};
    result.toolbar->hidden = false;
    IgnoreTouchesOnView(result.toolbar);
    std::weak_ptr<KeyboardDelegate> weak = std::static_pointer_cast<KeyboardDelegate>(shared_from_this());
    if (view)
    {
        auto custom = std::make_shared<UIBarButtonItem>();
        custom->customView = view;
        result.items.push_back(custom);
        if (auto hosted = std::dynamic_pointer_cast<KeyboardHostView>(view))
            AddSubview(*result.toolbar, hosted);
    }
    auto done = std::make_shared<UIBarButtonItem>();
    done->systemItem = 0;
    // The delegate owns the toolbar and, through it, these actions. A strong capture would make a
    // cycle and keep the delegate alive for good.
    done->action = [weak]
    {
        if (auto self = weak.lock())
            self->textInputDone();
    };
    auto cancel = std::make_shared<UIBarButtonItem>();
    cancel->systemItem = 1;
    cancel->action = [weak]
    {
        if (auto self = weak.lock())
            self->textInputCancel();
    };
    result.items.push_back(done);
    result.items.push_back(cancel);
    result.toolbar->items = result.items;
    return result;
}

// Picks the editor by _multiline, which is false until a request says otherwise. Text and
// selection calls therefore work on the single-line field before the first request.
TextEditorView& KeyboardDelegate::editor() const
{
    if (_multiline)
        return *textView;
    return *textField;
}

void KeyboardDelegate::DestroyForTests()
{
    if (g_KeyboardInstance)
    {
        // The editor gives up first responder and leaves its parent while the delegate still
        // exists; the observers go next, and only then is the instance released.
        g_KeyboardInstance->hideUI();
        NSNotificationCenter::defaultCenter().removeObserver(g_KeyboardInstance.get());
    }
    g_KeyboardInstance.reset();
    g_RequestedInputHidden = false;
    g_InputHiddenPending = false;
    ResetSystemKeyboard();
}

// ---- requests ----

void KeyboardDelegate::setKeyboardParams(const KeyboardParams& params)
{
    // The old session must close while inputView and editView still point at its editors. hide
    // also sets _done, which is why the flags are reset at the end of this method.
    if (_active)
        hide();
    // Kept for the whole session, because getText returns it if the user cancels. The conversion
    // copies the text, so the caller's buffer is not needed afterwards.
    initialText = params.text != nullptr ? Utf16FromUtf8(params.text) : std::u16string();
    keyboardType = params.keyboardType;
    // URL and e-mail addresses are typed as they are.
    const int64_t capitalization = keyboardType == 3 || keyboardType == 7 ? 0 : 2;
    _multiline = params.multiline;
    if (_multiline)
    {
        textView->setText(initialText);
        setTextInputTraits(*textView, params, capitalization);
        textView->setSelectedTextRange(int64_t(initialText.size()), int64_t(initialText.size()));
        // inputView receives the typing, editView is what gets placed, moved and hidden. Here one
        // view does both; in the single-line case the toolbar around the field is the editView.
        inputView = textView;
        editView = textView;
    }
    else
    {
        textField->setText(initialText);
        setTextInputTraits(*textField, params, capitalization);
        textField->placeholder = Utf16FromUtf8(params.placeholder);
        textField->setSelectedTextRange(int64_t(initialText.size()), int64_t(initialText.size()));
        inputView = textField;
        editView = fieldToolbar;
    }
    // Has to follow the assignment of keyboardType, which decides whether hiding is allowed. Only
    // the flag changes here; updateInputHidden applies it to the views.
    shouldHideInput(g_RequestedInputHidden);
    _done = false;
    _canceled = false;
    // The session counts as active from the request on, before ShowKeyboard has been called or the
    // system keyboard has appeared.
    _active = true;
}

void KeyboardDelegate::setTextInputTraits(TextEditorView& target, const KeyboardParams& params, int64_t capitalization)
{
    target.traits.keyboardType = params.keyboardType;
    target.traits.autocorrectionType = params.autocorrectionType;
    target.traits.secureTextEntry = params.secure;
    target.traits.keyboardAppearance = params.keyboardAppearance;
    target.traits.autocapitalizationType = capitalization;
}

void KeyboardDelegate::show()
{
    showUI();
}

// Ends the session but leaves _active alone; systemHideKeyboard works that out again when the
// keyboard reports that it is going. The editor keeps its text, so the result can still be read.
void KeyboardDelegate::hide()
{
    hideUI();
    _done = true;
}

void KeyboardDelegate::showUI()
{
    if (!editView || !inputView)
        return; // nothing was requested yet
    // Stays hidden until the keyboard's frame is known; otherwise the editor would flash at its
    // old place. positionInput reveals it through updateInputHidden.
    editView->hidden = true;
    if (std::shared_ptr<UIView> view = KeyboardRenderingView())
        AddSubview(*view, editView);
    // Comes after the view is added, because UIKit expects a view to be in a window's hierarchy
    // before it becomes first responder.
    inputView->becomeFirstResponder();
}

void KeyboardDelegate::hideUI()
{
    if (inputView)
        inputView->resignFirstResponder();
    if (editView)
    {
        editView->removeFromSuperview();
        editView->hidden = true;
    }
}

void KeyboardDelegate::textInputDone()
{
    hide();
}

void KeyboardDelegate::textInputCancel()
{
    // A cancelled session is also done, since hide sets _done. The engine tells the two apart by
    // IsKeyboardCanceled.
    _canceled = true;
    hide();
}

bool KeyboardDelegate::textFieldShouldReturn(UITextField&)
{
    hide();
    return true;
}

bool KeyboardDelegate::textViewShouldBeginEditing(UITextView& view)
{
    // The multi-line view has no bar of its own, so Done and Cancel ride on top of the system
    // keyboard. They must be attached before editing begins.
    view.inputAccessoryView = viewToolbar;
    return true;
}

bool KeyboardDelegate::textFieldShouldChangeCharacters(UITextField&, TextRange, const std::u16string& text)
{
    // One emoji refuses the whole replacement, including any plain text pasted with it. Deletions
    // pass, because an empty string contains no emoji.
    return !ContainsEmoji(text);
}

bool KeyboardDelegate::textViewShouldChangeText(UITextView&, TextRange, const std::u16string& text)
{
    return !ContainsEmoji(text);
}

std::u16string KeyboardDelegate::getText() const
{
    // After Cancel the starting text is returned whatever the editor holds, even following a
    // setText, until the next setKeyboardParams clears the flag.
    if (_canceled)
        return initialText;
    return editor().text();
}

void KeyboardDelegate::setTextWorkaround(TextEditorView& target, const std::u16string& text)
{
    // iOS 7 keeps stale text unless the whole document is replaced first.
    target.setSelectedTextRange(0, int64_t(target.text().size()));
    target.insertText(text);
}

void KeyboardDelegate::setText(const std::u16string& text)
{
    TextEditorView& target = editor();
    // True for iOS 7 alone. The ordinary setText still follows the workaround.
    if (ios70OrLater && !ios80OrLater)
        setTextWorkaround(target, text);
    target.setText(text);
}

TextRange KeyboardDelegate::querySelection() const
{
    return editor().selectedRange();
}

KeyboardRect KeyboardDelegate::queryArea() const
{
    // With the editor hidden only the keyboard covers the screen. Otherwise the editor's bar
    // counts too: a keyboard at y 264, 216 high, with a 40-high bar above it covers 256 from y
    // 224.
    if (!editView || editView->hidden)
        return _area;
    return KeyboardRectUnion(_area, editView->frame);
}

void KeyboardDelegate::shouldHideInput(bool hide)
{
    // Number, phone and name-phone pads always show what is typed.
    const bool hideable =
        keyboardType == 0 || keyboardType == 1 || keyboardType == 2 || keyboardType == 3 || keyboardType == 7;
    // A request to hide is dropped for other keyboard types: with type 4 the flag stays false even
    // when hide is true.
    _inputHidden = hide && hideable;
}

void KeyboardDelegate::updateInputHidden()
{
    // Picks up a request made while no session was active; clearing the flag makes it apply once.
    if (g_InputHiddenPending)
    {
        shouldHideInput(g_RequestedInputHidden);
        g_InputHiddenPending = false;
    }
    // With the bar hidden its Done button is out of reach, so the field's Return key becomes
    // UIKit's Done key (9), and textFieldShouldReturn ends the session.
    textField->traits.returnKeyType = _inputHidden ? 9 : 0;
    if (editView)
        editView->hidden = _inputHidden;
    if (inputView)
        inputView->hidden = _inputHidden;
}

// ---- the keyboard's notifications ----

void KeyboardDelegate::keyboardDidShow(const NSNotification& notification)
{
    KeyboardRect r;
    // The system keyboard can appear before any request was made; there is then no editor to
    // place.
    if (!inputView || !KeyboardEndFrame(notification, r))
        return;
    positionInput(r, r.x, r.y);
    _active = true;
}

void KeyboardDelegate::keyboardDidChangeFrame(const NSNotification& notification)
{
    _active = true;
    KeyboardRect r;
    if (!KeyboardEndFrame(notification, r))
        return;
    // A keyboard whose top is at or below the view's bottom edge is off screen. In a view 480
    // high, y 264 moves the editor and y 480 counts as hidden.
    if (r.y >= RenderingViewHeight())
        systemHideKeyboard();
    else if (inputView)
        positionInput(r, r.x, r.y);
}

void KeyboardDelegate::keyboardWillHide(const NSNotification&)
{
    systemHideKeyboard();
}

void KeyboardDelegate::systemHideKeyboard()
{
    // A rotation hides and shows the keyboard again: that is not the user
    // closing it.
    if (_rotating)
        return;
    // The session stays active only if editView still holds first responder. The area is emptied
    // below, so queryArea stops reporting a keyboard.
    _active = editView && editView->isFirstResponder();
    if (editView)
        editView->hidden = true;
    _area = KeyboardRect{};
}

// Sets the editor directly above the keyboard's top edge y. For a keyboard 320 wide at y 264 the
// single-line bar goes to y 224 and its field becomes 166 wide; the multi-line view starts at 189
// on a dense screen and at 164 on others.
void KeyboardDelegate::positionInput(const KeyboardRect& keyboard, double x, double y)
{
    if (_multiline)
    {
        const double height = GetDeviceDPI() > 300.0f ? 75.0 : 100.0;
        textView->frame = KeyboardRect{0, y - height, keyboard.width, height};
    }
    else
    {
        fieldToolbar->frame = KeyboardRect{0, y - 40, keyboard.width, 40};
        // Room for Done and Cancel.
        textField->frame.width = keyboard.width - 154;
    }
    _area = KeyboardRect{x, y, keyboard.width, keyboard.height};
    // Runs last, so the editor is shown only after its new frame is set.
    updateInputHidden();
}

// ---- C entry points ----

void ShowKeyboardWithParams(int type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                            const char* placeholder)
{
    // The platform's types 0-7 in the engine's order; an index outside the
    // table is the default keyboard rather than a read past it.
    static const int64_t kKeyboardTypes[] = {0, 1, 2, 3, 4, 5, 6, 7};
    KeyboardParams params;
    params.text = text;
    params.placeholder = placeholder;
    params.keyboardType = type >= 0 && type < 8 ? kKeyboardTypes[type] : 0;
    params.autocorrectionType = autocorrection ? 0 : 1;
    params.keyboardAppearance = alert ? 1 : 0;
    params.multiline = multiline;
    params.secure = secure;
    // This only prepares the session, creating the delegate if needed; nothing appears until
    // ShowKeyboard. The two text pointers are converted during this call and not kept.
    KeyboardDelegate::Instance()->setKeyboardParams(params);
}

void ShowKeyboard()
{
    // Uses Existing, so showing before any request creates nothing and has no effect.
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->show();
}

void HideKeyboard()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->hide();
}

void SetKeyboardText(const char* text)
{
    KeyboardDelegate::Instance()->setText(Utf16FromUtf8(text));
}

std::string GetKeyboardText()
{
    return Utf8FromUtf16(KeyboardDelegate::Instance()->getText());
}

bool IsKeyboardActive()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->active();
}

bool IsKeyboardDone()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->done();
}

bool IsKeyboardCanceled()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->canceled();
}

void SetKeyboardInputHidden(bool hidden)
{
    g_RequestedInputHidden = hidden;
    // Remembered even without a delegate. An idle keyboard takes the value at its next
    // setKeyboardParams or when it is next positioned.
    g_InputHiddenPending = true;
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    if (keyboard != nullptr && keyboard->active())
        keyboard->updateInputHidden();
}

void GetKeyboardSelection(int* location, int* length)
{
    *location = 0;
    *length = 0;
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
    {
        // The results were zeroed beforehand, so a caller gets an empty selection at 0 when no
        // delegate exists. Both pointers must be valid.
        const TextRange r = keyboard->querySelection();
        *location = int(r.location);
        *length = int(r.length);
    }
}

void InstallShellKeyboard()
{
    KeyboardEntryPoints entries;
    entries.create = &ShowKeyboardWithParams;
    entries.show = &ShowKeyboard;
    entries.hide = &HideKeyboard;
    entries.getText = &GetKeyboardText;
    entries.setText = &SetKeyboardText;
    entries.setInputHidden = &SetKeyboardInputHidden;
    entries.isActive = &IsKeyboardActive;
    entries.isDone = &IsKeyboardDone;
    entries.wasCanceled = &IsKeyboardCanceled;
    // Goes through Existing, so that asking whether a keyboard exists does not create one.
    entries.exists = [] { return KeyboardDelegate::Existing() != nullptr; };
    entries.getSelection = &GetKeyboardSelection;
    InstallKeyboardEntryPoints(entries);
    GetPreloadServices().hideOnScreenKeyboard = &KeyboardHide;
}

// ---- the emoji filter ----

namespace
{
bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Units that extend the sequence before them: combining marks, variation
// selectors and the enclosing keycap.
bool IsCombining(char16_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F);
}

// The single-unit symbols, as closed ranges.
const char16_t kEmojiSymbols[][2] = {
    {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122}, {0x2139, 0x2139},
    {0x2194, 0x2199}, {0x21A9, 0x21AA}, {0x231A, 0x231B}, {0x2328, 0x2328}, {0x23CF, 0x23CF}, {0x23E9, 0x23F3},
    {0x23F8, 0x23FA}, {0x25AA, 0x25AB}, {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FE}, {0x2600, 0x2604},
    {0x260E, 0x260E}, {0x2611, 0x2611}, {0x2614, 0x2615}, {0x2618, 0x2618}, {0x261D, 0x261D}, {0x2620, 0x2620},
    {0x2622, 0x2623}, {0x2626, 0x2626}, {0x262A, 0x262A}, {0x262E, 0x262F}, {0x2638, 0x263A}, {0x2648, 0x2653},
    {0x2660, 0x2660}, {0x2663, 0x2663}, {0x2665, 0x2666}, {0x2668, 0x2668}, {0x267B, 0x267B}, {0x267F, 0x267F},
    {0x2692, 0x2694}, {0x2696, 0x2697}, {0x2699, 0x2699}, {0x269B, 0x269C}, {0x26A0, 0x26A1}, {0x26AA, 0x26AB},
    {0x26B0, 0x26B1}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26C8, 0x26C8}, {0x26CE, 0x26CF}, {0x26D1, 0x26D1},
    {0x26D3, 0x26D4}, {0x26E9, 0x26EA}, {0x26F0, 0x26F5}, {0x26F7, 0x26FA}, {0x26FD, 0x26FD}, {0x2702, 0x2702},
    {0x2705, 0x2705}, {0x2708, 0x270D}, {0x270F, 0x270F}, {0x2712, 0x2712}, {0x2714, 0x2714}, {0x2716, 0x2716},
    {0x271D, 0x271D}, {0x2721, 0x2721}, {0x2728, 0x2728}, {0x2733, 0x2734}, {0x2744, 0x2744}, {0x2747, 0x2747},
    {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2763, 0x2764}, {0x2795, 0x2797},
    {0x27A1, 0x27A1}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2934, 0x2935}, {0x2B05, 0x2B07}, {0x2B1B, 0x2B1C},
    {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299},
};

// Scans the closed ranges in turn; a lone symbol is a range with equal ends. 0x2195 matches
// 0x2194-0x2199, while 0x2605 falls between two ranges and is allowed.
bool IsEmojiSymbol(char16_t c)
{
    for (const auto& range : kEmojiSymbols)
        if (c >= range[0] && c <= range[1])
            return true;
    return false;
}

// Judges one sequence cut out by ContainsEmoji. The length must be at least 1, because the first
// unit is read unchecked.
bool SequenceIsEmoji(const char16_t* units, size_t length)
{
    const char16_t c = units[0];
    if (length >= 2)
    {
        const char16_t d = units[1];
        if (IsHighSurrogate(c) && IsLowSurrogate(d))
        {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, inside the range. D842 DFB7
            // gives 0x20BB7, an ideograph outside it, which is let through.
            const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(d) - 0xDC00);
            if (cp >= 0x1D000 && cp <= 0x1F9FF)
                return true;
        }
        // The enclosing keycap turns an ordinary character into an emoji: the digit 1 alone
        // passes, 1 followed by 0x20E3 does not.
        if (d == 0x20E3)
            return true;
    }
    // Looks at the first unit only, so a symbol is caught with or without a variation selector:
    // 0x2764 and 0x2764 0xFE0F both match.
    return IsEmojiSymbol(c);
}
} // namespace

bool ContainsEmoji(const std::u16string& text)
{
    // Composed character sequences: a code point (a valid surrogate pair or
    // one unit) with the combining units after it.
    size_t i = 0;
    while (i < text.size())
    {
        // Each sequence takes at least one unit, so the loop moves on even at a lone surrogate or
        // a combining mark with nothing before it. Empty text skips the loop and gives false.
        size_t end = i + 1;
        if (IsHighSurrogate(text[i]) && end < text.size() && IsLowSurrogate(text[end]))
            ++end;
        while (end < text.size() && IsCombining(text[end]))
            ++end;
        if (SequenceIsEmoji(text.data() + i, end - i))
            return true;
        i = end;
    }
    return false;
}
