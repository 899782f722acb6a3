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

    int32_t get_intA() const { return intA.Get(); }
    void set_intA(int32_t v) { intA.Set(v); }
    int64_t get_longA() const { return longA.Get(); }
    void set_longA(int64_t v) { longA.Set(v); }
    const Text& get_key() const { return key; }
    void set_key(Text v) { key = std::move(v); }
    int32_t get_intB() const { return intB.Get(); }
    void set_intB(int32_t v) { intB.Set(v); }
    int32_t get_level() const { return level.Get(); }
    void set_level(int32_t v) { level.Set(v); }
    int64_t get_longB() const { return longB.Get(); }
    void set_longB(int64_t v) { longB.Set(v); }
    int64_t get_longC() const { return longC.Get(); }
    void set_longC(int64_t v) { longC.Set(v); }
    int32_t get_intC() const { return intC.Get(); }
    void set_intC(int32_t v) { intC.Set(v); }
    int64_t get_longD() const { return longD.Get(); }
    void set_longD(int64_t v) { longD.Set(v); }
    int64_t get_longE() const { return longE.Get(); }
    void set_longE(int64_t v) { longE.Set(v); }
    int32_t get_intD() const { return intD.Get(); }
    void set_intD(int32_t v) { intD.Set(v); }
    int32_t get_intE() const { return intE.Get(); }
    void set_intE(int32_t v) { intE.Set(v); }
    int64_t get_longF() const { return longF.Get(); }
    void set_longF(int64_t v) { longF.Set(v); }

    int32_t GetSize() const;
    // The thirteen fields in order; false at the first write that fails.
    bool Write(GameBinaryWriter& writer) const;
    // Each value stored before the next is read; false at the first read
    // that fails (a failed key is left empty).
    bool Read(GameBinaryReader& reader);

private:
    IntCell intA;
    LongCell longA;
    Text key;
    IntCell intB;
    IntCell level;
    LongCell longB;
    LongCell longC;
    IntCell intC;
    LongCell longD;
    LongCell longE;
    IntCell intD;
    IntCell intE;
    LongCell longF;
};

} // namespace zz::game
