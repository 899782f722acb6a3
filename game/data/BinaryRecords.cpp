/*
 * Converts data records to and from a compact binary form, plus two record types kept as key-value
 * text. The binary fields carry no names or tags, so a record's Write and Read must go through the
 * same fields in the same order, and its GetSize must add up the same bytes. Larger records nest
 * smaller ones through the list helpers. A DataList can also come from a JSON response:
 * FromResponse takes the string out, DecodeBase64 turns it into bytes and FromBytes reads the
 * records.
 */
#include "game/data/BinaryRecords.h"

#include "game/data/JsonDict.h"
#include "game/network/encoding/GameBinary.h"

namespace zz::game {

using W = GameBinaryWriter;
using R = GameBinaryReader;

int32_t IntPair::GetSize() const { return 8; }
bool IntPair::Write(W& w) const { return W::WriteInt32(&w, int1) && W::WriteInt32(&w, int2); }
// The chain stops at the first read that fails, so a false result can leave the record partly
// filled.
bool IntPair::Read(R& r) { return R::ReadInt32(&r, int1) && R::ReadInt32(&r, int2); }

namespace {
bool WriteInts(W& w, const SharedList<int32_t>& l) {
    // The count takes two bytes, so three values take 2 + 12 = 14 bytes and an empty list takes 2.
    // IntsSize has to agree with this layout.
    W::WriteUInt16(&w, W::CheckedCount(l.size()));
    for (int32_t v : l) w.WriteInt32(v);
    // Returning true lets the helper stand in the && chains of the records that use it.
    return true;
}
bool ReadInts(R& r, SharedList<int32_t>& l) {
    uint16_t n = r.ReadUInt16();
    // Values are appended to what the list already holds: one old entry and a count of 2 end as
    // three entries. Pass a fresh record when only the stored values are wanted.
    l.reserve(l.size() + n);
    for (uint16_t i = 0; i < n; ++i) l.push_back(r.ReadInt32());
    return true;
}
int32_t IntsSize(const SharedList<int32_t>& l) { return 2 + 4 * static_cast<int32_t>(W::CheckedCount(l.size())); }
} // namespace

// The 12 covers the three integers around the list, so with three list values the record takes 12
// + 14 = 26 bytes.
int32_t IntListEntry::GetSize() const { return 12 + IntsSize(ints); }
bool IntListEntry::Write(W& w) const {
    // int3 comes after the variable-length list, so its offset depends on the list's count.
    return W::WriteInt32(&w, int1) && W::WriteInt32(&w, int2) && WriteInts(w, ints) && W::WriteInt32(&w, int3);
}
bool IntListEntry::Read(R& r) {
    return R::ReadInt32(&r, int1) && R::ReadInt32(&r, int2) && ReadInts(r, ints) && R::ReadInt32(&r, int3);
}

int32_t SummaryRecord::GetSize() const {
    // The terms are grouped by kind, not by stored order, which is fine for a sum; the 12 stands
    // for int1 to int3.
    return W::GetStringSize(text1) + W::GetStringSize(text2) + W::GetStringSize(text3) + W::GetStringSize(text4) + 12 +
           W::GetListSize(entries) + IntsSize(ints) + W::GetListSize(pairs);
}
bool SummaryRecord::Write(W& w) const {
    // The integers sit between the strings: two texts, two integers, two texts, one integer, then
    // the three lists. Read repeats this order, and moving a field in just one of them would shift
    // everything after it.
    return W::WriteString(&w, text1) && W::WriteString(&w, text2) && W::WriteInt32(&w, int1) && W::WriteInt32(&w, int2) &&
           W::WriteString(&w, text3) && W::WriteString(&w, text4) && W::WriteInt32(&w, int3) && W::WriteList(&w, entries) &&
           WriteInts(w, ints) && W::WriteList(&w, pairs);
}
bool SummaryRecord::Read(R& r) {
    return R::ReadString(&r, text1) && R::ReadString(&r, text2) && R::ReadInt32(&r, int1) && R::ReadInt32(&r, int2) &&
           R::ReadString(&r, text3) && R::ReadString(&r, text4) && R::ReadInt32(&r, int3) && R::ReadList(&r, entries) &&
           ReadInts(r, ints) && R::ReadList(&r, pairs);
}

int32_t DataPair::GetSize() const { return 8; }
bool DataPair::Write(W& w) const { return W::WriteInt32(&w, int1) && W::WriteInt32(&w, int2); }
bool DataPair::Read(R& r) { return R::ReadInt32(&r, int1) && R::ReadInt32(&r, int2); }

// Four bytes for int1, then the pair list with whatever the list helper adds for its own
// bookkeeping.
int32_t DataEntry::GetSize() const { return 4 + W::GetListSize(pairs); }
bool DataEntry::Write(W& w) const { return W::WriteInt32(&w, int1) && W::WriteList(&w, pairs); }
bool DataEntry::Read(R& r) { return R::ReadInt32(&r, int1) && R::ReadList(&r, pairs); }

// The 8 is a single 64-bit integer here, not two 32-bit ones as in DataPair.
int32_t DataGroup::GetSize() const { return 8 + W::GetListSize(entries); }
bool DataGroup::Write(W& w) const { return W::WriteInt64(&w, long1) && W::WriteList(&w, entries); }
bool DataGroup::Read(R& r) { return R::ReadInt64(&r, long1) && R::ReadList(&r, entries); }

int32_t DataList::GetSize() const { return W::GetListSize(items); }
bool DataList::Write(W& w) const { return W::WriteList(&w, items); }
bool DataList::Read(R& r) { return R::ReadList(&r, items); }

int32_t IntTriple::GetSize() const { return 12; }
bool IntTriple::Write(W& w) const { return W::WriteInt32(&w, int1) && W::WriteInt32(&w, int2) && W::WriteInt32(&w, int3); }
bool IntTriple::Read(R& r) { return R::ReadInt32(&r, int1) && R::ReadInt32(&r, int2) && R::ReadInt32(&r, int3); }

int32_t TripleList::GetSize() const { return W::GetListSize(items); }
bool TripleList::Write(W& w) const { return W::WriteList(&w, items); }
bool TripleList::Read(R& r) { return R::ReadList(&r, items); }

// Nests three levels deep: a list of TripleList, each a list of IntTriple, so a change to
// IntTriple's layout changes this format too.
int32_t TripleListSet::GetSize() const { return W::GetListSize(lists); }
bool TripleListSet::Write(W& w) const { return W::WriteList(&w, lists); }
bool TripleListSet::Read(R& r) { return R::ReadList(&r, lists); }

const char16_t* const DataList::kResponseObjectKey = u"result";
const char16_t* const DataList::kResponseFieldKey = u"dataList";

// Collects six bits per character and emits a byte whenever eight are ready. "TWFu" has the values
// 19, 22, 5 and 46 and gives the bytes 77, 97 and 110. An empty text gives an empty vector.
std::vector<uint8_t> DecodeBase64(TextView text) {
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int bits = 0, count = 0, padding = 0;
    for (char16_t c : text) {
        // Whitespace is skipped without being counted, so text broken over several lines still
        // passes the length check.
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') continue;
        int v;
        if (c >= u'A' && c <= u'Z') v = c - u'A';
        else if (c >= u'a' && c <= u'z') v = c - u'a' + 26;
        else if (c >= u'0' && c <= u'9') v = c - u'0' + 52;
        else if (c == u'+') v = 62;
        else if (c == u'/') v = 63;
        else if (c == u'=') {
            ++padding;
            ++count;
            continue;
        } else {
            throw FormatError("The input is not a valid Base-64 string");
        }
        // A data character after an equals sign is an error, so padding can stand only at the end.
        if (padding) throw FormatError("The input is not a valid Base-64 string");
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        ++count;
        if (bits >= 8) {
            bits -= 8;
            // Older bits stay in acc but do no harm: the cast keeps the low eight, and the
            // unsigned shift drops the rest over time.
            out.push_back(static_cast<uint8_t>(acc >> bits));
        }
    }
    // Padding counts towards the multiple of four. "TQ==" passes and gives the one byte 77, its
    // four spare bits being dropped, while "TQ" without padding is refused, as are three equals
    // signs.
    if (count % 4 != 0 || padding > 2) throw FormatError("The input is not a valid Base-64 string");
    return out;
}

DataList DataList::FromBytes(const std::vector<uint8_t>& bytes) {
    MemoryStream stream(bytes);
    // The reader works on the stream, so the stream is declared first and destroyed last.
    GameBinaryReader reader(stream, false);
    DataList list;
    list.Read(reader);
    return list;
}

DataList DataList::FromResponse(const JsonObject* response) {
    // The text sits two levels down, under "result" and then "dataList".
    Text text = JsonDict::GetString(JsonDict::GetDict(response, kResponseObjectKey), kResponseFieldKey, Text());
    return FromBytes(DecodeBase64(text));
}

bool FlagBlock::Write(W& w) const {
    // Moves the struct as one raw block, so its field order and types are the stored format;
    // changing a member changes what older data means.
    w.WriteRaw(*this);
    return true;
}
bool FlagBlock::Read(R& r) {
    r.ReadRaw(*this);
    return true;
}

FlagBlockNative FlagBlock::ToNative() const {
    // The braces zero every member first, so a field added to the native struct later starts at 0
    // until it is copied here.
    FlagBlockNative n{};
    n.int1 = int1;
    n.flag1 = flag1;
    n.flag2 = flag2;
    n.byte1 = byte1;
    n.byte2 = byte2;
    n.flag3 = flag3;
    n.flag4 = flag4;
    n.flag5 = flag5;
    return n;
}

FlagBlock FlagBlock::FromNative(const FlagBlockNative& n) {
    FlagBlock b;
    b.int1 = n.int1;
    // Any non-zero native flag counts as set, so a 2 becomes true, and ToNative then gives 1.
    b.flag1 = n.flag1 != 0;
    b.flag2 = n.flag2 != 0;
    b.byte1 = n.byte1;
    b.byte2 = n.byte2;
    b.flag3 = n.flag3 != 0;
    b.flag4 = n.flag4 != 0;
    b.flag5 = n.flag5 != 0;
    return b;
}

LabelledVectorsRecord LabelledVectorsRecord::Deserialize(const Text& text) {
    LabelledVectorsRecord r;
    KeyValueArchive::Deserialize(&text, r);
    return r;
}

// The literal keys are the text format: renaming one stops it matching text saved under the old
// key, while the C++ member can be renamed freely.
void LabelledVectorsRecord::Serialize(KeyValueArchive& ar) {
    KeyValueArchive::SerializeField(ar, u"text1", text1);
    KeyValueArchive::SerializeField(ar, u"text2", text2);
    KeyValueArchive::SerializeField(ar, u"flag1", flag1);
    KeyValueArchive::SerializeField(ar, u"flag2", flag2);
    KeyValueArchive::SerializeField(ar, u"vector1", vector1);
    KeyValueArchive::SerializeField(ar, u"vector2", vector2);
    KeyValueArchive::SerializeField(ar, u"value1", value1);
}

LabelledNumbersRecord LabelledNumbersRecord::Deserialize(const Text& text) {
    LabelledNumbersRecord r;
    // The archive fills a fresh local record, so nothing carries over from an earlier call.
    KeyValueArchive::Deserialize(&text, r);
    return r;
}

// Uses the same scheme as the vectors record, with its own set of keys; a new field needs a key
// not yet used here.
void LabelledNumbersRecord::Serialize(KeyValueArchive& ar) {
    KeyValueArchive::SerializeField(ar, u"text1", text1);
    KeyValueArchive::SerializeField(ar, u"kind", kind);
    KeyValueArchive::SerializeField(ar, u"style", style);
    KeyValueArchive::SerializeField(ar, u"layer", layer);
    KeyValueArchive::SerializeField(ar, u"value1", value1);
}

} // namespace zz::game
