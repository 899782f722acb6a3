// Index: replacing; the localiser; its table hooks; the label; row texts.
#include "game/screens/kit/TextLocalizer.h"

#include <algorithm>

#include "engine-api/Application.h"
#include "game/data/tables/DataTables.h"
#include "game/data/tables/LocalizationTable.h"
#include "game/data/tables/TableFileLoader.h"
#include "game/screens/kit/KeyValueTable.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
namespace
{
// The view borrows the script string's characters and must not outlive it. Null gives an empty
// view.
std::u16string_view View(script::String* s)
{
    if (s == nullptr)
        return {};
    const char16_t* c = script::StringChars(s);
    return c != nullptr ? std::u16string_view(c, size_t(script::StringLength(s))) : std::u16string_view{};
}

// Covers the space, the range from tab to carriage return, next line and no-break space; wider
// Unicode spaces are not trimmed.
bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x85 || c == 0xA0; }

Text Trimmed(std::u16string_view s)
{
    size_t a = 0, b = s.size();
    while (a < b && IsSpace(s[a]))
        ++a;
    while (b > a && IsSpace(s[b - 1]))
        --b;
    return Text(s.substr(a, b - a));
}

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Hexadecimal digits with white space around them; false on anything else
// or a value past the last code point.
bool ParseCodePoint(std::u16string_view s, uint32_t& out)
{
    const Text t = Trimmed(s);
    if (t.empty())
        return false;
    uint64_t v = 0;
    for (char16_t c : t)
    {
        const int d = HexValue(c);
        if (d < 0)
            return false;
        v = v * 16 + uint64_t(d);
        // Checked after each digit, so the 64-bit product cannot overflow. Only values beyond 32
        // bits fail here: 110000 still parses, and PostProcess turns it down.
        if (v > 0xFFFFFFFFu)
            return false;
    }
    out = uint32_t(v);
    return true;
}

// A set hook replaces the engine's answer.
bool Playing(bool (*hook)()) { return hook ? hook() : ZazavEngine::Application::get_isPlaying(); }
} // namespace

// ---- replacing ----

