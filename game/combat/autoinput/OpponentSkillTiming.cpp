/*
 * Keeps timing records in one process-wide map and turns a chosen record into nine delay ranges
 * and a distance range. Load copies the record it finds and rebuilds the table from it, while
 * SetDefaults fills the same ranges from constants and leaves the record alone. The percentage
 * steps come from the copied record, so they stay empty until a Load succeeds.
 */
#include "game/combat/autoinput/OpponentSkillTiming.h"

#include "game/flow/GameDebug.h"

namespace zz::game::combat
{
namespace
{
std::map<std::string, TimingRecord>& Records()
{
    static std::map<std::string, TimingRecord> records;
    return records;
}

void Warn(const std::string& text)
{
    GameDebug::LogWarning(script::StringNew(text.c_str()));
}
} // namespace

const TimingRecord* TimingRecordTable::Get(const std::string& key)
{
    // The pointer handed out looks into the map itself: Clear invalidates it, and Set on the same
    // key changes what it shows.
    auto it = Records().find(key);
    return it != Records().end() ? &it->second : nullptr;
}

void TimingRecordTable::Set(const std::string& key, TimingRecord record)
{
    Records()[key] = std::move(record);
}

void TimingRecordTable::Clear()
{
    Records().clear();
}

const std::vector<int32_t>& OpponentSkillTiming::GetPercentSteps() const
{
    static const std::vector<int32_t> none;
    return record ? record->percentSteps : none;
}

void OpponentSkillTiming::SetDefaults()
{
    static constexpr int32_t cells[9][2] = {{300, 600}, {200, 300}, {200, 300}, {200, 300}, {500, 800},
                                            {100, 100}, {0, 200},   {0, 200},   {200, 300}};
    delayTable.emplace(9);
    for (size_t i = 0; i < 9; ++i)
        (*delayTable)[i].Set(cells[i][0], cells[i][1]);
    distanceRange.Set(400, 600);
}

void OpponentSkillTiming::Load(const std::string& key)
{
    const TimingRecord* found = TimingRecordTable::Get(key);
    // A miss returns before any member is written, so an earlier record and table survive.
    if (found == nullptr)
    {
        Warn(kMissingRecord + key);
        return;
    }
    record = *found;
    delayTable.emplace(9);
    for (size_t i = 0; i < 9; ++i)
    {
        // Both lists must reach the cell. With nine minima and seven maxima, i = 7 is reported as
        // "2,1" and gets the range 0 to 0.
        if (found->minima.size() > i && found->maxima.size() > i)
            (*delayTable)[i].Set(found->minima[i], found->maxima[i]);
        else
        {
            Warn(kShortRecord + std::to_string(i / 3) + "," + std::to_string(i % 3));
            (*delayTable)[i].Set(0, 0);
        }
    }
    distanceRange.Set(found->rangeMin, found->rangeMax);
}

} // namespace zz::game::combat
