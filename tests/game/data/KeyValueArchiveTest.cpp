/*
 * Checks the archive that turns a struct's fields into one line of key:value entries and back. A
 * struct has a single Serialize method that visits its fields; the same calls write when the
 * archive is new and read once Parse has been called on it. The tests cover the splitting of text
 * into entries, the written form of each field type, and what a field holds after a read. Several
 * cases record that the text form loses information, so a round trip does not always return the
 * original value.
 */
#include <gtest/gtest.h>

#include <optional>

#include "game/data/KeyValueArchive.h"
#include "game/data/TextValueEnums.h"

namespace zz::game {
namespace {

struct Pair {
    int32_t a = 0;
    int32_t b = 0;
    // The visit order fixes the order of the written entries. Reading goes by key, so there the
    // order of entries in the text does not matter.
    void Serialize(KeyValueArchive& ar) {
        KeyValueArchive::SerializeField(ar, u"a", a);
        KeyValueArchive::SerializeField(ar, u"b", b);
    }
};

struct Mixed {
    Text name;
    bool flag = false;
    float speed = 0;
    ZazavEngine::Vector3 at{0, 0, 0};
    ZazavEngine::Color tint{0, 0, 0, 0};
    uint64_t big = 0;
    void Serialize(KeyValueArchive& ar) {
        KeyValueArchive::SerializeField(ar, u"name", name);
        KeyValueArchive::SerializeField(ar, u"flag", flag);
        KeyValueArchive::SerializeField(ar, u"speed", speed);
        KeyValueArchive::SerializeField(ar, u"at", at);
        KeyValueArchive::SerializeField(ar, u"tint", tint);
        KeyValueArchive::SerializeField(ar, u"big", big);
    }
};

TEST(KeyValueArchive, WritesEntriesInVisitOrder) {
    KeyValueArchive ar;
    EXPECT_TRUE(ar.get_Text().empty());
    Pair p{1, 2};
    p.Serialize(ar);
    EXPECT_EQ(ar.get_Text(), u"a:1,b:2");
    // A null value still writes its key and the separator, so the entry is kept with empty text.
    ar.AppendEntry(u"n", nullptr);
    EXPECT_EQ(ar.get_Text(), u"a:1,b:2,n:");
}

TEST(KeyValueArchive, ParsesEntries) {
    struct Case {
        const char16_t* text;
        std::vector<std::pair<Text, Text>> entries;
    } cases[] = {
        {u"a:1,b:x:y", {{u"a", u"1"}, {u"b", u"x:y"}}},
        {u"a:1,,b", {{u"a", u"1"}}},
        {u":5", {{u"", u"5"}}},
        {u"k:", {{u"k", u""}}},
        {u"", {}},
    };
    // The first key separator splits an entry, so "b:x:y" gives b the value "x:y". Pieces without
    // a separator, such as the empty one and the "b" in "a:1,,b", are dropped without an error,
    // while ":5" is kept under an empty key.
    for (const Case& c : cases) {
        KeyValueArchive ar;
        ar.Parse(TextView(c.text));
        EXPECT_TRUE(ar.IsReading());
        EXPECT_EQ(ar.EntryCount(), c.entries.size()) << std::string(c.text, c.text + 0);
        for (const auto& [k, v] : c.entries) {
            ASSERT_NE(ar.TryGetRaw(TextView(k)), nullptr);
            EXPECT_EQ(*ar.TryGetRaw(TextView(k)), v);
        }
    }
    KeyValueArchive dup;
    EXPECT_THROW(dup.Parse(TextView(u"a:1,a:2")), DuplicateKeyError);
    ASSERT_NE(dup.TryGetRaw(TextView(u"a")), nullptr);
    // The first value survives a duplicate key; the error arrives after that entry was already
    // stored.
    EXPECT_EQ(*dup.TryGetRaw(TextView(u"a")), u"1");

    KeyValueArchive none;
    // A null text still switches the archive to reading, only with no entries. A null key, in
    // contrast, raises.
    none.Parse(NullableText(nullptr));
    EXPECT_TRUE(none.IsReading());
    EXPECT_EQ(none.EntryCount(), 0u);
    EXPECT_EQ(none.TryGetRaw(TextView(u"zz")), nullptr);
    EXPECT_THROW(none.TryGetRaw(static_cast<const char16_t*>(nullptr)), ArgumentNullError);

    // The first argument separates entries and the second separates a key from its value.
    KeyValueArchive lines(u'\n', u' ');
    lines.Parse(TextView(u"hp 10\nname bob"));
    EXPECT_EQ(*lines.TryGetRaw(TextView(u"hp")), u"10");
    EXPECT_EQ(*lines.TryGetRaw(TextView(u"name")), u"bob");
}

TEST(KeyValueArchive, ValueTextsAndDeepCopy) {
    // A colour is packed with red in the top byte and alpha in the lowest, then written in
    // decimal: FF0000FF is 4278190335.
    EXPECT_EQ(KeyValueArchive::ColorText({1, 0, 0, 1}), u"4278190335");
    EXPECT_EQ(KeyValueArchive::ColorText({1, 1, 1, 1}), u"4294967295");
    // Components get one decimal, and ties round away from zero: 1.25 becomes 1.3, and 0.04
    // becomes 0.0.
    EXPECT_EQ(KeyValueArchive::VectorText({1.25f, -2.0f, 0.04f}), u"1.3|-2.0|0.0");
    Mixed m;
    m.name = u"hero";
    m.flag = true;
    m.speed = 1.5f;
    m.at = {1.0f, -2.5f, 3.25f};
    m.tint = {1, 0, 0, 1};
    // The largest 64-bit value, which would be damaged if it passed through a signed integer or a
    // double.
    m.big = 18446744073709551615ull;
    KeyValueArchive ar;
    m.Serialize(ar);
    EXPECT_EQ(ar.get_Text(), u"name:hero,flag:True,speed:1.5,at:1.0|-2.5|3.3,tint:4278190335,big:18446744073709551615");
    Mixed copy = KeyValueArchive::DeepCopy(m);
    EXPECT_EQ(copy.name, u"hero");
    EXPECT_TRUE(copy.flag);
    EXPECT_EQ(copy.speed, 1.5f);
    EXPECT_EQ(copy.at.x, 1.0f);
    EXPECT_EQ(copy.at.y, -2.5f);
    EXPECT_EQ(copy.at.z, 3.3f);  // at the vector text's precision
    EXPECT_EQ(copy.tint.r, 1.0f);
    EXPECT_EQ(copy.tint.g, 0.0f);
    EXPECT_EQ(copy.big, m.big);

    // An absent key leaves the field; an unreadable text raises the format error.
    Pair p{7, 8};
    // Deserialize takes the address of a text, so the temporary is bound to a const reference
    // first. It lives until the end of the statement, which covers the call.
    KeyValueArchive::Deserialize(&static_cast<const Text&>(Text(u"b:3")), p);
    EXPECT_EQ(p.a, 7);
    EXPECT_EQ(p.b, 3);
    Text bad = u"a:x";
    EXPECT_THROW(KeyValueArchive::Deserialize(&bad, p), FormatError);
    Mixed v;
    Text twoParts = u"at:1|2";
    KeyValueArchive::Deserialize(&twoParts, v);
    EXPECT_EQ(v.at.x, 0.0f);  // not three parts: the zero vector
}

// One field of each archive type, for the table below.
struct Everything {
    // Most defaults here differ from zero, so a field left alone can be told apart from one that
    // was reset.
    std::optional<Text> name = Text(u"start");
    bool flag = true;
    int32_t count = 5;
    float speed = 2.0f;
    ZazavEngine::Vector3 at{9, 9, 9};
    ZazavEngine::Color tint{0, 0, 0, 0};
    Fixed step = Fixed::FromRaw(0);
    FixedVector3 spot{};
    LogFlags log = LogFlags::None;
    ServerKind server = ServerKind::Local;
    EventId event{};
    // A type without a text parser. It starts at Two so that a reset to Zero can be seen.
    enum class Unparsed : int32_t { Zero, Two = 2 } unparsed = Unparsed::Two;
    void Serialize(KeyValueArchive& ar) {
        KeyValueArchive::SerializeField(ar, u"name", name);
        KeyValueArchive::SerializeField(ar, u"flag", flag);
        KeyValueArchive::SerializeField(ar, u"count", count);
        KeyValueArchive::SerializeField(ar, u"speed", speed);
        KeyValueArchive::SerializeField(ar, u"at", at);
        KeyValueArchive::SerializeField(ar, u"tint", tint);
        KeyValueArchive::SerializeField(ar, u"step", step);
        KeyValueArchive::SerializeField(ar, u"spot", spot);
        KeyValueArchive::SerializeField(ar, u"log", log);
        KeyValueArchive::SerializeField(ar, u"server", server);
        KeyValueArchive::SerializeField(ar, u"event", event);
        KeyValueArchive::SerializeField(ar, u"unparsed", unparsed);
    }
};

// Takes a copy because Serialize cannot be const: the same method also assigns the fields when
// reading.
Text Written(Everything e) {
    KeyValueArchive ar;
    e.Serialize(ar);
    return ar.get_Text();
}

// Starts from the defaults, so keys missing from the text show up as the values set in the struct.
Everything Read(const char16_t* text) {
    Everything e;
    Text t(text);
    KeyValueArchive::Deserialize(&t, e);
    return e;
}

// Each case changes one field and looks for its entry in the full text. Colour channels are
// clamped to 0 to 1, scaled by 255 and cut: 0.5 gives 127 and 0.999 gives 254. A Fixed has 100 raw
// units to the whole, so raw 150 is written as 1.5, and a component of -0.04 loses its sign as
// 0.0.
TEST(KeyValueArchiveFields, WrittenForms) {
    struct Case {
        const char* what;
        void (*set)(Everything&);
        const char16_t* entry;
    } cases[] = {
        {"none text", [](Everything& e) { e.name.reset(); }, u"name:"},
        {"text with the key separator", [](Everything& e) { e.name = Text(u"a:b:c"); }, u"name:a:b:c"},
        {"false", [](Everything& e) { e.flag = false; }, u"flag:False"},
        {"negative int", [](Everything& e) { e.count = -12; }, u"count:-12"},
        {"float, 7 digits", [](Everything& e) { e.speed = 1.0f / 3.0f; }, u"speed:0.3333333"},
        {"large float", [](Everything& e) { e.speed = 123456789.0f; }, u"speed:1.234568E+08"},
        {"vector at one decimal", [](Everything& e) { e.at = {1.25f, -0.04f, 0.35f}; }, u"at:1.3|0.0|0.4"},
        {"colour bytes truncated", [](Everything& e) { e.tint = {1, 0.5f, 0, 1}; }, u"tint:4286513407"},
        {"colour clamped", [](Everything& e) { e.tint = {2, -1, 0.999f, 1}; }, u"tint:4278255359"},
        {"fixed", [](Everything& e) { e.step = Fixed::FromRaw(150); }, u"step:1.5"},
        {"flag by member name", [](Everything& e) { e.log = LogFlags::Ui; }, u"log:Ui"},
        {"enum by member name", [](Everything& e) { e.server = ServerKind::Staging; }, u"server:Staging"},
        {"event id as its number", [](Everything& e) { e.event = static_cast<EventId>(701); }, u"event:701"},
    };
    for (const Case& c : cases) {
        Everything e;
        e.unparsed = Everything::Unparsed::Zero;  // would read back as zero
        c.set(e);
        // The round trip compares texts and not fields, since 1.25 comes back as 1.3 but is then
        // written the same way again.
        Text text = Written(e);
        EXPECT_NE(text.find(c.entry), Text::npos) << c.what;
        // Every written form but the cut ones reads back as written.
        EXPECT_EQ(Written(Read(text.c_str())), text) << c.what;
    }
    Everything plain;
    // A whole float is written without a decimal point, as 2, while vector components always have
    // one decimal.
    EXPECT_EQ(Written(plain).substr(0, 38), u"name:start,flag:True,count:5,speed:2,a");
}

TEST(KeyValueArchiveFields, ReadBack) {
    // Stored texts and what the field then holds.
    Everything e = Read(u"name:,flag:true,at:1|2,tint:4286513407,speed:0.3333333");
    EXPECT_EQ(e.name, Text());               // empty, not none
    EXPECT_FALSE(e.flag);                    // only the exact true text is true
    EXPECT_EQ(e.at.x, 0.0f);                 // two parts: the zero vector
    EXPECT_EQ(e.at.z, 0.0f);
    EXPECT_EQ(e.tint.r, 1.0f);
    // The written byte was 127, so a green of 0.5 comes back slightly lower, as 127 / 255.
    EXPECT_EQ(e.tint.g, 127.0f / 255.0f);
    EXPECT_EQ(e.tint.a, 1.0f);
    EXPECT_EQ(e.count, 5);                   // absent: the constructor's value
    EXPECT_EQ(e.speed, 0.3333333f);

    // A string holding "," comes back cut; the tail is an entry of its own.
    // Flags written as several member names are cut the same way.
    Everything cut;
    cut.name = Text(u"left,stray:8");
    // The value 3 combines two flags, written as "Network, Battle". The comma ends the entry, and
    // " Battle" has no key separator, so it is dropped on reading and Network alone remains.
    cut.log = static_cast<LogFlags>(3);
    KeyValueArchive out;
    cut.Serialize(out);
    EXPECT_NE(out.get_Text().find(u"log:Network, Battle,"), Text::npos);
    KeyValueArchive in;
    in.Parse(&out.get_Text());
    Everything back;
    // The same Serialize call now reads, because Parse was called on this archive.
    back.Serialize(in);
    EXPECT_EQ(back.name, Text(u"left"));
    EXPECT_EQ(*in.TryGetRaw(TextView(u"stray")), u"8");
    EXPECT_EQ(back.log, LogFlags::Network);

    // Components below the text's precision come back as zero.
    Everything tiny;
    tiny.at = {0.04f, 1.0f, -0.01f};
    Everything tinyBack = Read(Written(tiny).c_str());
    EXPECT_EQ(tinyBack.at.x, 0.0f);
    EXPECT_EQ(tinyBack.at.y, 1.0f);
    EXPECT_EQ(tinyBack.at.z, 0.0f);

    // Keys match exactly: case and blanks count.
    Everything keys = Read(u"Count:1, count:2,count :3");
    // "Count", " count" and "count " are three other keys, so the field keeps its default of 5.
    EXPECT_EQ(keys.count, 5);

    // A present key of a type without a parser resets the field; an enum's
    // underlying integer type does not stand in for it.
    EXPECT_EQ(Read(u"unparsed:2").unparsed, Everything::Unparsed::Zero);
    EXPECT_FALSE(TextValueParser::Has<Everything::Unparsed>());

    // A number the parser cannot read leaves the fields read before it set.
    Everything partial;
    Text bad = u"flag:False,count:abc";
    EXPECT_THROW(KeyValueArchive::Deserialize(&bad, partial), FormatError);
    // Fields are read in visit order: flag comes before count, so it is already false when count
    // raises. After a failed read the struct is a mix of old and new values.
    EXPECT_FALSE(partial.flag);
    // One more than the largest 32-bit integer. It is a well-formed number, so the error is
    // overflow and not format.
    Text big = u"count:2147483648";
    EXPECT_THROW(KeyValueArchive::Deserialize(&big, partial), OverflowError);

    // A none text: no entries, nothing changes.
    Everything untouched;
    KeyValueArchive::Deserialize(nullptr, untouched);
    EXPECT_EQ(Written(untouched), Written(Everything{}));
}

// The two parses use different types and ensure that the map exists when this test runs alone. The
// count must be 1 whether or not other tests have parsed values before.
TEST(KeyValueArchiveFields, ParserMapIsBuiltOnce) {
    int32_t n = 0;
    TextValueParser::TryParse(TextView(u"1"), n);
    float f = 0;
    TextValueParser::TryParse(TextView(u"1"), f);
    EXPECT_EQ(TextValueParser::BuildCount(), 1);
}

} // namespace
} // namespace zz::game
