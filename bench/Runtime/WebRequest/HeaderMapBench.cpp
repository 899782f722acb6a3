// 1,000 case-insensitive lookups in a request's header map, against a
// std::map<std::string> with a case-insensitive comparator of its own (the
// usual way to get the same answers).
#include <benchmark/benchmark.h>

#include <strings.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/WebRequest/WebRequestHeaders.h"

namespace
{
struct NoCaseLess
{
    // Names that differ only in letter case are less than each other in neither direction, so
    // std::map treats them as one key.
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

const char* const kNames[] = {"Accept", "Accept-Encoding", "Authorization", "Cache-Control", "Content-Type",
                              "Cookie", "If-None-Match", "Pragma", "X-Zazav-Version", "X-Request-Id",
                              "X-Session", "X-Client", "X-Platform", "X-Build", "X-Locale", "X-Trace"};

std::vector<std::string> Queries()
{
    // The upper-casing follows the parity of i, and so does i % 16: names at odd places in kNames
    // are asked for in capitals, those at even places as stored.
    std::vector<std::string> queries;
    for (int i = 0; i < 1000; i++)
    {
        std::string q = kNames[i % 16];
        // Every other query in another letter case; every seventh missing.
        if (i % 2 == 1)
            for (char& c : q)
                c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
        if (i % 7 == 0)
            q += "-Missing";
        queries.push_back(q);
    }
    return queries;
}

void BM_HeaderMapLookups(benchmark::State& state)
{
    HeaderMap headers;
    for (const char* name : kNames)
        HeaderHelper::AddHeader(headers, name, "value", true);
    // Built before the loop, so the timing covers the lookups and not the making of strings.
    const std::vector<std::string> queries = Queries();
    for (auto _ : state)
    {
        size_t found = 0;
        for (const std::string& q : queries)
            found += HeaderHelper::GetHeader(headers, q) != nullptr ? 1 : 0;
        // Using the count keeps the compiler from dropping the lookups that feed it.
        benchmark::DoNotOptimize(found);
    }
    // The 1000 has to stay equal to the number of strings Queries returns.
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_HeaderMapLookups);

void BM_Baseline_StdMapNoCaseLookups(benchmark::State& state)
{
    std::map<std::string, std::string, NoCaseLess> headers;
    for (const char* name : kNames)
        headers[name] = "value";
    // The same queries in the same order as BM_HeaderMapLookups, so both maps face the same hits,
    // misses and letter cases.
    const std::vector<std::string> queries = Queries();
    for (auto _ : state)
    {
        size_t found = 0;
        for (const std::string& q : queries)
            found += headers.find(q) != headers.end() ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_Baseline_StdMapNoCaseLookups);
} // namespace
