#pragma once
// The effect runtime's (code, value) pairs of each status-effect row, built
// once per row while the row's table holds it.
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/data/records/TableRecords.h"

namespace zz::game {

class StatusEffectCache {
public:
    using Pairs = std::vector<std::pair<int32_t, int32_t>>;
    // As many pairs as the shorter of PairCodes and PairValues; a row
    // already prepared is left alone.
    static void Prepare(const StatusEffectRecord* row);
    // Null for a row not prepared.
    static const Pairs* Get(const StatusEffectRecord* row);
    // The status-effect table's rows were replaced: their addresses may be
    // reused by new rows.
    static void Clear();
    static size_t get_Count();

private:
    static std::unordered_map<const StatusEffectRecord*, Pairs>& Cache();
};

} // namespace zz::game
