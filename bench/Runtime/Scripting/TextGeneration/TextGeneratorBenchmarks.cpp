// The managed text generator's one-entry cache: a repeated Populate with
// the same text and settings against the uncached populate, both over the
// same fake native generation (a pass over the text's characters).

#include <benchmark/benchmark.h>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "engine-api/TextGenerator.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace
{
using ZazavEngine::Font;
using ZazavEngine::TextGenerationSettings;
using ZazavEngine::TextGenerator;

// Only the address of this variable matters: it serves as a non-null native pointer for both the
// generator and the font.
int g_Native = 0;
void FakeInit(TextGenerator* g)
{
    g->m_Ptr = &g_Native;
}
// FakeInit allocates nothing, so there is nothing to free here.
void FakeDispose(TextGenerator*) {}
// Reports every font as dynamic, whichever one is passed.
int32_t FakeDynamic(Font*)
{
    return 1;
}
// Stands in for the layout: one pass over the characters.
int32_t FakePopulate(TextGenerator*, script::String* text, Font*, const ZazavEngine::Color*, int32_t, float, float,
                     int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, float, float,
                     float, float, int32_t, int32_t, int32_t* error)
{
    const char16_t* chars = script::StringChars(text);
    int32_t sum = 0;
    for (int32_t i = 0; i < script::StringLength(text); ++i)
        sum += chars[i];
    benchmark::DoNotOptimize(sum);
    *error = 0;
    return 1;
}

struct World
{
    // The fakes are bound after the image has registered its classes and before the first Font or
    // TextGenerator is created, so that creation already reaches them.
    World()
    {
        engine_api::AddEngineApiImageRegistrar();
        const char* argv[] = {""};
        InitializeScriptingRuntime("Managed", "Managed", 1, argv);
        script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName); // registers the classes
        script::AddInternalCall("ZazavEngine.TextGenerator::Init", &FakeInit);
        script::AddInternalCall("ZazavEngine.TextGenerator::Dispose_cpp", &FakeDispose);
        script::AddInternalCall("ZazavEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp", &FakePopulate);
        script::AddInternalCall("ZazavEngine.Font::get_dynamic", &FakeDynamic);
        font = static_cast<Font*>(script::ObjectNewOrRaise(script::ClassOf<Font>()));
        font->m_NativePtr = &g_Native; // any live address: the fakes never read it
        // The handle keeps the font alive although only this native struct points to it. The
        // handle value is not kept, so the font stays for the rest of the process; the generator
        // and the text are held the same way.
        script::GCHandleNew(font, false);
        generator = TextGenerator::New();
        script::GCHandleNew(generator, false);
        text = script::StringNew("The quick brown fox jumps over the lazy dog, twice over, for a line of UI text.");
        script::GCHandleNew(text, false);
        // Starts from value-initialized settings and sets only the fields below. Both benchmarks
        // pass this same object, so the settings compare equal from one call to the next.
        settings = TextGenerationSettings{};
        settings.font = font;
        settings.color = ZazavEngine::Color{1, 1, 1, 1};
        settings.fontSize = 14;
        settings.lineSpacing = 1.0f;
        settings.scaleFactor = 1.0f;
        settings.generationExtents = ZazavEngine::Vector2{200, 40};
    }
    Font* font = nullptr;
    TextGenerator* generator = nullptr;
    script::String* text = nullptr;
    TextGenerationSettings settings{};
};

// Both benchmarks share one generator, so whatever it has cached carries over from one to the
// other.
World& GetWorld()
{
    static World world;
    return world;
}

void BM_CachedPopulate(benchmark::State& state)
{
    World& w = GetWorld();
    // Generates once before timing with the same text and settings as the loop, so even the first
    // timed Populate can be answered from the cache whichever benchmark ran before.
    w.generator->PopulateAlways(w.text, w.settings);
    for (auto _ : state)
        benchmark::DoNotOptimize(w.generator->Populate(w.text, w.settings));
}
BENCHMARK(BM_CachedPopulate);

void BM_Baseline_UncachedPopulate(benchmark::State& state)
{
    World& w = GetWorld();
    // PopulateAlways reaches the fake generation on every pass, so the time includes the walk over
    // the text as well as the managed call path.
    for (auto _ : state)
        benchmark::DoNotOptimize(w.generator->PopulateAlways(w.text, w.settings));
}
BENCHMARK(BM_Baseline_UncachedPopulate);
} // namespace
