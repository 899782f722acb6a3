// A cached TextGenerator.Populate (the same text and settings again: the
// one-entry cache answers) against PopulateAlways, which calls the native
// generation every time. Both use the same fake generation: four vertices
// per character written to a buffer, as a glyph layout would.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "engine-api/TextGenerator.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace
{
using ZazavEngine::Font;
using ZazavEngine::TextGenerationSettings;
using ZazavEngine::TextGenerator;

// Only its address is used, as a non-null native pointer for both the generator and the font.
int g_NativeGenerator = 0;
// Kept between calls, so repeating a text of the same length reuses the storage and the generation
// cost is mostly the vertex writes.
std::vector<float> g_Vertices;
int64_t g_Generations = 0;

void FakeInit(TextGenerator* g)
{
    g->m_Ptr = &g_NativeGenerator;
}
void FakeDispose(TextGenerator*) {}
// Lays the characters out left to right on one line. Each takes 16 floats: four corners of x, y
// and a 0-or-1 corner coordinate pair. Only the text, font size and scale affect the result. An
// empty text resizes the buffer to nothing and skips the loop.
int32_t FakePopulate(TextGenerator*, script::String* text, Font*, const ZazavEngine::Color*, int32_t fontSize, float scale,
                     float, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, float, float,
                     float, float, int32_t, int32_t, int32_t* error)
{
    ++g_Generations;
    const int32_t length = text->Length();
    g_Vertices.resize(size_t(length) * 16);
    float x = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        // The character code picks a width from 4 to 10 units at size 14 and scale 1: 'a' is 97,
        // 97 % 7 is 6, so it advances 10.
        const float advance = float(text->Chars()[i] % 7 + 4) * scale * float(fontSize) / 14.0f;
        float* v = &g_Vertices[size_t(i) * 16];
        const float quad[16] = {x, 0, 0, 0, x + advance, 0, 1, 0, x + advance, 14, 1, 1, x, 14, 0, 1};
        for (int k = 0; k < 16; ++k)
            v[k] = quad[k];
        x += advance;
    }
    *error = 0;
    // Together with the zero error code this reports success for every text.
    return 1;
}
// Answers 1 for every font without reading the argument.
int32_t FakeDynamic(Font*)
{
    return 1;
}

struct World
{
    World()
    {
        engine_api::AddEngineApiImageRegistrar();
        const char* argv[] = {""};
        InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
        script::AddInternalCall("ZazavEngine.TextGenerator::Init", &FakeInit);
        script::AddInternalCall("ZazavEngine.TextGenerator::Dispose_cpp", &FakeDispose);
        script::AddInternalCall("ZazavEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp", &FakePopulate);
        script::AddInternalCall("ZazavEngine.Font::get_dynamic", &FakeDynamic);
        script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
        font = static_cast<Font*>(script::ObjectNew(script::ClassOf<Font>()));
        // The font comes straight from ObjectNew, so its native pointer is set by hand; a
        // generator gets its own through FakeInit.
        font->m_NativePtr = &g_NativeGenerator;
        generator = TextGenerator::New();
        text = script::StringNew("Round 3: the fighter in red takes 24 damage");
        // The three handles are never freed: the raw pointers beside them are used by the
        // benchmarks until the process ends.
        fontRoot = script::GCHandleNew(font, false);
        generatorRoot = script::GCHandleNew(generator, false);
        textRoot = script::GCHandleNew(text, false);
    }
    // Fields not set below keep their value-initialized defaults. Every call builds equal
    // settings, which the cached benchmark depends on: a differing field would make it a different
    // request.
    TextGenerationSettings Settings() const
    {
        TextGenerationSettings s{};
        s.font = font;
        s.color = ZazavEngine::Color{1, 1, 1, 1};
        s.lineSpacing = 1.0f;
        s.scaleFactor = 1.0f;
        s.generationExtents = ZazavEngine::Vector2{320, 40};
        return s;
    }
    Font* font = nullptr;
    TextGenerator* generator = nullptr;
    script::String* text = nullptr;
    script::GCHandle fontRoot = 0, generatorRoot = 0, textRoot = 0;
};
World& TheWorld()
{
    static World world;
    return world;
}

// The counter is a total, not a rate. With the cache answering repeats it should be at most 1
// however many iterations run, and can be 0 when an earlier run already filled the shared
// generator's cache. A total that grows with the iterations means the cache is being missed.
void BM_CachedPopulate(benchmark::State& state)
{
    World& w = TheWorld();
    const TextGenerationSettings settings = w.Settings();
    g_Generations = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(w.generator->Populate(w.text, settings));
    state.counters["generations"] = double(g_Generations);
}
BENCHMARK(BM_CachedPopulate);

// Uses the same generator, text and settings as the cached benchmark, so the difference in time is
// what the cache saves.
void BM_UncachedPopulateBaseline(benchmark::State& state)
{
    World& w = TheWorld();
    const TextGenerationSettings settings = w.Settings();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.generator->PopulateAlways(w.text, settings));
}
BENCHMARK(BM_UncachedPopulateBaseline);
} // namespace
