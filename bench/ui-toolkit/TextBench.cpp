// Wrapping, measuring and printing a 200-character label over a
// fixed-advance bitmap font, against the glyph lookups alone (the floor the
// passes stand on).
#include <benchmark/benchmark.h>

#include <string>

#include "ui-toolkit/GlyphData.h"
#include "ui-toolkit/GrowableList.h"
#include "ui-toolkit/KiteText.h"

// Times wrapping, measuring and printing one 200-character label, and two loops that only fetch
// glyph data for the same characters. KiteText takes its font and layout settings from static
// state, so each benchmark builds a BenchFont to set them and clears the font pointer before that
// object goes away. Printing also needs script lists, so it alone starts the script runtime,
// through the function declared here and defined with the toolkit benchmarks.
void EnsureToolkitBenchWorld();

namespace
{
using namespace zz::ui;

// font points at table and KiteText at font, both inside this object, so a copied or moved
// BenchFont would leave those pointers aimed at the old one.
struct BenchFont
{
    GlyphTable table;
    TextFont font;
    std::u16string text;
    BenchFont()
    {
        // Codes 32 to 126 are the printable ASCII characters, which covers all the text below;
        // passing true makes GetGlyph create the missing entry.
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
        // The phrase has 57 characters, so the loop stops at 228 and this cuts to 200. Three whole
        // copies remain plus 29 characters of a fourth, which end at "ove", so no colour tag is
        // cut in half.
        text.resize(200);
        KiteText::bitmapFont = &font;
        KiteText::fontSize = 16;
        KiteText::fontScale = 1;
        KiteText::regionWidth = 300;
        KiteText::regionHeight = 1000000;
        KiteText::lineLimit = 0;
        KiteText::parseMarkup = true;
        // Called once the static settings above are all assigned, since it works from them.
        KiteText::ApplySettings();
    }
};

void BM_WrapLabel(benchmark::State& state)
{
    BenchFont f;
    std::u16string out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(KiteText::Wrap(f.text, out));
        benchmark::DoNotOptimize(out.data());
    }
    KiteText::bitmapFont = nullptr;
}
BENCHMARK(BM_WrapLabel);

void BM_MeasureLabel(benchmark::State& state)
{
    BenchFont f;
    for (auto _ : state)
        benchmark::DoNotOptimize(KiteText::MeasureText(f.text));
    KiteText::bitmapFont = nullptr;
}
BENCHMARK(BM_MeasureLabel);

void BM_GlyphLookupsBaseline(benchmark::State& state)
{
    BenchFont f;
    for (auto _ : state)
    {
        float sum = 0;
        int32_t previous = 0;
        // Markup is not parsed here, so the characters of the colour tags are looked up like the
        // others.
        for (char16_t c : f.text)
        {
            sum += KiteText::MeasureGlyph(c, previous);
            previous = c;
        }
        benchmark::DoNotOptimize(sum);
    }
    KiteText::bitmapFont = nullptr;
}
BENCHMARK(BM_GlyphLookupsBaseline);

// The wrapped label printed into lists kept between rounds (no allocation
// once they have grown).
void BM_PrintLabel(benchmark::State& state)
{
    // Has to come before the lists, which are script objects and need a running runtime.
    EnsureToolkitBenchWorld();
    BenchFont f;
    std::u16string wrapped;
    KiteText::Wrap(f.text, wrapped);
    script::Rooted<GrowableList<ZazavEngine::Vector3>> v(GrowableList<ZazavEngine::Vector3>::New());
    script::Rooted<GrowableList<ZazavEngine::Vector2>> u(GrowableList<ZazavEngine::Vector2>::New());
    script::Rooted<GrowableList<ZazavEngine::Color32>> c(GrowableList<ZazavEngine::Color32>::New());
    for (auto _ : state)
    {
        v->Clear();
        u->Clear();
        c->Clear();
        KiteText::PrintText(wrapped, v.Get(), u.Get(), c.Get());
        benchmark::DoNotOptimize(v->buffer.Data());
    }
    // The lists are cleared before each print, so this is the vertex count of one label and not a
    // running total.
    state.counters["vertices"] = double(v->size);
    KiteText::bitmapFont = nullptr;
}
BENCHMARK(BM_PrintLabel);

// Baseline: one shared glyph record fetched per character, its corners summed.
void BM_FetchGlyphsBaseline(benchmark::State& state)
{
    BenchFont f;
    for (auto _ : state)
    {
        float sum = 0;
        int32_t previous = 0;
        for (char16_t ch : f.text)
        {
            // FetchGlyph may return null for a character; it then adds nothing, but still becomes
            // previous for the next one.
            if (GlyphQuad* g = KiteText::FetchGlyph(ch, previous))
                sum += g->corner1.x + g->corner0.y + g->advance;
            previous = ch;
        }
        benchmark::DoNotOptimize(sum);
    }
    KiteText::bitmapFont = nullptr;
}
BENCHMARK(BM_FetchGlyphsBaseline);
} // namespace
