#include <gtest/gtest.h>

#include "game/data/KeyValueArchive.h"

namespace zz::game {
namespace {

struct Pair {
    int32_t a = 0;
    int32_t b = 0;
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
    EXPECT_EQ(*dup.TryGetRaw(TextView(u"a")), u"1");

    KeyValueArchive none;
    none.Parse(NullableText(nullptr));
    EXPECT_TRUE(none.IsReading());
    EXPECT_EQ(none.EntryCount(), 0u);
    EXPECT_EQ(none.TryGetRaw(TextView(u"zz")), nullptr);
    EXPECT_THROW(none.TryGetRaw(static_cast<const char16_t*>(nullptr)), ArgumentNullError);

    KeyValueArchive lines(u'\n', u' ');
    lines.Parse(TextView(u"hp 10\nname bob"));
    EXPECT_EQ(*lines.TryGetRaw(TextView(u"hp")), u"10");
    EXPECT_EQ(*lines.TryGetRaw(TextView(u"name")), u"bob");
}

TEST(KeyValueArchive, ValueTextsAndDeepCopy) {
    EXPECT_EQ(KeyValueArchive::ColorText({1, 0, 0, 1}), u"4278190335");
    EXPECT_EQ(KeyValueArchive::ColorText({1, 1, 1, 1}), u"4294967295");
    EXPECT_EQ(KeyValueArchive::VectorText({1.25f, -2.0f, 0.04f}), u"1.3|-2.0|0.0");
    Mixed m;
    m.name = u"hero";
    m.flag = true;
    m.speed = 1.5f;
    m.at = {1.0f, -2.5f, 3.25f};
    m.tint = {1, 0, 0, 1};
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

} // namespace
} // namespace zz::game
