#pragma once
// MatchServerData: the session manager's holder of the player's server-data
// record (its second sub-model). Every answer that carries the player's data
// goes through Parse: a non-empty statistics sub-dictionary replaces the
// record with a new object (readers holding the old one keep old values);
// an empty or missing one keeps it.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/data/JsonValue.h"
#include "game/flow/session/PlayerStats.h"

namespace zz::game
{
class MatchServerData
{
public:
    // The statistics sub-dictionary of a player answer; it also carries the
    // guided-progress step.
    static constexpr const char16_t* kStatisticsKey = u"progress";
    static constexpr int32_t kListCount = 4;

    MatchServerData() = default;

    // Returns the finishing step's result when finishing (the number of
    // finishes so far), else 0.
    int32_t Parse(const JsonObject* player, bool finish);
    // The holder's own read of a player response: keeps the answer's
    // statistics sub-dictionary as the holder's dictionary.
    void Read(const JsonObject* player);
    // Rebuilds the derived lists from the holder's dictionary.
    int32_t Finish();

    // The record, or null before the first non-empty update.
    const std::shared_ptr<PlayerStats>& GetRecord() const { return Record; }
    // A statistic by table kind: 1..23 as the statistics table maps them,
    // kind 4 the session manager's valueA; kind 11 and others -1.
    int32_t GetStatByKind(int32_t kind, int32_t valueA) const;

    const JsonObjectRef& GetDictionary() const { return dictionary_; }
    const std::array<std::vector<int32_t>, kListCount>& GetLists() const { return lists_; }
    int32_t GetFinishCount() const { return finishes_; }

    std::shared_ptr<PlayerStats> Record;

private:
    JsonObjectRef dictionary_;
    std::array<std::vector<int32_t>, kListCount> lists_;
    int32_t finishes_ = 0;
};

// The holder's name where the scene helpers call it, and its record's name
// in the data records.
using ServerDataHolder = MatchServerData;
using ServerDataRecord = PlayerStats;

} // namespace zz::game
