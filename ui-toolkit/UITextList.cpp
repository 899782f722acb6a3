/*
 * Holds three text components and their registration. The text list wraps its paragraphs into
 * lines in Rebuild and shows a window of them, chosen by the scroll value, in UpdateVisibleText;
 * adding text and resizing the label lead to the first, scrolling just to the second. The symbol
 * set derives text sequences from an atlas's sprite names and finds them in a text. The keyboard
 * field edits a label's text from key presses and sends a message when it is selected with Return
 * or Enter down.
 */
#include "ui-toolkit/UITextList.h"

#include <algorithm>
#include <cmath>

#include "engine-api/GameObject.h"
#include "engine-api/Input.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/KiteText.h"
#include "ui-toolkit/UIAtlas.h"
#include "ui-toolkit/UILabel.h"
#include "ui-toolkit/UIProgressBar.h"
#include "ui-toolkit/UISpriteRecord.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
bool Alive(Object* o)
{
    return Object::op_Implicit(o);
}

// The view points into the script string and does not own its characters. Code that keeps or
// changes the text makes a std::u16string of it first.
std::u16string_view TextOf(script::String* s)
{
    const int32_t n = s != nullptr ? script::StringLength(s) : 0;
    return n > 0 ? std::u16string_view(script::StringChars(s), static_cast<size_t>(n)) : std::u16string_view();
}

script::String* NewText(std::u16string_view t)
{
    return script::StringNewUTF16(t.data(), static_cast<int32_t>(t.size()));
}

UILabel* FirstActiveChildLabel(Component* c)
{
    script::ArrayOf<UILabel*> labels = c->GetComponentsInChildren<UILabel>();
    return labels.Length() > 0 ? labels[0] : nullptr;
}
} // namespace

// ---- Text list

void UITextList::Construct()
{
    // Fills in just what is missing, so repeated calls do no harm and separators already set
    // survive. The public entry points call it themselves and do not depend on Start.
    if (paragraphs == nullptr)
        paragraphs = GrowableList<TextParagraph*>::New();
    if (!lineSeparators)
    {
        lineSeparators = script::ArrayOf<char16_t>::New(1);
        lineSeparators[0] = u'\n';
    }
}

bool UITextList::isValid() const
{
    return Alive(textLabel) && textLabel->hasFont();
}

int32_t UITextList::lineHeight() const
{
    // 20 stands in while there is no label. With a label the sum may be zero or less, which is why
    // callers test it before dividing integers by it.
    return Alive(textLabel) ? textLabel->get_fontSize() + textLabel->get_lineSpacing() : 20;
}

int32_t UITextList::scrollHeight() const
{
    if (!isValid())
        return 0;
    const int32_t lh = lineHeight();
    const int32_t fit = lh > 0 ? textLabel->get_height() / lh : 0;
    // The number of lines that do not fit. A label 100 high with a line height of 20 fits 5, so 12
    // lines leave 7 to scroll over.
    return std::max(0, totalLines - fit);
}

void UITextList::set_scrollValue(float value)
{
    // NaN is caught first, as clamp would let it through. Other values are limited to the range 0
    // to 1.
    const float v = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    if (!isValid() || v == scrollValueStorage)
        return;
    // With a bar, the stored value is not touched here: it is taken from the bar in OnScrollBar,
    // which Start subscribes. Without one it is stored and shown at once.
    if (Alive(scrollBar))
        scrollBar->set_value(v);
    else
    {
        scrollValueStorage = v;
        UpdateVisibleText();
    }
}

void UITextList::Add(script::String* text)
{
    Construct();
    TextParagraph* p = nullptr;
    // Below the limit a new paragraph is made. The test for an empty list covers a limit of zero
    // or less, where there would be no item 0 to reuse.
    if (paragraphs->size < paragraphHistory || paragraphs->size == 0)
        p = script::New<TextParagraph>();
    else
    {
        // The oldest paragraph is taken from the front and reused at the end: with a limit of 3,
        // adding D to A, B, C leaves B, C, D.
        p = paragraphs->get_Item(0);
        paragraphs->RemoveAt(0);
    }
    p->text = text;
    paragraphs->Add(p);
    Rebuild();
}

