#include "game/data/models/CharacterStateRecord.h"

#include "game/data/models/CharacterData.h"
#include "game/network/encoding/GameBinary.h"

namespace zz::game {

CharacterStateRecord::CharacterStateRecord(const CharacterStateRecord& source) : key_(source.key_) { CopyValuesFrom(source); }

CharacterStateRecord CharacterStateRecord::FromCharacter(const CharacterData& character) {
    CharacterStateRecord record;
    record.set_level(character.GetLevel());
    record.set_key(character.get_Key());
    return record;
}

void CharacterStateRecord::CopyValuesFrom(const CharacterStateRecord& source) {
    intA_.Set(source.intA_.Get());
    longA_.Set(source.longA_.Get());
    intB_.Set(source.intB_.Get());
    level_.Set(source.level_.Get());
    longB_.Set(source.longB_.Get());
    longC_.Set(source.longC_.Get());
    intC_.Set(source.intC_.Get());
    longD_.Set(source.longD_.Get());
    longE_.Set(source.longE_.Get());
    intD_.Set(source.intD_.Get());
    intE_.Set(source.intE_.Get());
    longF_.Set(source.longF_.Get());
}

int32_t CharacterStateRecord::GetSize() const { return GameBinaryWriter::GetWideStringSize(key_) + kFixedSize; }

bool CharacterStateRecord::Write(GameBinaryWriter& writer) const {
    using W = GameBinaryWriter;
    W* w = &writer;
    return W::WriteInt32(w, intA_.Get()) && W::WriteInt64(w, longA_.Get()) && W::WriteWideString(w, key_) &&
           W::WriteInt32(w, intB_.Get()) && W::WriteInt32(w, level_.Get()) && W::WriteInt64(w, longB_.Get()) &&
           W::WriteInt64(w, longC_.Get()) && W::WriteInt32(w, intC_.Get()) && W::WriteInt64(w, longD_.Get()) &&
           W::WriteInt64(w, longE_.Get()) && W::WriteInt32(w, intD_.Get()) && W::WriteInt32(w, intE_.Get()) &&
           W::WriteInt64(w, longF_.Get());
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
    return int32(intA_) && int64(longA_) && R::ReadWideString(r, key_) && int32(intB_) && int32(level_) && int64(longB_) &&
           int64(longC_) && int32(intC_) && int64(longD_) && int64(longE_) && int32(intD_) && int32(intE_) && int64(longF_);
}

} // namespace zz::game
