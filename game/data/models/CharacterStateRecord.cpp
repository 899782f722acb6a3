/*
 * Turns one character's level and key into a flat record, deep-copies such records and moves them
 * through the binary writer and reader. Write and Read name the same thirteen fields in the same
 * sequence, which is the wire order, so a field moved, added or dropped in one has to change in
 * the other and in the fixed size.
 */
#include "game/data/models/CharacterStateRecord.h"

#include "game/data/models/CharacterData.h"
#include "game/network/encoding/GameBinary.h"

namespace zz::game {

CharacterStateRecord::CharacterStateRecord(const CharacterStateRecord& source) : key(source.key) { CopyValuesFrom(source); }

CharacterStateRecord CharacterStateRecord::FromCharacter(const CharacterData& character) {
    CharacterStateRecord record;
    record.set_level(character.GetLevel());
    record.set_key(character.get_Key());
    // The declared copy constructor suppresses an implicit move, so where the compiler does not
    // elide this return, it runs that constructor and builds fresh cells.
    return record;
}

void CharacterStateRecord::CopyValuesFrom(const CharacterStateRecord& source) {
    intA.Set(source.intA.Get());
    longA.Set(source.longA.Get());
    intB.Set(source.intB.Get());
    level.Set(source.level.Get());
    longB.Set(source.longB.Get());
    longC.Set(source.longC.Get());
    intC.Set(source.intC.Get());
    longD.Set(source.longD.Get());
    longE.Set(source.longE.Get());
    intD.Set(source.intD.Get());
    intE.Set(source.intE.Get());
    longF.Set(source.longF.Get());
}

// The fixed part is 6 * 4 + 6 * 8 = 72 bytes; the key's encoded size comes on top.
int32_t CharacterStateRecord::GetSize() const { return GameBinaryWriter::GetWideStringSize(key) + kFixedSize; }

bool CharacterStateRecord::Write(GameBinaryWriter& writer) const {
    using W = GameBinaryWriter;
    W* w = &writer;
    return W::WriteInt32(w, intA.Get()) && W::WriteInt64(w, longA.Get()) && W::WriteWideString(w, key) &&
           W::WriteInt32(w, intB.Get()) && W::WriteInt32(w, level.Get()) && W::WriteInt64(w, longB.Get()) &&
           W::WriteInt64(w, longC.Get()) && W::WriteInt32(w, intC.Get()) && W::WriteInt64(w, longD.Get()) &&
           W::WriteInt64(w, longE.Get()) && W::WriteInt32(w, intD.Get()) && W::WriteInt32(w, intE.Get()) &&
           W::WriteInt64(w, longF.Get());
}

bool CharacterStateRecord::Read(GameBinaryReader& reader) {
    using R = GameBinaryReader;
    R* r = &reader;
    auto int32 = [r](IntCell& cell) {
        int32_t v = 0;
        return R::ReadInt32(r, v) && cell.Set(v);
    };
    auto int64 = [r](LongCell& cell) {
        int64_t v = 0;
        return R::ReadInt64(r, v) && cell.Set(v);
    };
    // A failure midway leaves a mixed record: fields before it hold new values, later ones their
    // old values.
    return int32(intA) && int64(longA) && R::ReadWideString(r, key) && int32(intB) && int32(level) && int64(longB) &&
           int64(longC) && int32(intC) && int64(longD) && int64(longE) && int32(intD) && int32(intE) && int64(longF);
}

} // namespace zz::game
