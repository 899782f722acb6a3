// A bitmap glyph table as a font file could hold it (negative and huge
// sizes and advances, odd kerning lists, duplicate indices), the text
// engine's settings and a text of raw UTF-16 code units (markup cut short,
// lone surrogates, separators) from the bytes, through measuring,
// wrapping, the tail fit and markup stripping. Nothing may trap, hang or
// read outside the text; a wrapped result never holds more of the text's
// visible characters than the text itself.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui-toolkit/GlyphData.h"
#include "ui-toolkit/KiteText.h"

using namespace zz::ui;

namespace
{
struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t U8() { return at < size ? data[at++] : 0; }
    int32_t I16() { return int16_t(uint16_t(U8()) | uint16_t(U8()) << 8); }
    char16_t Unit() { return char16_t(uint16_t(U8()) | uint16_t(U8()) << 8); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in{data, size};
    GlyphTable table;
    const int glyphs = in.U8() % 48;
    for (int i = 0; i < glyphs; ++i)
    {
        // Mostly printable ASCII so texts meet glyphs, sometimes anything.
        const int32_t index = (in.U8() & 1) ? 32 + in.U8() % 95 : int32_t(in.Unit());
        Glyph* g = table.GetGlyph(index, true);
        g->width = in.I16();
        g->height = in.I16();
        g->offsetX = in.I16();
        g->offsetY = in.I16();
        g->advance = in.I16();
        const int kerning = in.U8() % 5;  // odd counts too
        for (int k = 0; k < kerning; ++k)
            g->kerning.push_back(in.I16());
        if (in.U8() & 1)
            g->Trim(in.I16(), in.I16(), in.I16(), in.I16());
    }
    TextFont font;
    font.table = &table;
    KiteText::bitmapFont = &font;
    KiteText::fontSize = in.I16();
    KiteText::fontScale = float(in.I16()) / 64.0f;
    KiteText::characterSpacing = float(in.I16()) / 16.0f;
    KiteText::lineSpacing = float(in.I16()) / 16.0f;
    KiteText::regionWidth = in.I16();
    KiteText::regionHeight = in.I16();
    KiteText::lineLimit = in.I16() % 8;
    const uint8_t flags = in.U8();
    KiteText::parseMarkup = flags & 1;
    KiteText::balanceLines = flags & 2;
    KiteText::ApplySettings();

    std::u16string text;
    while (in.at + 1 < in.size)
        text += in.Unit();

    std::u16string out;
    KiteText::Wrap(text, out, flags & 4);
    KiteText::MeasureText(text);
    KiteText::TailThatFits(text);
    KiteText::StripSymbols(text);
    for (char16_t c : text)
        KiteText::FetchGlyph(c, 'A');
    if (!(flags & 4) && !text.empty())
    {
        size_t visible = 0, visibleOut = 0;
        for (char16_t c : text)
            visible += c != u'\n' && !KiteText::IsSeparator(c);
        for (char16_t c : out)
            visibleOut += c != u'\n' && !KiteText::IsSeparator(c);
        if (visibleOut > visible)
            std::abort();
    }
    KiteText::bitmapFont = nullptr;
    return 0;
}
