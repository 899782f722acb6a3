/*
 * Encodes and decodes the payload of each message type. GetSize states the byte count, Write puts
 * the fields out and Read takes them back in the same order; the constants count 4 bytes per int32
 * and 8 per int64, and the size helpers add the variable parts. The && chains fix the order, since
 * they run left to right, and they stop at the first step that answers false. A field added,
 * removed or moved must change GetSize, Write and Read together, and the peer's layout with them.
 */
#include "game/network/messages/NetMessages.h"

#include "game/network/encoding/GameBinary.h"

namespace zz::game {

// An empty payload: nothing can fail, so Write and Read answer true without touching the stream.
int32_t Message19789E04::GetSize() const { return 0; }
bool Message19789E04::Write(GameBinaryWriter&) const { return true; }
bool Message19789E04::Read(GameBinaryReader&) { return true; }

// 4 for int1, 8 for long1 and 4 each for int2 to int5: 4 + 8 + 16 = 28.
int32_t Message75534D7A::GetSize() const { return 28; }
bool Message75534D7A::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteInt32(&w, int1) &&
           GameBinaryWriter::WriteInt64(&w, long1) &&
           GameBinaryWriter::WriteInt32(&w, int2) &&
           GameBinaryWriter::WriteInt32(&w, int3) &&
           GameBinaryWriter::WriteInt32(&w, int4) &&
           GameBinaryWriter::WriteInt32(&w, int5);
}
// A failure at int3 leaves int1, long1 and int2 with new values and int4 and int5 untouched. After
// a false answer the object is therefore only partly filled, and Dispatch drops it.
bool Message75534D7A::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadInt32(&r, int1) &&
           GameBinaryReader::ReadInt64(&r, long1) &&
           GameBinaryReader::ReadInt32(&r, int2) &&
           GameBinaryReader::ReadInt32(&r, int3) &&
           GameBinaryReader::ReadInt32(&r, int4) &&
           GameBinaryReader::ReadInt32(&r, int5);
}

// The message has no fixed part, so the encoded text is the whole payload and the 0 adds nothing.
int32_t Message4265B49B::GetSize() const { return 0 + GameBinaryWriter::GetStringSize(text1); }
bool Message4265B49B::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteString(&w, text1);
}
bool Message4265B49B::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadString(&r, text1);
}

// 8 for long1 plus 4 for int1.
int32_t Message7F4ACD0D::GetSize() const { return 12; }
bool Message7F4ACD0D::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteInt64(&w, long1) &&
           GameBinaryWriter::WriteInt32(&w, int1);
}
// long1 has to come first: reading int1 before it would take the first half of long1 for int1 and
// still consume 12 bytes, so the total would not reveal the mistake.
bool Message7F4ACD0D::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadInt64(&r, long1) &&
           GameBinaryReader::ReadInt32(&r, int1);
}

int32_t Message46B6284C::GetSize() const { return 4; }
bool Message46B6284C::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteInt32(&w, int1);
}
bool Message46B6284C::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadInt32(&r, int1);
}

// Message353FC42E and Message7B32D124 have the same two-int32 layout, so the payload cannot tell
// the three apart; only the type id does.
int32_t Message5F81B0CE::GetSize() const { return 8; }
bool Message5F81B0CE::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteInt32(&w, int1) &&
           GameBinaryWriter::WriteInt32(&w, int2);
}
// int1 and int2 have the same width, so exchanging them on one side would still read 8 bytes
// without a failure and only swap the values.
bool Message5F81B0CE::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadInt32(&r, int1) &&
           GameBinaryReader::ReadInt32(&r, int2);
}

// Two int64 fields. Message25F873A2 and Message03146943 also take 16 bytes but split them
// differently, so an equal size does not mean an equal layout.
int32_t Message575C4397::GetSize() const { return 16; }
bool Message575C4397::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteInt64(&w, long1) &&
           GameBinaryWriter::WriteInt64(&w, long2);
}
bool Message575C4397::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadInt64(&r, long1) &&
           GameBinaryReader::ReadInt64(&r, long2);
}

int32_t Message353FC42E::GetSize() const { return 8; }
bool Message353FC42E::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteInt32(&w, int1) &&
           GameBinaryWriter::WriteInt32(&w, int2);
}
bool Message353FC42E::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadInt32(&r, int1) &&
           GameBinaryReader::ReadInt32(&r, int2);
}

