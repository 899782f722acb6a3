// The named colour table and the text localiser over table files the test
// scrambles and serves as the game's resources: the colour lookups and the
// kind slots, files cut short, pair substitution order, colour names and
// character-code tokens, time units, the localised label, and the table
// load's hooks.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/data/tables/DataTables.h"
#include "game/data/tables/LocalizationTable.h"
#include "game/data/tables/TableFileLoader.h"
#include "game/network/ByteScrambler.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/MemoryStream.h"
#include "game/screens/kit/KeyValueTable.h"
#include "game/screens/kit/TextLocalizer.h"
#include "tests/ui-toolkit/LayoutWorld.h"

namespace
{
using namespace zz::game;
using ZazavEngine::Color;

// Appends the low 16 bits of v, low byte first: 300 becomes 2C 01. Higher bits are dropped, so
// counts and lengths have to stay below 65536.
void Put16(std::vector<uint8_t>& out, size_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
// The length prefix counts bytes and no terminator follows, so "gold" takes six bytes: 04 00 and
// the four letters.
void PutBytes(std::vector<uint8_t>& out, const std::string& s)
{
    Put16(out, s.size());
    out.insert(out.end(), s.begin(), s.end());
}
// Here the prefix counts UTF-16 units rather than bytes: two units give 02 00 and then four bytes
// of text.
void PutWide(std::vector<uint8_t>& out, const std::u16string& s)
{
    Put16(out, s.size());
    for (char16_t c : s)
        Put16(out, c);
}

// Takes a vector of pairs instead of a map, so that a name can occur twice and the file keeps the
// given order. Both halves of a pair are byte strings.
std::vector<uint8_t> ColorFile(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::vector<uint8_t> out;
    Put16(out, pairs.size());
    for (const auto& [name, value] : pairs)
    {
        PutBytes(out, name);
        PutBytes(out, value);
    }
    return out;
}

// Same layout as the colour file, except that the text of a row is written in 16-bit units while
// its key stays a byte string.
std::vector<uint8_t> TextFile(const std::vector<std::pair<std::string, std::u16string>>& rows)
{
    std::vector<uint8_t> out;
    Put16(out, rows.size());
    for (const auto& [key, text] : rows)
    {
        PutBytes(out, key);
        PutWide(out, text);
    }
    return out;
}

// Serves plain table bytes from memory. A test can change files at any time, because the map is
// read afresh at every load.
class FakeResources final : public ITableResourceSource
{
public:
    std::map<Text, std::vector<uint8_t>> files;
    int loads = 0;
    std::optional<std::vector<uint8_t>> LoadTextAsset(const Text& path) override
    {
        // Counted before the lookup, so a load of a missing resource counts too; the retry check
        // depends on that.
        ++loads;
        auto it = files.find(path);
        if (it == files.end())
            return std::nullopt;
        // The map holds readable bytes and they are scrambled only on the way out, with the
        // loader's own key, so the loader's unscrambling step runs as well.
        return ByteScrambler::Scramble(it->second, TableFileLoader::ScrambleKey());
    }
    void UnloadUnusedAssets() override {}
};

class LocalizerTest : public ui_test::LayoutWorld
{
protected:
    FakeResources resources;
    void SetUp() override
    {
        // The tables and the loader are class-wide state, so they are reset before this test's
        // files are set up. The source is installed last, after the reset that also covers the
        // loader.
        LayoutWorld::SetUp();
        Reset();
        // TimeUnit.Second and TimeUnit.Days have no row here; the time unit test relies on that to
        // see a key come back as its own text.
        resources.files[u"LocalizationData_English"] =
            TextFile({{"Greeting", u"Hello {name}, {name}!"},
                      {"Pair", u"A and B"},
                      {"Coloured", u"[gold]Rich[-] [plain]"},
                      {"TimeUnit.Minute", u"minute"},
                      {"TimeUnit.Minutes", u"minutes"},
                      {"TimeUnit.Hours", u"hours"},
                      {"TimeUnit.Seconds", u"seconds"},
                      {"Title", u"The title"}});
        // The second gold must lose to the first. Only slot 1 has a dim colour, which leaves the
        // other slots to show the default.
        resources.files[KeyValueTable::kResourceName] =
            ColorFile({{"gold", "ff8000"}, {"gold", "000000"}, {"TeamColor0", "FF0000"}, {"TeamColor1", "00FF00"},
                       {"TeamColor2", "0000ff"}, {"TeamColorDim1", "808080"}});
        TableFileLoader::SetResourceSource(&resources);
    }
    void TearDown() override
    {
        // The loader was given a pointer to this fixture's resources member, so the reset has to
        // run before the fixture is destroyed.
        Reset();
        LayoutWorld::TearDown();
    }
    static void Reset()
    {
        KeyValueTable::ResetForTests();
        TextLocalizer::ResetForTests();
        LocalizationTable::Unload();
        TableFileLoader::ResetForTests();
    }
    // Compares exactly, without a tolerance, so expected channels are written as the division
    // itself, such as 128.0f / 255, and not as a rounded decimal.
    static bool Same(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
};

TEST_F(LocalizerTest, ColourTableLooksNamesUpAndFillsTheKindSlots)
{
    KeyValueTable* t = KeyValueTable::GetKeyValueTable();
    EXPECT_EQ(t->GetValue(u"gold"), u"ff8000"); // the first of two
    EXPECT_TRUE(Same(t->GetParsed(u"gold"), Color{1, 128.0f / 255, 0, 1}));
    EXPECT_TRUE(Same(t->GetParsed(u"gold"), KeyValueTable::ParseValue(u"FF8000")));
    EXPECT_EQ(t->GetValue(u"none"), KeyValueTable::kDefaultValue);
    EXPECT_TRUE(Same(t->GetParsed(u"none"), Color{1, 1, 1, 1}));
    struct Case
    {
        int32_t kind;
        Color color;
    };
    // Kinds don't match the number in the colour's name: 1 gives TeamColor2 (blue), 2 gives
    // TeamColor1 and 3 gives TeamColor0. Kind 6 shares red with 3, while 0 and 7 fall back to
    // white.
    const Case cases[] = {{1, {0, 0, 1, 1}}, {2, {0, 1, 0, 1}}, {3, {1, 0, 0, 1}},
                          {6, {1, 0, 0, 1}}, {0, {1, 1, 1, 1}}, {7, {1, 1, 1, 1}}};
    for (const Case& c : cases)
        EXPECT_TRUE(Same(t->GetColorForKind(c.kind), c.color)) << c.kind;
    // With false the dim colour is read: slot 1 finds TeamColorDim1, where 0x80 is 128 of 255.
    // Slot 3 has no dim entry and gives white.
    EXPECT_TRUE(Same(t->GetColor(1, false), Color{128.0f / 255, 128.0f / 255, 128.0f / 255, 1}));
    EXPECT_TRUE(Same(t->GetColor(3, false), Color{1, 1, 1, 1}));
    // A slot outside the six gives the default colour instead of faulting.
    EXPECT_TRUE(Same(t->GetColor(9, true), Color{1, 1, 1, 1}));
    // A value shorter than six digits reads the missing ones as 15.
    EXPECT_TRUE(Same(KeyValueTable::ParseValue(u"00"), Color{0, 1, 1, 1}));
}

TEST_F(LocalizerTest, ColourFilesCutShortKeepWhatWasReadWithOneWarning)
{
    std::vector<uint8_t> full = ColorFile({{"gold", "ff8000"}, {"TeamColor0", "FF0000"}});
    std::vector<uint8_t> countBeyond = full;
    // Changes the low byte of the count, so the file claims five pairs but holds two.
    countBeyond[0] = 5;
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t kept;
    };
    // The cut at 17 falls inside the second pair: 2 bytes of count, 6 for gold and 8 for its value
    // make 16, so one byte of the next length is left. Only the first pair is complete. With no
    // bytes even the count is missing, yet the entries exist and are empty.
    const Case cases[] = {
        {"count beyond the data", countBeyond, 2},
        {"a cut string", std::vector<uint8_t>(full.begin(), full.begin() + 17), 1},
        {"no bytes", {}, 0},
    };
    for (const Case& c : cases)
    {
        KeyValueTable::ResetForTests();
        resources.files[KeyValueTable::kResourceName] = c.bytes;
        // The log count runs on from case to case, so only the difference belongs to this one.
        const int warnings = game_test::CountLog(2);
        KeyValueTable* t = KeyValueTable::GetKeyValueTable();
        EXPECT_EQ(game_test::CountLog(2) - warnings, 1) << c.what;
        ASSERT_TRUE(t->entries.has_value()) << c.what;
        EXPECT_EQ(t->entries->size(), c.kept) << c.what;
        // A short read keeps its entries but builds no colour cache, so lookups by name still work
        // while the slots don't.
        EXPECT_FALSE(t->colors.has_value()) << c.what;
        // No cache: every slot gives the default colour.
        EXPECT_TRUE(Same(t->GetColorForKind(3), Color{1, 1, 1, 1})) << c.what;
        if (c.kept > 0)
        {
            EXPECT_EQ(t->GetValue(u"gold"), u"ff8000") << c.what;
        }
    }
    // A missing resource: nothing loaded, the default value, a retry each time.
    KeyValueTable::ResetForTests();
    resources.files.erase(KeyValueTable::kResourceName);
    KeyValueTable* t = KeyValueTable::GetKeyValueTable();
    EXPECT_FALSE(t->entries.has_value());
    // Taken after the first failed load, so the single extra load below comes from GetValue trying
    // again.
    const int loads = resources.loads;
    EXPECT_EQ(t->GetValue(u"gold"), KeyValueTable::kDefaultValue);
    EXPECT_EQ(resources.loads, loads + 1);
}

TEST_F(LocalizerTest, FormatSubstitutesPairsInArrayOrder)
{
    TextLocalizer* l = TextLocalizer::GetTextLocalizer();
    struct Case
    {
        const char16_t* key;
        TextLocalizer::Pairs pairs;
        const char16_t* result;
    };
    // Each pair works on the result of the one before. For "A and B", A to X and then B to A gives
    // "X and A"; in the other order B first becomes A, and both then turn into X. Matching is
    // case-sensitive, as the small a of "and" stays. A key without a row serves as its own
    // template.
    const Case cases[] = {
        {u"", {Text(u"x"), Text(u"y")}, u""},
        {u"Greeting", {Text(u"{name}"), Text(u"Ann")}, u"Hello Ann, Ann!"},
        {u"Missing {n}", {Text(u"{n}"), Text(u"7")}, u"Missing 7"},
        {u"Pair", {Text(u"A"), Text(u"X"), Text(u"B"), Text(u"A")}, u"X and A"},
        {u"Pair", {Text(u"B"), Text(u"A"), Text(u"A"), Text(u"X")}, u"X and X"},
        {u"Pair", {Text(u"A"), Text(u"Z"), Text(u"B")}, u"Z and B"}, // an unpaired last element
        {u"Pair", {Text(u"A "), std::nullopt}, u"and B"},            // a null value removes
        {u"Pair", {Text(u""), Text(u"Q")}, u"A and B"},              // an empty placeholder replaces nothing
        {u"Pair", {Text(u"A"), Text(u"AA")}, u"AA and B"},           // a value is not rescanned
    };
    for (const Case& c : cases)
        EXPECT_EQ(l->Format(c.key, c.pairs), c.result) << std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key));
}

