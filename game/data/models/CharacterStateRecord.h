#pragma once
// The binary state record of one character: its key, its level and further
// numbers the client only stores, copies and transfers. Built one at a
// time (no list wrapper); numbers live in value cells.
#include <cstdint>

#include "game/data/sim/ValueCells.h"
#include "game/network/encoding/KernelText.h"

namespace zz::game {

class CharacterData;
class GameBinaryWriter;
class GameBinaryReader;

class CharacterStateRecord {
public:
    // Everything but the key in its six 4-byte and six 8-byte fields.
    static constexpr int32_t kFixedSize = 72;

    CharacterStateRecord() = default;
    // New cells with the source's values, and the source's key.
    CharacterStateRecord(const CharacterStateRecord& source);
    CharacterStateRecord& operator=(const CharacterStateRecord&) = delete;

    // Level and key of the character, every other number 0.
    static CharacterStateRecord FromCharacter(const CharacterData& character);

    // The twelve numbers; the key stays.
    void CopyValuesFrom(const CharacterStateRecord& source);

    int32_t get_intA() const { return intA_.Get(); }
    void set_intA(int32_t v) { intA_.Set(v); }
    int64_t get_longA() const { return longA_.Get(); }
    void set_longA(int64_t v) { longA_.Set(v); }
    const Text& get_key() const { return key_; }
    void set_key(Text v) { key_ = std::move(v); }
    int32_t get_intB() const { return intB_.Get(); }
    void set_intB(int32_t v) { intB_.Set(v); }
    int32_t get_level() const { return level_.Get(); }
    void set_level(int32_t v) { level_.Set(v); }
    int64_t get_longB() const { return longB_.Get(); }
    void set_longB(int64_t v) { longB_.Set(v); }
    int64_t get_longC() const { return longC_.Get(); }
    void set_longC(int64_t v) { longC_.Set(v); }
    int32_t get_intC() const { return intC_.Get(); }
    void set_intC(int32_t v) { intC_.Set(v); }
    int64_t get_longD() const { return longD_.Get(); }
    void set_longD(int64_t v) { longD_.Set(v); }
    int64_t get_longE() const { return longE_.Get(); }
    void set_longE(int64_t v) { longE_.Set(v); }
    int32_t get_intD() const { return intD_.Get(); }
    void set_intD(int32_t v) { intD_.Set(v); }
    int32_t get_intE() const { return intE_.Get(); }
    void set_intE(int32_t v) { intE_.Set(v); }
    int64_t get_longF() const { return longF_.Get(); }
    void set_longF(int64_t v) { longF_.Set(v); }

    int32_t GetSize() const;
    // The thirteen fields in order; false at the first write that fails.
    bool Write(GameBinaryWriter& writer) const;
    // Each value stored before the next is read; false at the first read
    // that fails (a failed key is left empty).
    bool Read(GameBinaryReader& reader);

private:
    IntCell intA_;
    LongCell longA_;
    Text key_;
    IntCell intB_;
    IntCell level_;
    LongCell longB_;
    LongCell longC_;
    IntCell intC_;
    LongCell longD_;
    LongCell longE_;
    IntCell intD_;
    IntCell intE_;
    LongCell longF_;
};

} // namespace zz::game
