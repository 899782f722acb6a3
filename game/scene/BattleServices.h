#pragma once
// What the battle's scene Parts read of the match context, the battle
// session, the settings and the data tables, behind one interface so that a
// battle (or a test) can answer for them. The default answers kind 99 (no
// match, no battle), level 0, costs reaching the meter, the constants of the
// data-table manager and the rows of the meter phase table; the game's image
// installs the services that read the match context and the settings.
#include <cstdint>

#include "game/data/records/TableRecords.h"

namespace zz::game
{
class TeamSlotTable;

// The meter phase table is the team slot table under the name its meter
// readers use: three rows by index, index 3 gives none.
using MeterPhaseRow = TeamSlotRecord;
using MeterPhaseTable = TeamSlotTable;

// One automatic-input level's four constants: three fixed-point raws and ticks.
struct AutoInputTuning
{
    int32_t rawA = 0;
    int32_t rawB = 0;
    int32_t rawC = 0;
    int32_t ticks = 0;
};

class IBattleServices
{
public:
    virtual ~IBattleServices() = default;
    // MatchContext.GetBattleKind, the match's kind (MatchContext.GetKind:
    // 0 a local match, 99 while no match is set up). The automatic-input
    // level is refreshed only while it answers 0.
    virtual int32_t GetBattleKind() = 0;
    // BattleSession.GetBattleKind, the class-wide kind of the battle being
    // played (1 a match session: the roster-based target search and the
    // clearing turn of the automatic input); 99 while no battle runs.
    virtual int32_t GetSessionBattleKind() { return 99; }
    // GameSettings.GetAutoInputLevel.
    virtual int32_t GetAutoInputLevel() = 0;
    // GameSettings.GetMeterCostsEnabled.
    virtual bool GetMeterCostsEnabled() = 0;
    // DataTableManager.GetMeterCapacity (the loader expects 10).
    virtual int32_t GetMeterCapacity() = 0;
    // The automatic-input constants of level 1, 2 or 3.
    virtual AutoInputTuning GetAutoInputTuning(int32_t level) = 0;
    // MeterPhaseTable.GetRow: rows 0..2, 3 gives null, others raise the index error.
    virtual const MeterPhaseRow* GetMeterPhaseRow(int32_t index) = 0;
};

// The default answers; the game's services derive from it.
class TableBattleServices : public IBattleServices
{
public:
    int32_t GetBattleKind() override { return 99; }
    int32_t GetAutoInputLevel() override { return 0; }
    bool GetMeterCostsEnabled() override { return true; }
    int32_t GetMeterCapacity() override;
    AutoInputTuning GetAutoInputTuning(int32_t level) override;
    const MeterPhaseRow* GetMeterPhaseRow(int32_t index) override;
};

struct BattleServices
{
    // The installed services, or the default ones.
    static IBattleServices& Get();
    // The first installed stays (a second is refused with one warning);
    // null restores the default. The caller keeps ownership.
    static void Install(IBattleServices* services);
    // Whether services other than the default are installed.
    static bool IsInstalled();
};

} // namespace zz::game
