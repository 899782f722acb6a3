// The table loader's costs against plain copies of the same bytes: a reload
// of every table over a fixture of many rows, and the caching of the largest
// file (check, unscramble, store).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "game/data/records/TableRecordsTestKit.h"
#include "game/data/tables/DataTables.h"
#include "game/data/tables/TableFileLoader.h"
#include "game/flow/DataTableManager.h"
#include "game/network/ByteScrambler.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/MemoryStream.h"

namespace zz::game {
namespace {

// Measures what the table loader costs per byte, beside plain copies of the same bytes. Fixture
// fills record lists with generated rows and keeps each file's encoded bytes once for the run.
// Setup brings the loader to a known state and stores those files scrambled; the benchmarks that
// use the loader call it before their loops. Reported bytes per second make each pair comparable
// although the work differs.
template <class L> L Filled(int rows, recordkit::Random& random) {
    L list;
    for (int i = 0; i < rows; ++i) {
        list.get_Rows().emplace_back();
        recordkit::Fill(list.get_Rows().back(), random);
    }
    return list;
}

// The lists end up in the stream in argument order, with nothing added between them here, so that
// order has to agree with the file's reader.
template <class... L> std::vector<uint8_t> Encode(const L&... lists) {
    MemoryStream stream;
    GameBinaryWriter writer(stream, false);
    (lists.Write(writer), ...);
    return stream.Bytes();
}

// Ten times the tool's rows, spread over the tables the reload reads.
struct Fixture {
    // Pairs a file's index in the loader's fixed names with its plain bytes. Scrambling is left to
    // the users of the fixture, so totalBytes counts unscrambled data.
    std::vector<std::pair<size_t, std::vector<uint8_t>>> files;
    size_t totalBytes = 0;
    Fixture() {
        // A fixed seed, so repeated runs of the same program measure the same rows.
        recordkit::Random random(3);
        auto constants = Filled<ConstantRecordList>(850, random);
        for (size_t i = 0; i < constants.get_Rows().size(); ++i)
            constants.get_Rows()[i].set_Key(u"key" + Text(std::to_string(i).begin(), std::to_string(i).end()));
        // The constants file must stay first and keep index 10: the store benchmarks take front()
        // as the largest file, and BM_StoreFile stores it under the name at index 10.
        files = {
            {10, Encode(constants, ConstantOverrideRecordList(), ExtraConstantRecordList(), StringConstantRecordList())},
            {7, Encode(Filled<StageRecordList>(30, random), Filled<PlayerLevelRecordList>(30, random))},
            {9, Encode(Filled<AchievementRecordList>(20, random), Filled<AchievementStepRecordList>(30, random))},
            {12, Encode(Filled<LevelStepRecordList>(50, random))},
            {11, Encode(Filled<StatusEffectRecordList>(50, random))},
        };
        for (auto& [index, bytes] : files) totalBytes += bytes.size();
    }
};

const Fixture& TheFixture() {
    static Fixture f;
    return f;
}

// The reset comes first because everything after it, from the registered tables to the stored
// files, is state the loader needs for the run. The sinks are silenced so that messages about the
// random rows cost no output time.
void Setup() {
    TableFileLoader::ResetForTests();
    RegisterDataTables();
    TableFileLoader::SetErrorSink([](const std::string&) {});
    DataTableManager::SetWarningSink([](const std::string&) {});
    TableFileLoader::Install();
    for (const auto& [index, bytes] : TheFixture().files)
        TableFileLoader::StoreFile(TableFileLoader::FixedFileNames()[index],
                                   ByteScrambler::Scramble(bytes, TableFileLoader::ScrambleKey()));
}

void BM_ReloadAll(benchmark::State& state) {
    Setup();
    for (auto _ : state) {
        // The reset is inside the loop, so its time is counted with the reload's.
        RowTableBase::ResetAll();
        TableFileLoader::ReloadAll();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheFixture().totalBytes));
}
BENCHMARK(BM_ReloadAll);

// Baseline: the same bytes copied into memory.
void BM_ReloadAllBaseline_CopyBytes(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& [index, bytes] : TheFixture().files) {
            // A new vector per file, so the baseline pays for allocating and freeing as well as
            // for copying.
            std::vector<uint8_t> copy(bytes);
            benchmark::DoNotOptimize(copy.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheFixture().totalBytes));
}
BENCHMARK(BM_ReloadAllBaseline_CopyBytes);

void BM_StoreFile(benchmark::State& state) {
    Setup();
    const auto& largest = TheFixture().files.front().second;
    // Scrambled once up front, so only the storing side is timed.
    auto stored = ByteScrambler::Scramble(largest, TableFileLoader::ScrambleKey());
    const Text& name = TableFileLoader::FixedFileNames()[10];
    for (auto _ : state) {
        // Emptying the cache makes every round store into an empty one. It also drops the other
        // files, so a benchmark that reloads tables has to run Setup again, as BM_ReloadAll does.
        TableFileLoader::Cache().clear();
        TableFileLoader::StoreFile(name, stored);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stored.size()));
}
BENCHMARK(BM_StoreFile);

void BM_StoreFileBaseline_Memcpy(benchmark::State& state) {
    const auto& largest = TheFixture().files.front().second;
    // Allocated once outside the loop: unlike the reload's baseline, this one times the copy
    // alone.
    std::vector<uint8_t> target(largest.size());
    for (auto _ : state) {
        std::memcpy(target.data(), largest.data(), largest.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * largest.size()));
}
BENCHMARK(BM_StoreFileBaseline_Memcpy);

} // namespace
} // namespace zz::game