int32_t Message7B32D124::GetSize() const { return 8; }
bool Message7B32D124::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteInt32(&w, int1) &&
           GameBinaryWriter::WriteInt32(&w, int2);
}
bool Message7B32D124::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadInt32(&r, int1) &&
           GameBinaryReader::ReadInt32(&r, int2);
}

// The 16 covers the two int64 fields. The list is measured at each call, so a size taken before
// ints grows is stale.
int32_t Message3277897C::GetSize() const { return 16 + GameBinaryWriter::GetInt32ListSize(ints); }
bool Message3277897C::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteInt64(&w, long1) &&
           GameBinaryWriter::WriteInt64(&w, long2) &&
           GameBinaryWriter::WriteInt32List(&w, ints);
}
// ints is read last, so a failed list read still leaves long1 and long2 changed.
bool Message3277897C::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadInt64(&r, long1) &&
           GameBinaryReader::ReadInt64(&r, long2) &&
           GameBinaryReader::ReadInt32List(&r, ints);
}

// Two int64 and four int32 fields: 2 * 8 + 4 * 4 = 32.
int32_t Message2529367D::GetSize() const { return 32; }
bool Message2529367D::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteInt64(&w, long1) &&
           GameBinaryWriter::WriteInt64(&w, long2) &&
           GameBinaryWriter::WriteInt32(&w, int1) &&
           GameBinaryWriter::WriteInt32(&w, int2) &&
           GameBinaryWriter::WriteInt32(&w, int3) &&
           GameBinaryWriter::WriteInt32(&w, int4);
}
bool Message2529367D::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadInt64(&r, long1) &&
           GameBinaryReader::ReadInt64(&r, long2) &&
           GameBinaryReader::ReadInt32(&r, int1) &&
           GameBinaryReader::ReadInt32(&r, int2) &&
           GameBinaryReader::ReadInt32(&r, int3) &&
           GameBinaryReader::ReadInt32(&r, int4);
}

// Eight int32 fields and one int64 make 8 * 4 + 8 = 40; if the list takes 20 bytes, the payload is
// 60.
int32_t Message55742C7F::GetSize() const { return 40 + GameBinaryWriter::GetInt32ListSize(ints); }
// ints sits between int2 and int3, so the fields behind it have no fixed offset: with a 20-byte
// list int3 starts at 28, long1 at 36 and int5 at 44.
bool Message55742C7F::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteInt32(&w, int1) &&
           GameBinaryWriter::WriteInt32(&w, int2) &&
           GameBinaryWriter::WriteInt32List(&w, ints) &&
           GameBinaryWriter::WriteInt32(&w, int3) &&
           GameBinaryWriter::WriteInt32(&w, int4) &&
           GameBinaryWriter::WriteInt64(&w, long1) &&
           GameBinaryWriter::WriteInt32(&w, int5) &&
           GameBinaryWriter::WriteInt32(&w, int6) &&
           GameBinaryWriter::WriteInt32(&w, int7) &&
           GameBinaryWriter::WriteInt32(&w, int8);
}
// The list has to be consumed completely before int3, since its length decides where the remaining
// fields begin.
bool Message55742C7F::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadInt32(&r, int1) &&
           GameBinaryReader::ReadInt32(&r, int2) &&
           GameBinaryReader::ReadInt32List(&r, ints) &&
           GameBinaryReader::ReadInt32(&r, int3) &&
           GameBinaryReader::ReadInt32(&r, int4) &&
           GameBinaryReader::ReadInt64(&r, long1) &&
           GameBinaryReader::ReadInt32(&r, int5) &&
           GameBinaryReader::ReadInt32(&r, int6) &&
           GameBinaryReader::ReadInt32(&r, int7) &&
           GameBinaryReader::ReadInt32(&r, int8);
}

// Carries no fields, so the arrival of the type is the whole content. Read answers true, which
// lets Dispatch go on to the observer and the handler.
int32_t Message553092AC::GetSize() const { return 0; }
bool Message553092AC::Write(GameBinaryWriter&) const { return true; }
bool Message553092AC::Read(GameBinaryReader&) { return true; }

