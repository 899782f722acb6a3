// A bitmap glyph table as a font file could hold it (negative and huge
// sizes and advances, odd kerning lists, duplicate indices), the text
// engine's settings and a text of raw UTF-16 code units (markup cut short,
// lone surrogates, separators) from the bytes, through measuring,
// wrapping, the tail fit, markup stripping and printing (quads, character
// points, caret and selection). Nothing may trap, hang or read outside the
// text; a wrapped result never holds more of the text's visible characters
// than the text itself; printing gives whole quads with a texture
// coordinate and a colour per vertex.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include <algorithm>

#include "engine-api/EngineApi.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "ui-toolkit/GlyphData.h"
#include "ui-toolkit/GrowableList.h"
#include "ui-toolkit/KiteText.h"
#include "ui-toolkit/UiToolkit.h"

using namespace zz::ui;

namespace
{
// The lists printing fills are managed objects: the script runtime with the toolkit's classes.
void RegisterFuzzImage(script::ImageBuilder& image)
{
    script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
    RegisterToolkitClasses(image);
}

struct Runtime
{
    GrowableList<ZazavEngine::Vector3>* positions = nullptr;
    GrowableList<ZazavEngine::Vector3>* selection = nullptr;
    GrowableList<ZazavEngine::Vector2>* uvs = nullptr;
    GrowableList<ZazavEngine::Color32>* colors = nullptr;
    GrowableList<int32_t>* indices = nullptr;
    std::vector<script::Rooted<script::Object>> keep;
    Runtime()
    {
        engine_api::AddEngineApiImageRegistrar();
        script::AddImageRegistrar("UiTextLayoutFuzz.dll", &RegisterFuzzImage);
        const char* argv[] = {""};
        script::SetUnhandledExceptionPolicy(0);
        script::SetCommandLine(1, argv);
        script::SetConfigDirectory("/tmp/Managed");
        script::SetDataDirectory("/tmp/Managed");
        script::Initialize("AOT Root Domain");
        script::AssemblyOpen(script::DomainGet(), "UiTextLayoutFuzz.dll");
        positions = GrowableList<ZazavEngine::Vector3>::New();
        selection = GrowableList<ZazavEngine::Vector3>::New();
        uvs = GrowableList<ZazavEngine::Vector2>::New();
        colors = GrowableList<ZazavEngine::Color32>::New();
        indices = GrowableList<int32_t>::New();
        for (script::Object* o : {static_cast<script::Object*>(positions), static_cast<script::Object*>(selection),
                                  static_cast<script::Object*>(uvs), static_cast<script::Object*>(colors),
                                  static_cast<script::Object*>(indices)})
            keep.emplace_back(o);
    }
};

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
    KiteText::alignment = static_cast<LineAlignment>(in.U8() % 3);
    KiteText::useGradient = flags & 8;
    KiteText::premultipliedAlpha = flags & 16;
    KiteText::ApplySettings();
    const int32_t cursorA = in.I16(), cursorB = in.I16();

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
    static Runtime runtime;
    runtime.positions->Clear();
    runtime.uvs->Clear();
    runtime.colors->Clear();
    KiteText::PrintText(out, runtime.positions, runtime.uvs, runtime.colors);
    if (runtime.positions->size % 4 != 0 || runtime.uvs->size != runtime.positions->size ||
        runtime.colors->size != runtime.positions->size)
        std::abort();
    KiteText::PrintCharacterPoints(out, runtime.positions, runtime.indices);
    if (runtime.indices->size != runtime.positions->size)
        std::abort();
    for (int32_t i = 0; i < runtime.indices->size; ++i)
        if (runtime.indices->buffer[i] < 0 || runtime.indices->buffer[i] >= int32_t(std::max<size_t>(out.size(), 1)))
            std::abort();
    KiteText::FindNearestCharacter(runtime.positions, ZazavEngine::Vector2{float(cursorA), float(cursorB)});
    runtime.positions->Clear();
    runtime.selection->Clear();
    KiteText::PrintCursor(out, cursorA, cursorB, runtime.positions, runtime.selection);
    if (runtime.positions->size > 4 || runtime.selection->size % 2 != 0)
        std::abort();
    KiteText::bitmapFont = nullptr;
    return 0;
}
