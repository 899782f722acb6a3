// Reading a 10,000-row unit list against copying its bytes, and its GetSize
// against a loop that only sums its string lengths.
#include <benchmark/benchmark.h>

#include <cstring>

#include "game/data/records/TableRecords.h"
#include "game/data/records/TableRecordsTestKit.h"
#include "game/network/encoding/GameBinary.h"

namespace zz::game {
namespace {

// The constant seed makes the 10,000 rows the same in each run, so timings of different runs can
// be compared. All benchmarks here share this one list.
const UnitRecordList& Units() {
    static UnitRecordList list = [] {
        UnitRecordList l;
        recordkit::Random random(42);
        recordkit::Fill(l, random, 10000);
        return l;
    }();
    return list;
}

const std::vector<uint8_t>& UnitBytes() {
    static std::vector<uint8_t> bytes = [] {
        // GetSize gives the stream its starting size, so this setup also relies on it agreeing
        // with what Write puts out.
        MemoryStream stream(static_cast<size_t>(Units().GetSize()));
        GameBinaryWriter writer(stream);
        Units().Write(writer);
        return stream.Bytes();
    }();
    return bytes;
}

void BM_UnitRecordListRead(benchmark::State& state) {
    const auto& bytes = UnitBytes();
    for (auto _ : state) {
        MemoryStream stream(bytes);
        GameBinaryReader reader(stream);
        // A new list per pass makes the read pay for allocating its rows and strings, and for
        // freeing them again, instead of reusing storage from the pass before.
        UnitRecordList list;
        benchmark::DoNotOptimize(list.Read(reader));
        benchmark::DoNotOptimize(list.get_Rows().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_UnitRecordListRead)->Unit(benchmark::kMillisecond);

// Baseline: a copy of the same bytes.
void BM_UnitRecordListMemcpy(benchmark::State& state) {
    const auto& bytes = UnitBytes();
    for (auto _ : state) {
        // The vector zero-fills its storage before the memcpy, so the baseline includes one
        // allocation and one fill as well as the copy.
        std::vector<uint8_t> copy(bytes.size());
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_UnitRecordListMemcpy)->Unit(benchmark::kMillisecond);

void BM_UnitRecordListGetSize(benchmark::State& state) {
    const auto& list = Units();
    for (auto _ : state) benchmark::DoNotOptimize(list.GetSize());
}
BENCHMARK(BM_UnitRecordListGetSize)->Unit(benchmark::kMicrosecond);

// Baseline: the string lengths alone.
void BM_UnitRecordListStringLengths(benchmark::State& state) {
    const auto& list = Units();
    for (auto _ : state) {
        size_t total = 0;
        for (const UnitRecord& r : list.get_Rows()) {
            // Collects pointers so the twelve texts are visited in place. This relies on the
            // getters returning references; a getter returning by value would not compile here.
            for (const Text* t : {&r.get_Key(), &r.get_ModelName(), &r.get_AltModelName(), &r.get_AnimationSetName(),
                                  &r.get_OverrideAnimationSetName(), &r.get_ExtraAssetName1(), &r.get_ExtraAssetName2(),
                                  &r.get_ExtraAssetName3(), &r.get_BaseAbilityKey(), &r.get_LinkedKey(),
                                  &r.get_SpecialAbilityKey(), &r.get_ExtraSkillKey()})
                total += t->size();
            for (const Text& t : r.get_SkillListKeys()) total += t.size();
            for (const Text& t : r.get_AbilityKeys()) total += t.size();
            for (const Text& t : r.get_UnlockKeys()) total += t.size();
            // Adds the number of elements in the two lists, not their bytes. The total is
            // therefore no record size; it only makes the loop visit each length that a size
            // computation would need.
            total += r.get_AbilityValues().size() + r.get_UnlockLevels().size();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_UnitRecordListStringLengths)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace zz::game
