#pragma once
// OpponentSkillTiming: the computer team's waits between actions, a 3 x 3
// table of random delay ranges (rows started together, columns waited on),
// a distance range, the gauge threshold, the trigger percentage and the
// percentage steps, built from a timing record of the data tables.
// TimingRecordTable holds those records by key (the data load fills it).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/scene/autoinput/AiBattleContext.h"

namespace zz::game::combat
{

struct TimingRecord
{
    std::vector<int32_t> minima;
    std::vector<int32_t> maxima;
    int32_t rangeMin = 0;
    int32_t rangeMax = 0;
    int32_t gaugeThreshold = 0;
    int32_t triggerPercent = 0;
    std::vector<int32_t> percentSteps;
};

class TimingRecordTable
{
public:
    // The record of a key, or null.
    static const TimingRecord* Get(const std::string& key);
    static void Set(const std::string& key, TimingRecord record);
    static void Clear();
};

class OpponentSkillTiming
{
public:
    static constexpr const char* kMissingRecord = "OpponentSkillTiming: no timing record ";
    static constexpr const char* kShortRecord = "OpponentSkillTiming: the timing record lacks a cell ";

    // The built-in table (hundredths of a second).
    void SetDefaults();
    // From the record under key; without one the table stays absent.
    void Load(const std::string& key);
    bool HasDelayTable() const { return delayTable.has_value(); }
    const FixedRange& Cell(int32_t row, int32_t column) const
    {
        return (*delayTable)[static_cast<size_t>(row * 3 + column)];
    }
    int32_t GetGaugeThreshold() const { return record ? record->gaugeThreshold : 0; }
    int32_t GetTriggerPercent() const { return record ? record->triggerPercent : 0; }
    const std::vector<int32_t>& GetPercentSteps() const;

    std::optional<TimingRecord> record; // a copy: the table may be reloaded
    std::optional<std::vector<FixedRange>> delayTable; // row-major 3 x 3
    FixedRange distanceRange;
};

} // namespace zz::game::combat
