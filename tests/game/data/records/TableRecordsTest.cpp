// The generated table records: round trips against the independent Python
// reader and writer, sizes, field encodings, failures and derived values.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

#include "game/data/records/TableRecords.h"
#include "game/data/records/TableRecordsTestKit.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"

// AskPeer puts both strings into a shell command without quotes, so neither may contain a space.
extern const char* const ZZ_PYTHON3;
extern const char* const ZZ_RECORDS_PEER;

namespace zz::game {
namespace {

using Bytes = std::vector<uint8_t>;

// High half of the byte first, in lower case: 0x1F becomes "1f". The peer's hex is compared with
// this as text, so the case of the digits matters.
std::string Hex(const Bytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Takes two digits at a time, so "0a1f" gives 10 and 31. A single digit left over at the end is
// ignored, and a pair that does not start with a hex digit makes std::stoi throw.
Bytes FromHex(const std::string& hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Sends the requests to the peer in one run; its answer lines in order.
std::vector<std::string> AskPeer(const std::vector<std::string>& requests) {
    char path[] = "/tmp/zz_records_peer_XXXXXX";
    // mkstemp creates the file under a unique name, replacing the X characters in path. Only the
    // name is needed afterwards, so the descriptor is closed and the file is opened again as a
    // stream.
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    close(fd);
    {
        // The block ends the stream's life, which flushes and closes the file before the peer
        // starts to read it.
        std::ofstream file(path);
        for (const auto& r : requests) file << r << '\n';
    }
    std::string command = std::string(ZZ_PYTHON3) + " " + ZZ_RECORDS_PEER + " < " + path;
    FILE* p = popen(command.c_str(), "r");
    EXPECT_NE(p, nullptr);
    std::string out;
    char buf[65536];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose waits for the peer to finish, and 0 means it exited normally. If popen failed, the -1
    // makes this check fail instead of passing null on.
    EXPECT_EQ(p ? pclose(p) : -1, 0);
    std::remove(path);
    std::vector<std::string> lines;
    // One line per answer with the newline removed, so answer i belongs to request i as long as
    // the peer prints exactly one line for each.
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Returns whatever reached the stream, even when Write answered false. Without ok that false goes
// unnoticed, so tests of refused writes pass it.
template <class T>
Bytes WriteBytes(const T& value, bool* ok = nullptr) {
    MemoryStream stream;
    GameBinaryWriter writer(stream, false);  // grows the stream as it writes
    bool written = value.Write(writer);
    if (ok) *ok = written;
    return stream.Bytes();
}

// Lets exceptions from the reader through, which the length limit test relies on. Bytes left over
// after the record are not checked.
template <class T>
bool ReadBytes(T& value, const Bytes& bytes) {
    MemoryStream stream(bytes);
    GameBinaryReader reader(stream);
    return value.Read(reader);
}

// Every list wrapper and set, both ways: the peer's bytes read, dumped and
// written again byte-equal; our random bytes read by the peer to the same
// dump. GetSize equals the bytes written each time.
TEST(TableRecordsPeer, EveryKindRoundTripsAgainstThePythonPeer) {
    const auto& kinds = recordkit::Kinds();
    ASSERT_EQ(kinds.size(), 49u);
    std::vector<std::string> requests;
    std::vector<recordkit::Result> ours;
    // Per kind: no rows, one, seven random rows, and two default rows (seed 0).
    const size_t rowCounts[] = {0, 1, 7, 2};
    for (size_t k = 0; k < kinds.size(); ++k) {
        for (size_t r = 0; r < 4; ++r) {
            // Each kind adds eight requests: four row counts, each with a "gen" followed by a
            // "decode". Kind 3 with r = 2 gets peer seed 302, so seeds differ between cases.
            requests.push_back("gen " + std::string(kinds[k].name) + " " + std::to_string(100 * k + r) + " " +
                               std::to_string(rowCounts[r]));
            // The fourth case passes seed 0 for default rows; the other seeds start at 7000 and so
            // are never 0.
            ours.push_back(kinds[k].random(r == 3 ? 0 : 7000 + 10 * k + r, rowCounts[r]));
            requests.push_back("decode " + std::string(kinds[k].name) + " " + Hex(ours.back().bytes));
        }
    }
    std::vector<std::string> answers = AskPeer(requests);
    // Everything below pairs answers with requests by position, so a missing line has to stop the
    // test here.
    ASSERT_EQ(answers.size(), requests.size());
    for (size_t i = 0; i < requests.size(); i += 2) {
        // Eight requests per kind and two per result: i = 26 is kind 26 / 8 = 3 and result 26 / 2
        // = 13, which is 3 * 4 + 1, the one-row case.
        const recordkit::Kind& kind = kinds[i / 8];
        SCOPED_TRACE(requests[i]);
        // Theirs into ours.
        size_t space = answers[i].find(' ');
        // A "gen" answer is the hex, a space, then the dump. The first space is the split because
        // the dump may hold spaces itself.
        ASSERT_NE(space, std::string::npos);
        Bytes theirs = FromHex(answers[i].substr(0, space));
        // Reads the peer's bytes and writes them again, so one result covers the dump, the bytes
        // and the reported size.
        recordkit::Result read = kind.roundTrip(theirs);
        EXPECT_TRUE(read.ok);
        EXPECT_EQ(read.dump, answers[i].substr(space + 1));
        EXPECT_EQ(read.bytes, theirs);
        EXPECT_EQ(read.size, static_cast<int32_t>(theirs.size()));
        // Ours into theirs.
        const recordkit::Result& mine = ours[i / 2];
        EXPECT_TRUE(mine.ok);
        EXPECT_EQ(mine.size, static_cast<int32_t>(mine.bytes.size()));
        // A "decode" answer has the dump first and the hex last, so here the split is the last
        // space.
        size_t split = answers[i + 1].rfind(' ');
        ASSERT_NE(split, std::string::npos);
        EXPECT_EQ(answers[i + 1].substr(0, split), mine.dump);
        EXPECT_EQ(answers[i + 1].substr(split + 1), Hex(mine.bytes));
    }
}

// Pairs what GetSize claims with the number of bytes really written, so a mistake in either one
// shows up on its own.
template <class T>
std::pair<int32_t, size_t> DefaultSize() {
    T value;
    return {value.GetSize(), WriteBytes(value).size()};
}

TEST(TableRecords, DefaultRecordsWriteTheirFixedSizes) {
    std::map<std::string, std::pair<int32_t, size_t>> sizes = {
        {"UnitRecord", DefaultSize<UnitRecord>()},
        {"SkillRecord", DefaultSize<SkillRecord>()},
        {"PlayerLevelRecord", DefaultSize<PlayerLevelRecord>()},
        {"PassiveRecord", DefaultSize<PassiveRecord>()},
        {"TeamSlotRecord", DefaultSize<TeamSlotRecord>()},
        {"ProjectileRecord", DefaultSize<ProjectileRecord>()},
        {"StageRecord", DefaultSize<StageRecord>()},
        {"AbilityExtraRecord", DefaultSize<AbilityExtraRecord>()},
        {"StageRewardRecordGroups", DefaultSize<StageRewardRecordGroups>()},
        {"StatusEffectRecord", DefaultSize<StatusEffectRecord>()},
        {"PairEffectRecord", DefaultSize<PairEffectRecord>()},
        {"GuideStepRecord", DefaultSize<GuideStepRecord>()},
        {"LinkedRecord", DefaultSize<LinkedRecord>()},
        {"LevelStepRecord", DefaultSize<LevelStepRecord>()},
        {"FlaggedNameSetRecord", DefaultSize<FlaggedNameSetRecord>()},
        {"KeyedMixedRecord", DefaultSize<KeyedMixedRecord>()},
        {"TypeMatrixRecord", DefaultSize<TypeMatrixRecord>()},
        {"BattleModifierSettingRecord", DefaultSize<BattleModifierSettingRecord>()},
        {"NumberedWideTextRecord", DefaultSize<NumberedWideTextRecord>()},
        {"CostumePartRecord", DefaultSize<CostumePartRecord>()},
    };
    const std::map<std::string, int32_t> expected = {
        {"UnitRecord", 121}, {"SkillRecord", 118}, {"PlayerLevelRecord", 64}, {"PassiveRecord", 57},
        {"TeamSlotRecord", 24}, {"ProjectileRecord", 72}, {"StageRecord", 37}, {"AbilityExtraRecord", 90},
        {"StageRewardRecordGroups", 22}, {"StatusEffectRecord", 73}, {"PairEffectRecord", 40},
        {"GuideStepRecord", 43}, {"LinkedRecord", 36}, {"LevelStepRecord", 22}, {"FlaggedNameSetRecord", 16},
        {"KeyedMixedRecord", 42}, {"TypeMatrixRecord", 25}, {"BattleModifierSettingRecord", 30},
        {"NumberedWideTextRecord", 18}, {"CostumePartRecord", 15},
    };
    // A name that is only in expected makes sizes[name] insert a pair of zeros, which then fails
    // against the nonzero size.
    for (const auto& [name, size] : expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(sizes[name].first, size);
        EXPECT_EQ(sizes[name].second, static_cast<size_t>(size));
    }

    LevelStepRecord three;
    // Each list element adds four bytes to the default 22: 22 + 3 * 4 = 34.
    three.set_UnlockCodes(SharedList<int32_t>{0, 1, 5});
    EXPECT_EQ(three.GetSize(), 34);
    EXPECT_EQ(WriteBytes(three).size(), 34u);

    IndexedFlagsRecordList flags;
    // Two bytes of row count and 14 rows of 10 bytes give 142. The flag set in row 3 changes a
    // byte's value but not the size.
    flags.get_Rows().resize(14);
    flags.get_Rows()[3].set_Flag2(true);
    EXPECT_EQ(flags.GetSize(), 142);
    EXPECT_EQ(WriteBytes(flags).size(), 142u);

    Bytes stage = WriteBytes(StageRecord());
    // Default numbers, flags and empty counts all encode as zero bytes, so nothing but zeros may
    // appear.
    EXPECT_EQ(stage, Bytes(37, 0));
}

TEST(TableRecords, FieldKindsEncodeAsTheFormatSays) {
    PassiveRecord passive;
    // An id above 32 bits: the low half comes first as 1, 0, 0, 0 and the high half follows as 1,
    // 0, 0, 0. Ids cut to 32 bits would lose the second 1.
    passive.set_Id((uint64_t{1} << 32) + 1);
    Bytes bytes = WriteBytes(passive);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{1, 0, 0, 0, 1, 0, 0, 0}));

    // A flag byte of 2 reads true and writes 1.
    FlaggedNameRecord name;
    // The bytes are a two-byte length of 1, the character, then the flag.
    ASSERT_TRUE(ReadBytes(name, Bytes{1, 0, 'a', 2}));
    EXPECT_TRUE(name.get_Flag());
    EXPECT_EQ(WriteBytes(name), (Bytes{1, 0, 'a', 1}));

    // Adjacent one-byte flags.
    AbilityExtraRecord extra;
    Bytes raw = WriteBytes(extra);
    // Id 8, three strings 6, three int32 12, Flag1 1, Text4 2, two int32 8, Codes1 2, Number6 4 -> Flag2 at 43.
    raw[43] = 1;
    AbilityExtraRecord back;
    ASSERT_TRUE(ReadBytes(back, raw));
    EXPECT_TRUE(back.get_Flag2());
    // Flag3 must stay false: a read that was one byte off could take the 1 for a neighbouring
    // flag.
    EXPECT_FALSE(back.get_Flag3());

    // A wide text of three characters, one a surrogate pair: count 4, 8 bytes.
    LocalizedTextRecord text;
    text.set_Text(Text(u"a\U0001F600b"));
    Bytes wide = WriteBytes(text);
    // The count is in UTF-16 units, not characters: 1 + 2 + 1 = 4 units of two bytes each, after
    // two bytes for the count. The count itself sits at index 2.
    ASSERT_EQ(wide.size(), 2u + 2u + 8u);
    EXPECT_EQ(wide[2], 4);
    EXPECT_EQ(wide[3], 0);
    EXPECT_EQ(text.GetSize(), 12);
    LocalizedTextRecord wideBack;
    ASSERT_TRUE(ReadBytes(wideBack, wide));
    EXPECT_EQ(wideBack.get_Text(), text.get_Text());

    // Byte strings keep the low 8 bits of each character.
    WideTextRecord mixed;
    // U+0141 has the low byte 0x41, which is 'A', so the key comes back as "Ax" while the wide
    // field keeps the character. A key outside the 8-bit range therefore does not survive a round
    // trip.
    mixed.set_Key(u"\u0141x");
    mixed.set_WideTextA(u"\u0141x");
    WideTextRecord mixedBack;
    ASSERT_TRUE(ReadBytes(mixedBack, WriteBytes(mixed)));
    EXPECT_EQ(mixedBack.get_Key(), Text(u"\u0041x"));
    EXPECT_EQ(mixedBack.get_WideTextA(), Text(u"\u0141x"));
}

TEST(TableRecords, ByteStringsStayWithinTheReadersLimit) {
    // 4096 is the longest byte string that both directions accept; the cases below are one
    // character over.
    ConstantRecord longest;
    longest.set_Key(Text(4096, u'k'));
    bool ok = false;
    Bytes bytes = WriteBytes(longest, &ok);
    ASSERT_TRUE(ok);
    ConstantRecord back;
    ASSERT_TRUE(ReadBytes(back, bytes));
    EXPECT_EQ(back.get_Key().size(), 4096u);

    // 4097 characters in the data: the argument error of the reader.
    Bytes tooLong(2 + 4097 + 4, 'k');
    // The length prefix is low byte first: 0x01, 0x10 is 0x1001 = 4097. All the characters and
    // four further bytes are present, so the read fails on the limit and not on missing data.
    tooLong[0] = 0x01;
    tooLong[1] = 0x10;
    ConstantRecord refused;
    EXPECT_THROW(ReadBytes(refused, tooLong), ArgumentError);

    // Writing one answers false before anything is written: in a field, in a
    // list element and in a nested element record.
    ConstantRecord field;
    field.set_Key(Text(4097, u'k'));
    UnitRecord element;
    const Text longKey(4097, u'k');
    element.get_AbilityKeys().push_back(longKey);
    FlaggedNameSetRecord nested;
    FlaggedNameRecord big;
    big.set_Name(Text(4097, u'k'));
    nested.get_Names8().push_back(big);
    ConstantRecordList list;
    list.get_Rows().resize(3);
    // The oversized key is in the last of three rows. Output that is still empty shows that the
    // whole list is checked before the count or the good rows are written.
    list.get_Rows()[2] = field;
    EXPECT_TRUE(WriteBytes(field, &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(WriteBytes(element, &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(WriteBytes(nested, &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(WriteBytes(list, &ok).empty());
    EXPECT_FALSE(ok);
}

TEST(TableRecords, AWideTextThatFailsToDecodeStopsTheList) {
    StatusEffectRecordList list;
    list.get_Rows().resize(2);
    list.get_Rows()[0].set_Key(u"first");
    list.get_Rows()[1].set_Key(u"second");
    list.get_Rows()[1].set_TextKey(u"text key");
    Bytes bytes = WriteBytes(list);
    // Cut the data inside the second row's TextKey: 8 + 4 + (2 + 6) = 20 bytes in.
    size_t second = 2 + list.get_Rows()[0].GetSize();
    // Leaves the two-byte count of TextKey and a single byte of its text, so the count promises
    // more than the data holds.
    bytes.resize(second + 20 + 3);
    StatusEffectRecordList back;
    EXPECT_FALSE(ReadBytes(back, bytes));
    // The half-read row is not added; only rows that were read completely are in the list.
    ASSERT_EQ(back.get_Rows().size(), 1u);
    EXPECT_EQ(back.get_Rows()[0].get_Key(), Text(u"first"));

    StatusEffectRecord row;
    // Reads the cut row on its own from its start. The failed read does not roll back: the key
    // read before the cut stays, while TextKey remains empty.
    MemoryStream stream(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(second), bytes.end()));
    GameBinaryReader reader(stream);
    EXPECT_FALSE(row.Read(reader));
    EXPECT_EQ(row.get_Key(), Text(u"second"));
    EXPECT_TRUE(row.get_TextKey().empty());
    EXPECT_EQ(row.get_Mode(), 0);

    // An empty list reads as no rows.
    UnitRecordList empty;
    EXPECT_TRUE(ReadBytes(empty, Bytes{0, 0}));
    EXPECT_TRUE(empty.get_Rows().empty());
}

// Copying a record copies its plain fields but shares its lists. A value pushed through the copy
// therefore appears in the source, and code that needs its own list cannot rely on the copy
// constructor.
TEST(TableRecords, CopiesShareTheirLists) {
    LevelValueRecord source;
    source.set_Key(4);
    LevelValueRecord copy(source);
    copy.get_Values().push_back(9);
    ASSERT_EQ(source.get_Values().size(), 1u);
    EXPECT_EQ(source.get_Values()[0], 9);
    EXPECT_TRUE(copy.get_Values().SharesWith(source.get_Values()));
    EXPECT_EQ(copy.get_Key(), 4);

    UnitRecord unit;
    UnitRecord unitCopy(unit);
    EXPECT_TRUE(unitCopy.get_SkillListKeys().SharesWith(unit.get_SkillListKeys()));
    EXPECT_TRUE(unitCopy.get_UnlockLevels().SharesWith(unit.get_UnlockLevels()));
    // Two records that were built separately must not share, or every default record would write
    // into one common list.
    UnitRecord fresh;
    EXPECT_FALSE(fresh.get_SkillListKeys().SharesWith(unit.get_SkillListKeys()));
}

TEST(TableRecordValues, DerivedValues) {
    // The factor is 0.6: 150 gives 90 and -150 gives -90. For 1 the result 0.6 loses its fraction
    // and becomes 0.
    EXPECT_EQ(TeamSlotRecord::ToTicks(150), 90);
    EXPECT_EQ(TeamSlotRecord::ToTicks(-150), -90);
    EXPECT_EQ(TeamSlotRecord::ToTicks(1), 0);
    TeamSlotRecord slot;
    slot.set_Duration2(100);
    EXPECT_EQ(slot.get_Duration2Ticks(), 60);

    StatusEffectRecord effect;
    // The second value has 0xAB in its top byte, which is ignored: both give red 0xFF, green 0x80
    // = 128, blue 0 and an alpha of 1.
    for (uint32_t color : {0xFF8000u, 0xABFF8000u}) {
        effect.set_Color(color);
        ZazavEngine::Color c = effect.GetColor();
        EXPECT_FLOAT_EQ(c.r, 1.0f);
        EXPECT_FLOAT_EQ(c.g, 128.0f / 255.0f);
        EXPECT_FLOAT_EQ(c.b, 0.0f);
        EXPECT_FLOAT_EQ(c.a, 1.0f);
    }
    // Pairs are formed by position and stop at the shorter list, so code 3 without a value is
    // dropped.
    effect.set_PairCodes(SharedList<int32_t>{1, 2, 3});
    effect.set_PairValues(SharedList<int32_t>{10, 20});
    EXPECT_EQ(effect.GetPairs(), (std::vector<std::pair<int32_t, int32_t>>{{1, 10}, {2, 20}}));

    struct ColorCase {
        const char16_t* text;
        float r, g, b;
    };
    // Digits work in either case, empty text is opaque black, and a character that is no hex digit
    // does not raise an error.
    for (const ColorCase& c : {ColorCase{u"FF8000", 1, 128 / 255.0f, 0}, ColorCase{u"ff8000", 1, 128 / 255.0f, 0},
                               ColorCase{u"", 0, 0, 0}, ColorCase{u"FZ0000", 1, 0, 0}}) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        ZazavEngine::Color color = PairEffectRecord::ParseColor(c.text);
        EXPECT_FLOAT_EQ(color.r, c.r);
        EXPECT_FLOAT_EQ(color.g, c.g);
        EXPECT_FLOAT_EQ(color.b, c.b);
        EXPECT_FLOAT_EQ(color.a, 1.0f);
    }
    // Text that is neither empty nor long enough for all three colour parts throws: "FF80" has no
    // digits for blue.
    EXPECT_THROW(PairEffectRecord::ParseColor(u"FF80"), IndexOutOfRangeError);

    PairEffectRecord pair;
    // Milliseconds become seconds in the cell: 1500 gives 1.5. Amount1 is left at its default, so
    // the first half is disabled while the second, with amount 3, is enabled.
    pair.set_Time1Ms(1500);
    pair.set_Amount2(3);
    pair.set_Color1(u"ff8000");
    PairEffectCell cell = pair.MakeCell();
    EXPECT_FLOAT_EQ(cell.time1, 1.5f);
    EXPECT_FALSE(cell.enabled1);
    EXPECT_TRUE(cell.enabled2);
    EXPECT_EQ(cell.effectiveAmount, 3);
    EXPECT_TRUE(cell.effectiveEnabled);
    EXPECT_FLOAT_EQ(cell.color1.g, 128.0f / 255.0f);
    // Color2 was never set, so it comes out as opaque black, like the empty text above.
    EXPECT_FLOAT_EQ(cell.color2.r, 0.0f);
    EXPECT_FLOAT_EQ(cell.color2.a, 1.0f);

    PassiveRecord passive;
    passive.set_Duration(150);
    EXPECT_EQ(passive.get_DurationTicks(), 90);
    // A duration of -1 marks the passive as having no end and is not a time to convert.
    passive.set_Duration(-1);
    EXPECT_TRUE(passive.IsUnlimited());

    UnitRecord unit;
    unit.set_Stat1(11);
    unit.set_Stat2(22);
    unit.set_Stat3(33);
    unit.set_Stat4(44);
    unit.set_Stat5(55);
    // Kinds 7, 1, 11, 9 and 13 select Stat1 to Stat5 in that order, and the unknown kinds tried
    // here give 0. The five values differ, so a swapped mapping cannot pass.
    const std::map<int32_t, int32_t> stats = {{1, 22}, {7, 11}, {9, 44}, {11, 33}, {13, 55}, {2, 0}, {17, 0}, {-1, 0}};
    for (const auto& [kind, value] : stats) EXPECT_EQ(unit.GetBaseStat(kind), value) << kind;
}

// GetList hands out the group's own list, so the reward pushed through index 10 is visible in
// Group10. Valid indexes run from 0 to 10, matching the default 22 bytes of eleven two-byte
// counts. The added row takes 2 + 3 bytes for "gem" and 5 for its other fields.
TEST(TableRecords, SetRecordsListByIndex) {
    StageRewardRecordGroups groups;
    StageRewardRecord reward;
    reward.set_ItemKey(u"gem");
    groups.GetList(10).push_back(reward);
    EXPECT_EQ(groups.get_Group10().size(), 1u);
    EXPECT_EQ(groups.GetSize(), 22 + 5 + 5);
    EXPECT_THROW(groups.GetList(11), IndexOutOfRangeError);
    EXPECT_THROW(groups.GetList(-1), IndexOutOfRangeError);
}

} // namespace
} // namespace zz::game