void UITextList::Clear()
{
    Construct();
    paragraphs->Clear();
    UpdateVisibleText();
}

void UITextList::OnScroll(float delta)
{
    const int32_t h = scrollHeight();
    // A positive delta moves towards the first line. With a line height of 20 and 10 hidden lines,
    // a delta of 0.1 changes the value by 0.2, which is two lines. With nothing hidden, h is 0 and
    // must not be divided by.
    if (h != 0)
        set_scrollValue(scrollValueStorage - static_cast<float>(lineHeight()) * delta / static_cast<float>(h));
}

void UITextList::OnDrag(Vector2 delta)
{
    const int32_t h = scrollHeight();
    // Turns the drag distance into lines and then into a share of the hidden lines: 40 units at a
    // line height of 20 are two lines, or 0.2 of 10.
    if (h != 0)
        set_scrollValue(scrollValueStorage + (delta.y / static_cast<float>(lineHeight())) / static_cast<float>(h));
}

void UITextList::OnScrollBar()
{
    // Stored directly, because set_scrollValue would hand the value back to the bar. Without an
    // active bar the text is just shown again with the present value.
    if (UIProgressBar::activeBar != nullptr)
        scrollValueStorage = UIProgressBar::activeBar->get_value();
    UpdateVisibleText();
}

void UITextList::Start()
{
    Construct();
    if (!Alive(textLabel))
        textLabel = FirstActiveChildLabel(this);
    if (Alive(scrollBar))
    {
        scrollBar->Construct();
        // Subscribed before the first set_scrollValue below, so that a value given to the bar can
        // come back. The method is named by its registered string and must stay registered under
        // it.
        EventDelegate::Add(scrollBar->onValueChanged, EventDelegate::NewCallback(this, "OnScrollBar"));
    }
    if (!Alive(textLabel))
        return;
    textLabel->set_overflowMethod(LabelOverflow::TruncateContent);
    // Chat starts at the end, with the newest lines at the bottom edge; the other style starts at
    // the first line and hangs from the top.
    if (style == TextListStyle::Chat)
    {
        textLabel->set_pivot(PivotPoint::BottomLeft);
        set_scrollValue(1.0f);
    }
    else
    {
        textLabel->set_pivot(PivotPoint::TopLeft);
        set_scrollValue(0.0f);
    }
}

void UITextList::Update()
{
    if (!isValid())
        return;
    // The label's size is compared every frame, since wrapping depends on its width and the number
    // of visible lines on its height.
    if (textLabel->get_width() != lastWidth || textLabel->get_height() != lastHeight)
    {
        lastWidth = textLabel->get_width();
        lastHeight = textLabel->get_height();
        Rebuild();
    }
}

