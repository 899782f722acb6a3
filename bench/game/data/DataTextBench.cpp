// The data-node JSON serializer and the compact JSON reader against
// RapidJSON doing the same work in the same binary: 10,000 attributes
// written (Writer) and read (DOM parse), and a 1 MB answer parsed.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

#include "game/data/DataNodeSerializer.h"
#include "game/data/TextUtf.h"
#include "game/services/CompactJson.h"

using namespace zz::game;

namespace {

// Even indexes write a text and odd ones an integer: attribute4 becomes "value 4" and attribute3
// becomes 21. The RapidJSON writer loop below follows the same pattern, so a change here must be
// made there too.
struct TenThousand final : IDataNodeSerializable {
    DataNode* readRoot = nullptr;
    void Write(DataNode& n) const override {
        for (int i = 0; i < 10000; ++i) {
            Text key = u"attribute" + DecimalText(i);
            if (i % 2) DataNode::SetValue(n, key, int32_t{i * 7});
            else DataNode::SetValue(n, key, Text(u"value ") + DecimalText(i));
        }
    }
    // Keeps only the node's address and reads no attribute, so the reading benchmark covers
    // parsing and building the nodes, not lookups by key.
    void Read(DataNode& n) override { readRoot = &n; }
};

void BM_DataNodeToText(benchmark::State& state) {
    TenThousand o;
    for (auto _ : state) {
        JsonDataNodeSerializer s;
        benchmark::DoNotOptimize(s.ToText(o, u"Root", false));
    }
}

// Keys and values are built before the timed loop, so only the writer is measured. ToText, in
// contrast, calls TenThousand::Write on each pass and so includes making the key and value texts.
void BM_RapidJsonWriterBaseline(benchmark::State& state) {
    std::vector<std::string> keys, values;
    for (int i = 0; i < 10000; ++i) {
        keys.push_back("attribute" + std::to_string(i));
        values.push_back("value " + std::to_string(i));
    }
    for (auto _ : state) {
        rapidjson::StringBuffer out;
        rapidjson::Writer<rapidjson::StringBuffer> w(out);
        w.StartObject();
        w.Key("Root");
        w.StartObject();
        for (int i = 0; i < 10000; ++i) {
            w.Key(keys[i].c_str());
            if (i % 2) w.Int(i * 7);
            else w.String(values[i].c_str());
        }
        w.EndObject();
        w.EndObject();
        benchmark::DoNotOptimize(out.GetString());
    }
}

Text TenThousandText() {
    TenThousand o;
    JsonDataNodeSerializer s;
    return s.ToText(o, u"Root", false);
}

// The input is produced once by the serializer itself, and the RapidJSON baseline parses the UTF-8
// form of that same text, so both readers see the same document.
void BM_DataNodeFromText(benchmark::State& state) {
    Text text = TenThousandText();
    for (auto _ : state) {
        TenThousand o;
        JsonDataNodeSerializer s;
        s.FromText(text, o, u"Root");
        benchmark::DoNotOptimize(o.readRoot);
    }
}

void BM_RapidJsonDomBaseline(benchmark::State& state) {
    std::string text = ToUtf8(TenThousandText());
    for (auto _ : state) {
        // A fresh document per pass, so allocating and freeing the tree is part of the measured
        // time.
        rapidjson::Document d;
        d.Parse(text.c_str());
        benchmark::DoNotOptimize(d.IsObject());
    }
}

// An answer of about 1 MB: records of numbers, texts, Booleans and lists.
std::string Answer() {
    std::string s = "{\"code\":0,\"result\":{\"items\":[";
    // The size is tested before each record, so the text ends a little above 1,048,576 bytes: the
    // last record and the closing brackets come on top.
    for (int i = 0; s.size() < (1 << 20); ++i) {
        if (i) s += ',';
        s += "{\"id\":" + std::to_string(i) + ",\"name\":\"item " + std::to_string(i) +
             " \\u00e9\",\"rate\":" + std::to_string(i) + ".25,\"on\":true,\"tags\":[1,2,3],\"x\":null}";
    }
    return s + "]}}";
}

void BM_CompactJsonDeserialize1MB(benchmark::State& state) {
    Text text = FromUtf8(Answer());
    for (auto _ : state) benchmark::DoNotOptimize(CompactJson::Deserialize(TextView(text)));
    // The answer is pure ASCII, so its count of UTF-16 units equals the byte count of the UTF-8
    // text in the baseline, and the two throughput figures compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_RapidJsonDom1MBBaseline(benchmark::State& state) {
    std::string text = Answer();
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse(text.c_str());
        benchmark::DoNotOptimize(d.IsObject());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

} // namespace

BENCHMARK(BM_RapidJsonWriterBaseline);
BENCHMARK(BM_DataNodeToText);
BENCHMARK(BM_RapidJsonDomBaseline);
BENCHMARK(BM_DataNodeFromText);
BENCHMARK(BM_RapidJsonDom1MBBaseline);
BENCHMARK(BM_CompactJsonDeserialize1MB);