// 4 + 4 + 8 = 16, with the int64 last, unlike Message7F4ACD0D, where it leads.
int32_t Message25F873A2::GetSize() const { return 16; }
bool Message25F873A2::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteInt32(&w, int1) &&
           GameBinaryWriter::WriteInt32(&w, int2) &&
           GameBinaryWriter::WriteInt64(&w, long1);
}
bool Message25F873A2::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadInt32(&r, int1) &&
           GameBinaryReader::ReadInt32(&r, int2) &&
           GameBinaryReader::ReadInt64(&r, long1);
}

int32_t ClockSyncReply::GetSize() const { return 16; }
bool ClockSyncReply::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteInt64(&w, clientTime) &&
           GameBinaryWriter::WriteInt64(&w, serverTime);
}
// clientTime comes first. Both fields are int64, so a reversed order would pass without a failure
// and leave the two times exchanged.
bool ClockSyncReply::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadInt64(&r, clientTime) &&
           GameBinaryReader::ReadInt64(&r, serverTime);
}

// Four int32 fields and clientTime: 4 * 4 + 8 = 24.
int32_t Message64DE153A::GetSize() const { return 24; }
// clientTime follows int1 directly, at offset 4 and without padding, so the payload is not an
// image of the object in memory.
bool Message64DE153A::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteInt32(&w, int1) &&
           GameBinaryWriter::WriteInt64(&w, clientTime) &&
           GameBinaryWriter::WriteInt32(&w, int2) &&
           GameBinaryWriter::WriteInt32(&w, int3) &&
           GameBinaryWriter::WriteInt32(&w, int4);
}
bool Message64DE153A::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadInt32(&r, int1) &&
           GameBinaryReader::ReadInt64(&r, clientTime) &&
           GameBinaryReader::ReadInt32(&r, int2) &&
           GameBinaryReader::ReadInt32(&r, int3) &&
           GameBinaryReader::ReadInt32(&r, int4);
}

// 8 for long1 and 5 * 4 for the int32 fields make 28. Message75534D7A has the same size but places
// its int64 second.
int32_t Message40BB9CCD::GetSize() const { return 28; }
bool Message40BB9CCD::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteInt64(&w, long1) &&
           GameBinaryWriter::WriteInt32(&w, int1) &&
           GameBinaryWriter::WriteInt32(&w, int2) &&
           GameBinaryWriter::WriteInt32(&w, int3) &&
           GameBinaryWriter::WriteInt32(&w, int4) &&
           GameBinaryWriter::WriteInt32(&w, int5);
}
bool Message40BB9CCD::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadInt64(&r, long1) &&
           GameBinaryReader::ReadInt32(&r, int1) &&
           GameBinaryReader::ReadInt32(&r, int2) &&
           GameBinaryReader::ReadInt32(&r, int3) &&
           GameBinaryReader::ReadInt32(&r, int4) &&
           GameBinaryReader::ReadInt32(&r, int5);
}

// The 12 covers the three int32 fields; texts that encode to 10 and 14 bytes give 12 + 10 + 14 =
// 36.
int32_t Message38419928::GetSize() const { return 12 + GameBinaryWriter::GetStringSize(text1) + GameBinaryWriter::GetStringSize(text2); }
bool Message38419928::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteString(&w, text1) &&
           GameBinaryWriter::WriteString(&w, text2) &&
           GameBinaryWriter::WriteInt32(&w, int1) &&
           GameBinaryWriter::WriteInt32(&w, int2) &&
           GameBinaryWriter::WriteInt32(&w, int3);
}
// Both texts must be read to their end before int1, because their lengths decide where the numbers
// start.
bool Message38419928::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadString(&r, text1) &&
           GameBinaryReader::ReadString(&r, text2) &&
           GameBinaryReader::ReadInt32(&r, int1) &&
           GameBinaryReader::ReadInt32(&r, int2) &&
           GameBinaryReader::ReadInt32(&r, int3);
}

int32_t Message46E724DD::GetSize() const { return 8; }
bool Message46E724DD::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteInt64(&w, long1);
}
bool Message46E724DD::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadInt64(&r, long1);
}

