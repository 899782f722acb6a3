/*
 * Checks the binary form of CharacterStateRecord in two ways: against sizes and cut points worked
 * out by hand, and against a Python peer that encodes and decodes the same record. Records turn
 * into bytes through Write and come back through Read, while Hex, FromHex and Fields give the text
 * form exchanged with the peer. AskPeer starts the peer once per call with a whole batch, so a
 * test gathers its requests first and matches the answers by position. The last two tests leave
 * the bytes aside and cover copying and building a record from a character.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/data/models/CharacterData.h"
#include "game/data/models/CharacterStateRecord.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/MemoryStream.h"
#include "tests/game/flow/FlowWorld.h"
#include "tests/support/game/CharacterTablesFixture.h"

extern const char* const ZZ_PYTHON3;
extern const char* const ZZ_STATE_RECORD_PEER;

namespace {
using namespace zz::game;
using Bytes = std::vector<uint8_t>;

std::string Hex(const Bytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Undoes Hex two digits at a time. The bound leaves out an unpaired last digit, and std::stoi
// throws when a pair holds no number.
Bytes FromHex(const std::string& hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string KeyHex(const Text& key) {
    // An empty key still needs a token of its own, so that each line has thirteen fields.
    if (key.empty()) return "-";
    std::string s;
    char unit[8];
    // Works on UTF-16 units, not code points: U+4E2D gives 4e2d, while a surrogate pair gives
    // eight digits.
    for (char16_t c : key) {
        std::snprintf(unit, sizeof unit, "%04x", static_cast<unsigned>(c));
        s += unit;
    }
    return s;
}

// The requests in one run of the peer; its answer lines in order.
std::vector<std::string> AskPeer(const std::vector<std::string>& requests) {
    // A writable array, because mkstemp puts the unique name over the X's in place.
    char path[] = "/tmp/zz_state_record_peer_XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    close(fd);
    {
        // The inner block closes the stream and so flushes the requests before the shell opens the
        // file.
        std::ofstream file(path);
        for (const auto& r : requests) file << r << '\n';
    }
    std::string command = std::string(ZZ_PYTHON3) + " " + ZZ_STATE_RECORD_PEER + " < " + path;
    FILE* p = popen(command.c_str(), "r");
    EXPECT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose waits for the peer and returns its status, so a failing script shows even if its
    // output looks complete.
    EXPECT_EQ(p ? pclose(p) : -1, 0);
    std::remove(path);
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The record in the peer's text form: the twelve numbers in field order, the key.
std::string Fields(const CharacterStateRecord& r) {
    std::ostringstream s;
    s << r.get_intA() << ' ' << r.get_longA() << ' ' << r.get_intB() << ' ' << r.get_level() << ' ' << r.get_longB() << ' '
      << r.get_longC() << ' ' << r.get_intC() << ' ' << r.get_longD() << ' ' << r.get_longE() << ' ' << r.get_intD() << ' '
      << r.get_intE() << ' ' << r.get_longF() << ' ' << KeyHex(r.get_key());
    return s.str();
}

// Mixes limits with values from the seed, so that lost signs, swapped bytes or longs cut to 32
// bits show up. Seed 3 gives level 3, longA -3000009 and intE 21.
void Fill(CharacterStateRecord& r, int64_t seed, Text key) {
    r.set_intA(static_cast<int32_t>(seed));
    r.set_longA(-seed * 1000003);
    r.set_key(std::move(key));
    r.set_intB(INT32_MIN);
    r.set_level(static_cast<int32_t>(seed % 100));
    r.set_longB(INT64_MAX);
    r.set_longC(INT64_MIN);
    r.set_intC(-1);
    r.set_longD(seed << 33);
    r.set_longE(0x0123456789abcdefLL);
    r.set_intD(INT32_MAX);
    r.set_intE(static_cast<int32_t>(seed * 7));
    r.set_longF(-(seed << 40));
}

Bytes Write(const CharacterStateRecord& r) {
    MemoryStream stream;
    GameBinaryWriter writer(stream, false);
    EXPECT_TRUE(r.Write(writer));
    return stream.Bytes();
}

bool Read(CharacterStateRecord& r, const Bytes& bytes) {
    MemoryStream stream(bytes);
    GameBinaryReader reader(stream);
    return r.Read(reader);
}

class CharacterStateRecordTest : public flow_test::FlowWorld {};

// Six ints and six longs take 24 + 48 = 72 bytes, and the key's length prefix 2 more, hence 74.
// Five UTF-16 units add 10.
TEST_F(CharacterStateRecordTest, SizeIsTheKeyPlusTheTwelveNumbers) {
    CharacterStateRecord empty;
    EXPECT_EQ(empty.GetSize(), 74);
    EXPECT_EQ(Write(empty).size(), 74u);
    CharacterStateRecord five;
    five.set_key(u"Kn\u00efg\u4e2d");
    EXPECT_EQ(five.GetSize(), 84);
    EXPECT_EQ(Write(five).size(), 84u);
    EXPECT_EQ(Fields(empty), "0 0 0 0 0 0 0 0 0 0 0 0 -");
}

TEST_F(CharacterStateRecordTest, RoundTripsThroughThePeer) {
    std::vector<CharacterStateRecord> records(3);
    Fill(records[0], 1, u"");
    Fill(records[1], 77, u"Knight");
    Fill(records[2], -5, Text(u"\u00e9\u4e2d") + char16_t(0xd83d) + char16_t(0xde00));
    std::vector<std::string> requests;
    for (const auto& r : records) requests.push_back("decode " + Hex(Write(r)));
    // The encode requests follow the three decode ones, so record i has its decoded fields at
    // answers[i] and its encoded bytes at answers[3 + i].
    for (const auto& r : records) requests.push_back("encode " + Fields(r));
    std::vector<std::string> answers = AskPeer(requests);
    ASSERT_EQ(answers.size(), 6u);
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        // The peer reads our bytes as the same fields ...
        EXPECT_EQ(answers[i], Fields(records[i]));
        // ... and we read the peer's bytes back into every field.
        CharacterStateRecord back;
        // The old key must give way even to the empty key of the first record.
        back.set_key(u"stale");
        EXPECT_TRUE(Read(back, FromHex(answers[3 + i])));
        EXPECT_EQ(Fields(back), Fields(records[i]));
        EXPECT_EQ(FromHex(answers[3 + i]), Write(records[i]));
    }
}

TEST_F(CharacterStateRecordTest, ReadStopsAtTheFirstFailureKeepingWhatWasRead) {
    CharacterStateRecord source;
    Fill(source, 9, u"Key");
    // Bytes 0 to 11 hold intA and longA, 12 and 13 the key length, 14 to 19 its three units, 20 to
    // 23 intB. The first cut, at 16, keeps one unit; the second, at 26, ends two bytes into the
    // next number.
    Bytes bytes = Write(source);

    // Cut inside the key: the wide-string read fails (with its warning), so
    // Read answers false with the numbers before it stored, the key empty
    // and the rest untouched.
    Bytes inKey(bytes.begin(), bytes.begin() + 12 + 2 + 2);
    CharacterStateRecord r;
    r.set_key(u"old");
    r.set_level(42);
    EXPECT_FALSE(Read(r, inKey));
    EXPECT_EQ(r.get_intA(), source.get_intA());
    EXPECT_EQ(r.get_longA(), source.get_longA());
    EXPECT_EQ(r.get_key(), u"");
    EXPECT_EQ(r.get_level(), 42);

    // Cut short after the key and intB: the reader's end-of-data error, the
    // fields before it stored.
    Bytes cut(bytes.begin(), bytes.begin() + 12 + 8 + 4 + 2);
    CharacterStateRecord c;
    EXPECT_ANY_THROW(Read(c, cut));
    EXPECT_EQ(c.get_key(), u"Key");
    EXPECT_EQ(c.get_intB(), source.get_intB());
    EXPECT_EQ(c.get_level(), 0);
}

TEST_F(CharacterStateRecordTest, CopiesTakeValuesAndOnlyTheConstructorTakesTheKey) {
    CharacterStateRecord source;
    Fill(source, 3, u"Source");
    CharacterStateRecord copy(source);
    EXPECT_EQ(Fields(copy), Fields(source));
    // The copy has cells of its own.
    copy.set_level(90);
    EXPECT_EQ(source.get_level(), 3);

    CharacterStateRecord target;
    target.set_key(u"Target");
    target.CopyValuesFrom(source);
    EXPECT_EQ(target.get_key(), u"Target");
    // With equal keys the whole text must match, which proves that all twelve numbers were copied.
    target.set_key(u"Source");
    EXPECT_EQ(Fields(target), Fields(source));
}

TEST_F(CharacterStateRecordTest, FromCharacterTakesLevelAndKey) {
    game_test::CharacterTableRows rows;
    rows.units.get_Rows().push_back(game_test::UnitRow({.id = 0, .key = "Knight"}));
    game_test::CharacterTablesFixture::Install(rows);
    CharacterData knight(0);
    knight.SetLevel(6);
    // Count and variant are set so that the zeros expected below show they do not reach the
    // record.
    knight.set_Count(4);
    knight.SetCurrentVariant(2);
    CharacterStateRecord r = CharacterStateRecord::FromCharacter(knight);
    EXPECT_EQ(Fields(r), "0 0 0 6 0 0 0 0 0 0 0 0 " + KeyHex(u"Knight"));
    // A character without a row gives the default key.
    EXPECT_EQ(CharacterStateRecord::FromCharacter(CharacterData(9)).get_key(), CharacterData::kDefaultKey);
    // The installed rows live outside this test, so they are taken down at its end.
    game_test::CharacterTablesFixture::Reset();
}

} // namespace
