// Keyed-archive records and typed data-node reads against the work beneath
// them in the same binary: Deserialize of a 20-field record against parsing
// the same line with the archive alone, and ReadValue of an int attribute
// against a direct hash-map lookup. The parser map's build count is reported
// as a counter: it must stay 1 however many reads ran.
#include <benchmark/benchmark.h>

#include <unordered_map>

#include "game/data/DataNode.h"
#include "game/data/KeyValueArchive.h"
#include "game/data/TextValueConverter.h"

using namespace zz::game;

namespace {

struct TwentyFields {
    int32_t i[8] = {1, -2, 3, 40000, 5, 6, 7, 8};
    float f[4] = {0.5f, 1.25f, -3.0f, 100.0f};
    bool b[4] = {true, false, true, false};
    Text t[2] = {u"alpha", u"beta"};
    ZazavEngine::Vector3 v{1, 2, 3};
    int64_t big = 5000000000;
    void Serialize(KeyValueArchive& ar) {
        static const char16_t* const kKeys[] = {u"i0", u"i1", u"i2", u"i3", u"i4", u"i5", u"i6", u"i7", u"f0", u"f1",
                                                u"f2", u"f3", u"b0", u"b1", u"b2", u"b3", u"t0", u"t1", u"v", u"big"};
        int k = 0;
        for (auto& x : i) KeyValueArchive::SerializeField(ar, kKeys[k++], x);
        for (auto& x : f) KeyValueArchive::SerializeField(ar, kKeys[k++], x);
        for (auto& x : b) KeyValueArchive::SerializeField(ar, kKeys[k++], x);
        for (auto& x : t) KeyValueArchive::SerializeField(ar, kKeys[k++], x);
        KeyValueArchive::SerializeField(ar, kKeys[k++], v);
        KeyValueArchive::SerializeField(ar, kKeys[k++], big);
    }
};

Text Line() {
    KeyValueArchive ar;
    TwentyFields r;
    r.Serialize(ar);
    return ar.get_Text();
}

void BM_DeserializeTwentyFields(benchmark::State& state) {
    Text text = Line();
    for (auto _ : state) {
        TwentyFields r;
        KeyValueArchive::Deserialize(&text, r);
        benchmark::DoNotOptimize(r.i[0]);
    }
    state.counters["parser_map_builds"] = TextValueParser::BuildCount();
}

void BM_ArchiveParseBaseline(benchmark::State& state) {
    Text text = Line();
    for (auto _ : state) {
        KeyValueArchive ar;
        ar.Parse(&text);
        benchmark::DoNotOptimize(ar.EntryCount());
    }
}

void BM_ReadValueInt(benchmark::State& state) {
    DataNode node(u"n");
    for (int k = 0; k < 16; ++k) DataNode::WriteValue(node, Text(u"a").append(DecimalText(k)), int32_t{k});
    const Text key = u"a11";
    for (auto _ : state) benchmark::DoNotOptimize(DataNode::ReadValue<int32_t>(node, key));
    state.counters["parser_map_builds"] = TextValueParser::BuildCount();
}

void BM_DirectMapLookupBaseline(benchmark::State& state) {
    std::unordered_map<Text, int32_t> map;
    for (int k = 0; k < 16; ++k) map.emplace(Text(u"a").append(DecimalText(k)), k);
    const Text key = u"a11";
    for (auto _ : state) benchmark::DoNotOptimize(map.find(key)->second);
}

} // namespace

BENCHMARK(BM_DeserializeTwentyFields);
BENCHMARK(BM_ArchiveParseBaseline);
BENCHMARK(BM_ReadValueInt);
BENCHMARK(BM_DirectMapLookupBaseline);