void ReplaceAll(Text& text, const Text& what, const Text& with)
{
    // An empty search text matches at every position, and the loop below would never end.
    if (what.empty())
        return;
    // The search resumes after the inserted text, so a replacement containing the search text is
    // not expanded again: a to aa turns aba into aabaa.
    for (size_t at = text.find(what); at != Text::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// ---- the localiser ----

TextLocalizer* TextLocalizer::GetTextLocalizer()
{
    // Loading is tied to creation: if InstanceNoLoad has already made the object, no table load
    // happens here. The pointer is stored before the load, so a nested call gets the same object.
    if (s_Instance == nullptr)
    {
        s_Instance = new TextLocalizer();
        LocalizationTable::Load();
    }
    return s_Instance;
}

TextLocalizer* TextLocalizer::InstanceNoLoad()
{
    if (s_Instance == nullptr)
        s_Instance = new TextLocalizer();
    return s_Instance;
}

void TextLocalizer::Reload() { InstanceNoLoad()->Load(); }

void TextLocalizer::ResetForTests()
{
    // Pointers handed out earlier become invalid here.
    delete s_Instance;
    s_Instance = nullptr;
    LocalizedLabel::isPlaying = nullptr;
}

Text TextLocalizer::Format(const Text& key, const Pairs& pairs)
{
    if (key.empty())
        return Text();
    Text buffer = LocalizationTable::get_Instance()->Get(key);
    // Pairs alternate placeholder and value, and an odd last entry is ignored: of five entries,
    // two pairs are used. Pairs apply in order, so a later one also acts on text an earlier one
    // inserted.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
    {
        // A null placeholder replaces nothing; a null value removes its placeholder.
        if (!pairs[i])
            continue;
        ReplaceAll(buffer, *pairs[i], pairs[i + 1] ? *pairs[i + 1] : Text());
    }
    // Running this last means bracket and code tokens brought in by the values are resolved too.
    return PostProcess(buffer);
}

Text TextLocalizer::PostProcess(const Text& text)
{
    Text buffer = text;
    // Text without a bracket never touches the key table, which is otherwise loaded on first need.
    if (buffer.find(u'[') != Text::npos)
    {
        KeyValueTable* table = KeyValueTable::GetKeyValueTable();
        if (!table->entries || table->entries->empty())
            table->Load();
        // The brackets stay in the result, so entries can chain in table order: with a to b
        // followed by b to c, [a] ends as [c].
        if (table->entries)
            for (const KeyValueTable::Entry& e : *table->entries)
                ReplaceAll(buffer, u"[" + e.first + u"]", u"[" + e.second + u"]");
    }
    if (buffer.find(u'{') == Text::npos)
        return buffer;
    const Text marker(kCodeMarker);
    size_t at = buffer.find(marker);
    while (at != Text::npos)
    {
        const size_t digits = at + marker.size();
        const size_t close = buffer.find(u'}', digits);
        // An unclosed or empty token ends the pass, leaving it and any tokens after it as they
        // are.
        if (close == Text::npos || close == digits)
            break;
        uint32_t code = 0;
        // Past the last code point or a surrogate half: no character, the token stays.
        if (!ParseCodePoint(std::u16string_view(buffer).substr(digits, close - digits), code) || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
            break;
        Text ch;
        // Code points above FFFF need two UTF-16 units. For 1F600, v is F600, giving D83D and
        // DE00.
        if (code >= 0x10000)
        {
            const uint32_t v = code - 0x10000;
            ch.push_back(char16_t(0xD800 + (v >> 10)));
            ch.push_back(char16_t(0xDC00 + (v & 0x3FF)));
        }
        else
            ch.push_back(char16_t(code));
        // Identical tokens are replaced throughout the buffer at once; the search then moves past
        // the new character so it cannot begin another token.
        ReplaceAll(buffer, buffer.substr(at, close + 1 - at), ch);
        at = buffer.find(marker, at + 1);
    }
    return buffer;
}

void TextLocalizer::Load()
{
    // Skipped only when both conditions hold, so Unload is enough to make the next Load do its
    // work again.
    if (loaded && TableFileLoader::LoadState == 1)
        return;
    if (TableFileLoader::UseBundles)
        LocalizationTable::get_Instance()->LoadDownloaded();
    loaded = true;
}

void TextLocalizer::Unload() { loaded = false; }

Text TextLocalizer::GetTimeUnit(int32_t seconds, int32_t& count, Text& text)
{
    // Negative times count as 0. Larger units are whole and rounded down: 7199 seconds gives a
    // count of 1 hour, and 90000 gives 1 day. The first key of a unit serves a count of exactly 1,
    // the second any other count, including 0.
    seconds = std::max(seconds, 0);
    int32_t unit = 3;
    if (seconds >= 86400)
        count = seconds / 86400, unit = 0;
    else if (seconds >= 3600)
        count = seconds / 3600, unit = 1;
    else if (seconds >= 60)
        count = seconds / 60, unit = 2;
    else
        count = seconds;
    text = Format(kUnitKeys[unit][count == 1 ? 0 : 1]);
    return text;
}

// ---- its table hooks ----

namespace
{
class TableHooksImpl final : public ITableTextLocalizer
{
public:
    void Reload() override
    {
        // The pass creates the localisation table first, as it always has.
        LocalizationTable::Load();
        TextLocalizer::Reload();
    }
    // Uses InstanceNoLoad so that a reset does not start a table load.
    void Reset() override { TextLocalizer::InstanceNoLoad()->Unload(); }
};
} // namespace

ITableTextLocalizer& TextLocalizer::TableHooks()
{
    // Built on the first call and shared by all callers, who do not own it.
    static TableHooksImpl hooks;
    return hooks;
}

// ---- the label ----

void LocalizedLabel::set_textKey(script::String* value)
{
    const Text key = Trimmed(View(value));
    textKeyValue = script::StringNewUTF16(key.data(), int32_t(key.size()));
    Localize();
}

bool LocalizedLabel::Localize()
{
    // Trimmed again because the registered textKey field can be filled without going through the
    // setter.
    const Text key = Trimmed(View(textKeyValue));
    // The empty default makes a missing key and an empty table text look the same: both count as
    // not found.
    const Text found = key.empty() ? Text() : LocalizationTable::get_Instance()->GetOrDefault(key, Text());
    keyFound = !found.empty();
    if (keyFound)
    {
        if (textView() != std::u16string_view(found))
            set_text(script::StringNewUTF16(found.data(), int32_t(found.size())));
    }
    else if (Playing(isPlaying))
    {
        // Existing text is kept and only an empty label gets the placeholder. The magenta colour
        // marks the missing key, and only while playing.
        if (textView().empty())
            set_text(kPlaceholder);
        set_color(ZazavEngine::Color{1, 0, 1, 1});
    }
    NotifyChanged();
    return keyFound;
}

void LocalizedLabel::ShowKeyText(bool prefixed)
{
    // Shows the table's text for the key, not the key itself; a missing key leaves the prefix
    // alone or nothing. Neither keyFound nor the colour changes.
    Text t = LocalizationTable::get_Instance()->GetOrDefault(Trimmed(View(textKeyValue)), Text());
    if (prefixed)
        t = Text(kPrefix) + t;
    set_text(script::StringNewUTF16(t.data(), int32_t(t.size())));
}

void LocalizedLabel::Awake()
{
    // The base widget is set up before Localize changes its text or colour.
    UIWidget::Awake();
    Localize();
}

void LocalizedLabel::Register(script::ImageBuilder& image)
{
    using L = LocalizedLabel;
    image.Class<LocalizedLabel>("", "LocalizedLabel")
        .Parent<zz::ui::UILabel>()
        .Field("textKey", &L::textKeyValue, script::kFieldPrivate)
        .Field("keyFound", &L::keyFound, script::kFieldPrivate)
        .Method("Awake", &L::Awake, script::kMethodPrivate)
        .Method("Localize", &L::Localize)
        .Method("ShowKeyText", &L::ShowKeyText);
}

// ---- row texts ----

Text RowText::ForRow(const StageRecord* row)
{
    if (row == nullptr)
        return Text();
    // The row's name fills the single placeholder. Going through GetTextLocalizer lets the first
    // use create the localiser and load its table.
    return TextLocalizer::GetTextLocalizer()->Format(kKey, {Text(kPlaceholder), row->get_Name()});
}

Text RowText::ForId(int32_t id)
{
    // A null row ends as empty text in ForRow.
    return ForRow(IndexedRowTable::get_Instance()->GetRow(id));
}
} // namespace zz::game
