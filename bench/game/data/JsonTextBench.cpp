// The JSON text codec against RapidJSON doing the same work in the same
// binary: a 1 MB answer parsed into a tree, and that tree written out.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

#include "game/data/TextUtf.h"
#include "game/data/json/JsonText.h"

using namespace zz::game;

namespace {

// An answer of about 1 MB: a list of player records with texts, numbers and lists.
const Text& Answer() {
    // Built by the first caller and then shared. The benchmarks fetch it before their timed loops,
    // so building it is not measured.
    static const Text text = [] {
        std::string s = "{\"code\":0,\"result\":{\"players\":[";
        for (int i = 0; s.size() < 1000000; ++i) {
            if (i) s += ',';
            s += "{\"id\":" + std::to_string(100000 + i) + ",\"name\":\"player \\u00e9 " + std::to_string(i) +
                 "\",\"level\":" + std::to_string(i % 90) + ",\"rate\":" + std::to_string(i % 1000) +
                 ".25,\"active\":" + (i % 3 ? "true" : "false") + ",\"items\":[1,2,3," + std::to_string(i) + "]}";
        }
        s += "]}}";
        return FromUtf8(s);
    }();
    return text;
}

using RapidDocument = rapidjson::GenericDocument<rapidjson::UTF16<char16_t>>;

void BM_JsonTextDeserialize(benchmark::State& state) {
    const Text& text = Answer();
    for (auto _ : state) benchmark::DoNotOptimize(JsonText::Deserialize(TextView(text)));
    // Times two because each character of the text is a two-byte UTF-16 unit, so the figure is the
    // memory actually scanned.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
}
BENCHMARK(BM_JsonTextDeserialize)->Unit(benchmark::kMillisecond);

// The document type uses UTF-16 on both sides, so RapidJSON parses the very buffer JsonText reads,
// with no conversion in between.
void BM_RapidJsonDomParse(benchmark::State& state) {
    const Text& text = Answer();
    for (auto _ : state) {
        RapidDocument doc;
        doc.Parse(text.c_str());
        benchmark::DoNotOptimize(doc.IsObject());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
}
BENCHMARK(BM_RapidJsonDomParse)->Unit(benchmark::kMillisecond);

void BM_JsonTextSerialize(benchmark::State& state) {
    // Parsed before the loop, so only writing the tree is timed.
    JsonValue tree = JsonText::Deserialize(TextView(Answer()));
    for (auto _ : state) benchmark::DoNotOptimize(JsonText::Serialize(tree));
}
BENCHMARK(BM_JsonTextSerialize)->Unit(benchmark::kMillisecond);

// The same values through RapidJSON's Writer, walking the same tree.
template <class Writer>
void WriteRapid(Writer& w, const JsonValue& v) {
    switch (v.Kind()) {
    case JsonKind::Null: w.Null(); break;
    case JsonKind::Boolean: w.Bool(v.AsBoolean()); break;
    case JsonKind::Int32: w.Int(v.AsInt32()); break;
    case JsonKind::Int64: w.Int64(v.AsInt64()); break;
    // Floats are widened because the Writer takes only doubles. A float 0.1 is therefore written
    // with the digits of its double value, 0.10000000149011612.
    case JsonKind::Float: w.Double(v.AsFloat()); break;
    case JsonKind::Double: w.Double(v.AsDouble()); break;
    // Passing the length spares the writer a search for the terminator and keeps a text with a
    // zero character inside whole.
    case JsonKind::String: w.String(v.AsString().data(), static_cast<rapidjson::SizeType>(v.AsString().size())); break;
    case JsonKind::Array:
        w.StartArray();
        // Recurses once per nesting level, so the depth of the tree sets the stack use.
        for (const JsonValue& e : v.AsArray()->Items()) WriteRapid(w, e);
        w.EndArray();
        break;
    case JsonKind::Object:
        w.StartObject();
        for (const auto& [k, e] : v.AsObject()->Entries()) {
            w.Key(k.data(), static_cast<rapidjson::SizeType>(k.size()));
            WriteRapid(w, e);
        }
        w.EndObject();
        break;
    }
}

void BM_RapidJsonWriter(benchmark::State& state) {
    JsonValue tree = JsonText::Deserialize(TextView(Answer()));
    for (auto _ : state) {
        // Created anew on each pass, so the growth of the output buffer is timed along with the
        // writing.
        rapidjson::GenericStringBuffer<rapidjson::UTF16<char16_t>> buffer;
        // Both encodings have to be named: the Writer defaults to UTF-8 for source and target,
        // which would not match the tree's char16_t texts.
        rapidjson::Writer<decltype(buffer), rapidjson::UTF16<char16_t>, rapidjson::UTF16<char16_t>> writer(buffer);
        WriteRapid(writer, tree);
        benchmark::DoNotOptimize(buffer.GetString());
    }
}
BENCHMARK(BM_RapidJsonWriter)->Unit(benchmark::kMillisecond);

} // namespace
