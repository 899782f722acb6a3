// Text layout and the text mesh cache, each beside a baseline in this binary:
//  - a wrapped 1,000-character layout against a loop adding the same
//    characters' advances;
//  - TextMeshGenerator::Get of an unchanged text among 100 entries against a
//    linear compare of their std::u16string keys (counter: generations per
//    lookup, 0 once warm).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Engine state for the layout and text mesh benchmarks. Unlike the glyph benchmarks, they all
// share one font, so glyphs cached by one of them are still there for the next.
struct LayoutWorld
{
    LayoutWorld()
    {
        GetGraphicsCaps().maxTextureSize = 4096;
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        Shader::RegisterClass();
        Material::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        Mesh::RegisterClass();
        RegisterTextModuleClasses();
        FinishTestObjectWorld();
        InitializeTextureState();
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        // The extra parentheses around the first iterator matter: without them this line would
        // declare a function named `file` instead of a vector.
        const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        font = NewTestObject<Font>();
        font->Reset();
        font->SetFontSize(16);
        font->SetTexture(PPtr<Texture>(NewTestObject<Texture2D>()->GetInstanceID()));
        TextRendering::FontState& s = font->GetState();
        s.m_ConvertCase = TextRendering::kDynamicFont;
        s.m_FontData.assign(file.data(), file.data() + file.size());
        s.m_FontNames.push_back(CoreString("DejaVu Sans"));
        // Runs after the font bytes, name and dynamic mode are set, since it has to find them in
        // the state.
        font->AfterLoad(0);
    }
    NullGfxDevice device;
    Font* font = nullptr;
};
LayoutWorld& Layouts()
{
    static LayoutWorld world;
    return world;
}

// Repeats the sentence until there are `count` characters, using the current length as the read
// position. The sentence has 59 characters, so character 59 is again the first 't', and its
// trailing space keeps "wraps" and "the" apart at the seam. The text is plain ASCII, so widening
// each char gives its UTF-16 code.
std::vector<uint16_t> Prose(size_t count)
{
    const std::string words = "the quick brown fox jumps over a lazy dog while text wraps ";
    std::vector<uint16_t> text;
    while (text.size() < count)
        text.push_back(uint16_t(words[text.size() % words.size()]));
    return text;
}

void BM_WrappedLayout1000(benchmark::State& state)
{
    Font* font = Layouts().font;
    const std::vector<uint16_t> text = Prose(1000);
    // Room for four vertices per character plus four more, 4,004 for this text. It is allocated
    // once outside the loop, and every iteration writes into the same array.
    dynamic_array<TextRendering::UIVertex> vertices(4 * text.size() + 4, kMemTempAlloc);
    TextRendering::TextLayoutSettings settings;
    settings.font = font;
    settings.wrapWidth = 300;
    for (auto _ : state)
    {
        // The layout object is built anew in each iteration, so its construction and Prepare are
        // timed along with Run.
        TextRendering::TextLayout layout(text.data(), int32_t(text.size()), settings, vertices);
        layout.Prepare();
        benchmark::DoNotOptimize(layout.Run(nullptr));
    }
}
BENCHMARK(BM_WrappedLayout1000);

void BM_AdvanceSumBaseline(benchmark::State& state)
{
    Font* font = Layouts().font;
    const std::vector<uint16_t> text = Prose(1000);
    TextRendering::FontState& s = font->GetState();
    // Puts the glyphs in the cache before timing starts, so the loop only looks up advances. Size
    // 16 and style 0 have to match the arguments given to GetCharacterAdvance below.
    s.RequestCharacters(text.data(), int32_t(text.size()), 16, 0);
    for (auto _ : state)
    {
        float sum = 0;
        for (uint16_t c : text)
            sum += s.GetCharacterAdvance(c, 16, 0);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_AdvanceSumBaseline);

// Makes 100 distinct labels of equal length: the first letter cycles through the alphabet and the
// second moves on every 26 labels. Label 0 ends in "Aa", label 27 in "Bb" and label 99 in "Vd".
// All share a 13-character prefix, so a comparison can reject none by length and has to read to
// the end of the text.
std::vector<std::u16string> Keys()
{
    std::vector<std::u16string> keys;
    for (int i = 0; i < 100; ++i)
        keys.push_back(u"Label number " + std::u16string(1, char16_t('A' + i % 26)) +
                       std::u16string(1, char16_t('a' + i / 26)));
    return keys;
}

void BM_CachedTextMeshGet(benchmark::State& state)
{
    Font* font = Layouts().font;
    const std::vector<std::u16string> keys = Keys();
    TextRendering::TextMeshRequest r;
    r.font = font;
    for (const std::u16string& k : keys)
    {
        // The request holds a bare pointer into the key's storage, so `keys` must stay alive and
        // unchanged while it is used. The cast only changes the element type, as both are 16-bit
        // code units.
        r.text = reinterpret_cast<const uint16_t*>(k.data());
        r.length = int32_t(k.size());
        TextRendering::TextMeshGenerator::Get(r);
    }
    // Asks for the last label, the one the linear baseline reaches only after comparing all the
    // others.
    const std::u16string& last = keys.back();
    r.text = reinterpret_cast<const uint16_t*>(last.data());
    r.length = int32_t(last.size());
    // Read after all 100 texts have been requested once, so generations from filling the cache are
    // not counted.
    const uint64_t generations = TextRendering::TextMeshGenerator::GetGenerationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(TextRendering::TextMeshGenerator::Get(r));
    state.counters["generations"] =
        double(TextRendering::TextMeshGenerator::GetGenerationCount() - generations) / double(state.iterations());
    // Empties the generator only after the counter has been read, so the 100 entries do not carry
    // over into later benchmarks.
    TextRendering::TextMeshGenerator::Flush();
}
BENCHMARK(BM_CachedTextMeshGet);

void BM_U16StringCompareBaseline(benchmark::State& state)
{
    const std::vector<std::u16string> keys = Keys();
    // A copy with its own buffer, so a match is found by comparing characters and not by meeting
    // the same string object.
    const std::u16string wanted = keys.back();
    for (auto _ : state)
    {
        const std::u16string* found = nullptr;
        for (const std::u16string& k : keys)
            if (k == wanted)
            {
                found = &k;
                break;
            }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_U16StringCompareBaseline);
} // namespace