// Wraps the whole text again and stores the resulting lines in the paragraphs. Without a usable
// label it does nothing, and the paragraphs keep the lines they had.
void UITextList::Rebuild()
{
    if (!isValid())
        return;
    Construct();
    // The text engine's settings are shared, so the label's own go in first, the region height is
    // then replaced, and both must be done before Wrap.
    textLabel->ApplyToTextEngine();
    KiteText::regionHeight = 1000000;
    totalLines = 0;
    bool complete = true;
    for (int32_t i = 0; i < paragraphs->size; ++i)
    {
        TextParagraph* p = paragraphs->buffer[i];
        std::u16string wrapped;
        // One paragraph that fails to wrap stops the work and leaves totalLines at 0, which makes
        // UpdateVisibleText blank the label.
        if (!KiteText::Wrap(TextOf(p->text), wrapped))
        {
            totalLines = 0;
            complete = false;
            break;
        }
        // Starts with one part, so an empty text still counts as one line. A separator at the end
        // opens a further, empty line.
        std::vector<std::u16string> parts(1);
        for (char16_t c : wrapped)
        {
            bool separator = false;
            for (int32_t s = 0; s < lineSeparators.Length(); ++s)
                separator = separator || lineSeparators[s] == c;
            if (separator)
                parts.emplace_back();
            else
                parts.back().push_back(c);
        }
        p->lines = script::ArrayOf<script::String*>::New(static_cast<int32_t>(parts.size()));
        for (size_t k = 0; k < parts.size(); ++k)
            p->lines[static_cast<int32_t>(k)] = NewText(parts[k]);
        totalLines += p->lineCount();
    }
    if (complete)
    {
        totalLines = 0;
        for (int32_t i = 0; i < paragraphs->size; ++i)
            totalLines += paragraphs->buffer[i]->lineCount();
    }
    // A bar of another type, or none, makes the cast null and is passed over. The size is the
    // visible share: with 12 lines and 7 hidden it is 1 - 7/12, about 0.42. Zero lines give a full
    // bar and avoid the division.
    if (auto* bar = dynamic_cast<UIScrollBar*>(scrollBar); Alive(bar))
        bar->set_barSize(totalLines == 0 ? 1.0f
                                         : 1.0f - static_cast<float>(scrollHeight()) / static_cast<float>(totalLines));
    UpdateVisibleText();
}

// Drops the first skip lines across paragraph borders and joins up to capacity of the following
// ones. Lines a, b, c, d with skip 1 and capacity 2 give b and c with one separator between them.
std::u16string UITextList::VisibleLines(const std::vector<std::vector<std::u16string>>& all, int32_t skip,
                                        int32_t capacity)
{
    std::u16string out;
    bool any = false;
    for (const auto& lines : all)
        for (const std::u16string& line : lines)
        {
            if (capacity <= 0)
                return out;
            if (skip > 0)
            {
                --skip;
                continue;
            }
            // A flag rather than a test for empty output: if the first visible line is empty, the
            // next one still needs its separator, or the text would move up a line.
            if (any)
                out += kLineSeparator;
            out += line;
            any = true;
            --capacity;
        }
    return out;
}

void UITextList::UpdateVisibleText()
{
    if (!isValid())
        return;
    Construct();
    // Both tests are needed: Clear empties the paragraphs without changing totalLines, and a
    // failed wrap leaves paragraphs but no total.
    if (totalLines == 0 || paragraphs->size == 0)
    {
        textLabel->set_text(script::StringNew(""));
        return;
    }
    const int32_t lh = lineHeight();
    const int32_t capacity = lh > 0 ? textLabel->get_height() / lh : 0;
    // Scales the scroll value to the hidden lines. With 12 lines and room for 5, value 1 skips 7
    // and shows the last five; value 0.5 gives 3.5, which rounds to the even 4.
    const int32_t skip =
        static_cast<int32_t>(std::nearbyint(scrollValueStorage * static_cast<float>(std::max(0, totalLines - capacity))));
    std::vector<std::vector<std::u16string>> all;
    for (int32_t i = 0; i < paragraphs->size; ++i)
    {
        TextParagraph* p = paragraphs->buffer[i];
        std::vector<std::u16string>& lines = all.emplace_back();
        for (int32_t k = 0; k < p->lineCount(); ++k)
            lines.emplace_back(TextOf(p->lines[k]));
    }
    textLabel->set_text(NewText(VisibleLines(all, skip, capacity)));
}

// ---- Symbol set

void SymbolSet::set_atlas(UIAtlas* atlas)
{
    atlasValue = atlas;
    // Destroys the symbols, including those added by hand, so pointers obtained from GetSymbol or
    // MatchSymbol before this call must not be used afterwards.
    symbols.clear();
    if (!Alive(atlas))
        return;
    GrowableList<UISpriteRecord*>* sprites = atlas->get_spriteList();
    if (sprites == nullptr)
        return;
    for (int32_t i = 0; i < sprites->size; ++i)
    {
        UISpriteRecord* sprite = sprites->buffer[i];
        if (sprite == nullptr || sprite->name == nullptr || script::StringLength(sprite->name) == 0)
            continue;
        const std::u16string name(TextOf(sprite->name));
        // The sequence is the sprite's name between prefix and suffix. Two sprites with the same
        // name end up as one symbol, because AddSymbol looks for an existing sequence first.
        AddSymbol(std::u16string(kPrefix) + name + kSuffix, name);
    }
}

