// The text engine's engine-font branch: a dynamic font whose answers come
// from the bytes (characters it has or lacks, vertex and texture
// rectangles, advances, flipped glyphs, NaN, infinite and huge metrics,
// a baseline reference that is missing), the settings (size, scale,
// density, spacing, region, line limit) and a text of raw UTF-16 code
// units, through the baseline measurement, measuring, wrapping, the tail
// fit and printing (quads, character points, caret and selection).
// Nothing may trap; printing gives whole quads with a texture coordinate
// and a colour per vertex, every coordinate finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine-api/Color.h"
#include "engine-api/EngineApi.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "ui-toolkit/GrowableList.h"
#include "ui-toolkit/KiteText.h"
#include "ui-toolkit/UiToolkit.h"

using namespace zz::ui;

namespace
{
// Serves as the callback Runtime registers for this image; it opens the engine's image before the
// toolkit classes are registered.
void RegisterFuzzImage(script::ImageBuilder& image)
{
    script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
    RegisterToolkitClasses(image);
}

// The lists live as long as the process and are reused by each input, so whoever fills one must
// clear it first.
struct Runtime
{
    GrowableList<ZazavEngine::Vector3>* positions = nullptr;
    GrowableList<ZazavEngine::Vector3>* selection = nullptr;
    GrowableList<ZazavEngine::Vector2>* uvs = nullptr;
    GrowableList<ZazavEngine::Color32>* colors = nullptr;
    GrowableList<int32_t>* indices = nullptr;
    // Holds a rooted reference to each of the five lists, because later inputs use them again
    // through the raw pointers above.
    std::vector<script::Rooted<script::Object>> keep;
    Runtime()
    {
        engine_api::AddEngineApiImageRegistrar();
        script::AddImageRegistrar("UiTextEngineFontFuzz.dll", &RegisterFuzzImage);
        const char* argv[] = {""};
        script::SetUnhandledExceptionPolicy(0);
        script::SetCommandLine(1, argv);
        script::SetConfigDirectory("/tmp/Managed");
        script::SetDataDirectory("/tmp/Managed");
        script::Initialize("AOT Root Domain");
        script::AssemblyOpen(script::DomainGet(), "UiTextEngineFontFuzz.dll");
        positions = GrowableList<ZazavEngine::Vector3>::New();
        selection = GrowableList<ZazavEngine::Vector3>::New();
        uvs = GrowableList<ZazavEngine::Vector2>::New();
        colors = GrowableList<ZazavEngine::Color32>::New();
        indices = GrowableList<int32_t>::New();
        // The casts give the braced list a single element type; the list pointers have different
        // types and deduction would fail without them.
        for (script::Object* o : {static_cast<script::Object*>(positions), static_cast<script::Object*>(selection),
                                  static_cast<script::Object*>(uvs), static_cast<script::Object*>(colors),
                                  static_cast<script::Object*>(indices)})
            keep.emplace_back(o);
    }
};

// Reads past the end give zeros and leave the position at the end, so a short or empty input still
// yields a full set of settings.
struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t U8() { return at < size ? data[at++] : 0; }
    // The cast to int16_t restores the sign before widening: bytes FF and FF give -1, not 65535.
    int32_t I16() { return int16_t(uint16_t(U8()) | uint16_t(U8()) << 8); }
    char16_t Unit() { return char16_t(uint16_t(U8()) | uint16_t(U8()) << 8); }
    // Mostly small values, sometimes the values a broken font answers.
    float Metric()
    {
        // Four of sixteen selectors give a broken value and consume no further bytes; the other
        // twelve read two more, in steps of an eighth, so 20 becomes 2.5.
        switch (U8() % 16)
        {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return std::numeric_limits<float>::infinity();
        case 2: return -std::numeric_limits<float>::infinity();
        // Finite but close to the float maximum, so merely doubling it overflows to infinity.
        case 3: return 3.0e38f;
        default: return float(I16()) / 8.0f;
        }
    }
};

// The font the bytes describe; the engine's font object is never touched.
std::map<int32_t, ZazavEngine::CharacterInfo> g_Glyphs;

// A missing character returns false and leaves info untouched. The two trailing integers are
// ignored, so a character has the same metrics whatever is passed there.
bool CharacterInfo(ZazavEngine::Font*, int32_t ch, ZazavEngine::CharacterInfo& info, int32_t, int32_t)
{
    auto it = g_Glyphs.find(ch);
    if (it == g_Glyphs.end())
        return false;
    info = it->second;
    return true;
}
// Nothing to load: the glyph table is filled before the text engine runs.
void Request(ZazavEngine::Font*, std::u16string_view, int32_t, int32_t) {}
ZazavEngine::Material* NoMaterial(ZazavEngine::Font*) { return nullptr; }

