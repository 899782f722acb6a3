// The glyph cache's two hot paths, each beside a baseline in this binary:
//  - a repeated request of 200 cached characters against std::lower_bound
//    over the same 200 keys (counters: blocks kept, glyphs rasterised and
//    FreeType allocations per request, all 0 once warm);
//  - packing 2,000 DejaVu Sans glyphs into the texture against FreeType
//    loading and rendering the same glyphs alone.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Blocks live in every engine allocator (its operator new included): a
// change across the loop means the requests kept memory.
int64_t LiveAllocations()
{
    MemoryManager& mm = GetMemoryManager();
    int64_t n = 0;
    for (int i = 0; i < mm.GetAllocatorCount(); ++i)
        n += mm.GetAllocator(i)->GetNumberOfAllocations();
    // The fallback allocator is asked for separately from the indexed ones and may be null, so it
    // joins the sum only when there is one.
    if (mm.GetFallbackAllocator() != nullptr)
        n += mm.GetFallbackAllocator()->GetNumberOfAllocations();
    return n;
}
} // namespace

namespace
{
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Reads the whole file byte for byte through stream iterators. A path that cannot be opened raises
// no error: the vector just comes back empty.
std::vector<char> ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Engine state shared by the glyph benchmarks. The font file is read from disk once, here, and
// NewFont then fills each font from those bytes.
struct World
{
    World()
    {
        GetGraphicsCaps().maxTextureSize = 4096;
        // Both setters get the address of a member, so this object has to outlive all use of the
        // device. The static in TheWorld keeps it alive until the program exits.
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
        // The class registrations have to stay between the Begin and Finish calls, and NewFont can
        // create objects only after they have run.
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        Shader::RegisterClass();
        Material::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        RegisterTextModuleClasses();
        FinishTestObjectWorld();
        InitializeTextureState();
        file = ReadFile(kDejaVuSans);
    }
    // Builds a new font with a texture of its own on each call, so no glyph cached by an earlier
    // benchmark or iteration can be found in it. BM_Pack2000Glyphs relies on this to start every
    // pass cold.
    Font* NewFont()
    {
        Font* font = NewTestObject<Font>();
        font->Reset();
        font->SetFontSize(16);
        // The font is handed its texture as an instance ID wrapped in a PPtr, not as a raw
        // pointer.
        font->SetTexture(PPtr<Texture>(NewTestObject<Texture2D>()->GetInstanceID()));
        TextRendering::FontState& s = font->GetState();
        s.m_ConvertCase = TextRendering::kDynamicFont;
        s.m_FontData.assign(file.data(), file.data() + file.size());
        s.m_FontNames.push_back(CoreString("DejaVu Sans"));
        // Comes last because the font bytes, the name and the dynamic mode have to be in the state
        // before the font is told it has loaded.
        font->AfterLoad(0);
        return font;
    }
    NullGfxDevice device;
    std::vector<char> file;
};
// Built on the first call, so the set-up runs once per process. Both callers make that call
// outside timed code: one before its loop, the other while timing is paused.
World& TheWorld()
{
    static World world;
    return world;
}

// The first `count` codes from 0x21 up that DejaVu Sans has.
std::vector<uint16_t> Codes(size_t count)
{
    // Uses a FreeType library of its own, apart from the engine's, so collecting codes leaves the
    // engine's counters and caches alone. The result is ascending and free of duplicates, and it
    // is shorter than `count` if the font has too few characters, or empty if the face does not
    // open.
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    FT_New_Face(library, kDejaVuSans, 0, &face);
    std::vector<uint16_t> codes;
    for (uint32_t c = 0x21; c < 0xFFFF && codes.size() < count; ++c)
        if (face != nullptr && FT_Get_Char_Index(face, c) != 0)
            codes.push_back(uint16_t(c));
    // The face goes before its library, because closing the library also destroys the faces it
    // still holds and would leave this pointer dangling.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return codes;
}

void BM_RequestCachedCharacters(benchmark::State& state)
{
    Font* font = TheWorld().NewFont();
    const std::vector<uint16_t> codes = Codes(200);
    TextRendering::FontState& s = font->GetState();
    // The first request rasterises and caches the glyphs. The loop must repeat its size 16 and
    // style 0 exactly, or it would ask for different cache entries.
    s.RequestCharacters(codes.data(), int32_t(codes.size()), 16, 0);
    s.RequestCharacters(codes.data(), int32_t(codes.size()), 16, 0); // warm scratch
    // The starting values are taken after both warm-up requests, so the counters show only what
    // the timed requests add.
    const int64_t live = LiveAllocations();
    const uint64_t rasterized = TextRendering::GetRasterizeCount(),
                   ftAllocs = TextRendering::GetFreeTypeAllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.RequestCharacters(codes.data(), int32_t(codes.size()), 16, 0));
    const double n = double(state.iterations());
    // This counter is the total change over the loop, while the next two are divided by the
    // iterations. Five glyphs rasterised in 1,000 requests would show as 0.005.
    state.counters["allocations"] = double(LiveAllocations() - live);
    state.counters["rasterized"] = double(TextRendering::GetRasterizeCount() - rasterized) / n;
    state.counters["freetype_allocations"] = double(TextRendering::GetFreeTypeAllocationCount() - ftAllocs) / n;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(codes.size()));
}
BENCHMARK(BM_RequestCachedCharacters);

