/*
 * Runs one process-wide keyboard state, made of a weak first responder, a shown flag and a
 * top-left corner, from two sides: focus changes on views and scripted "key" events. Gaining focus
 * raises the keyboard and giving it up lowers it. Showing posts its notices from a later
 * main-queue block, while hiding posts one at once and one later. Typed text asks the focused
 * editor's ShouldChange before it replaces the selection. Scripted events arrive only after
 * ConnectKeyboardToHostEvents has put its sink in front of the host's chain.
 */
#include "Classes/UI/KeyboardViews.h"

#include <algorithm>

#include "platform/ios/HostApplication.h"
#include "platform/ios/NotificationCenter.h"

const char* const UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
const char* const UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
const char* const UIKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
const char* const UITextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";
const char* const UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";

// A rectangle without area counts as absent, so its origin does not stretch the result; when both
// are empty, b comes back. (0, 0, 320, 44) and (0, 264, 320, 216) give (0, 0, 320, 480).
KeyboardRect KeyboardRectUnion(const KeyboardRect& a, const KeyboardRect& b)
{
    if (a.width <= 0.0 || a.height <= 0.0)
        return b;
    if (b.width <= 0.0 || b.height <= 0.0)
        return a;
    const double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const double x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return KeyboardRect{x0, y0, x1 - x0, y1 - y0};
}

namespace
{
// Weak, so focus does not keep a view alive; once the view is destroyed, lock() yields null and
// nobody has focus.
std::weak_ptr<KeyboardHostView> g_FirstResponder;
bool g_KeyboardShown = false;
// The keyboard's top left once shown; moved by "frame" events.
double g_KeyboardX = 0.0, g_KeyboardY = 0.0;

CGSize ScreenPoints()
{
    std::shared_ptr<HostScreen> screen = HostScreen::mainScreen();
    return screen ? screen->bounds : CGSize{};
}

double KeyboardHeight()
{
    const CGSize s = ScreenPoints();
    // Only a screen wider than tall counts as landscape; a square one, or the 0 x 0 of a missing
    // main screen, gives 216.
    return s.width > s.height ? 162.0 : 216.0;
}

void PostKeyboard(const char* name, const KeyboardRect& frame)
{
    auto info = std::make_shared<NSDictionary>();
    info->setObject(UIKeyboardFrameEndUserInfoKey, std::make_shared<NSRectValue>(frame));
    NSNotificationCenter::defaultCenter().postNotificationName(name, nullptr, info);
}

KeyboardRect OffScreenFrame()
{
    const CGSize s = ScreenPoints();
    // The shown size with its top edge on the screen's bottom edge: on a 320 x 480 screen, y is
    // 480 and the height 216.
    return KeyboardRect{0.0, s.height, s.width, KeyboardHeight()};
}

void ShowSystemKeyboard()
{
    if (g_KeyboardShown)
        return;
    // Set before the notices go out, so IsSystemKeyboardShown is true at once and a second call
    // before the drain queues no second pair.
    g_KeyboardShown = true;
    g_KeyboardX = 0.0;
    g_KeyboardY = ScreenPoints().height - KeyboardHeight();
    // The notices come once the keyboard has slid in: at the next drain.
    dispatch_async_main(
        []
        {
            // A hide or reset may have come before the drain; then there is nothing to announce.
            // The frame is read here rather than captured, so a "frame" event in between is
            // reported with its new corner.
            if (!g_KeyboardShown)
                return;
            PostKeyboard(UIKeyboardDidChangeFrameNotification, SystemKeyboardFrame());
            PostKeyboard(UIKeyboardDidShowNotification, SystemKeyboardFrame());
        });
}

void HideSystemKeyboard()
{
    if (!g_KeyboardShown)
        return;
    g_KeyboardShown = false;
    // Posted synchronously with the flag already cleared, so an observer that asks
    // IsSystemKeyboardShown gets false.
    PostKeyboard(UIKeyboardWillHideNotification, OffScreenFrame());
    dispatch_async_main(
        []
        {
            // If the keyboard came back before this block ran, the off-screen frame would be out
            // of date, so it is not posted.
            if (!g_KeyboardShown)
                PostKeyboard(UIKeyboardDidChangeFrameNotification, OffScreenFrame());
        });
}
} // namespace

bool IsSystemKeyboardShown()
{
    return g_KeyboardShown;
}

KeyboardRect SystemKeyboardFrame()
{
    // Only the corner is stored; the size follows the screen at the time of the call. A 320 x 480
    // screen gives y = 480 - 216 = 264 until a "frame" event moves it.
    return KeyboardRect{g_KeyboardX, g_KeyboardY, ScreenPoints().width, KeyboardHeight()};
}

// ---- views and first responder ----

