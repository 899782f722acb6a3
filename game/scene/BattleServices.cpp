#include "game/scene/BattleServices.h"

#include "game/data/tables/DataTables.h"
#include "game/flow/DataTableManager.h"

namespace zz::game
{
namespace
{
// No match context, battle session or level preference exists yet: until
// they land the defaults stand in for them.
class DefaultBattleServices final : public IBattleServices
{
public:
    int32_t GetBattleKind() override { return 99; }
    int32_t GetAutoInputLevel() override { return 0; }
    bool GetMeterCostsEnabled() override { return true; }
    int32_t GetMeterCapacity() override { return DataTableManager::get_Instance()->SlotCount; }
    AutoInputTuning GetAutoInputTuning(int32_t level) override
    {
        const DataTableManager& m = *DataTableManager::get_Instance();
        switch (level)
        {
        case 1:
            return {m.Preset1ValueA, m.Preset1ValueB, m.Preset1ValueC, m.Preset1ValueD};
        case 2:
            return {m.Preset2ValueA, m.Preset2ValueB, m.Preset2ValueC, m.Preset2ValueD};
        case 3:
            return {m.Preset3ValueA, m.Preset3ValueB, m.Preset3ValueC, m.Preset3ValueD};
        default:
            return {};
        }
    }
    const MeterPhaseRow* GetMeterPhaseRow(int32_t index) override
    {
        return MeterPhaseTable::get_Instance()->GetSlot(index);
    }
};

DefaultBattleServices g_Default;
IBattleServices* g_Installed = nullptr;
} // namespace

IBattleServices& BattleServices::Get()
{
    return g_Installed != nullptr ? *g_Installed : g_Default;
}

void BattleServices::Install(IBattleServices* services)
{
    g_Installed = services;
}

} // namespace zz::game
