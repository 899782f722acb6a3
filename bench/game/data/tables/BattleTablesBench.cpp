// The battle tables' lookups and index build against plain containers doing
// the same work, and the word filter against a naive subsequence scan.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "game/data/tables/DataTables.h"
#include "game/data/tables/TableFileLoader.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/TableAccess.h"
#include "game/network/ByteScrambler.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/MemoryStream.h"

namespace zz::game {
namespace {

// Measures the battle tables' lookups by id and by key, their index build and the banned word
// check, each beside a plain baseline on the same data. Generated rows take the normal route: they
// are written to a stream, scrambled, stored under a file name and then read back through the
// table instances. Tables does this once for the units and abilities, and Words adds the banned
// words afterwards. The order matters, because the Tables constructor resets the loader.
Text Key(const char16_t* prefix, int i) { return prefix + DecimalText(i); }

// The fold writes the lists one after another in argument order, so callers must pass them in the
// order in which that file is read. The cached copy under the name is erased before the new bytes
// are stored.
template <class... L> void Store(size_t index, const L&... lists) {
    MemoryStream stream;
    GameBinaryWriter writer(stream, false);
    (lists.Write(writer), ...);
    const Text& name = TableFileLoader::FixedFileNames()[index];
    TableFileLoader::Cache().erase(name);
    TableFileLoader::StoreFile(name, ByteScrambler::Scramble(stream.Bytes(), TableFileLoader::ScrambleKey()));
}

constexpr int kUnits = 1000;

// Units 1..1000 and abilities/skills/passives of 10,000 rows, loaded once.
struct Tables {
    // Both maps point at rows owned by the table instances, so those rows must not be replaced or
    // moved while the maps are in use.
    std::unordered_map<int32_t, const UnitRecord*> unitMap;
    std::unordered_map<Text, const LinkedRecord*> abilityMap;
    std::vector<int32_t> ids;
    std::vector<Text> keys;
    Tables() {
        // The loader is reset and installed before anything is stored, and the tables are first
        // asked for their rows only after their files are in place.
        TableFileLoader::ResetForTests();
        TableFileLoader::Install();
        DataTableManager::SetWarningSink([](const std::string&) {});
        UnitRecordList units;
        for (int i = 1; i <= kUnits; ++i) {
            units.get_Rows().emplace_back();
            units.get_Rows().back().set_Id(i);
            units.get_Rows().back().set_Key(Key(u"unit", i));
        }
        // Empty lists hold the places of the file's other lists, so the stream has all five in
        // order.
        Store(3, units, CostumeRecordList(), LevelValueRecordList(), UnitGroupRecordList(), CostumePartRecordList());
        LinkedRecordList abilities;
        SkillRecordList skills;
        PassiveRecordList passives;
        // 4000 abilities and 4000 skills here and 2000 passives below make the 10,000 rows that
        // the index build and copy benchmarks report as items.
        for (int i = 0; i < 4000; ++i) {
            abilities.get_Rows().emplace_back();
            abilities.get_Rows().back().set_Id(static_cast<uint64_t>(i + 1));
            abilities.get_Rows().back().set_Text(Key(u"ability", i));
            skills.get_Rows().emplace_back();
            skills.get_Rows().back().set_Key(Key(u"skill", i));
        }
        for (int i = 0; i < 2000; ++i) {
            passives.get_Rows().emplace_back();
            passives.get_Rows().back().set_Key(Key(u"passive", i));
        }
        Store(0, abilities, skills, passives, PassiveGroupRecordList(), PairEffectRecordList(), IndexedFlagsRecordList(), AbilityExtraRecordList());
        for (const UnitRecord& u : CharacterTable::get_Instance()->get_UnitList().get_Rows()) unitMap[u.get_Id()] = &u;
        for (const LinkedRecord& a : AbilityTable::get_Instance()->get_Abilities().get_Rows()) abilityMap[a.get_Text()] = &a;
        for (int i = 0; i < 4096; ++i) {
            // 7919 shares no factor with 1000 or 4000, so the queries jump about instead of
            // walking the rows in order: i = 1 asks for unit 920 and ability3919, i = 2 for unit
            // 839. Each one names a row that exists.
            ids.push_back(1 + (i * 7919) % kUnits);
            keys.push_back(Key(u"ability", (i * 7919) % 4000));
        }
    }
};

Tables& TheTables() {
    static Tables t;
    return t;
}

void BM_CharacterTableGet(benchmark::State& state) {
    Tables& t = TheTables();
    const CharacterTable* table = CharacterTable::get_Instance();
    size_t i = 0;
    // The mask wraps the counter over the 4096 queries without a division; it works because that
    // count is a power of two.
    for (auto _ : state) benchmark::DoNotOptimize(table->Get(t.ids[i++ & 4095]));
}
BENCHMARK(BM_CharacterTableGet);

void BM_UnorderedMapUnitLookup(benchmark::State& state) {
    Tables& t = TheTables();
    size_t i = 0;
    // The result of find is used unchecked, which holds only because every query id lies in 1 to
    // 1000.
    for (auto _ : state) benchmark::DoNotOptimize(t.unitMap.find(t.ids[i++ & 4095])->second);
}
BENCHMARK(BM_UnorderedMapUnitLookup);

void BM_AbilityTableGet(benchmark::State& state) {
    Tables& t = TheTables();
    const AbilityTable* table = AbilityTable::get_Instance();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(table->Get(t.keys[i++ & 4095]));
}
BENCHMARK(BM_AbilityTableGet);

void BM_UnorderedMapAbilityLookup(benchmark::State& state) {
    Tables& t = TheTables();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(t.abilityMap.find(t.keys[i++ & 4095])->second);
}
BENCHMARK(BM_UnorderedMapAbilityLookup);

void BM_AbilityTableOnLoaded(benchmark::State& state) {
    TheTables();
    AbilityTable* table = AbilityTable::get_Instance();
    // Called directly on the loaded table, so encoding and storing the files stay outside the
    // measurement.
    for (auto _ : state) table->OnLoaded();
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_AbilityTableOnLoaded)->Unit(benchmark::kMicrosecond);

void BM_CopyAbilityRowsIntoVectors(benchmark::State& state) {
    TheTables();
    const AbilityTable* table = AbilityTable::get_Instance();
    for (auto _ : state) {
        // Whole rows are copied, texts included, and the three vectors are freed at the end of
        // each round, so allocation and release count too.
        std::vector<LinkedRecord> a = table->get_Abilities().get_Rows();
        std::vector<SkillRecord> s = table->get_Skills();
        std::vector<PassiveRecord> p = table->get_Passives().get_Rows();
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(s.data());
        benchmark::DoNotOptimize(p.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_CopyAbilityRowsIntoVectors)->Unit(benchmark::kMicrosecond);

// 2,000 patterns of five to eight letters; a text of ten words none matches.
struct Words {
    std::vector<Text> patterns;
    Text text = u"the quick brown fox jumps over the lazy dog again";
    std::vector<Text> words;
    BannedWordTable* table;
    Words() {
        // Forces the shared setup to happen now. If it first ran later, its reset of the loader
        // would come after the word file had been stored.
        TheTables();
        BannedWordRecordList rows;
        uint32_t seed = 7;
        for (int i = 0; i < 2000; ++i) {
            Text w;
            // Lengths cycle through 5, 6, 7 and 8.
            int n = 5 + i % 4;
            for (int k = 0; k < n; ++k) {
                // A linear congruential generator from a fixed seed, so the patterns are the same
                // in every run. The unsigned product wraps by definition, and the letter comes
                // from the upper 16 bits because the low bits of such a generator repeat quickly.
                seed = seed * 1103515245u + 12345u;
                w += static_cast<char16_t>(u'a' + (seed >> 16) % 26);
            }
            w[0] = u'z'; // no word of the text holds a z: every pattern is tried
            patterns.push_back(w);
            rows.get_Rows().emplace_back();
            rows.get_Rows().back().set_Word(w);
        }
        Store(16, rows);
        // The table's clock stands at one second, set before the instance is fetched here.
        BannedWordTable::s_RealTime = [] { return 1.0f; };
        table = BannedWordTable::get_Instance();
        size_t start = 0;
        // Cuts the text at each space; the last word has none after it and is added below the
        // loop.
        for (size_t sp; (sp = text.find(u' ', start)) != Text::npos; start = sp + 1) words.push_back(text.substr(start, sp - start));
        words.push_back(text.substr(start));
    }
};

Words& TheWords() {
    static Words w;
    return w;
}

void BM_ContainsBanned2000Patterns(benchmark::State& state) {
    Words& w = TheWords();
    for (auto _ : state) benchmark::DoNotOptimize(w.table->ContainsBanned(TextView(w.text)));
}
BENCHMARK(BM_ContainsBanned2000Patterns)->Unit(benchmark::kMicrosecond);

// The baseline: each pattern's letters as a subsequence of each word, no
// filler rule, no lower-casing.
void BM_NaiveSubsequenceScan(benchmark::State& state) {
    Words& w = TheWords();
    for (auto _ : state) {
        bool any = false;
        for (const Text& word : w.words)
            for (const Text& p : w.patterns) {
                // k counts the pattern letters found so far in order. A pattern "fx" over "fox"
                // goes to 1 at f, stays at o and reaches 2 at x, its full length, so it matches.
                size_t k = 0;
                for (char16_t c : word)
                    if (k < p.size() && c == p[k]) ++k;
                // No early exit, so all 20,000 pairs of word and pattern are scanned each round.
                any |= k == p.size();
            }
        benchmark::DoNotOptimize(any);
    }
}
BENCHMARK(BM_NaiveSubsequenceScan)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace zz::game
