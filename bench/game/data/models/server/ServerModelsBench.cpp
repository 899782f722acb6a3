// The server-data models' hot paths against baselines in the same binary:
// applying a 500-item feed answer against parsing the same JSON alone; the
// notice filter over 200 notices against a plain loop over the same
// dictionaries.
#include <benchmark/benchmark.h>

#include <string>

#include "game/data/JsonDict.h"
#include "game/data/TextUtf.h"
#include "game/data/json/JsonText.h"
#include "game/data/models/server/GroupModels.h"
#include "game/data/models/server/NoticeBoard.h"
#include "game/data/models/server/ServerModelServices.h"

namespace zz::game::models
{
namespace
{
// Times the server-data models on text built once and kept for the whole run. The two feed
// benchmarks parse the same 500-item answer inside their loops, so the gap between them is the
// cost of building a feed model and applying the answer. The two notice benchmarks walk one array
// that is already parsed. Benchmarks that run model code call Quiet() first, which installs these
// fixed answers; "store" and "eu" are the values the generated notices are written around.
class QuietServices : public ServerModelServices
{
public:
    int64_t ServerNow() override { return 1000; }
    void PostEvent(int32_t, const std::vector<EventArg>&) override {}
    void LogWarning(const std::string&) override {}
    std::string PlayerId() override { return "me"; }
    std::string RegionCode() override { return "eu"; }
    std::string LaunchKindName() override { return "store"; }
    bool IsFeedNoticeOn() override { return false; }
};

// The services object is a function static because only its address is handed over: it has to
// outlive every model call made afterwards. Calling this again installs the same pointer.
QuietServices& Quiet()
{
    static QuietServices services;
    SetServerModelServices(&services);
    return services;
}

const Text& FeedText()
{
    static Text text = [] {
        std::string s = "{\"data\":[";
        for (int i = 0; i < 500; ++i) {
            if (i)
                s += ",";
            // Kind is 3 for items 1, 4, 7 and so on and 0 for the rest, while member ids repeat
            // after 40, so item 41 belongs to m1 again. Times run from 1000 to 1499, none earlier
            // than the fixed server time of 1000.
            s += "{\"id\":\"item" + std::to_string(i) + "\",\"kind\":" + std::to_string(i % 3 == 1 ? 3 : 0) +
                 ",\"active\":1,\"time\":" + std::to_string(1000 + i) +
                 ",\"data\":{\"memberId\":\"m" + std::to_string(i % 40) + "\",\"memberName\":\"Member\","
                 "\"message\":\"hello there\",\"eventType\":1,\"senderId\":\"s\"}}";
        }
        return FromUtf8(s + "]}");
    }();
    return text;
}

void BM_ParseFeedAnswer(benchmark::State& state)
{
    const Text& text = FeedText();
    for (auto _ : state) {
        JsonValue v = JsonText::Deserialize(text);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_ParseFeedAnswer);

void BM_ApplyFeedAnswer(benchmark::State& state)
{
    Quiet();
    const Text& text = FeedText();
    for (auto _ : state) {
        JsonValue v = JsonText::Deserialize(text);
        // A fresh model each round keeps the items of earlier rounds from piling up; its
        // construction is part of the measured time.
        ServerFeedModel feed;
        feed.Id = "g";
        feed.State = 2;
        feed.OnFeedResponse(0, v.AsObject());
        benchmark::DoNotOptimize(feed.Items.size());
    }
}
BENCHMARK(BM_ApplyFeedAnswer);

JsonArrayRef Notices()
{
    static JsonArrayRef list = [] {
        std::string s = "[";
        for (int i = 0; i < 200; ++i) {
            if (i)
                s += ",";
            // Odd notices end their region list with "EU" and even ones with "jp". The upper case
            // differs from the "eu" of the services on purpose, so a match needs case folding.
            s += "{\"id\":\"n" + std::to_string(i) + "\",\"clients\":[\"store\",\"beta\"],\"regions\":[\"us\",\"kr\",\"" +
                 (i % 2 ? "EU" : "jp") + "\"]}";
        }
        return JsonText::Deserialize(FromUtf8(s + "]")).AsArray();
    }();
    return list;
}

void BM_NoticeFilter(benchmark::State& state)
{
    Quiet();
    JsonArrayRef list = Notices();
    for (auto _ : state) {
        int shown = 0;
        for (size_t i = 0; i < list->Count(); ++i)
            shown += Notice::IsApplicable(JsonDict::GetDictAt(list, static_cast<int32_t>(i)).get());
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_NoticeFilter);

// Baseline: the same lists walked and compared without lower-casing.
void BM_PlainNoticeLoop(benchmark::State& state)
{
    JsonArrayRef list = Notices();
    const Text kind = u"store";
    // Spelled as in the data, since this loop compares exactly; 100 of the 200 notices match, the
    // odd ones.
    const Text region = u"EU";
    for (auto _ : state) {
        int shown = 0;
        for (size_t i = 0; i < list->Count(); ++i) {
            const JsonObjectRef& d = JsonDict::GetDictAt(list, static_cast<int32_t>(i));
            bool client = false;
            // There is no early exit: every entry is compared even after a hit.
            for (const JsonValue& c : JsonDict::GetList(d, u"clients")->Items())
                client |= c.AsString() == kind;
            bool inRegion = false;
            for (const JsonValue& r : JsonDict::GetList(d, u"regions")->Items())
                inRegion |= r.AsString() == region;
            shown += client && inRegion;
        }
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_PlainNoticeLoop);

} // namespace
} // namespace zz::game::models
