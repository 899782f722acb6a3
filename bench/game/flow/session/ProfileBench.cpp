// The log-in's profile answer of 256 characters applied by the session
// manager (parse plus SessionManager::ParseProfile over the real character
// tables) against parsing the same text alone. "ratio" is the paired median
// time ratio.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <optional>
#include <string>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/iOSPlatform/PlayerPrefsScripting.h"
#include "bench/support/PairedRatio.h"
#include "engine-api/EngineApi.h"
#include "game/data/TextUtf.h"
#include "game/data/models/CharacterData.h"
#include "game/data/json/JsonText.h"
#include "game/flow/session/SessionManager.h"
#include "game/image/GameImage.h"
#include "platform/clock/Clock.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/UserDefaults.h"
#include "tests/support/game/CharacterTablesFixture.h"

namespace
{
using namespace zz::game;

// Sizes both the unit table and the answer, so each record in the answer has a row with the same
// id. It must stay at 9 or more, because the entries name ids up to 8.
constexpr int32_t kCharacters = 256;

VirtualClock g_Clock{100.0};
std::optional<TimeManager> g_Time;

// The runtime, a scratch sandbox for the preferences, 256 character rows.
void StartWorld()
{
    // All three benchmarks call this, in whatever order they are picked; only the first call does
    // the work.
    static bool started = false;
    if (started)
        return;
    started = true;
    engine_api::AddEngineApiImageRegistrar();
    AddGameImageRegistrar();
    const char* argv[] = {""};
    InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
    script::AssemblyOpen(script::DomainGet(), kGameImageFileName);
    g_Time.emplace(&g_Clock, true);
    SetTimeManager(&*g_Time);
    g_Time->Update();
    // mkdtemp writes the final name over the X letters, so this has to be a writable array and not
    // a literal.
    static char sandbox[] = "/tmp/zz-bench-profile-XXXXXX";
    if (mkdtemp(sandbox) != nullptr)
        SetSandboxRoot(sandbox);
    // Comes after the sandbox root is set, so that the preferences are read from the scratch
    // folder.
    UserDefaultsReload();
    InstallScriptingPlatformServicesIPhone();

    game_test::CharacterTableRows rows;
    rows.AddType(1, 30);
    // The unit rows below name this ability by its key "Special".
    rows.abilities.get_Rows().push_back(game_test::AbilityRow(1, "Special"));
    for (int32_t id = 0; id < kCharacters; ++id)
    {
        const std::string key = "Unit" + std::to_string(id);
        UnitRecord r = game_test::UnitRow(game_test::UnitRowFields{.id = id, .key = key, .specialKey = "Special"});
        r.set_IsAvailable(true);
        rows.units.get_Rows().push_back(r);
    }
    // Installed once the rows are complete, before any answer is applied.
    game_test::CharacterTablesFixture::Install(rows);
}

// A full answer: the player, the profile, 256 character records, three
// entries, the selection, the account and the progress step.
const std::u16string& AnswerText()
{
    static const std::u16string text = [] {
        std::string t = R"({"playerId":"bench","playerName":"Bench","profile":{"level":12,"valueA":40,"baseAmount":300},)"
                        R"("characters":{)";
        // Ids after 0 get a leading comma, and the values cycle with the id. Id 255 gives count 4
        // (255 % 9 is 3, plus 1), pieces 15 and stat 0.
        for (int32_t id = 0; id < kCharacters; ++id)
            t.append(id ? ",\"" : "\"").append(std::to_string(id)).append("\":{\"count\":")
                .append(std::to_string(1 + id % 9)).append(",\"pieces\":").append(std::to_string(id % 40))
                .append(",\"stat\":").append(std::to_string(id % 5)).append("}");
        // The entries and the selection use ids 0 to 8, all present among the characters written
        // above.
        t += R"(},"currentEntry":1,"entries":[{"ids":[0,3,5]},{"ids":[1,2,4]},{"ids":[6,7,8]}],)"
             R"("selection":[0,3,5],"account":{"id":"g1","state":2,"text":"Group","number":1},)"
             R"("progress":{"step":20}})";
        return FromUtf8(t);
    }();
    return text;
}

// Returning the member count gives the caller a value that depends on the parse, so the work can't
// be optimized away.
size_t ParseOnly()
{
    JsonValue v = JsonParser::Parse(AnswerText());
    return v.AsObject()->Count();
}

// Parses afresh on each call, just as ParseOnly does, so the difference between the two is the
// cost of applying the profile. v stays alive through ParseProfile, which gets only a raw pointer.
// The level read back belongs to the last id, 255.
int32_t ParseAndApply()
{
    JsonValue v = JsonParser::Parse(AnswerText());
    SessionManager* m = GetSessionManager();
    m->ParseProfile(v.AsObject().get());
    return m->GetCharacter(kCharacters - 1).GetLevel();
}

void BM_ApplyProfileAnswer256(benchmark::State& state)
{
    StartWorld();
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseAndApply());
}
BENCHMARK(BM_ApplyProfileAnswer256);

void BM_ParseProfileAnswerOnlyBaseline(benchmark::State& state)
{
    StartWorld();
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseOnly());
}
BENCHMARK(BM_ParseProfileAnswerOnlyBaseline);

void BM_RatioApplyToParse(benchmark::State& state)
{
    StartWorld();
    for (auto _ : state)
    {
        // Each side does ten full runs, so the ratio needs no scaling.
        const double ratio = PairedRatio(
            [] {
                for (int i = 0; i < 10; ++i)
                    benchmark::DoNotOptimize(ParseAndApply());
            },
            [] {
                for (int i = 0; i < 10; ++i)
                    benchmark::DoNotOptimize(ParseOnly());
            },
            31);
        state.counters["ratio"] = ratio;
    }
}
// One iteration is enough because PairedRatio does its own repeats; more would redo the whole
// measurement and keep only the last ratio.
BENCHMARK(BM_RatioApplyToParse)->Iterations(1);

} // namespace
