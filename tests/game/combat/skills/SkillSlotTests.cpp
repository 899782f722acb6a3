// The skill slot record: what Clear, Reset and Set keep, what SameAs
// compares, the skill lookups and texts, and the raw images with their
// bounds faults.
#include <gtest/gtest.h>

#include <cstring>

#include "game/network/encoding/GameBinary.h"
#include "tests/game/combat/skills/SkillSlotsTestWorld.h"

namespace
{
using namespace zz::game;
using skills_test::SkillsWorld;

// A stream that is not a memory stream.
class PlainStream : public Stream
{
public:
    // Both bodies are inert, so a test on this class can only observe how the record code reacts
    // to a stream of the wrong kind.
    size_t Read(uint8_t*, size_t) override { return 0; }
    void Write(const uint8_t*, size_t) override {}
};

class SkillSlotTest : public SkillsWorld
{
};

TEST_F(SkillSlotTest, ClearKeepsTheUnitWhileResetForgetsIt)
{
    // The fixture's lookup answers from this list, so a slot finds a skill only for units that a
    // test has given an entry.
    Skills()[U(0, 1)] = {Skill("Fireball", 30)};
    SkillSlot s;
    s.Set(U(0, 1), 0);
    ASSERT_EQ(s.GetUnit(), U(0, 1));
    ASSERT_NE(s.GetSkill(), nullptr);
    EXPECT_EQ(s.GetCost(), 30);

    // The list still holds Fireball at index 0, so the null skill and the zero cost come from the
    // slot being emptied, not from a failed lookup.
    s.Clear();
    EXPECT_EQ(s.GetUnit(), U(0, 1));
    EXPECT_EQ(s.GetSkill(), nullptr);
    EXPECT_EQ(s.GetCost(), 0);
    EXPECT_EQ(s.GetSkillIndex(), 0);

    s.Reset();
    EXPECT_EQ(s.GetUnit(), nullptr);
    EXPECT_EQ(s.data.unitIndex, -1);
    // A slot keeps its unit as an index in which -1 means none, and setting a null unit has to
    // store that same value.
    s.SetUnit(nullptr);
    EXPECT_EQ(s.data.unitIndex, -1);
}

TEST_F(SkillSlotTest, SameAsComparesOnlyEmptinessUnitAndSkill)
{
    SkillSlot base;
    base.Set(U(0, 0), 2);
    struct Case
    {
        const char* what;
        // The lambdas capture nothing, which lets them convert to plain function pointers; the
        // other unit is therefore handed in as a parameter.
        void (*change)(SkillSlot&, Unit* other);
        bool same;
    } cases[] = {
        {"state", [](SkillSlot& s, Unit*) { s.data.state = 2; }, true},
        {"affordable", [](SkillSlot& s, Unit*) { s.data.affordable = true; }, true},
        {"requested", [](SkillSlot& s, Unit*) { s.SetRequested(true); }, true},
        {"empty", [](SkillSlot& s, Unit*) { s.Clear(); }, false},
        {"unit", [](SkillSlot& s, Unit* other) { s.SetUnit(other); }, false},
        {"index", [](SkillSlot& s, Unit*) { s.data.skillIndex = 3; }, false},
    };
    for (const Case& c : cases)
    {
        // Each case starts again from base, so one change cannot mask the next.
        SkillSlot other = base;
        c.change(other, U(0, 2));
        EXPECT_EQ(base.SameAs(other), c.same) << c.what;
        // The comparison is asked both ways round because it has to be symmetric.
        EXPECT_EQ(other.SameAs(base), c.same) << c.what;
    }
    SkillSlot copy;
    // Marking the target beforehand shows that CopyFrom carries what SameAs compares and leaves
    // the target's own state and requested alone.
    copy.data.state = 1;
    copy.requested = 1;
    copy.CopyFrom(base);
    EXPECT_TRUE(copy.SameAs(base));
    EXPECT_EQ(copy.data.state, 1);
    EXPECT_EQ(copy.requested, 1);
}

TEST_F(SkillSlotTest, SkillLookupsAndTexts)
{
    // The skill keeps a pointer to this record, so the record must live as long as the lookups
    // below.
    SlotSkillRecord record{77, "burns", "Fireball", "fire"};
    Skills()[U(0, 0)] = {Skill("A"), Skill("B", 5, &record)};
    SkillSlot s;
    EXPECT_EQ(s.GetRawName(), SkillSlot::kEmptyName);
    EXPECT_EQ(s.ToString(), SkillSlot::kEmptyText);

    s.Set(U(0, 0), 0); // a skill without a data record
    // The skill's id "A" is not used as a fallback: the number is 0, the texts are blank, and
    // ToString prints that 0.
    EXPECT_EQ(s.GetSkillNumber(), 0);
    EXPECT_EQ(s.GetSkillText(), "");
    EXPECT_EQ(s.GetRawName(), "");
    EXPECT_EQ(s.GetDisplayName(), "");
    EXPECT_EQ(s.ToString(), "SkillSlot(0)");

    s.Set(U(0, 0), 1);
    EXPECT_EQ(s.GetSkillNumber(), 77);
    EXPECT_EQ(s.GetSkillText(), "burns");
    EXPECT_EQ(s.GetRawName(), "Fireball");
    EXPECT_EQ(s.GetDisplayName(), std::string(SkillSlot::kLocalisePrefix) + "fire");
    // With raw names on, the display name is the record's plain name instead of the prefixed
    // localisation key. The lookup is global, so the setting stays until the fixture's TearDown
    // resets it.
    SkillSlotLookup::Get().rawNames = [] { return true; };
    EXPECT_EQ(s.GetDisplayName(), "Fireball");

    // The character skill's text names the owned character.
    units_test::FakeCharacter named(4321);
    U(0, 0)->SetCharacterData(&named);
    // The index is written straight into the data and lies past the two skills listed, so ToString
    // can take its number only from the character.
    s.data.skillIndex = SkillSlotData::kCharacterSkill;
    EXPECT_EQ(s.ToString(), "SkillSlot(4321)");
    // An index past the unit's skill set is a fault, not a stray read.
    EXPECT_THROW(s.GetSkill(), IndexOutOfRangeError);

    // The unit is pointed back at a character the world holds, because named is a local of this
    // test.
    U(0, 0)->SetCharacterData(characters[0].get());
    std::string text = "head\n";
    s.Set(U(0, 0), 1);
    s.Dump(text, 2);
    // Searching backwards from position 0 makes this a prefix check: Dump appends to the text it
    // is given, and a depth of 2 comes out as four spaces.
    EXPECT_EQ(text.rfind("head\n    isEmpty=false skillIndex=1", 0), 0u) << text;
}

// The records differ in unit, index, state and flags, and the last has an index but no unit, so a
// swapped field or record shows up in a comparison.
std::array<SkillSlot, 3> ThreeRecords(Unit* a, Unit* b)
{
    std::array<SkillSlot, 3> r{};
    r[0].Set(a, 1);
    r[0].data.state = 1;
    r[0].data.affordable = true;
    r[0].requested = 1;
    r[1].Set(b, 4);
    r[1].data.state = 2;
    r[2].Reset();
    r[2].data.skillIndex = 3;
    return r;
}

TEST_F(SkillSlotTest, ArrayImagesRoundTripEveryFieldInPlace)
{
    const auto written = ThreeRecords(U(0, 0), U(1, 2));
    // Four spare bytes on each side put the block in the middle of the buffer, so an image written
    // from offset 0 or past its end would be noticed.
    MemoryStream stream(4 + 3 * SkillSlot::RecordSize() + 4);
    stream.SetPosition(4);
    {
        GameBinaryWriter writer(stream);
        SkillSlot::WriteArray(writer, written);
    }
    EXPECT_EQ(stream.Position(), 4 + 3 * SkillSlot::RecordSize());
    // The length is unchanged because the block overwrites bytes already in the buffer and does
    // not grow the stream.
    EXPECT_EQ(stream.Length(), 4 + 3 * SkillSlot::RecordSize() + 4);
    // requested leads each image, then the nested record.
    int32_t firstRequested = 0;
    std::memcpy(&firstRequested, stream.GetBuffer() + 4, 4);
    EXPECT_EQ(firstRequested, 1);

    stream.SetPosition(4);
    std::vector<SkillSlot> read(3);
    GameBinaryReader reader(stream);
    SkillSlot::ReadArray(reader, &read);
    EXPECT_EQ(stream.Position(), 4 + 3 * SkillSlot::RecordSize());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(read[i], written[i]) << i;
    EXPECT_EQ(read[0].GetUnit(), U(0, 0));
    EXPECT_EQ(read[1].GetUnit(), U(1, 2));

    // The single records move the same images.
    stream.SetPosition(0);
    GameBinaryWriter single(stream);
    written[1].data.Write(single);
    EXPECT_EQ(stream.Position(), SkillSlotData::RecordSize());
    stream.SetPosition(0);
    SkillSlotData d;
    // The reader made earlier still works after the writes and seeks, since it follows the
    // stream's own position.
    d.Read(reader);
    EXPECT_EQ(d, written[1].data);
}

TEST_F(SkillSlotTest, BlocksThatDoNotFitAreIndexFaultsAndTouchNothing)
{
    const auto records = ThreeRecords(U(0, 0), U(0, 1));
    MemoryStream stream(2 * SkillSlot::RecordSize());
    GameBinaryWriter writer(stream);
    GameBinaryReader reader(stream);
    std::vector<SkillSlot> into(3);

    // An empty block is refused even though the stream has room for two records.
    EXPECT_THROW(SkillSlot::WriteArray(writer, std::span<const SkillSlot>()), IndexOutOfRangeError);
    EXPECT_THROW(SkillSlot::ReadArray(reader, std::span<SkillSlot>()), IndexOutOfRangeError);
    std::vector<SkillSlot> none;
    EXPECT_THROW(SkillSlot::ReadArray(reader, &none), IndexOutOfRangeError);
    EXPECT_THROW(SkillSlot::ReadArray(reader, nullptr), NullReferenceError);

    // Three records into a buffer of two: refused before any byte moves.
    EXPECT_THROW(SkillSlot::WriteArray(writer, records), IndexOutOfRangeError);
    EXPECT_THROW(SkillSlot::ReadArray(reader, &into), IndexOutOfRangeError);
    // A partial write would be visible here, because the first record starts with a requested
    // value of 1.
    for (size_t i = 0; i < stream.Length(); ++i)
        ASSERT_EQ(stream.GetBuffer()[i], 0) << i;
    EXPECT_EQ(stream.Position(), 0u);

    // Of the two records' length, one record less one byte remains, so the write is a single byte
    // short.
    stream.SetPosition(SkillSlot::RecordSize() + 1); // one record no longer fits
    EXPECT_THROW(records[0].Write(writer), IndexOutOfRangeError);
    stream.SetPosition(stream.Length()); // at the end
    SkillSlot one;
    EXPECT_THROW(one.Read(reader), IndexOutOfRangeError);
    EXPECT_THROW(records[0].data.Write(writer), IndexOutOfRangeError);
    EXPECT_EQ(stream.Length(), 2 * SkillSlot::RecordSize());

    PlainStream plain;
    GameBinaryReader plainReader(plain);
    GameBinaryWriter plainWriter(plain);
    // A stream of the wrong kind gives the null fault rather than the index fault, for single
    // records and arrays alike.
    EXPECT_THROW(one.Read(plainReader), NullReferenceError);
    EXPECT_THROW(SkillSlot::ReadArray(plainReader, &into), NullReferenceError);
    EXPECT_THROW(one.Write(plainWriter), NullReferenceError);
}

} // namespace
