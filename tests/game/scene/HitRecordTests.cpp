// The hit record's 32-byte image: a fresh record, registered names by hash,
// and the failures (short buffer, a stream not in memory, an unknown hash).
#include <cstring>

#include "game/flow/kernel/StableHash.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/scene/HitRecord.h"
#include "game/simulation/kernel/FrameState.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;

// Offsets count from the start of the buffer, not from the stream's position, so a test that
// writes its image further in must add that start itself. The copy through memcpy works at an
// unaligned offset.
int32_t IntAt(const MemoryStream& s, size_t offset)
{
    int32_t v;
    std::memcpy(&v, s.GetBuffer() + offset, 4);
    return v;
}

// A stream that is not in memory. Its reads succeed and hand out zeros, so a failure when reading
// a record from it comes from the kind of stream and not from missing bytes.
class PlainStream final : public Stream
{
public:
    size_t Read(uint8_t* destination, size_t count) override
    {
        std::memset(destination, 0, count);
        return count;
    }
    void Write(const uint8_t*, size_t) override {}
};

// The name table is static and shared by all tests. Clearing it on both sides keeps a name
// registered by one test from resolving a hash in another, which would hide the unknown-hash
// failure.
class HitRecordTest : public testing::Test
{
protected:
    void SetUp() override { NameHashTable::Clear(); }
    void TearDown() override { NameHashTable::Clear(); }
};

TEST_F(HitRecordTest, AFreshRecordReadsBackWithKind41AndEmptyNames)
{
    HitRecord fresh;
    MemoryStream stream(32);
    GameBinaryWriter writer(stream);
    fresh.Write(writer);
    EXPECT_EQ(stream.Position(), 32u);
    // Offset 8 of the image holds the source kind; 24 and 28 hold the hashes of the first and
    // second name.
    EXPECT_EQ(IntAt(stream, 8), 41);
    EXPECT_EQ(IntAt(stream, 24), 741237989); // the empty text's hash
    EXPECT_EQ(IntAt(stream, 28), 741237989);

    HitRecord other;
    NameHashTable::Register(u"old");
    // The target starts with a name of its own, so the empty name checked below proves that the
    // read replaced it.
    other.SetFirstName(u"old");
    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    other.Read(reader);
    EXPECT_EQ(other.GetSourceKind(), 41);
    EXPECT_EQ(other.GetFirstName(), u"");
    EXPECT_EQ(other.GetSecondName(), u"");
    EXPECT_EQ(HitRecordData::Size, 32);
}

TEST_F(HitRecordTest, RegisteredNamesComeBackByHash)
{
    NameHashTable::Register(u"Fireball");
    NameHashTable::Register(u"Hero");
    HitRecord sent;
    sent.SetAmount(-50);
    sent.SetDisplayWeight(3);
    sent.SetSourceKind(40);
    sent.SetHitClass(-1);
    sent.SetAuxValue(9);
    sent.SetTallyFlag(1);
    sent.SetOutcome(3);
    sent.data.padding[1] = 0x5A; // copied as it stands
    sent.SetFirstName(u"Fireball");
    sent.SetSecondName(u"Hero");
    // The image goes to the stream's current position: it starts at 8 and takes 32 bytes, which
    // fills the 40-byte buffer exactly. That is why the offsets below add 8.
    MemoryStream stream(40);
    stream.SetPosition(8);
    GameBinaryWriter writer(stream);
    sent.Write(writer);
    EXPECT_EQ(IntAt(stream, 8), -50);
    EXPECT_EQ(stream.GetBuffer()[8 + 20], 1); // tallyFlag
    EXPECT_EQ(stream.GetBuffer()[8 + 21], 3); // outcome
    EXPECT_EQ(IntAt(stream, 8 + 24), StableHash(TextView(u"Fireball")));

    HitRecord got;
    stream.SetPosition(8);
    GameBinaryReader reader(stream);
    got.Read(reader);
    EXPECT_EQ(stream.Position(), 40u);
    // The raw comparison covers all 32 bytes, including the padding byte that no getter shows.
    EXPECT_EQ(std::memcmp(&got.data, &sent.data, 32), 0);
    EXPECT_EQ(got.GetAmount(), -50);
    EXPECT_EQ(got.GetDisplayWeight(), 3);
    EXPECT_EQ(got.GetHitClass(), -1);
    EXPECT_EQ(got.GetOutcome(), 3);
    EXPECT_EQ(got.GetFirstName(), u"Fireball");
    EXPECT_EQ(got.GetSecondName(), u"Hero");
}

TEST_F(HitRecordTest, FailedReadsKeepWhatTheyMust)
{
    NameHashTable::Register(u"Kept");
    HitRecord record;
    record.SetFirstName(u"Kept");
    record.SetAmount(7);
    const HitRecordData before = record.data;

    // Fewer than 32 bytes left, or none: the index error, nothing changed.
    for (size_t position : {size_t{1}, size_t{32}, size_t{40}})
    {
        // Position 1 leaves 31 bytes, one too few; 32 leaves none; 40 lies beyond the end.
        MemoryStream stream(32);
        stream.SetPosition(position);
        GameBinaryReader reader(stream);
        EXPECT_THROW(record.Read(reader), IndexOutOfRangeError) << position;
        EXPECT_EQ(std::memcmp(&record.data, &before, 32), 0);
        EXPECT_EQ(record.GetFirstName(), u"Kept");
    }

    PlainStream plain;
    GameBinaryReader plainReader(plain);
    // The cast fails before the record's data is touched, so the amount is still 7.
    EXPECT_THROW(record.Read(plainReader), InvalidCastError);
    EXPECT_EQ(record.GetAmount(), 7);

    // An unknown hash: the new data stays, both previous names too.
    HitRecord unknown;
    unknown.SetAmount(99);
    // Setting and writing a name needs no registration, since the image carries just the hash.
    // Reading it back is what needs the table.
    unknown.SetSecondName(u"NeverRegistered");
    MemoryStream stream(32);
    GameBinaryWriter writer(stream);
    unknown.Write(writer);
    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    EXPECT_THROW(record.Read(reader), KeyNotFoundError);
    EXPECT_EQ(record.GetAmount(), 99);
    // The stream's first name is the empty one, which resolves by itself, yet the old name stays.
    // Names are therefore replaced only after both lookups have succeeded, while the data is
    // already overwritten by then.
    EXPECT_EQ(record.GetFirstName(), u"Kept");
    EXPECT_EQ(record.GetSecondName(), u"");
}

} // namespace
