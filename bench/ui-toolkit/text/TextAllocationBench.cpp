// Measuring a 200-character label with markup over a fixed-advance bitmap
// font allocates nothing beyond its stripped copy of the text: every
// allocation of the binary is counted, against stripping the text alone.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "ui-toolkit/GlyphData.h"
#include "ui-toolkit/KiteText.h"

namespace
{
// Grows with every allocation that goes through operator new, the benchmark library's own
// included, so only the difference between two reads says anything.
std::atomic<long> g_Allocations{0};
}

[[gnu::noinline]] void* operator new(std::size_t size)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, so a request for zero bytes
    // asks for one.
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace
{
using namespace zz::ui;

struct BenchFont
{
    GlyphTable table;
    TextFont font;
    std::u16string text;
    BenchFont()
    {
        // Every printable ASCII character gets the same 10-unit advance, so all glyphs the label
        // needs exist before measuring starts.
        for (int32_t c = 32; c <= 126; ++c)
        {
            Glyph* g = table.GetGlyph(c, true);
            g->width = 9;
            g->height = 16;
            g->advance = 10;
        }
        font.table = &table;
        const std::u16string words = u"the quick brown fox jumps over a lazy dog [FF8000]and[-] ";
        while (text.size() < 200)
            text += words;
        // One round adds 57 characters, so four rounds give 228. The cut to 200 keeps 29
        // characters of the fourth round and ends before its markup, so no tag is split.
        text.resize(200);
        KiteText::bitmapFont = &font;
        KiteText::engineFont = nullptr;
        KiteText::fontSize = 16;
        KiteText::fontScale = 1;
        KiteText::regionWidth = 300;
        KiteText::regionHeight = 1000000;
        KiteText::lineLimit = 0;
        KiteText::parseMarkup = true;
        KiteText::ApplySettings();
    }
    // The setting is static and points at this object's member, so it must not outlive the
    // fixture.
    ~BenchFont() { KiteText::bitmapFont = nullptr; }
};

template <class Work> void CountAllocations(benchmark::State& state, Work work)
{
    long allocations = 0;
    for (auto _ : state)
    {
        // Both reads sit directly around the work, which keeps the harness's allocations out. The
        // counter then divides the sum by the iterations.
        const long before = g_Allocations.load(std::memory_order_relaxed);
        work();
        allocations += g_Allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocations"] = benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
}

void BM_MeasureLabel(benchmark::State& state)
{
    BenchFont f;
    CountAllocations(state, [&] { benchmark::DoNotOptimize(KiteText::MeasureText(f.text)); });
}
BENCHMARK(BM_MeasureLabel);

void BM_StripTextBaseline(benchmark::State& state)
{
    BenchFont f;
    CountAllocations(state, [&] {
        std::u16string stripped = KiteText::StripSymbols(f.text);
        benchmark::DoNotOptimize(stripped.data());
    });
}
BENCHMARK(BM_StripTextBaseline);
} // namespace
