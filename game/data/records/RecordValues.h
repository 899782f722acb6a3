#pragma once
// Types the table records' derived values use. The records themselves are
// generated (TableRecords.h); their derived members are defined in
// RecordValues.cpp.
#include <concepts>
#include <cstdint>

#include "engine-api/Color.h"

namespace zz::game {

class GameBinaryWriter;
class GameBinaryReader;

// The shape every table record, set record and list wrapper has: its encoded
// size, and a write and a read that answer false at the first failure.
template <class T>
concept TableRecord = std::default_initializable<T> && requires(T& record, const T& view, GameBinaryWriter& writer,
                                                               GameBinaryReader& reader) {
    { view.GetSize() } -> std::same_as<int32_t>;
    { view.Write(writer) } -> std::same_as<bool>;
    { record.Read(reader) } -> std::same_as<bool>;
};

// What a pair-effect row gives its cell of the ability table's pair matrix.
struct PairEffectCell {
    int32_t value = 0;
    int32_t amount1 = 0;
    bool enabled1 = false;
    int32_t param1 = 0;
    ZazavEngine::Color color1{0, 0, 0, 1};
    float time1 = 0;  // seconds
    int32_t param2 = 0;
    int32_t amount2 = 0;
    bool enabled2 = false;
    ZazavEngine::Color color2{0, 0, 0, 1};
    float time2 = 0;  // seconds
    int32_t effectiveAmount = 0;  // amount1 when nonzero, else amount2
    bool effectiveEnabled = false;
};

} // namespace zz::game
