/*
 * Checks small records in their two stored forms, keyed text and a binary stream, and a holder
 * that builds a session summary from two sources. The text tests serialize a record into an
 * archive and parse text back, with absent keys keeping their defaults. The binary tests send a
 * scene record through a memory stream and compare sizes, byte positions and the copy read back.
 * The holder test refreshes first from the session and then with server JSON laid over it, so the
 * order of its two refreshes matters.
 */
#include <gtest/gtest.h>

#include "game/data/small/SmallRecords.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/network/encoding/MemoryStream.h"
#include "tests/support/game/RecordingSessionSummarySource.h"

namespace zz::game {
namespace {

// The record is taken by value, so temporaries can be passed and Serialize works on a copy.
template <class R>
Text Line(R record) {
    KeyValueArchive ar;
    record.Serialize(ar);
    return ar.get_Text();
}

TEST(SmallKeyedRecords, WriteAndRead) {
    EXPECT_EQ(Line(IntFlagsData{}), u"n1:0,f1:True,n2:0,f2:True,n3:0");
    // The keys come in a different order from the written form and three are missing, so reading
    // must go by key and not by position.
    Text text = u"n2:-7,f1:False";
    IntFlagsData read = IntFlagsData::FromText(&text);
    EXPECT_EQ(read.firstNumber, 0);
    EXPECT_FALSE(read.firstFlag);
    EXPECT_EQ(read.secondNumber, -7);
    EXPECT_TRUE(read.secondFlag);  // absent: the default

    FloatTripleData triple;
    triple.triple = {1.5f, -2.0f, 0.1f};
    Text line = Line(triple);
    EXPECT_EQ(line, u"x:1.5,y:-2,z:0.1");  // the triple's keys at the top level
    FloatTripleData back = FloatTripleData::FromText(&line);
    EXPECT_EQ(back.triple.x, 1.5f);
    EXPECT_EQ(back.triple.y, -2.0f);
    EXPECT_EQ(back.triple.z, 0.1f);
    // Null text is accepted and yields the default record.
    EXPECT_EQ(FloatTripleData::FromText(nullptr).triple.x, 0.0f);
}

std::vector<uint8_t> Bytes(const SceneDataRecord& r) {
    MemoryStream s;
    GameBinaryWriter w(s, false);
    r.Write(w);
    return s.Bytes();
}

// An error thrown by Read leaves this helper before a record is returned, which the cut-short case
// relies on.
SceneDataRecord FromBytes(std::vector<uint8_t> bytes) {
    MemoryStream in(bytes);
    GameBinaryReader reader(in);
    SceneDataRecord r;
    r.Read(reader);
    return r;
}

TEST(SceneDataRecord, StreamOrderAndRoundTrip) {
    SceneDataRecord empty;
    empty.origin = {Fixed::FromRaw(1), Fixed::FromRaw(2), Fixed::FromRaw(3)};
    empty.bounds.b = {Fixed::FromRaw(-1), Fixed::FromRaw(0), Fixed::FromRaw(0)};
    std::vector<uint8_t> bytes = Bytes(empty);
    // Nine four-byte numbers (origin and two corners) are followed by four zero bytes for the two
    // empty lists.
    ASSERT_EQ(bytes.size(), 9u * 4 + 4);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[8], 3);
    // The origin fills bytes 0 to 11 and the first corner 12 to 23, so the second corner starts at
    // 24; raw -1 is all 0xFF bytes.
    EXPECT_EQ(bytes[24], 0xFF);  // second corner's x
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{0, 0, 0, 0}));
    SceneDataRecord back = FromBytes(bytes);
    EXPECT_TRUE(back.names.empty());
    EXPECT_TRUE(back.groups.empty());
    EXPECT_EQ(back.origin.z, Fixed::FromRaw(3));

    SceneDataRecord full;
    // An empty name, a group without entries and a negative value must all survive the round trip.
    full.names = {{u"gate"}, {u""}};
    full.groups = {{u"wave", {{1, Fixed::FromRaw(50)}, {2, Fixed::FromRaw(-5)}}}, {u"none", {}}};
    SceneDataRecord copy = FromBytes(Bytes(full));
    EXPECT_EQ(copy.names, full.names);
    EXPECT_EQ(copy.groups, full.groups);

    // Cut short: the reader's end-of-stream error, not a partial record.
    std::vector<uint8_t> cut = Bytes(full);
    cut.resize(cut.size() - 3);
    EXPECT_THROW(FromBytes(cut), KernelError);

    SceneDataRecord tooMany;
    tooMany.names.resize(70000);
    MemoryStream s;
    GameBinaryWriter w(s, false);
    EXPECT_THROW(tooMany.Write(w), ArgumentError);
    // The size is checked before the first byte goes out, so a refused record leaves the stream
    // empty.
    EXPECT_EQ(s.Length(), 0u);
}

TEST(SessionSummaryHolder, RefreshCopiesThenOverrides) {
    testing::RecordingSessionSummarySource session;
    SessionSummaryHolder holder;
    EXPECT_EQ(holder.get_Summary(), nullptr);
    // JSON with no known key overrides nothing, so the values below are purely the session's.
    auto unrelated = JsonObject::Make();
    unrelated->Set(u"other", JsonValue(int32_t{1}));
    holder.Refresh(unrelated.get(), &session);
    const SessionSummary* s = holder.get_Summary();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(session.calls, (std::vector<std::string>{"level", "name", "rank", "amount", "region"}));
    EXPECT_EQ(s->level, 12);
    EXPECT_EQ(s->name, u"Mira");
    EXPECT_EQ(s->rank, 3);
    EXPECT_EQ(s->amount, 450);
    EXPECT_EQ(s->region, u"north");

    auto server = JsonObject::Make();
    server->Set(SessionSummary::kRankKey, JsonValue(int64_t{9}));  // numbers from the server are 64-bit
    auto totals = JsonObject::Make();
    // The score is larger than 32 bits can hold and sits in a nested object; the match count is
    // absent there and stays 0.
    totals->Set(SessionSummary::kScoreKey, JsonValue(int64_t{5000000000}));
    server->Set(SessionSummary::kTotalsKey, JsonValue(totals));
    holder.Refresh(server.get(), &session);
    EXPECT_NE(holder.get_Summary(), nullptr);
    EXPECT_EQ(holder.get_Summary()->rank, 9);
    EXPECT_EQ(holder.get_Summary()->level, 12);
    EXPECT_EQ(holder.get_Summary()->totalScore, 5000000000);
    EXPECT_EQ(holder.get_Summary()->totalMatches, 0);
    // The session is required even when the server object is given.
    EXPECT_THROW(holder.Refresh(server.get(), nullptr), NullReferenceError);
}

} // namespace
} // namespace zz::game
