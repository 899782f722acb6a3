// The character model's costs against what they are built from: the 256
// models of a player (row lookup, slots resolved, unlocks, main track)
// against the 256 row lookups alone, and a track's upgrade state against
// reading the same fields straight from the track and the session.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "game/data/models/CharacterData.h"
#include "game/flow/DataTableManager.h"
#include "game/data/models/upgrade/SessionAccess.h"
#include "tests/support/game/CharacterTablesFixture.h"

namespace zz::game {
namespace {

constexpr int32_t kCharacters = 256;

// Every material at 1000, progress 30: no recording, so it costs what a
// session's array read costs.
class BenchSession final : public ISessionAccess {
public:
    Text GetPlayerId() override { return u"bench"; }
    // The index is not checked and must lie between 0 and 31, the size of amounts.
    int32_t GetArrayValue(int32_t index) override { return amounts[static_cast<size_t>(index)]; }
    // Lies above the track levels of 1 to 20 that OwnedModels sets, so no track reaches this value
    // in the direct-read baseline.
    int32_t GetValueA() override { return 30; }
    std::vector<int32_t> amounts = std::vector<int32_t>(32, 1000);
};

// 256 characters, half with four slots and half with one, each with three
// ability keys, a special key and two unlocks.
struct Fixture {
    // A member of the static fixture, because SessionAccess is given its address and the
    // benchmarks use it long after the constructor has returned.
    BenchSession session;
    Fixture() {
        DataTableManager::SetWarningSink([](const std::string&) {});
        game_test::CharacterTableRows rows;
        std::vector<std::string> names;
        for (int32_t i = 0; i < 64; ++i) names.push_back("Ability" + std::to_string(i));
        for (int32_t i = 0; i < 64; ++i)
            rows.abilities.get_Rows().push_back(game_test::AbilityRow(static_cast<uint64_t>(1000 + i), names[static_cast<size_t>(i)]));
        rows.passiveGroups.get_Rows().push_back(game_test::PassiveGroup("GroupA"));
        rows.passiveGroups.get_Rows().push_back(game_test::PassiveGroup("GroupB"));
        // Fills all 18 combinations of type, category and kind. The first argument stays unique
        // because category * 2 + kind is at most 5: type 2, category 1, kind true gives 23.
        for (int32_t type = 0; type < 3; ++type)
            for (int32_t category = 0; category < 3; ++category)
                for (bool kind : {false, true})
                    rows.matrix.get_Rows().push_back(game_test::MatrixCell(type * 10 + category * 2 + kind, type, category, kind));
        for (int32_t tier = 1; tier <= 4; ++tier) {
            rows.AddType(tier, 40);
            for (int32_t level = 1; level <= 40; ++level) rows.AddLevel(tier, level, level * 5, level);
        }
        // Covers levels 1 to 20, the same range OwnedModels gives the main tracks.
        for (int32_t level = 1; level <= 20; ++level) rows.AddCost(level, level * 100);
        std::string key;
        for (int32_t id = 0; id < kCharacters; ++id) {
            key = "Character" + std::to_string(id);
            // Returns a view into names, which no longer changes at this point, so the view stays
            // valid while the row is built. The index wraps at 64: character 62 gets abilities 62,
            // 63 and 0, with 1 as its special key.
            auto ability = [&](int32_t n) { return std::string_view(names[static_cast<size_t>((id + n) % 64)]); };
            // The remainders spread the characters over the tiers, kinds and types set up above.
            // Character 5, for instance, gets tier 2, kindBit false and type index 2.
            rows.units.get_Rows().push_back(game_test::UnitRow({.id = id,
                                                                .key = key,
                                                                .tier = 1 + id % 4,
                                                                .kindBit = id % 2 == 0,
                                                                .typeIndex = id % 3,
                                                                .abilityKeys = {ability(0), ability(1), ability(2)},
                                                                .specialKey = ability(3),
                                                                .unlockKeys = {"GroupA", "GroupB"},
                                                                .unlockLevels = {1, 10}}));
        }
        game_test::CharacterTablesFixture::Install(rows);
        // The tables are touched once after Install, so any work tied to first access happens
        // during setup and not in a timed loop.
        CharacterTable::get_Instance();
        AbilityTable::get_Instance();
        UpgradeTable::get_Instance();
        TypeMatrixTable::get_Instance();
        SessionAccess::Install(&session);
    }
};

// The first caller builds the fixture and later calls return the same one. Benchmarks call it
// before their loops to keep that cost out of the timing.
Fixture& Tables() {
    static Fixture fixture;
    return fixture;
}

void BM_CreateCharacterModels(benchmark::State& state) {
    Tables();
    for (auto _ : state) {
        // Declared inside the loop, so destroying the 256 models is timed together with creating
        // them.
        std::vector<std::unique_ptr<CharacterData>> models;
        // Reserving up front leaves a single allocation for the pointers, so regrowth of the
        // vector does not blur the cost of the models.
        models.reserve(kCharacters);
        for (int32_t id = 0; id < kCharacters; ++id) models.push_back(std::make_unique<CharacterData>(id));
        benchmark::DoNotOptimize(models.data());
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_CreateCharacterModels);

// Baseline: the row lookups alone.
void BM_CharacterTableGetOnly(benchmark::State& state) {
    Tables();
    for (auto _ : state) {
        const UnitRecord* last = nullptr;
        for (int32_t id = 0; id < kCharacters; ++id) {
            last = CharacterTable::get_Instance()->Get(id);
            // Applied to each row, because last is overwritten on each step and the compiler could
            // otherwise drop all lookups but the final one.
            benchmark::DoNotOptimize(last);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_CharacterTableGetOnly);

struct OwnedModels {
    std::vector<std::unique_ptr<CharacterData>> models;
    OwnedModels() {
        // The tables must be installed before the first CharacterData is made, and this benchmark
        // may be the first to run when a filter is used.
        Tables();
        for (int32_t id = 0; id < kCharacters; ++id) {
            models.push_back(std::make_unique<CharacterData>(id));
            models.back()->SetLevel(5);
            // Cycles the levels through 1 to 20: id 0 gets 1, id 19 gets 20 and id 20 starts again
            // at 1. This keeps them within the cost rows of the fixture.
            models.back()->get_MainUpgrade()->set_Level(1 + id % 20);
        }
    }
};

OwnedModels& Models() {
    static OwnedModels owned;
    return owned;
}

void BM_GetUpgradeState(benchmark::State& state) {
    auto& models = Models().models;
    for (auto _ : state) {
        for (const auto& m : models) {
            UpgradeState s = m->GetUpgradeState(*m->get_MainUpgrade());
            benchmark::DoNotOptimize(s);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_GetUpgradeState);

// Baseline: the same fields read directly (track level and material, the
// character level, the session's cap and amount), no table lookup.
void BM_ReadUpgradeFieldsDirectly(benchmark::State& state) {
    auto& models = Models().models;
    // Fetched once outside the loop, so the baseline pays for the virtual calls on the session but
    // not for finding it.
    ISessionAccess& session = SessionAccess::Get();
    for (auto _ : state) {
        for (const auto& m : models) {
            const UpgradeLevel& track = *m->get_MainUpgrade();
            UpgradeState s;
            s.unlocked = true;
            s.owned = m->GetLevel() > 0;
            s.capped = track.get_Level() >= session.GetValueA();
            // Uses the track level itself as the cost, so no cost row is looked up. With levels up
            // to 20 and 1000 of each material, affordable comes out true. The values only mimic
            // the reads and are not a character's real upgrade state.
            s.cost = track.get_Level();
            s.affordable = session.GetArrayValue(track.get_MaterialIndex()) >= s.cost;
            benchmark::DoNotOptimize(s);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_ReadUpgradeFieldsDirectly);

} // namespace
} // namespace zz::game
