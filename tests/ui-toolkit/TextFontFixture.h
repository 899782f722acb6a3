#pragma once
// A generated fixed-advance bitmap font for the text engine: every
// character of the given ranges is `advance` wide in 16-pixel cells, so
// measured and wrapped texts come out in exact numbers. Resets the text
// engine's settings it touches so tests never see another's values.
#include <memory>
#include <vector>

#include "ui-toolkit/GlyphData.h"
#include "ui-toolkit/KiteText.h"

namespace ui_test
{
struct FixedFont
{
    zz::ui::GlyphTable table;
    std::vector<zz::ui::GlyphSymbol> symbols;
    zz::ui::TextFont font;

    explicit FixedFont(int32_t advance = 10)
    {
        auto add = [&](int32_t from, int32_t to) {
            for (int32_t c = from; c <= to; ++c)
            {
                zz::ui::Glyph* g = table.GetGlyph(c, true);
                g->x = (c % 16) * 16;
                g->y = (c / 16 % 16) * 16;
                g->width = advance;
                g->height = 16;
                g->advance = advance;
            }
        };
        add(32, 126);
        add(0x3041, 0x3096);  // hiragana
        add(0x4E00, 0x4E20);  // a few ideographs
        add(0x3001, 0x3002);  // ideographic comma and full stop
        add(0x00A0, 0x00A0);  // no-break space
        font.table = &table;
        font.symbols = &symbols;
    }

    // Installs the font with default settings, then derives.
    void Use(int32_t regionWidth = 1000000, int32_t regionHeight = 1000000, int32_t lineLimit = 0)
    {
        using zz::ui::KiteText;
        KiteText::bitmapFont = &font;
        KiteText::fontSize = 16;
        KiteText::fontScale = 1;
        KiteText::densityScale = 1;
        KiteText::characterSpacing = 0;
        KiteText::lineSpacing = 0;
        KiteText::parseMarkup = false;
        KiteText::balanceLines = false;
        KiteText::symbolMode = zz::ui::SymbolMode::Off;
        KiteText::premultipliedAlpha = false;
        KiteText::regionWidth = regionWidth;
        KiteText::regionHeight = regionHeight;
        KiteText::lineLimit = lineLimit;
        KiteText::ApplySettings();
    }
    ~FixedFont() { zz::ui::KiteText::bitmapFont = nullptr; }
};
} // namespace ui_test
