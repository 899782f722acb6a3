// The managed text generator over a fake native generation: its one-entry
// cache, the settings' validation against the font, errors, preferred sizes,
// the lazily filled lists and the release of the native generator.

#include <gtest/gtest.h>

#include <string>

#include "engine-api/TextGenerator.h"
#include "tests/engine-api/handles/HandleFakes.h"

namespace
{
using ZazavEngine::Font;
using ZazavEngine::TextGenerationSettings;
using ZazavEngine::TextGenerator;
using engine_api_test::g_EngineLog;

// State shared by the fakes and the tests. A test sets error and dynamic to steer the fakes; the
// rest is what they recorded. The recorded arguments start at -1, so "never generated" differs
// from a generation that was given 0.
struct NativeGeneration
{
    int inits = 0, releases = 0, generations = 0;
    int32_t error = 0;
    bool dynamic = true;
    // What the last generation was given.
    int32_t fontSize = -1, fontStyle = -1, bestFit = -1, horizontal = -1, vertical = -1, updateBounds = -1;
    int vertexReads = 0, characterReads = 0, lineReads = 0;
    // Stays 0 until the first generation, which is what makes the visible count start at -1.
    int32_t characterCount = 0;
};
NativeGeneration g_Native;
int g_NativeGenerator = 0; // the address Init hands out

// Every generator receives the same address, so the pointer tells only whether a native generator
// is held. Which one it is cannot be told, and the tests go by the counts.
void FakeInit(TextGenerator* g)
{
    ++g_Native.inits;
    g->m_Ptr = &g_NativeGenerator;
}
// A generator whose pointer is already null adds nothing, so a second Dispose is harmless to the
// count only if the first one cleared the pointer.
void FakeDispose(TextGenerator* g)
{
    if (g->m_Ptr != nullptr)
        ++g_Native.releases; // the pointer stays: clearing it is the caller's
}
// Vertical comes before horizontal in this list and both are int32_t. Swapping them would still
// compile and would show only in the preferred-size test.
int32_t FakePopulate(TextGenerator*, script::String*, Font*, const ZazavEngine::Color*, int32_t fontSize, float, float,
                     int32_t fontStyle, int32_t, int32_t bestFit, int32_t, int32_t, int32_t vertical, int32_t horizontal,
                     int32_t updateBounds, int32_t, float, float, float, float, int32_t, int32_t, int32_t* error)
{
    ++g_Native.generations;
    g_Native.fontSize = fontSize;
    g_Native.fontStyle = fontStyle;
    g_Native.bestFit = bestFit;
    g_Native.horizontal = horizontal;
    g_Native.vertical = vertical;
    g_Native.updateBounds = updateBounds;
    // Six whatever the text is, so the character count says that a generation took place and
    // nothing about the length of its text.
    g_Native.characterCount = 6;
    *error = g_Native.error;
    // The error is stored through the pointer in both cases; the return value is 1 only for error
    // 0.
    return g_Native.error == 0 ? 1 : 0;
}
// The generated size on overflowing axes with updateBounds, else the extents.
void FakeRectExtents(TextGenerator*, ZazavEngine::Rect* out)
{
    // Depends on the last generation alone. Horizontal overflow with updateBounds gives a width of
    // 120; without that overflow the width is 80, the extent from Settings(). In the same way the
    // height is 30 or 20.
    const bool bounds = g_Native.updateBounds == 1;
    out->m_Width = bounds && g_Native.horizontal == 1 ? 120.0f : 80.0f;
    out->m_Height = bounds && g_Native.vertical == 1 ? 30.0f : 20.0f;
}
// Appends one vertex and clears nothing, so the list's count shows that the read reached the list
// handed in.
void FakeVertices(TextGenerator*, script::Object* list)
{
    ++g_Native.vertexReads;
    static_cast<script::List<ZazavEngine::UIVertex>*>(list)->Add(ZazavEngine::UIVertex{});
}
void FakeCharacters(TextGenerator*, script::Object*)
{
    ++g_Native.characterReads;
}
void FakeLines(TextGenerator*, script::Object*)
{
    ++g_Native.lineReads;
}
int32_t FakeCharacterCount(TextGenerator*)
{
    return g_Native.characterCount;
}
int32_t FakeLineCount(TextGenerator*)
{
    return 1;
}
// Read from the shared state at each call, so a test can turn the same font dynamic halfway
// through.
int32_t FakeDynamic(Font*)
{
    return g_Native.dynamic ? 1 : 0;
}
// Registered both as get_name and as ToString, so a message shows 'Arial' whichever way it obtains
// the font's name.
script::String* FakeName(ZazavEngine::Object*)
{
    return script::StringNew("Arial");
}

class TextGeneratorTest : public handles_test::HandleApiTest
{
protected:
    void SetUp() override
    {
        HandleApiTest::SetUp();
        using script::AddInternalCall;
        AddInternalCall("ZazavEngine.TextGenerator::Init", &FakeInit);
        AddInternalCall("ZazavEngine.TextGenerator::Dispose_cpp", &FakeDispose);
        AddInternalCall("ZazavEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp", &FakePopulate);
        AddInternalCall("ZazavEngine.TextGenerator::INTERNAL_get_rectExtents", &FakeRectExtents);
        AddInternalCall("ZazavEngine.TextGenerator::GetVerticesInternal", &FakeVertices);
        AddInternalCall("ZazavEngine.TextGenerator::GetCharactersInternal", &FakeCharacters);
        AddInternalCall("ZazavEngine.TextGenerator::GetLinesInternal", &FakeLines);
        AddInternalCall("ZazavEngine.TextGenerator::get_characterCount", &FakeCharacterCount);
        AddInternalCall("ZazavEngine.TextGenerator::get_lineCount", &FakeLineCount);
        AddInternalCall("ZazavEngine.Font::get_dynamic", &FakeDynamic);
        AddInternalCall("ZazavEngine.Object::get_name", &FakeName);
        AddInternalCall("ZazavEngine.Object::ToString", &FakeName);
        // The state is global and outlives a test, so each test has to start from fresh counts and
        // default answers.
        g_Native = NativeGeneration{};
        font = Wrapper<Font>();
    }
    // Value initialisation leaves size, style, best fit and both overflow modes at zero, so no
    // override is asked for. Every call returns a new copy, which a test may change without
    // affecting later calls.
    TextGenerationSettings Settings()
    {
        TextGenerationSettings s{};
        s.font = font;
        s.color = ZazavEngine::Color{1, 1, 1, 1};
        s.lineSpacing = 1.0f;
        s.scaleFactor = 1.0f;
        s.generationExtents = ZazavEngine::Vector2{80, 20};
        return s;
    }
    // Counts entries where both type and whole text match. The conditional applies to the complete
    // && expression, so each match adds 1.
    size_t Logged(int32_t type, const std::string& text)
    {
        size_t n = 0;
        for (const auto& e : g_EngineLog)
            n += e.type == type && e.text == text ? 1 : 0;
        return n;
    }
    Font* font = nullptr;
};

constexpr int32_t kError = 0, kWarning = 2;

TEST_F(TextGeneratorTest, TheCacheHoldsTheLastTextAndSettings)
{
    TextGenerator* g = TextGenerator::New();
    // A non-zero error makes the hit visible: the second call must return the remembered 1 without
    // generating again.
    g_Native.error = 1;
    script::String* text = Str("Hello");
    EXPECT_EQ(g->PopulateWithError(text, Settings()), 1);
    // A separate string object with the same characters, so the cache has to compare contents and
    // not references.
    EXPECT_EQ(g->PopulateWithError(Str("Hello"), Settings()), 1);
    EXPECT_EQ(g_Native.generations, 1);
    g_Native.error = 0;

    struct Case
    {
        const char* what;
        void (*change)(TextGenerationSettings&);
        bool hit;
    };
    // The tolerance rows hold values that really differ: 1.0f + 1e-7f is stored as about
    // 1.00000012, not 1. An exact comparison would therefore miss the cache.
    const Case cases[] = {
        {"scale within the tolerance", [](TextGenerationSettings& s) { s.scaleFactor = 1.0f + 1e-7f; }, true},
        {"colour within the tolerance", [](TextGenerationSettings& s) { s.color.g = 1.0f - 1e-7f; }, true},
        {"another generateOutOfBounds", [](TextGenerationSettings& s) { s.generateOutOfBounds = true; }, false},
        {"another scale", [](TextGenerationSettings& s) { s.scaleFactor = 1.01f; }, false},
        {"another pivot", [](TextGenerationSettings& s) { s.pivot.x = 0.5f; }, false},
        {"another font", [](TextGenerationSettings& s) { s.font = nullptr; }, false},
    };
    for (const Case& c : cases)
    {
        // Puts the base text and settings back into the cache, whatever the previous row left
        // there. The count is taken afterwards, so this generation is not part of the row's
        // result.
        g->PopulateAlways(text, Settings());
        const int before = g_Native.generations;
        TextGenerationSettings s = Settings();
        c.change(s);
        g->PopulateWithError(text, s);
        // The row without a font is a miss that still adds no generation, because the missing font
        // ends the call before the native one. Every other miss adds exactly one.
        EXPECT_EQ(g_Native.generations - before, (c.hit || s.font == nullptr) ? 0 : 1) << c.what;
        // A hit leaves the base settings in the cache, while a miss replaces them with the changed
        // ones, even when the font was missing.
        EXPECT_EQ(g->m_LastSettings.Equals(Settings()), c.hit) << c.what;
    }
    // Other text, or an invalidated cache, generates again.
    g->PopulateAlways(text, Settings());
    int before = g_Native.generations;
    g->Populate(Str("Hello!"), Settings());
    EXPECT_EQ(g_Native.generations, before + 1);
    g->Invalidate();
    g->Populate(Str("Hello!"), Settings());
    EXPECT_EQ(g_Native.generations, before + 2);
}

TEST_F(TextGeneratorTest, ANonDynamicFontLosesItsOverridesWithOneWarningEach)
{
    g_Native.dynamic = false;
    TextGenerator* g = TextGenerator::New();
    TextGenerationSettings s = Settings();
    s.fontSize = 14;
    s.fontStyle = 1;
    EXPECT_TRUE(g->Populate(Str("x"), s));
    EXPECT_EQ(g_Native.fontSize, 0);
    EXPECT_EQ(g_Native.fontStyle, 0);
    const std::string sizeWarning =
        "Font size and style overrides are only supported for dynamic fonts. Font 'Arial' is not dynamic.";
    EXPECT_EQ(Logged(kWarning, sizeWarning), 1u);
    EXPECT_EQ(g_EngineLog.size(), 1u);
    // Stops the test before the first entry is read from a log that turned out empty.
    ASSERT_FALSE(g_EngineLog.empty());
    EXPECT_EQ(g_EngineLog[0].context, font);
    // The cache keeps the settings as passed: the same call is a silent hit.
    EXPECT_EQ(g->m_LastSettings.fontSize, 14);
    g->Populate(Str("x"), s);
    // Were the corrected settings cached instead, 14 would be compared with 0, and each repeat
    // would generate and warn again.
    EXPECT_EQ(g_Native.generations, 1);
    EXPECT_EQ(g_EngineLog.size(), 1u);

    // Changing one field makes this a miss, so the size warning is logged again along with the new
    // one. The log was not cleared, hence a total of two below.
    s.resizeTextForBestFit = true;
    g->Populate(Str("x"), s);
    EXPECT_EQ(g_Native.bestFit, 0);
    EXPECT_EQ(Logged(kWarning, "BestFit is only supported for dynamic fonts. Font 'Arial' is not dynamic."), 1u);
    EXPECT_EQ(Logged(kWarning, sizeWarning), 2u);

    // A dynamic font keeps them.
    g_Native.dynamic = true;
    g_EngineLog.clear();
    // Text and settings equal the cached ones, so Populate would be a hit and never reach the font
    // check. PopulateAlways goes past the cache.
    g->PopulateAlways(Str("x"), s);
    EXPECT_EQ(g_Native.fontSize, 14);
    EXPECT_EQ(g_Native.bestFit, 1);
    EXPECT_TRUE(g_EngineLog.empty());
}

TEST_F(TextGeneratorTest, ErrorsOfTheGenerationAndOfAMissingFont)
{
    TextGenerator* g = TextGenerator::New();
    TextGenerationSettings none = Settings();
    none.font = nullptr;
    EXPECT_EQ(g->PopulateWithError(Str("x"), none), ZazavEngine::kTextGenerationErrorNoFont);
    EXPECT_EQ(g_Native.generations, 0);
    EXPECT_FALSE(g->PopulateWithErrors(Str("x"), none, nullptr));
    EXPECT_TRUE(g_EngineLog.empty()) << "no font is no message";
    // The same for a destroyed font.
    font->m_NativePtr = nullptr;
    EXPECT_EQ(g->PopulateAlways(Str("x"), Settings()), ZazavEngine::kTextGenerationErrorNoFont);
    EXPECT_EQ(g_Native.generations, 0);
    // Any non-null address makes the wrapper count as live again; the fakes of this file never
    // look at what it points to.
    font->m_NativePtr = this;

    g_Native.error = 3;
    // Each call from here uses a new text, since "x" with these settings is cached together with
    // its missing-font error. The code 3 is 1 and 2 combined, and it yields two messages from one
    // generation.
    EXPECT_FALSE(g->PopulateWithErrors(Str("y"), Settings(), font));
    EXPECT_EQ(Logged(kError, "Font 'Arial' is not dynamic, which is required to override its size"), 1u);
    EXPECT_EQ(Logged(kError, "Font 'Arial' is not dynamic, which is required to override its style"), 1u);
    g_Native.error = 0;
    EXPECT_TRUE(g->PopulateWithErrors(Str("z"), Settings(), font));
    EXPECT_EQ(g_EngineLog.size(), 2u);
}

TEST_F(TextGeneratorTest, PreferredSizesOverflowTheirAxesThroughTheCache)
{
    TextGenerator* g = TextGenerator::New();
    // The width comes from a generation with both axes overflowing and bounds updated, although
    // Settings() asks for neither: the fake then reports 120 and not 80.
    EXPECT_EQ(g->GetPreferredWidth(Str("x"), Settings()), 120.0f);
    EXPECT_EQ(g_Native.horizontal, 1);
    EXPECT_EQ(g_Native.vertical, 1);
    EXPECT_EQ(g_Native.updateBounds, 1);
    EXPECT_EQ(g->GetPreferredWidth(Str("x"), Settings()), 120.0f);
    EXPECT_EQ(g_Native.generations, 1);

    // The height leaves the horizontal mode as passed, so its settings differ from those cached
    // for the width. That costs a second generation and gives 80 by 30.
    EXPECT_EQ(g->GetPreferredHeight(Str("x"), Settings()), 30.0f);
    EXPECT_EQ(g_Native.horizontal, 0) << "the horizontal overflow is the caller's";
    EXPECT_EQ(g_Native.vertical, 1);
    EXPECT_EQ(g->get_rectExtents().m_Width, 80.0f);
    EXPECT_EQ(g_Native.generations, 2);
}

TEST_F(TextGeneratorTest, ListsAreMadeOnceAndFilledOnTheirFirstReadAfterAGeneration)
{
    TextGenerator* g = TextGenerator::New();
    // The default sizes correspond to 50 characters: 51 entries with one to spare, and four
    // vertices for each, 51 x 4 = 204. With 9 characters the vertex list has (9 + 1) x 4 = 40.
    EXPECT_EQ(g->m_Verts->_items.Length(), 204);
    EXPECT_EQ(g->m_Characters->_items.Length(), 51);
    EXPECT_EQ(g->m_Lines->_items.Length(), 20);
    EXPECT_EQ(TextGenerator::New(9)->m_Verts->_items.Length(), 40);
    EXPECT_EQ(g->get_characterCountVisible(), -1);

    g->Populate(Str("abcdef"), Settings());
    // One less than the generated count, 6 - 1; before any generation the same step gave 0 - 1 =
    // -1.
    EXPECT_EQ(g->get_characterCountVisible(), 5);
    script::List<ZazavEngine::UIVertex>* verts = g->get_verts();
    // The getter returns the generator's own list and not a copy. A list kept by a caller is
    // therefore the one refilled after the next generation.
    EXPECT_EQ(verts, g->m_Verts);
    g->get_verts();
    g->get_characters();
    g->get_lines();
    g->get_lines();
    EXPECT_EQ(g_Native.vertexReads, 1);
    EXPECT_EQ(g_Native.characterReads, 1);
    EXPECT_EQ(g_Native.lineReads, 1);
    EXPECT_EQ(verts->get_Count(), 1);

    // A cache hit leaves them current; a new generation does not.
    g->Populate(Str("abcdef"), Settings());
    g->get_verts();
    EXPECT_EQ(g_Native.vertexReads, 1);
    g->Populate(Str("abc"), Settings());
    EXPECT_EQ(g->get_verts(), verts);
    g->get_characters();
    EXPECT_EQ(g_Native.vertexReads, 2);
    EXPECT_EQ(g_Native.characterReads, 2);
    // The lines were not asked for since the last generation, so they were not fetched again: each
    // list is tracked by itself.
    EXPECT_EQ(g_Native.lineReads, 1);
}

TEST_F(TextGeneratorTest, TheNativeGeneratorIsReleasedOnce)
{
    TextGenerator* disposed = TextGenerator::New();
    EXPECT_EQ(g_Native.inits, 1);
    disposed->Dispose();
    EXPECT_EQ(g_Native.releases, 1);
    // The fake leaves the pointer alone, so a null here was written by Dispose itself.
    EXPECT_EQ(disposed->m_Ptr, nullptr);
    disposed->Dispose();
    EXPECT_EQ(g_Native.releases, 1);
    TextGenerator::New(); // never disposed
    // Drops the reference to the disposed generator too. Collecting it must add no release, so the
    // total of 2 is one from Dispose and one from the generator that was never disposed.
    disposed = nullptr;
    script::Collect();
    EXPECT_EQ(g_Native.releases, 2);
    script::Collect();
    EXPECT_EQ(g_Native.releases, 2);
}

TEST_F(TextGeneratorTest, TheRecordsCannotBeMarshalledWhole)
{
    TextGenerationSettings s = Settings();
    ZazavEngine::TextGenerationSettingsNative native;
    EXPECT_EQ(engine_api_test::MessageOf(
                  engine_api_test::Raised([&] { ZazavEngine::TextGenerationSettings_ToNative(s, native); })),
              "Cannot marshal field 'font' of type 'TextGenerationSettings': Reference type field marshaling is not "
              "supported.");
    TextGenerator* g = TextGenerator::New();
    ZazavEngine::TextGeneratorNative generatorNative;
    EXPECT_EQ(engine_api_test::MessageOf(
                  engine_api_test::Raised([&] { ZazavEngine::TextGenerator_ToNative(*g, generatorNative); })),
              "Cannot marshal field 'm_LastSettings' of type 'TextGenerator'.");
    // Boxed equality compares the records.
    EXPECT_TRUE(s.EqualsBoxed(script::Box(script::ClassOf<TextGenerationSettings>(), &s)));
    // Null compares unequal without raising an exception.
    EXPECT_FALSE(s.EqualsBoxed(nullptr));
}
} // namespace