// The set owns the symbol it returns. Each one is allocated separately, so the pointer stays good
// when the list grows. With create set, a new symbol has its sequence but no sprite name yet.
GlyphSymbol* SymbolSet::GetSymbol(std::u16string_view sequence, bool create)
{
    for (auto& s : symbols)
        if (s->sequence == sequence)
            return s.get();
    if (!create)
        return nullptr;
    auto& made = symbols.emplace_back(std::make_unique<GlyphSymbol>());
    made->sequence = std::u16string(sequence);
    return made.get();
}

void SymbolSet::AddSymbol(std::u16string_view sequence, std::u16string_view spriteName)
{
    GlyphSymbol* s = GetSymbol(sequence, true);
    s->spriteName = std::u16string(spriteName);
    // Marks the whole set, not just the symbol that was added or renamed.
    MarkSymbolsChanged();
}

void SymbolSet::MarkSymbolsChanged()
{
    for (auto& s : symbols)
        s->MarkAsChanged();
}

GlyphSymbol* SymbolSet::MatchSymbol(std::u16string_view text, int32_t offset, int32_t length)
{
    if (symbols.empty() || offset < 0)
        return nullptr;
    // length is counted from the start of the text, not from offset, and is cut to what the text
    // holds.
    length = std::min<int32_t>(length, static_cast<int32_t>(text.size()));
    for (auto& s : symbols)
    {
        const int32_t n = static_cast<int32_t>(s->sequence.size());
        // An empty sequence would match everywhere. The length test also keeps offset inside the
        // text, which substr requires: at offset 7 of 10, a sequence of 4 is passed over.
        if (n == 0 || n > length - offset)
            continue;
        if (text.substr(static_cast<size_t>(offset), static_cast<size_t>(n)) != s->sequence)
            continue;
        // The first match in list order that validates against the atlas wins, even if a longer
        // one follows. One that fails does not end the search.
        if (s->Validate(atlasValue))
            return s.get();
    }
    return nullptr;
}

// ---- Keyboard text field

// clang-format off
const char16_t* const KeyboardTextField::kPlain[96] = {
    u" ", u"!", u"\"", u"#", u"$", u"%", u"&", u"'", u"(", u")", u"*", u"+", u",", u"-", u".", u"/",
    u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u":", u";", u"<", u"=", u">", u"?",
    u"@", u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I", u"J", u"K", u"L", u"M", u"N", u"O",
    u"P", u"Q", u"R", u"S", u"T", u"U", u"V", u"W", u"X", u"Y", u"Z", u"[", u"\\", u"]", u"^", u"_",
    u"`", u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j", u"k", u"l", u"m", u"n", u"o",
    u"p", u"q", u"r", u"s", u"t", u"u", u"v", u"w", u"x", u"y", u"z", u"{", u"|", u"}", u"~", u""};
// Indexed like kPlain by key code minus 32, so the two tables must stay in step: key 49 is entry
// 17, "1" there and "!" here.
const char16_t* const KeyboardTextField::kShifted[96] = {
    u" ", u"!", u"\"", u"#", u"$", u"%", u"&", u"\"", u"(", u")", u"*", u"+", u"<", u"_", u">", u"?",
    u")", u"!", u"@", u"#", u"$", u"%", u"^", u"&", u"*", u"(", u":", u":", u"<", u"+", u">", u"?",
    u"@", u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I", u"J", u"K", u"L", u"M", u"N", u"O",
    u"P", u"Q", u"R", u"S", u"T", u"U", u"V", u"W", u"X", u"Y", u"Z", u"{", u"|", u"}", u"^", u"_",
    u"~", u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I", u"J", u"K", u"L", u"M", u"N", u"O",
    u"P", u"Q", u"R", u"S", u"T", u"U", u"V", u"W", u"X", u"Y", u"Z", u"{", u"|", u"}", u"~", u""};
