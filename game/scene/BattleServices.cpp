/*
 * Answers the battle's questions from the data tables unless other services are installed. Get
 * looks at the installed slot on each call, so a caller that asks again sees an install or a reset
 * at once.
 */
#include "game/scene/BattleServices.h"

#include "game/data/tables/DataTables.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/ServiceSlot.h"

namespace zz::game
{
int32_t TableBattleServices::GetMeterCapacity()
{
    return DataTableManager::get_Instance()->SlotCount;
}

AutoInputTuning TableBattleServices::GetAutoInputTuning(int32_t level)
{
    const DataTableManager& m = *DataTableManager::get_Instance();
    switch (level)
    {
    case 1:
        // The braces fill rawA, rawB, rawC and ticks in that order, so ValueD is the tick count.
        return {m.Preset1ValueA, m.Preset1ValueB, m.Preset1ValueC, m.Preset1ValueD};
    case 2:
        return {m.Preset2ValueA, m.Preset2ValueB, m.Preset2ValueC, m.Preset2ValueD};
    case 3:
        return {m.Preset3ValueA, m.Preset3ValueB, m.Preset3ValueC, m.Preset3ValueD};
    default:
        // A level outside 1..3, such as the default level 0, gets four zeros.
        return {};
    }
}

const MeterPhaseRow* TableBattleServices::GetMeterPhaseRow(int32_t index)
{
    return MeterPhaseTable::get_Instance()->GetSlot(index);
}

namespace
{
TableBattleServices g_Default;
ServiceSlot<IBattleServices> g_Installed("BattleServices.Install");
} // namespace

IBattleServices& BattleServices::Get()
{
    return g_Installed.Get() != nullptr ? *g_Installed.Get() : g_Default;
}

void BattleServices::Install(IBattleServices* services)
{
    g_Installed.Install(services);
}

bool BattleServices::IsInstalled()
{
    return g_Installed.Get() != nullptr;
}

} // namespace zz::game