bool KeyboardHostView::becomeFirstResponder()
{
    if (!canBecomeFirstResponder())
        return false;
    // Tested before ShouldBeginEditing, so a view that already has focus does not ask its delegate
    // again.
    if (isFirstResponder())
        return true;
    if (!ShouldBeginEditing())
        return false;
    // Locked before the overwrite, or the old responder would be lost. The new one is stored
    // first, so the old view's hook already sees itself without focus. HideSystemKeyboard is not
    // called here, so moving between two editors leaves the keyboard up and posts no hide notice.
    std::shared_ptr<KeyboardHostView> previous = g_FirstResponder.lock();
    auto self = std::static_pointer_cast<KeyboardHostView>(shared_from_this());
    g_FirstResponder = self;
    if (previous)
        previous->DidResignFirstResponder();
    DidBecomeFirstResponder();
    ShowSystemKeyboard();
    return true;
}

bool KeyboardHostView::resignFirstResponder()
{
    // Resigning without focus succeeds and changes nothing, so it cannot lower the keyboard under
    // another editor.
    if (!isFirstResponder())
        return true;
    g_FirstResponder.reset();
    DidResignFirstResponder();
    HideSystemKeyboard();
    return true;
}

bool KeyboardHostView::isFirstResponder() const
{
    return g_FirstResponder.lock().get() == this;
}

void KeyboardHostView::removeFromSuperview()
{
    if (std::shared_ptr<UIView> parent = superview.lock())
        std::erase_if(parent->subviews, [this](const std::shared_ptr<UIView>& v) { return v.get() == this; });
    superview.reset();
}

void AddSubview(UIView& parent, const std::shared_ptr<KeyboardHostView>& child)
{
    // Detaching first keeps a view under one parent; adding it again to the same parent moves it
    // to the end instead of listing it twice.
    child->removeFromSuperview();
    parent.subviews.push_back(child);
    child->superview = std::static_pointer_cast<UIView>(parent.shared_from_this());
}

std::shared_ptr<KeyboardHostView> CurrentFirstResponder()
{
    return g_FirstResponder.lock();
}

// ---- editors ----

void TextEditorView::setText(const std::u16string& text)
{
    m_Text = text;
    m_Selection = TextRange{int64_t(m_Text.size()), 0};
}

void TextEditorView::setSelectedTextRange(int64_t from, int64_t to)
{
    const int64_t end = int64_t(m_Text.size());
    from = std::clamp<int64_t>(from, 0, end);
    // Clamped against the already clamped start, so the length never goes negative. In a text of 5
    // units, 3 to 9 selects location 3, length 2, and the reversed 4 to 2 becomes a caret at 4.
    to = std::clamp<int64_t>(to, from, end);
    m_Selection = TextRange{from, to - from};
}

void TextEditorView::insertText(const std::u16string& text)
{
    // Needs a selection inside the text, because replace throws when the location lies past the
    // end; each method that writes the selection keeps it so. "Hello" with 1, 3 selected and "ipp"
    // inserted becomes "Hippo" with the caret at 4. No delegate is asked here.
    m_Text.replace(size_t(m_Selection.location), size_t(m_Selection.length), text);
    m_Selection = TextRange{m_Selection.location + int64_t(text.size()), 0};
}

bool TextEditorView::TypeText(const std::u16string& text)
{
    // The delegate sees the text before the change. insertText then uses the selection as it
    // stands after that call, so a delegate that moves it also moves the insertion.
    if (!ShouldChange(m_Selection, text))
        return false;
    insertText(text);
    return true;
}

bool UITextField::ShouldChange(TextRange range, const std::u16string& replacement)
{
    return delegate == nullptr || delegate->textFieldShouldChangeCharacters(*this, range, replacement);
}

void UITextField::DidResignFirstResponder()
{
    NSNotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidEndEditingNotification,
                                                               shared_from_this(), nullptr);
}

bool UITextView::ShouldChange(TextRange range, const std::u16string& replacement)
{
    return delegate == nullptr || delegate->textViewShouldChangeText(*this, range, replacement);
}

bool UITextView::ShouldBeginEditing()
{
    return delegate == nullptr || delegate->textViewShouldBeginEditing(*this);
}

bool UIToolbar::TapSystemItem(int systemItem)
{
    // The test for systemItem >= 0 keeps custom-view items, which carry -1, from matching a
    // request for -1.
    for (const auto& item : items)
        if (item->systemItem == systemItem && systemItem >= 0)
        {
            // The action may rebuild the toolbar: keep the item alive.
            std::shared_ptr<UIBarButtonItem> tapped = item;
            if (tapped->action)
                tapped->action();
            // Leaves the loop at once, since the action may have changed the list being walked. An
            // item without an action still counts as tapped.
            return true;
        }
    return false;
}

// ---- scripted events ----

