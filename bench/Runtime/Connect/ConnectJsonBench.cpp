// The online services' JSON paths against RapidJSON used directly: the
// event lines the client queues, and the configuration it downloads.

#include <benchmark/benchmark.h>

#include <string>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Runtime/Connect/CloudServiceEvents.h"
#include "Runtime/Connect/ConnectConfig.h"
#include "Runtime/Connect/JsonObjectReader.h"

using namespace ZazavEngine::Connect;
using ZazavEngine::CloudWebService::CloudServiceEvent;

namespace
{
// Measures two JSON jobs, writing event lines and parsing a configuration, each paired with a
// RapidJSON version. The writing pair produces 10,000 lines per iteration into one reused string
// and adds up their lengths, which gives the work a result that is used. The parsing pair reads
// the same generated text, made once before the timed loop, and reports its speed in bytes.
constexpr int kEvents = 10000;

void EventLines(benchmark::State& state)
{
    std::string line;
    size_t bytes = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kEvents; ++i)
        {
            // The baseline writes i, 4000 and 3000 by hand, so a change to these values has to be
            // made there too.
            AppRunningEvent event(static_cast<uint32_t>(i), 4000, 3000, 0);
            // Moves on one step per event, so that the lines differ: i = 5 gives 1700000000005.
            event.ts = 1700000000000ull + static_cast<uint64_t>(i);
            event.localTimeOffset = 3600000;
            CloudServiceEvent::ToJsonString(event, line, 1, nullptr);
            bytes += line.size();
        }
    }
    // Makes the total count as used, so the compiler cannot drop the loops that feed it.
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(EventLines)->Unit(benchmark::kMillisecond);

void EventLinesRapidJsonWriter(benchmark::State& state)
{
    std::string line;
    size_t bytes = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kEvents; ++i)
        {
            // A new buffer and writer for each event put their setup into the baseline's cost.
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
            w.StartObject();
            w.Key("type");
            w.String("appRunning.v1");
            w.Key("msg");
            w.StartObject();
            w.Key("ts");
            w.Uint64(1700000000000ull + static_cast<uint64_t>(i));
            w.Key("duration");
            w.Uint(static_cast<unsigned>(i));
            w.Key("focus_duration");
            w.Uint(4000);
            w.Key("play_duration");
            w.Uint(3000);
            w.Key("local_time_offset");
            w.Int(3600000);
            w.EndObject();
            w.EndObject();
            // Copies the text out, so that the baseline also ends with the line in a std::string.
            line.assign(buffer.GetString(), buffer.GetSize());
            bytes += line.size();
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(EventLinesRapidJsonWriter)->Unit(benchmark::kMillisecond);

// Adds entries under "prefs" until the text reaches 65,472 bytes (64 KiB less 64), then closes
// both open objects. The size is tested before each entry, so the last one may pass that mark.
// Entry 3 reads "key3":{"value":"23757","type":"string"}, as 3 * 7919 = 23757.
std::string MakeConfiguration()
{
    std::string text = R"({"connect":{"enabled":true,"protocol_version":1,"session":{"resume_timeout_in_sec":60,)"
                       R"("dispatch_retry_in_sec":[5,10,20],"grouping":{"max_num_in_queue":250}}},"prefs":{)";
    for (int i = 0; text.size() < 64 * 1024 - 64; ++i)
    {
        if (i != 0)
            text += ',';
        text += "\"key";
        text += std::to_string(i);
        text += "\":{\"value\":\"";
        text += std::to_string(i * 7919);
        text += "\",\"type\":\"string\"}";
    }
    return text + "}}";
}

void ParseConfiguration(benchmark::State& state)
{
    const std::string text = MakeConfiguration();
    for (auto _ : state)
    {
        ConnectConfig config;
        JsonObjectReader reader(text);
        // Asks for the "connect" object only, although the "prefs" entries make up nearly all of
        // the text. The RapidJSON baseline builds a tree of the whole document.
        reader.TransferObject("connect", "ConfigValue", [&config](JsonObjectReader& r) { config.Read(r); });
        benchmark::DoNotOptimize(config.session.grouping.maxNumInQueue);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(ParseConfiguration);

void ParseConfigurationRapidJsonDocument(benchmark::State& state)
{
    const std::string text = MakeConfiguration();
    for (auto _ : state)
    {
        rapidjson::Document document;
        // This form of Parse leaves its input unchanged, so one string serves all iterations.
        document.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(document.IsObject());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(ParseConfigurationRapidJsonDocument);
} // namespace