// The 4 is int1 alone, and each nested record answers for its own bytes. With groups of 20 bytes
// and values of 10 bytes the sum is 4 + 2 * 20 + 7 * 10 = 114.
int32_t Message460C632C::GetSize() const { return 4 + group1.GetSize() + group2.GetSize() + value1.GetSize() + value2.GetSize() + value3.GetSize() + value4.GetSize() + value5.GetSize() + value6.GetSize() + value7.GetSize(); }
// The nested records report success with the same bool as the static helpers, so one chain covers
// both and a failure deep inside a group stops the whole message.
bool Message460C632C::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteInt32(&w, int1) &&
           group1.Write(w) &&
           group2.Write(w) &&
           value1.Write(w) &&
           value2.Write(w) &&
           value3.Write(w) &&
           value4.Write(w) &&
           value5.Write(w) &&
           value6.Write(w) &&
           value7.Write(w);
}
// A failure inside value3 leaves int1, both groups, value1 and value2 replaced and value4 to
// value7 untouched; value3 itself may have a new name and its old number.
bool Message460C632C::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadInt32(&r, int1) &&
           group1.Read(r) &&
           group2.Read(r) &&
           value1.Read(r) &&
           value2.Read(r) &&
           value3.Read(r) &&
           value4.Read(r) &&
           value5.Read(r) &&
           value6.Read(r) &&
           value7.Read(r);
}

// The 8 is clientTime; a list of 12 bytes gives 20.
int32_t KeepAlive::GetSize() const { return 8 + GameBinaryWriter::GetInt32ListSize(ints); }
bool KeepAlive::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteInt64(&w, clientTime) &&
           GameBinaryWriter::WriteInt32List(&w, ints);
}
bool KeepAlive::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadInt64(&r, clientTime) &&
           GameBinaryReader::ReadInt32List(&r, ints);
}

// 4 + 8 + 4 = 16, with the int64 between the two int32 fields.
int32_t Message03146943::GetSize() const { return 16; }
bool Message03146943::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteInt32(&w, int1) &&
           GameBinaryWriter::WriteInt64(&w, long1) &&
           GameBinaryWriter::WriteInt32(&w, int2);
}
bool Message03146943::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadInt32(&r, int1) &&
           GameBinaryReader::ReadInt64(&r, long1) &&
           GameBinaryReader::ReadInt32(&r, int2);
}

// Three int32 fields of 4 bytes each.
int32_t Message24E769B2::GetSize() const { return 12; }
bool Message24E769B2::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteInt32(&w, int1) &&
           GameBinaryWriter::WriteInt32(&w, int2) &&
           GameBinaryWriter::WriteInt32(&w, int3);
}
bool Message24E769B2::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadInt32(&r, int1) &&
           GameBinaryReader::ReadInt32(&r, int2) &&
           GameBinaryReader::ReadInt32(&r, int3);
}

// The 4 is int1; groups of 30 bytes and values of 18 bytes make 4 + 30 + 18 = 52.
int32_t Message3A0AAB67::GetSize() const { return 4 + GameBinaryWriter::GetListSize(groups) + GameBinaryWriter::GetListSize(values); }
bool Message3A0AAB67::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteInt32(&w, int1) &&
           GameBinaryWriter::WriteList(&w, groups) &&
           GameBinaryWriter::WriteList(&w, values);
}
// Both lists vary in length, so the start of values is known only once groups has been read to its
// end.
bool Message3A0AAB67::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadInt32(&r, int1) &&
           GameBinaryReader::ReadList(&r, groups) &&
           GameBinaryReader::ReadList(&r, values);
}

int32_t ClockSyncRequest::GetSize() const { return 8; }
bool ClockSyncRequest::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteInt64(&w, clientTime);
}
bool ClockSyncRequest::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadInt64(&r, clientTime);
}

// Each element is a NamedValueList, whose payload is a list again, so the size has to be worked
// out through both levels.
int32_t Message0AB9F84C::GetSize() const { return 0 + GameBinaryWriter::GetListSize(lists); }
bool Message0AB9F84C::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteList(&w, lists);
}
bool Message0AB9F84C::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadList(&r, lists);
}

int32_t Message67FE5DC2::GetSize() const { return 4; }
bool Message67FE5DC2::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteInt32(&w, int1);
}
bool Message67FE5DC2::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadInt32(&r, int1);
}

// Nothing stands in front of the list, so its encoding is the whole payload, unlike
// Message3A0AAB67, where int1 and groups precede values.
int32_t Message2244DF1F::GetSize() const { return 0 + GameBinaryWriter::GetListSize(values); }
bool Message2244DF1F::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteList(&w, values);
}
bool Message2244DF1F::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadList(&r, values);
}

} // namespace zz::game