namespace
{
// Malformed input never stops the conversion: each byte that starts no valid sequence becomes one
// U+FFFD.
std::u16string Utf16(const std::string& utf8)
{
    std::u16string out;
    for (size_t i = 0; i < utf8.size();)
    {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte's top bits give the length: 110 means 2 bytes, 1110 means 3, 11110 means
        // 4. Others, such as a stray continuation byte, give 0 and count as invalid.
        const int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        // A sequence cut off by the end of the string is rejected here, before the loop could read
        // past it.
        bool valid = n > 0 && i + size_t(n) <= utf8.size();
        for (int k = 1; valid && k < n; ++k)
        {
            const unsigned char d = static_cast<unsigned char>(utf8[i + size_t(k)]);
            valid = (d >> 6) == 2;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!valid)
        {
            out.push_back(u'\uFFFD');
            // Skips a single byte, so a good character after a broken lead survives: C3 41 gives
            // U+FFFD and then "A".
            ++i;
            continue;
        }
        i += size_t(n);
        if (cp >= 0x10000)
        {
            // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose upper part 0x3D and lower
            // ten bits 0x200 give D83D DE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        }
        else
            out.push_back(char16_t(cp));
    }
    return out;
}

// The toolbar whose buttons sit above the editor: a text view's accessory,
// or the toolbar that holds the text field.
std::shared_ptr<UIToolbar> ToolbarAbove(const std::shared_ptr<KeyboardHostView>& responder)
{
    auto editor = std::dynamic_pointer_cast<TextEditorView>(responder);
    if (!editor)
        return nullptr;
    // An accessory that is no toolbar does not end the search; the superview is tried next, and
    // null comes back if that is no toolbar either.
    if (auto accessory = std::dynamic_pointer_cast<UIToolbar>(editor->inputAccessoryView))
        return accessory;
    return std::dynamic_pointer_cast<UIToolbar>(editor->superview.lock());
}

void DeliverKeyEvent(const HostInputEvent& e)
{
    std::shared_ptr<KeyboardHostView> responder = CurrentFirstResponder();
    auto editor = std::dynamic_pointer_cast<TextEditorView>(responder);
    // "frame" and "hide" act on the keyboard itself and so come before the editor check; the
    // phases after it need both a focused editor and a shown keyboard.
    if (e.phase == "frame")
    {
        // A corner set while hidden would be lost anyway, as ShowSystemKeyboard sets it afresh.
        if (!g_KeyboardShown)
            return;
        g_KeyboardX = e.x;
        g_KeyboardY = e.y;
        PostKeyboard(UIKeyboardDidChangeFrameNotification, SystemKeyboardFrame());
    }
    else if (e.phase == "hide")
        HideSystemKeyboard();
    else if (!editor || !g_KeyboardShown)
        return; // no keyboard on screen to type on
    else if (e.phase == "text")
        editor->TypeText(Utf16(e.text));
    else if (e.phase == "select")
        editor->setSelectedTextRange(int64_t(e.x), int64_t(e.x) + int64_t(e.y));
    else if (e.phase == "return")
    {
        // For a text field the key only calls the delegate, whose answer is not used, and inserts
        // nothing. A text view types the line break through TypeText, so its delegate can refuse
        // it.
        if (auto field = std::dynamic_pointer_cast<UITextField>(editor))
        {
            if (field->delegate != nullptr)
                field->delegate->textFieldShouldReturn(*field);
        }
        else
            editor->TypeText(u"\n");
    }
    else if (e.phase == "done" || e.phase == "cancel")
    {
        if (std::shared_ptr<UIToolbar> toolbar = ToolbarAbove(responder))
            toolbar->TapSystemItem(e.phase == "done" ? 0 : 1);
    }
}

// Alive while a KeySink is somewhere in the host's chain (the host drops
// the chain on reset).
std::weak_ptr<int> g_SinkToken;

// One link of the host's sink chain: it acts on "key" events, then passes every event on to the
// sink that was there before. Copies share the token, which therefore lives as long as one of them
// does.
struct KeySink
{
    std::function<void(const HostInputEvent&)> previous;
    std::shared_ptr<int> token;
    void operator()(const HostInputEvent& e) const
    {
        if (e.type == "key")
            DeliverKeyEvent(e);
        if (previous)
            previous(e);
    }
};
} // namespace

void ConnectKeyboardToHostEvents()
{
    // A live token means the sink is still in the chain, and a second one would type everything
    // twice. A plain flag would stay set after the host dropped the chain and block reconnecting.
    if (!g_SinkToken.expired())
        return;
    auto token = std::make_shared<int>(0);
    g_SinkToken = token;
    std::function<void(const HostInputEvent&)>& sink = HostRunLoop::main().inputSink;
    // The old sink is copied into the new link before the assignment overwrites it. On return the
    // local token goes, leaving the chain as its owner.
    sink = KeySink{sink, token};
}

void ResetSystemKeyboard()
{
    // Runs no resign hook and posts nothing. A show block still queued finds the flag cleared and
    // stays silent, and the event sink remains connected.
    g_FirstResponder.reset();
    g_KeyboardShown = false;
    g_KeyboardX = g_KeyboardY = 0.0;
}
