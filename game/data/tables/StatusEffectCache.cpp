/*
 * Keeps one process-wide map from a row's address to its pairs: Prepare fills it, Get only looks
 * up, and Clear ends the life of every pointer Get has returned.
 */
#include "game/data/tables/StatusEffectCache.h"

namespace zz::game {

std::unordered_map<const StatusEffectRecord*, StatusEffectCache::Pairs>& StatusEffectCache::Cache() {
    static std::unordered_map<const StatusEffectRecord*, Pairs> cache;
    return cache;
}

void StatusEffectCache::Prepare(const StatusEffectRecord* row) {
    if (row == nullptr || Cache().count(row) != 0) return;
    Cache().emplace(row, row->GetPairs());
}

const StatusEffectCache::Pairs* StatusEffectCache::Get(const StatusEffectRecord* row) {
    auto it = Cache().find(row);
    // Later inserts don't move map elements, so this pointer holds until Clear.
    return it == Cache().end() ? nullptr : &it->second;
}

void StatusEffectCache::Clear() { Cache().clear(); }

size_t StatusEffectCache::get_Count() { return Cache().size(); }

} // namespace zz::game
