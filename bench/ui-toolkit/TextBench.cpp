// Wrapping and measuring a 200-character label over a fixed-advance bitmap
// font, against the glyph lookups alone (the floor the passes stand on).
#include <benchmark/benchmark.h>

#include <string>

#include "ui-toolkit/GlyphData.h"
#include "ui-toolkit/KiteText.h"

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
        text.resize(200);
        KiteText::bitmapFont = &font;
        KiteText::fontSize = 16;
        KiteText::fontScale = 1;
        KiteText::regionWidth = 300;
        KiteText::regionHeight = 1000000;
        KiteText::lineLimit = 0;
        KiteText::parseMarkup = true;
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
} // namespace
