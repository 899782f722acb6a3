/*
 * Encodes the value records nested in messages, each as its fields in one fixed order that Write
 * and Read share and GetSize must match.
 */
#include "game/network/encoding/GameBinary.h"
#include "game/network/messages/NetMessage.h"

namespace zz::game {

// The 4 is the int32 value: a name that encodes to 10 bytes makes a 14-byte record.
int32_t NamedValue::GetSize() const { return GameBinaryWriter::GetStringSize(name) + 4; }
bool NamedValue::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteString(&w, name) && GameBinaryWriter::WriteInt32(&w, value);
}
bool NamedValue::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadString(&r, name) && GameBinaryReader::ReadInt32(&r, value);
}

// The 8 covers int1 and int2, so a list of 20 bytes gives 28.
int32_t ValueGroup::GetSize() const { return 8 + GameBinaryWriter::GetListSize(values); }
bool ValueGroup::Write(GameBinaryWriter& w) const {
    return GameBinaryWriter::WriteInt32(&w, int1) && GameBinaryWriter::WriteInt32(&w, int2) &&
           GameBinaryWriter::WriteList(&w, values);
}
// A failure at the list leaves int1 and int2 already overwritten.
bool ValueGroup::Read(GameBinaryReader& r) {
    return GameBinaryReader::ReadInt32(&r, int1) && GameBinaryReader::ReadInt32(&r, int2) &&
           GameBinaryReader::ReadList(&r, values);
}

int32_t NamedValueList::GetSize() const { return GameBinaryWriter::GetListSize(values); }
bool NamedValueList::Write(GameBinaryWriter& w) const { return GameBinaryWriter::WriteList(&w, values); }
bool NamedValueList::Read(GameBinaryReader& r) { return GameBinaryReader::ReadList(&r, values); }

} // namespace zz::game
