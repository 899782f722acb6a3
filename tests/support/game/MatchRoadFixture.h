#pragma once
// The tables the match road reads, written into the loader's cache: six
// characters (0, 3 and 5 usable random candidates of either kind bit, the
// others not), a stage row with its scene and music names, guide steps up
// to 20 and one lineup. Install before the first model is built; Reset
// drops them.
#include <algorithm>

#include "game/data/records/TableRecords.h"
#include "game/data/tables/DataTables.h"
#include "game/flow/match/MatchContext.h"
#include "game/flow/session/SessionManager.h"
#include "tests/support/game/CharacterTablesFixture.h"

namespace game_test
{
struct MatchRoadTables
{
    static constexpr const char* kScene = "ArenaOne";
    static constexpr const char* kMusic = "ArenaTheme";
    static constexpr int32_t kLastStep = 20;
    static constexpr int32_t kLineupId = 7;

    // usable: ids with the two availability flags; kindBit: the first flag.
    static void Install(std::vector<int32_t> usable = {0, 3, 5}, std::vector<int32_t> kindBit = {0})
    {
        using namespace zz::game;
        CharacterTableRows rows;
        for (int32_t id = 0; id < 6; ++id)
        {
            UnitRecord r = UnitRow(UnitRowFields{.id = id, .key = kKeys[id]});
            bool ok = std::find(usable.begin(), usable.end(), id) != usable.end();
            r.set_IsAvailable(ok);
            r.set_IsRandomCandidate(ok);
            r.set_KindBit(std::find(kindBit.begin(), kindBit.end(), id) != kindBit.end());
            rows.units.get_Rows().push_back(r);
        }
        CharacterTablesFixture::Install(rows);
        StageRecordList stages;
        for (int32_t i = 0; i < 3; ++i)
        {
            StageRecord s;
            s.set_Enabled(true);
            s.set_BattleSceneName(U(kScene));
            s.set_BattleSetupText(U(kMusic));
            stages.get_Rows().push_back(s);
        }
        StoreTableFile(7, TableFileOf(stages, PlayerLevelRecordList()));
        GuideStepRecordList steps;
        for (int32_t n = 1; n <= kLastStep; ++n)
        {
            GuideStepRecord g;
            g.set_StepNumber(n);
            g.set_StepId(n);
            steps.get_Rows().push_back(g);
        }
        LineupRecordList lineups;
        LineupRecord l;
        l.set_Id(kLineupId);
        l.get_UnitIds() = {1, 2, 4};
        lineups.get_Rows().push_back(l);
        StoreTableFile(18, TableFileOf(steps, lineups));
    }
    static void Reset()
    {
        zz::game::SessionManager::ResetInstance();
        zz::game::MatchContext::ResetInstance();
        zz::game::IndexedRowTable::ResetInstance();
        zz::game::AsyncRowTable::ResetInstance();
        CharacterTablesFixture::Reset();
    }
    static constexpr const char* kKeys[6] = {"UnitA", "UnitB", "UnitC", "UnitD", "UnitE", "UnitF"};
};
} // namespace game_test