bool Finite(ZazavEngine::Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

// The bytes are consumed in a fixed order: glyphs, settings, two cursor values, then text from
// whatever remains. Adding, removing or moving a read changes what every saved input means.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Runtime runtime;
    Reader in{data, size};
    g_Glyphs.clear();
    const int glyphs = in.U8() % 48;
    for (int i = 0; i < glyphs; ++i)
    {
        // Mostly printable ASCII and the baseline's ')' and 'A', sometimes anything.
        const uint8_t pick = in.U8();
        // For example, pick 6 has low bits 2, so a next byte of 100 gives 32 + 5 = 37, the percent
        // sign.
        const int32_t ch = (pick & 3) == 0 ? int32_t(in.Unit()) : (pick & 3) == 1 ? u')' : 32 + in.U8() % 95;
        ZazavEngine::CharacterInfo info{};
        info.index = ch;
        // Braces evaluate their elements left to right, which keeps the order of the four reads
        // fixed.
        info.vert = ZazavEngine::Rect{in.Metric(), in.Metric(), in.Metric(), in.Metric()};
        info.uv = ZazavEngine::Rect{in.Metric(), in.Metric(), in.Metric(), in.Metric()};
        info.width = in.Metric();
        info.flipped = in.U8() & 1;
        // A repeated character replaces the earlier entry, so the table can hold fewer glyphs than
        // were read.
        g_Glyphs[ch] = info;
    }
    // Only supplies a non-null address for the font; the three replacement calls below ignore that
    // pointer.
    alignas(std::max_align_t) static unsigned char fontStorage[64];
    KiteText::bitmapFont = nullptr;
    KiteText::engineFont = reinterpret_cast<ZazavEngine::Font*>(fontStorage);
    KiteText::engineFontCalls.getCharacterInfo = &CharacterInfo;
    KiteText::engineFontCalls.requestCharacters = &Request;
    KiteText::engineFontCalls.material = &NoMaterial;
    KiteText::fontSize = in.I16();
    KiteText::fontScale = float(in.I16()) / 64.0f;
    // An even byte gives exactly 1 and skips the two-byte read, which shifts every later field.
    KiteText::densityScale = (in.U8() & 1) ? float(in.I16()) / 64.0f : 1.0f;
    KiteText::baselineFactor = float(in.I16()) / 64.0f;
    KiteText::characterSpacing = float(in.I16()) / 16.0f;
    KiteText::lineSpacing = float(in.I16()) / 16.0f;
    KiteText::regionWidth = in.I16();
    KiteText::regionHeight = in.I16();
    // The remainder keeps the sign, so the range is -7 to 7; -9 gives -1.
    KiteText::lineLimit = in.I16() % 8;
    // Bit 4 is held back for the Wrap call below; alignment takes a byte of its own.
    const uint8_t flags = in.U8();
    KiteText::parseMarkup = flags & 1;
    KiteText::balanceLines = flags & 2;
    KiteText::alignment = static_cast<LineAlignment>(in.U8() % 3);
    KiteText::useGradient = flags & 8;
    KiteText::premultipliedAlpha = flags & 16;
    KiteText::ApplySettings(true);
    // Must hold even when the reference glyphs are absent or their metrics are NaN or infinite.
    if (!std::isfinite(KiteText::baselineOffset))
        std::abort();
    // Either value may be negative, lie past the end of the text, or be greater than the other.
    const int32_t cursorA = in.I16(), cursorB = in.I16();

    std::u16string text;
    // A unit needs two bytes, so an odd last byte is dropped.
    while (in.at + 1 < in.size)
        text += in.Unit();

    std::u16string out;
    // Printing below works on the wrapped result, while measuring and both tail fits take the raw
    // text.
    KiteText::Wrap(text, out, flags & 4);
    KiteText::MeasureText(text);
    KiteText::TailThatFits(text);
    KiteText::FitFromEnd(text);
    runtime.positions->Clear();
    runtime.uvs->Clear();
    runtime.colors->Clear();
    KiteText::PrintText(out, runtime.positions, runtime.uvs, runtime.colors);
    if (runtime.positions->size % 4 != 0 || runtime.uvs->size != runtime.positions->size ||
        runtime.colors->size != runtime.positions->size)
        std::abort();
    // Finite settings and sanitised metrics give finite vertices.
    if (std::isfinite(KiteText::fontScale * KiteText::densityScale))
        for (int32_t i = 0; i < runtime.positions->size; ++i)
            if (!Finite(runtime.positions->buffer[i]))
                std::abort();
    // The list now changes from quad corners to character points, each paired with one entry in
    // indices.
    runtime.positions->Clear();
    runtime.indices->Clear();
    KiteText::PrintCharacterPoints(out, runtime.positions, runtime.indices);
    if (runtime.indices->size != runtime.positions->size)
        std::abort();
    // Needs the points just printed, so it must run before the next clear. The cursor values
    // double as a position here.
    KiteText::FindNearestCharacter(runtime.positions, ZazavEngine::Vector2{float(cursorA), float(cursorB)});
    runtime.positions->Clear();
    runtime.selection->Clear();
    KiteText::PrintCursor(out, cursorA, cursorB, runtime.positions, runtime.selection);
    KiteText::engineFont = nullptr;
    KiteText::engineFontCalls = EngineFontCalls{};
    return 0;
}
