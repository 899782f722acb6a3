// The word filter over the table tool's banned-word rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "game/data/tables/DataTables.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/MemoryStream.h"
#include "tests/game/data/tables/TableRowsFixture.h"

extern const char* const ZZ_PYTHON3;
extern const char* const ZZ_LOWERCASE_PEER;

namespace zz::game {
namespace {

class BannedWordTableTest : public TableRowsFixture {
protected:
    void SetUp() override {
        TableRowsFixture::SetUp();
        BannedWordTable::s_RealTime = [this] { return now; };
    }
    void TearDown() override {
        BannedWordTable::s_RealTime = nullptr;
        TableRowsFixture::TearDown();
    }
    BannedWordTable* Filter(const std::string& rows) {
        Load(rows);
        BannedWordTable::ResetInstance();
        return BannedWordTable::get_Instance();
    }
    float now = 1.0f;
};

TEST_F(BannedWordTableTest, ExactWordsArePlainLowerCaseTextWords) {
    BannedWordTable* t = Filter(R"(
row BannedWordRecordList Word=Bad IsExact=1
row BannedWordRecordList Word=ugly IsExact=1
row BannedWordRecordList Word="" IsExact=0
)");
    EXPECT_EQ(t->get_ExactWords().size(), 2u);
    EXPECT_FALSE(t->ContainsBanned(u"Bad"));  // texts are lower-cased, the word is not
    EXPECT_FALSE(t->ContainsBanned(u"bad"));
    EXPECT_TRUE(t->ContainsBanned(u"so UGLY"));
    EXPECT_FALSE(t->ContainsBanned(u"ugly!"));   // exact means the whole word
    EXPECT_FALSE(t->ContainsBanned(u"nice words")); // the empty pattern stands for nothing
    EXPECT_FALSE(t->ContainsBanned(u""));
    EXPECT_EQ(t->get_PatternSearches(), 0);
    EXPECT_THROW(t->ContainsBanned(static_cast<NullableText>(nullptr)), NullReferenceError);
}

TEST_F(BannedWordTableTest, PatternsMatchLettersInOrderWithFillerBetween) {
    BannedWordTable* t = Filter(R"(
row BannedWordRecordList Word=darn
row BannedWordRecordList Word=a+b(
row BannedWordRecordList Word=ПЁС
)");
    struct Case { const char16_t* text; bool banned; };
    for (Case c : std::vector<Case>{
             {u"darn", true}, {u"DARN", true}, {u"d.a.r.n", true}, {u"d-_-a r", false}, {u"xxd**a!!r~~nxx", true},
             {u"d a r n", false},   // words are checked one by one
             {u"dran", false},      // out of order
             {u"dxarn", false},     // a letter is no filler
             {u"daarn", false},
             {u"d\u2009a\u200br\uff0en", true}, // thin space, zero-width space, full-width full stop
             {u"xa+b(", true}, {u"ab", false}, {u"aab", false}, // pattern characters are plain letters
             {u"пёс", false}, {u"ПЁС", false}, // a capital pattern never meets a lower-cased text
         })
        EXPECT_EQ(t->ContainsBanned(TextView(c.text)), c.banned) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
}

TEST_F(BannedWordTableTest, FoundWordsAnswerForThreeHundredSeconds) {
    BannedWordTable* t = Filter("row BannedWordRecordList Word=abc\nrow BannedWordRecordList Word=xyz\n");
    EXPECT_TRUE(t->ContainsBanned(u"a.b.c"));
    EXPECT_EQ(t->get_PatternSearches(), 1);
    EXPECT_EQ(t->get_FoundWords().size(), 1u);
    now = 300.0f;
    EXPECT_TRUE(t->ContainsBanned(u"A.B.C"));
    EXPECT_EQ(t->get_PatternSearches(), 1); // answered from the found words
    now = 301.5f;                           // more than 300 s since the last clearing (at 1 s)
    EXPECT_TRUE(t->ContainsBanned(u"a.b.c"));
    EXPECT_EQ(t->get_PatternSearches(), 2);

    // Two spaces: three empty words, each tried against both patterns.
    EXPECT_FALSE(t->ContainsBanned(u"  "));
    EXPECT_EQ(t->get_PatternSearches(), 8);

    // At most 1,024 found words: the oldest go first.
    for (int i = 0; i < 1100; ++i) EXPECT_TRUE(t->IsBanned(u"abc" + DecimalText(i)));
    EXPECT_EQ(t->get_FoundWords().size(), BannedWordTable::kMaxFoundWords);
    EXPECT_EQ(t->get_FoundWords().front(), u"abc76");
}

TEST_F(BannedWordTableTest, AFailedReadKeepsThePreviousWords) {
    BannedWordTable* t = Filter("row BannedWordRecordList Word=keep IsExact=1\nrow BannedWordRecordList Word=pat\n");
    BannedWordRecordList other;
    other.get_Rows().emplace_back();
    other.get_Rows().back().set_Word(u"new");
    MemoryStream out;
    GameBinaryWriter writer(out, false);
    ASSERT_TRUE(other.Write(writer));
    std::vector<uint8_t> bytes = out.Bytes();
    bytes.resize(bytes.size() - 1);
    MemoryStream in(bytes);
    GameBinaryReader reader(in, false);
    bool read = true;
    try {
        read = t->Read(reader);
    } catch (const std::exception&) {
        read = false;
    }
    EXPECT_FALSE(read);
    EXPECT_TRUE(t->ContainsBanned(u"keep"));
    EXPECT_TRUE(t->ContainsBanned(u"p_a_t"));
    EXPECT_FALSE(t->ContainsBanned(u"new"));
}

TEST(BannedWordLowerCase, SimpleMappingAsPythonHasIt) {
    EXPECT_EQ(BannedWordTable::ToLowerSimple(u"İSTANBUL ΣΑΣ Дом ǅ"), u"istanbul σασ дом ǆ");
    EXPECT_EQ(BannedWordTable::ToLowerSimple(u"\U00010400\U0001E900"), u"\U00010428\U0001E922"); // pairs
    EXPECT_EQ(BannedWordTable::ToLowerSimple(u"\xD801x"), u"\xD801x"); // a lone surrogate stays

    std::string command = std::string(ZZ_PYTHON3) + " " + ZZ_LOWERCASE_PEER;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string peer;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) peer.append(buffer, n);
    ASSERT_EQ(::pclose(pipe), 0);
    std::istringstream lines(peer);
    std::string from, to;
    size_t checked = 0;
    std::vector<bool> mapped(0x110000);
    while (lines >> std::hex >> from >> to) {
        uint32_t cp = static_cast<uint32_t>(std::stoul(from, nullptr, 16)), low = static_cast<uint32_t>(std::stoul(to, nullptr, 16));
        mapped[cp] = true;
        Text one, expected;
        auto push = [](Text& t, uint32_t c) {
            if (c < 0x10000) {
                t += static_cast<char16_t>(c);
            } else {
                t += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                t += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            }
        };
        push(one, cp);
        push(expected, low);
        ASSERT_EQ(BannedWordTable::ToLowerSimple(one), expected) << std::hex << cp;
        ++checked;
    }
    EXPECT_GT(checked, 1000u);
    // Everything Python leaves alone stays (U+0130 is the one full mapping
    // of two characters whose simple form is a letter).
    for (uint32_t cp = 0; cp < 0x10000; ++cp)
        if (!mapped[cp] && cp != 0x130 && (cp < 0xD800 || cp > 0xDFFF)) {
            ASSERT_EQ(BannedWordTable::ToLowerSimple(static_cast<char16_t>(cp)), static_cast<char16_t>(cp)) << std::hex << cp;
        }
}

} // namespace
} // namespace zz::game
