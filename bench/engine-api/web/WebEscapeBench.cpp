// UrlEncode and UrlDecode of 1 MiB of mixed bytes against a plain
// table-driven escape loop over the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "engine-api/WWW.h"
#include "platform/scriptruntime/ScriptCoroutine.h"
#include "platform/scriptruntime/ScriptText.h"

namespace
{
constexpr size_t kSize = 1 << 20;

struct World
{
    World()
    {
        engine_api::AddEngineApiImageRegistrar();
        const char* argv[] = {""};
        InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
        script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
        // Mostly text with some reserved and high bytes, as form values are.
        std::mt19937 random(11);
        raw.resize(kSize);
        for (auto& b : raw)
        {
            // Values 0 to 11 give a lower-case letter (three quarters of the bytes), 12 and 13 one
            // of five special characters, 14 and 15 any byte at all. The generator's seed is
            // fixed, so every run measures the same input.
            const unsigned pick = random() % 16;
            b = pick < 12 ? uint8_t('a' + random() % 26) : pick < 14 ? uint8_t(" &=%+"[random() % 5]) : uint8_t(random());
        }
        // Read as unsigned bytes so that each character is a valid index from 0 to 255, even where
        // char is signed. The loop below relies on the terminating zero.
        reserved = reinterpret_cast<const uint8_t*>(ZazavEngine::WebTranscoder::kUrlReserved);
        for (size_t i = 0; reserved[i] != 0; ++i)
            escapeTable[reserved[i]] = true;
        // Adds control bytes and everything above 0x7E to the reserved characters: 0x0A and 0xE9
        // are escaped, a letter is not. This also covers byte 0, which the zero-terminated list
        // cannot contain.
        for (int c = 0; c < 256; ++c)
            escapeTable[c] = escapeTable[c] || c < 0x20 || c > 0x7E;
    }
    std::vector<uint8_t> raw;
    const uint8_t* reserved = nullptr;
    bool escapeTable[256] = {};
};
World& TheWorld()
{
    static World world;
    return world;
}

// The new array is not rooted here; a caller that collects while still using it must root it
// first.
script::ArrayOf<uint8_t> ManagedBytes(const std::vector<uint8_t>& v)
{
    auto a = script::ArrayOf<uint8_t>::New(int32_t(v.size()));
    std::memcpy(a.Data(), v.data(), v.size());
    return a;
}

void BM_UrlEncode(benchmark::State& state)
{
    World& w = TheWorld();
    script::ArrayOf<uint8_t> input = ManagedBytes(w.raw);
    // The loop collects after every pass, so the input needs a root to survive into the next one.
    script::Rooted<script::Array> keep(input.Get());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ZazavEngine::WebTranscoder::UrlEncode(input).Get());
        state.PauseTiming();
        script::Collect();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(BM_UrlEncode)->Unit(benchmark::kMillisecond);

void BM_TableEscapeBaseline(benchmark::State& state)
{
    World& w = TheWorld();
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (auto _ : state)
    {
        out.clear();
        // At most a quarter of the bytes are expected to triple, about 1.5 times the input, so
        // double the size leaves room. The capacity survives clear(), so later passes need no
        // allocation.
        out.reserve(w.raw.size() * 2);
        for (uint8_t b : w.raw)
        {
            // Tested before the table, so a space becomes a plus sign even if the reserved list
            // contains it.
            if (b == ' ')
                out.push_back('+');
            else if (w.escapeTable[b])
            {
                out.push_back('%');
                // High half first: 0xE9 is written as %e9.
                out.push_back(kHex[b >> 4]);
                out.push_back(kHex[b & 15]);
            }
            else
                out.push_back(char(b));
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(BM_TableEscapeBaseline)->Unit(benchmark::kMillisecond);

void BM_UrlDecode(benchmark::State& state)
{
    World& w = TheWorld();
    // The encoder's own output is the input here, produced once outside the timed loop.
    script::String* text =
        script::Encoding::get_ASCII()->GetString(ZazavEngine::WebTranscoder::UrlEncode(ManagedBytes(w.raw)));
    script::Rooted<script::String> keep(text);
    script::Encoding* utf8 = script::Encoding::get_UTF8();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ZazavEngine::WebTranscoder::UrlDecode(text, utf8));
        state.PauseTiming();
        script::Collect();
        state.ResumeTiming();
    }
    // Counts the decoded size, not the longer escaped text, so the rate can be compared with the
    // baseline's and with the encoders'.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(BM_UrlDecode)->Unit(benchmark::kMillisecond);

void BM_TableUnescapeBaseline(benchmark::State& state)
{
    World& w = TheWorld();
    // Escaped by the same rules as in BM_TableEscapeBaseline, before timing starts.
    std::string escaped;
    {
        static const char kHex[] = "0123456789abcdef";
        for (uint8_t b : w.raw)
        {
            if (b == ' ')
                escaped.push_back('+');
            else if (w.escapeTable[b])
                escaped += {'%', kHex[b >> 4], kHex[b & 15]};
            else
                escaped.push_back(char(b));
        }
    }
    int8_t digit[256];
    // Every byte begins as -1, meaning not a hex digit; the two loops below then fill in 0 to 9
    // and both letter cases of 10 to 15.
    std::memset(digit, -1, sizeof digit);
    for (int c = 0; c < 10; ++c)
        digit['0' + c] = int8_t(c);
    for (int c = 0; c < 6; ++c)
        digit['a' + c] = digit['A' + c] = int8_t(10 + c);
    std::string out;
    for (auto _ : state)
    {
        out.clear();
        out.reserve(escaped.size());
        for (size_t i = 0; i < escaped.size(); ++i)
        {
            // Unsigned, so bytes above 0x7F compare and copy as 128 to 255.
            const uint8_t c = uint8_t(escaped[i]);
            if (c == '+')
                out.push_back(' ');
            else if (c == '%' && i + 2 < escaped.size() && digit[uint8_t(escaped[i + 1])] >= 0 &&
                     digit[uint8_t(escaped[i + 2])] >= 0)
            {
                // For %e9 this gives 14 * 16 + 9 = 233. The length test comes before the two digit
                // lookups, so neither reads past the end, and a percent sign without two hex
                // digits after it is copied unchanged.
                out.push_back(char(digit[uint8_t(escaped[i + 1])] * 16 + digit[uint8_t(escaped[i + 2])]));
                // Skips the two digits; the loop's own increment steps over the percent sign.
                i += 2;
            }
            else
                out.push_back(char(c));
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(BM_TableUnescapeBaseline)->Unit(benchmark::kMillisecond);
} // namespace