// Baseline: the same 200 keys looked up with std::lower_bound in a sorted array.
void BM_LowerBoundBaseline(benchmark::State& state)
{
    const std::vector<uint16_t> codes = Codes(200);
    std::vector<TextRendering::CharacterInfo> table;
    for (uint16_t c : codes)
    {
        // Table entries and the probes in the loop fill the same two fields, index and size, so a
        // probe can match its entry.
        TextRendering::CharacterInfo info;
        info.index = c;
        info.size = 16;
        table.push_back(info);
    }
    // std::lower_bound needs the table ordered by the very comparison it searches with, so the
    // sort uses CharacterKeyLess rather than relying on the codes being ascending.
    std::sort(table.begin(), table.end(), &TextRendering::CharacterKeyLess);
    for (auto _ : state)
    {
        int found = 0;
        for (uint16_t c : codes)
        {
            TextRendering::CharacterInfo key;
            key.index = c;
            key.size = 16;
            auto it = std::lower_bound(table.begin(), table.end(), key, &TextRendering::CharacterKeyLess);
            // lower_bound gives the first entry not less than the key, so a hit also needs the key
            // not to be less than that entry. The end test comes first, since the end iterator
            // must not be dereferenced. With all 200 codes in the table, `found` reaches 200.
            found += it != table.end() && !TextRendering::CharacterKeyLess(key, *it);
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(codes.size()));
}
BENCHMARK(BM_LowerBoundBaseline);

void BM_Pack2000Glyphs(benchmark::State& state)
{
    const std::vector<uint16_t> codes = Codes(2000);
    for (auto _ : state)
    {
        state.PauseTiming();
        // A second request on the same font would find its glyphs cached, so each iteration takes
        // a new one. Creating and destroying it happens while timing is paused, which leaves the
        // request alone in the measurement.
        Font* font = TheWorld().NewFont();
        state.ResumeTiming();
        benchmark::DoNotOptimize(font->GetState().RequestCharacters(codes.data(), int32_t(codes.size()), 16, 0));
        state.PauseTiming();
        DestroySingleObject(font);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(codes.size()));
}
BENCHMARK(BM_Pack2000Glyphs)->Unit(benchmark::kMillisecond);

// Baseline: FreeType loading and rendering the same glyphs, nothing packed.
void BM_FreeTypeLoadCharBaseline(benchmark::State& state)
{
    const std::vector<uint16_t> codes = Codes(2000);
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    FT_New_Face(library, kDejaVuSans, 0, &face);
    // FreeType takes the height in 1/64 points, and a width of 0 means the same as the height. 16
    // * 64 = 1024 is 16 points, which at 72 dpi is 16 pixels, the size BM_Pack2000Glyphs asks for.
    FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
    for (auto _ : state)
        for (uint16_t c : codes)
            benchmark::DoNotOptimize(FT_Load_Char(face, c, FT_LOAD_NO_HINTING | FT_LOAD_RENDER));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(codes.size()));
}
BENCHMARK(BM_FreeTypeLoadCharBaseline)->Unit(benchmark::kMillisecond);
} // namespace