// clang-format on

void KeyboardTextField::Construct()
{
    if (functionName == nullptr)
        functionName = script::StringNew(kDefaultFunction);
    if (defaultText == nullptr)
        defaultText = script::StringNew("");
}

script::String* KeyboardTextField::get_text()
{
    if (!Alive(label))
        return nullptr;
    script::String* t = label->get_text();
    // Text equal to the default counts as nothing entered, even when it was typed in. Callers
    // therefore have to expect null.
    if (TextOf(t).empty() || TextOf(t) == TextOf(defaultText))
        return nullptr;
    return t;
}

void KeyboardTextField::set_text(script::String* text)
{
    if (Alive(label))
        label->set_text(text);
}

void KeyboardTextField::ShowDefault()
{
    if (Alive(label))
        label->set_text(defaultText);
}

void KeyboardTextField::Start()
{
    Construct();
    if (!Alive(label))
        label = FirstActiveChildLabel(this);
    if (!Alive(label))
        return;
    // Whatever the label shows at the start becomes the default text, replacing the empty string
    // from Construct, and its colour becomes the one used while not editing.
    defaultText = label->get_text() != nullptr ? label->get_text() : script::StringNew("");
    inactiveColor = label->get_color();
    label->set_parseMarkup(false);
}

void KeyboardTextField::OnSelect(bool isSelected)
{
    Construct();
    if (!Alive(label) || !isSelected)
        return;
    // Selection without Return or Enter down starts editing. With one of them down it is taken as
    // submitting the text, and the code below ends the editing.
    if (!Input::GetKeyInt(kReturn) && !Input::GetKeyInt(kEnter))
    {
        selected = true;
        label->set_color(activeColor);
        // Removes the default text so that typing starts from an empty field.
        if (TextOf(label->get_text()) == TextOf(defaultText))
            label->set_text(script::StringNew(""));
        return;
    }
    selected = false;
    label->set_color(inactiveColor);
    // Falls back to the field's own object and remembers it for later messages.
    if (!Alive(eventReceiver))
        eventReceiver = get_gameObject();
    // A receiver without a method of that name is accepted silently. The message carries no text,
    // so the receiver reads it from the field.
    eventReceiver->SendMessage(functionName, nullptr, SendMessageOptions::DontRequireReceiver);
}

void KeyboardTextField::Update()
{
    // Goes on just in frames where some key goes down, so holding Backspace removes one character
    // per press rather than one per frame.
    if (!selected || !Alive(label) || !Input::get_anyKeyDown())
        return;
    std::u16string text(TextOf(label->get_text()));
    if (Input::GetKeyInt(kBackspace) || Input::GetKeyInt(kDelete))
    {
        if (!text.empty())
        {
            text.pop_back();
            label->set_text(NewText(text));
        }
        return;
    }
    if (static_cast<int32_t>(text.size()) >= maxChars)
        return;
    // The table is chosen once per frame and applies to all keys that go down in it.
    const bool shifted = Input::GetKeyInt(kCapsLock) || Input::GetKeyInt(kRightShift) || Input::GetKeyInt(kLeftShift);
    const char16_t* const* table = shifted ? kShifted : kPlain;
    bool typed = false;
    auto typeRange = [&](int32_t from, int32_t to)
    {
        for (int32_t key = from; key <= to; ++key)
            if (Input::GetKeyDownInt(key))
            {
                // Key 97 gives entry 65, which is "a" in the plain table and "A" in the shifted
                // one.
                text += table[key - 32];
                typed = true;
            }
    };
    // Codes 65 to 90 are left out: letters come in as 97 to 122, and the table decides their case.
    // The highest index is 90, within the 96 entries.
    typeRange(32, 64);
    typeRange(91, 122);
    // Keys outside the two ranges also get this far, and then the label is not written.
    if (typed)
        label->set_text(NewText(text));
}

