// UTF8ToUTF16 of 1 MiB of mixed text (ASCII, Latin, CJK, emoji) against
// glibc's mbstowcs of the same bytes in a UTF-8 locale.
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Utilities/ConvertUTF.h"

namespace
{
const size_t kTextBytes = 1 << 20;

std::string MakeText()
{
    const char* const pieces[] = {"Player one ", "wins the round. ", "\xC3\xA9t\xC3\xA9 ", "\xE6\x88\xA6\xE9\x97\x98 ",
                                  "\xF0\x9F\x8F\x86 "};
    std::string text;
    uint32_t x = 234;
    // The longest piece is 16 bytes, so a pass that starts at most 17 bytes short of kTextBytes
    // ends at least 1 byte short of it: the text never passes 1 MiB.
    while (text.size() < kTextBytes - 16)
    {
        // The multiply and add wrap modulo 2^32, and the fixed seed gives the same text on every
        // run. The top byte picks the piece.
        x = x * 1664525u + 1013904223u;
        text += pieces[(x >> 24) % 5];
    }
    return text;
}

const std::string& Text()
{
    static const std::string text = MakeText();
    return text;
}

void BM_UTF8ToUTF16(benchmark::State& state)
{
    const std::string& text = Text();
    // One unit per input byte is enough: sequences of 1 to 3 bytes give one UTF-16 unit, and 4
    // bytes give a surrogate pair.
    std::vector<uint16_t> out(text.size());
    for (auto _ : state)
    {
        size_t count = 0;
        benchmark::DoNotOptimize(UTF8ToUTF16(text.data(), text.size(), out.data(), &count));
        benchmark::DoNotOptimize(count);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_UTF8ToUTF16);

void BM_Baseline_mbstowcs(benchmark::State& state)
{
    // mbstowcs decodes by the current LC_CTYPE, so the locale has to be set before the loop.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
    {
        state.SkipWithError("no C.UTF-8 locale");
        return;
    }
    const std::string& text = Text();
    // The extra element leaves room for the terminating null.
    std::vector<wchar_t> out(text.size() + 1);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(std::mbstowcs(out.data(), text.c_str(), out.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Baseline_mbstowcs);
} // namespace
