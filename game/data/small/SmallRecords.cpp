/*
 * Converts small records between memory and three outside forms: keyed text, the game's binary
 * encoding and the server's JSON. The binary records nest, each writing its own fields and then
 * its lists as a 16-bit count followed by the elements, so every Read must mirror its Write field
 * for field. The session summary is filled in two passes, first from the session and then from the
 * server's dictionary, and the second pass wins.
 */
#include "game/data/small/SmallRecords.h"

#include <limits>

#include "game/data/JsonDict.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"

namespace zz::game {

void FloatTriple::Serialize(KeyValueArchive& archive) {
    KeyValueArchive::SerializeField(archive, u"x", x);
    KeyValueArchive::SerializeField(archive, u"y", y);
    KeyValueArchive::SerializeField(archive, u"z", z);
}

FloatTripleData FloatTripleData::FromText(NullableText text) {
    FloatTripleData record;
    KeyValueArchive::Deserialize(text, record);
    return record;
}

IntFlagsData IntFlagsData::FromText(NullableText text) {
    IntFlagsData record;
    KeyValueArchive::Deserialize(text, record);
    return record;
}

void IntFlagsData::Serialize(KeyValueArchive& archive) {
    KeyValueArchive::SerializeField(archive, u"n1", firstNumber);
    KeyValueArchive::SerializeField(archive, u"f1", firstFlag);
    KeyValueArchive::SerializeField(archive, u"n2", secondNumber);
    KeyValueArchive::SerializeField(archive, u"f2", secondFlag);
    KeyValueArchive::SerializeField(archive, u"n3", thirdNumber);
}

namespace {
uint16_t CountOf(size_t n) {
    // 65,535 elements still pass. Without the check the cast would turn 65,536 into 0, and a
    // reader would take the elements' bytes for the next field.
    if (n > std::numeric_limits<uint16_t>::max()) throw ArgumentError("A list is too long for its 16-bit count.");
    return static_cast<uint16_t>(n);
}

// Reads c elements, each created and then read in place.
template <class T>
std::vector<T> ReadArray(GameBinaryReader& reader) {
    uint16_t c = reader.ReadUInt16();
    // The list is built apart from the caller's, so an error in the middle leaves the caller's old
    // list in place. The count is at most 65,535, so the 16-bit index reaches it without wrapping.
    std::vector<T> out(c);
    for (uint16_t i = 0; i < c; ++i) {
        T element;
        element.Read(reader);
        out[i] = std::move(element);
    }
    return out;
}
} // namespace

void SceneNameEntry::Write(GameBinaryWriter& writer) const { writer.WriteString(name); }
void SceneNameEntry::Read(GameBinaryReader& reader) { reader.ReadString(name); }

void SceneSubEntry::Write(GameBinaryWriter& writer) const {
    writer.WriteInt32(id);
    // The raw integer is stored, so the weight comes back exactly, with no rounding through a
    // float.
    writer.WriteInt32(Fixed::Raw(weight));
}
void SceneSubEntry::Read(GameBinaryReader& reader) {
    id = reader.ReadInt32();
    weight = Fixed::FromRaw(reader.ReadInt32());
}

void SceneGroupEntry::Write(GameBinaryWriter& writer) const {
    writer.WriteString(name);
    writer.WriteUInt16(CountOf(entries.size()));
    for (const SceneSubEntry& e : entries) e.Write(writer);
}
void SceneGroupEntry::Read(GameBinaryReader& reader) {
    reader.ReadString(name);
    entries = ReadArray<SceneSubEntry>(reader);
}

void SceneDataRecord::Write(GameBinaryWriter& writer) const {
    uint16_t nameCount = CountOf(names.size());
    uint16_t groupCount = CountOf(groups.size());
    // Called only for its check; the result is dropped. Otherwise an overlong group would raise
    // its error in SceneGroupEntry::Write, after the fields before it had gone out.
    for (const SceneGroupEntry& g : groups) CountOf(g.entries.size());
    FixedVector3::Write(origin, writer);
    FixedBox::Write(bounds, writer);
    writer.WriteUInt16(nameCount);
    for (const SceneNameEntry& n : names) n.Write(writer);
    writer.WriteUInt16(groupCount);
    for (const SceneGroupEntry& g : groups) g.Write(writer);
}

// Fields are replaced one after another, so an error while reading the groups leaves the new names
// beside the old groups.
void SceneDataRecord::Read(GameBinaryReader& reader) {
    FixedVector3::Read(origin, reader);
    FixedBox::Read(bounds, reader);
    names = ReadArray<SceneNameEntry>(reader);
    groups = ReadArray<SceneGroupEntry>(reader);
}

// Members are initialized in the order the class declares them, whatever the order of this list,
// so moving a member there also moves its call. The totals keep their zeros.
SessionSummary::SessionSummary(const ISessionSummarySource& session)
    : level(session.GetPlayerLevel()),
      name(session.GetPlayerName()),
      rank(session.GetPlayerRank()),
      amount(session.GetEffectiveAmount()),
      region(session.GetRegionName()) {}

void SessionSummary::ReadJson(const JsonObject* server) {
    // The current value is passed as the fallback: a level of 12 from the session stays 12 when
    // the server sends no level.
    level = JsonDict::GetInt(server, kLevelKey, level);
    name = JsonDict::GetString(server, kNameKey, name);
    rank = JsonDict::GetInt(server, kRankKey, rank);
    amount = JsonDict::GetInt(server, kAmountKey, amount);
    region = JsonDict::GetString(server, kRegionKey, region);
    const JsonObjectRef& totals = JsonDict::GetDict(server, kTotalsKey);
    totalScore = JsonDict::GetLong(totals, kScoreKey, totalScore);
    totalMatches = JsonDict::GetInt(totals, kMatchesKey, totalMatches);
}

void SessionSummaryHolder::Refresh(const JsonObject* server, const ISessionSummarySource* session) {
    // Checked before the stored summary is touched, so this error keeps the old one.
    if (!session) throw NullReferenceError("the session manager is null");
    // The old summary is destroyed here, so a pointer from get_Summary must not be used after a
    // Refresh. Starting from a new object also means that totals from an earlier server reply do
    // not carry over.
    summary_ = std::make_unique<SessionSummary>(*session);
    summary_->ReadJson(server);
}

} // namespace zz::game