TEST_F(LocalizerTest, PostProcessExpandsColourNamesAndCharacterCodes)
{
    TextLocalizer* l = TextLocalizer::GetTextLocalizer();
    // Format runs the post-processing even without pairs. Only a bracketed name found in the
    // colour table is replaced, so [-] and [plain] stay.
    EXPECT_EQ(l->Format(u"Coloured"), u"[ff8000]Rich[-] [plain]");
    struct Case
    {
        const char16_t* text;
        std::u16string result;
    };
    // A valid {U+41} placed behind a bad token shows that the scan ends there: it stays
    // unexpanded. Spaces around the digits are accepted. 1F600 lies above FFFF and becomes two
    // units: less 10000 it is F600, whose upper ten bits give D83D and lower ten DE00. The
    // ten-digit value must not wrap into a valid code.
    const Case cases[] = {
        {u"{U+41}", u"A"},
        {u"{U+41}{U+41}b", u"AAb"},
        {u"x{U+ 42 }y", u"xBy"},
        {u"{U+1F600}", u"\xD83D\xDE00"},
        {u"{U+}{U+41}", u"{U+}{U+41}"},         // nothing between: the scan stops
        {u"{U+4G}{U+41}", u"{U+4G}{U+41}"},     // not hexadecimal
        {u"{U+110000}{U+41}", u"{U+110000}{U+41}"}, // past the last code point
        {u"{U+D800}{U+41}", u"{U+D800}{U+41}"}, // a surrogate half
        {u"{U+41", u"{U+41"},
        {u"{U+FFFFFFFFFF}", u"{U+FFFFFFFFFF}"},
        {u"plain {braces}", u"plain {braces}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(l->PostProcess(c.text), c.result);
}

TEST_F(LocalizerTest, TimeUnitsPickTheOneOrManyKey)
{
    TextLocalizer* l = TextLocalizer::GetTextLocalizer();
    struct Case
    {
        int32_t seconds, count;
        const char16_t* text;
    };
    // The count is rounded down in the largest unit that fits: 90 / 60 is 1 minute, 86399 / 3600
    // is 23 hours. Exactly 1 takes the singular key, while 0 takes the plural. Negative seconds
    // count as 0.
    const Case cases[] = {{90, 1, u"minute"},  {120, 2, u"minutes"},           {86399, 23, u"hours"},
                          {0, 0, u"seconds"}, {-5, 0, u"seconds"},            {1, 1, u"TimeUnit.Second"},
                          {172800, 2, u"TimeUnit.Days"}};
    for (const Case& c : cases)
    {
        // Starts at -1 so that an expected count of 0 proves the call wrote it.
        int32_t count = -1;
        Text text;
        EXPECT_EQ(l->GetTimeUnit(c.seconds, count, text), c.text) << c.seconds;
        EXPECT_EQ(count, c.count) << c.seconds;
        EXPECT_EQ(text, c.text) << c.seconds;
    }
}

TEST_F(LocalizerTest, LocalizedLabelShowsItsKeysTextOrAMagentaPlaceholder)
{
    auto* label = Widget<LocalizedLabel>("Label");
    // The key is trimmed before it is stored and looked up.
    label->set_textKey("  Title ");
    EXPECT_EQ(game_test::Utf8(label->get_textKey()), "Title");
    EXPECT_TRUE(label->keyFound);
    EXPECT_EQ(label->textView(), u"The title");
    label->set_textKey(static_cast<script::String*>(nullptr));
    EXPECT_FALSE(label->keyFound);
    // The text stays as it was (not empty); the colour turns magenta.
    EXPECT_EQ(label->textView(), u"The title");
    EXPECT_FLOAT_EQ(label->color.g, 0.0f);
    auto* empty = Widget<LocalizedLabel>("Empty");
    empty->set_textKey("NoSuchKey");
    EXPECT_EQ(empty->textView(), u"???");
    EXPECT_FLOAT_EQ(empty->color.r, 1.0f);
    EXPECT_FLOAT_EQ(empty->color.g, 0.0f);
    EXPECT_FLOAT_EQ(empty->color.b, 1.0f);
    // A valid key after the null one makes the label usable again; ShowKeyText then puts "* "
    // before the found text.
    label->set_textKey("Title");
    label->ShowKeyText(true);
    EXPECT_EQ(label->textView(), u"* The title");
}

TEST_F(LocalizerTest, TheTableLoadMergesThroughTheLocalizer)
{
    // Installed by the kit's registration, kept over the stand-in.
    EXPECT_EQ(&DefaultTextLocalizer(), &TextLocalizer::TableHooks());
    // Reload fills both the localiser and the table instance. The flag is read through
    // InstanceNoLoad, since a getter that loads could hide the effect of Reset.
    TextLocalizer::TableHooks().Reload();
    EXPECT_TRUE(TextLocalizer::InstanceNoLoad()->loaded);
    EXPECT_NE(LocalizationTable::InstanceIfExists(), nullptr);
    TextLocalizer::TableHooks().Reset();
    EXPECT_FALSE(TextLocalizer::InstanceNoLoad()->loaded);
    // Row texts: a missing row is the empty text.
    EXPECT_EQ(RowText::ForRow(nullptr), u"");
}

TEST_F(LocalizerTest, RandomTextsNeverBreakTheLocalizer)
{
    TextLocalizer* l = TextLocalizer::GetTextLocalizer();
    // A fixed seed with wrapping 32-bit arithmetic gives the same texts in every run, so a failing
    // round can be repeated.
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    // Holds the pieces of tokens and of [gold], plus lone surrogate halves, so that broken and
    // nested forms turn up.
    const char16_t alphabet[] = u"{}U+[]-0123456789ABCDEFabcdefgold \xD800\xDC00";
    for (int round = 0; round < 2000; ++round)
    {
        Text text;
        const size_t n = next() % 24;
        // The array size includes the closing null, hence the minus one.
        for (size_t i = 0; i < n; ++i)
            text.push_back(alphabet[next() % (std::size(alphabet) - 1)]);
        const Text out = l->PostProcess(text);
        // Only [gold] can make a text longer, by 2 units each time it becomes [ff8000]. At most 23
        // units hold three of them, so growth ends at 6, within the 8 allowed; character codes
        // shrink the text.
        EXPECT_LE(out.size(), text.size() + 8);
    }
}
} // namespace