// ---- Registration

void RegisterTextComponents(script::ImageBuilder& image)
{
    script::ClassBuilder list = image.Class<UITextList>("", "UITextList").Parent<MonoBehaviour>();
    image.Enum<TextListStyle>("", "UITextList/Style").Constant("Text", 0).Constant("Chat", 1);
    image.Class<TextParagraph>("", "UITextList/Paragraph")
        .Field("text", &TextParagraph::text)
        .Field("lines", &TextParagraph::lines);
    GrowableList<TextParagraph*>::Register(image, "GrowableList`1[UITextList+Paragraph]");
    using L = UITextList;
    // Several script names differ from the C++ members, such as mScroll for scrollValueStorage.
    // This list is what ties them together, so a member can be renamed freely while its string
    // stays.
    list.Field("textLabel", &L::textLabel)
        .Field("scrollBar", &L::scrollBar)
        .Field("style", &L::style)
        .Field("paragraphHistory", &L::paragraphHistory)
        .Field("mSeparator", &L::lineSeparators, script::kFieldPrivate)
        .Field("mParagraphs", &L::paragraphs, script::kFieldPrivate)
        .Field("mScroll", &L::scrollValueStorage, script::kFieldPrivate)
        .Field("mTotalLines", &L::totalLines, script::kFieldPrivate)
        .Field("mLastWidth", &L::lastWidth, script::kFieldPrivate)
        .Field("mLastHeight", &L::lastHeight, script::kFieldPrivate)
        .Constructor(&L::Construct)
        .Property("scrollValue", &L::get_scrollValue, &L::set_scrollValue)
        .Method("Add", &L::Add)
        .Method("Clear", &L::Clear)
        .Method("OnScroll", &L::OnScroll)
        .Method("OnDrag", &L::OnDrag)
        .Method("OnScrollBar", &L::OnScrollBar)
        .Method("Start", &L::Start, script::kMethodPrivate)
        .Method("Update", &L::Update, script::kMethodPrivate)
        .Method("Rebuild", &L::Rebuild, script::kMethodFamily);
    // The atlas reference is registered but the symbol list is not; set_atlas builds the list from
    // the atlas.
    image.Class<SymbolSet>("", "SymbolSet")
        .Parent<MonoBehaviour>()
        .Field("mAtlas", &SymbolSet::atlasValue, script::kFieldPrivate)
        // The text engine keeps the fallback set it found until the end: a
        // root, or a collection after its object's destruction frees it.
        .Static("mTextSource", &KiteText::symbolSource, script::kFieldPrivate | script::kFieldStatic)
        .Property("atlas", &SymbolSet::get_atlas, &SymbolSet::set_atlas)
        .Method("MarkSymbolsChanged", &SymbolSet::MarkSymbolsChanged);
    using K = KeyboardTextField;
    // Construct doubles as the script constructor, so functionName and defaultText are filled
    // before Start reads the label.
    image.Class<KeyboardTextField>("", "KeyboardTextField")
        .Parent<MonoBehaviour>()
        .Field("selected", &K::selected)
        .Field("maxChars", &K::maxChars)
        .Field("activeColor", &K::activeColor)
        .Field("eventReceiver", &K::eventReceiver)
        .Field("functionName", &K::functionName)
        .Field("label", &K::label)
        .Field("mDefaultText", &K::defaultText, script::kFieldPrivate)
        .Field("mInactiveColor", &K::inactiveColor, script::kFieldPrivate)
        .Constructor(&K::Construct)
        .Property("text", &K::get_text, &K::set_text)
        .Method("ShowDefault", &K::ShowDefault)
        .Method("Start", &K::Start, script::kMethodPrivate)
        .Method("OnSelect", &K::OnSelect, script::kMethodPrivate)
        .Method("Update", &K::Update, script::kMethodPrivate);
}
} // namespace zz::ui
