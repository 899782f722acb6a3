/*
 * Tests the script-side Font and TextGenerator against their native counterparts, mostly by
 * calling through managed wrappers in a live scripting runtime. For each test the fixture builds
 * an object world, starts the runtime and loads one assembly, and TearDown destroys the objects
 * before the runtime that their wrappers live in. Fonts are made natively from a real font file,
 * wrapped, and then queried or laid out from the managed side. Rebuild listeners append to the
 * shared g_Calls list, so the order of notifications can be compared as a plain list of strings.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextGeneratorCache.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "engine-api/EngineApi.h"
#include "engine-api/Font.h"
#include "engine-api/TextGenerator.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
const char* const kLiberationSansPath = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// A path that can't be opened gives an empty vector instead of an error, because the stream
// iterator is then at its end from the start. BuiltinLikeFont checks for that case.
std::vector<char> ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Utf8(script::String* text)
{
    return std::string(ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(text)).c_str());
}

// The listeners are handed over as raw function pointers and so can't capture anything; this
// global is their only way to report back to a test.
std::vector<std::string> g_Calls;
void ListenerA(ZazavEngine::Font*)
{
    g_Calls.push_back("A");
}
void ListenerB(ZazavEngine::Font*)
{
    g_Calls.push_back("B");
}
// Records its call before raising, so "A!" in the list proves that the listener was entered even
// though it never returns normally.
void RaisingA(ZazavEngine::Font*)
{
    g_Calls.push_back("A!");
    script::RaiseInvalidOperation("listener failed");
}
// Takes no font, unlike the listeners above, and is wrapped with s_RebuildCallbackClass instead of
// s_TextureRebuiltClass.
void CallbackC()
{
    g_Calls.push_back("C");
}

class FontBindings : public testing::Test
{
public:
    void SetUp() override
    {
        // The capabilities are shared by the whole process. The old limit is kept for TearDown,
        // and 4096 gives every test here the same ceiling whatever ran earlier.
        savedLimit = GetGraphicsCaps().maxTextureSize;
        GetGraphicsCaps().maxTextureSize = 4096;
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        Shader::RegisterClass();
        Material::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        RegisterScriptingEngineClasses();
        RegisterTextModuleClasses();
        FinishTestObjectWorld();
        InitializeTextureState();
        // SetUp runs once per test, but the registrar must be added only once per process, hence
        // the static flag.
        static std::once_flag once;
        std::call_once(once, [] { engine_api::AddEngineApiImageRegistrar(); });
        const char* argv[] = {""};
        // A fatal failure here ends SetUp and skips the test body, yet TearDown still runs.
        // managerID is then still 0 and manager still null, so TearDown must not rely on the
        // manager existing.
        ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));
        manager = NewTestObject<MonoManager>();
        manager->m_AssemblyNames = {CoreString("ZazavEngine.dll")};
        {
            // The inner scope ends this capture when loading is over, so it doesn't overlap the
            // captures that tests open for their own messages.
            LogCapture quiet;
            manager->AfterLoad(0);
            GetCommonScriptingClasses();
        }
        // The ID is kept because the pointer can't tell TearDown whether the manager is still
        // alive after DestroyAllTestObjects.
        managerID = manager->GetInstanceID();
        g_Calls.clear();
        // The event is static and outlives the fixture. It is cleared here and again in TearDown,
        // so that no delegate of a runtime that has ended is left for the next test to call.
        ZazavEngine::Font::s_TextureRebuilt = nullptr;
    }
    void TearDown() override
    {
        ZazavEngine::Font::s_TextureRebuilt = nullptr;
        DestroyAllTestObjects();
        // Looking the manager up by ID avoids destroying it twice if the call above already did
        // so. It has to go before the runtime is cleaned up.
        if (Object* live = instance_id_map_detail::FindLive(managerID))
            DestroySingleObject(live);
        CleanupScriptingRuntime();
        CleanupTextureState();
        EndTestObjectWorld();
        GetGraphicsCaps().maxTextureSize = savedLimit;
    }
    int32_t savedLimit = 0;
    MonoManager* manager = nullptr;
    int32_t managerID = 0;

    // The built-in font as the sample data writes it: dynamic, size 16,
    // named "Arial", embedding Liberation Sans.
    Font* BuiltinLikeFont()
    {
        Font* font = NewTestObject<Font>();
        font->Reset();
        font->SetName("Arial");
        font->SetFontSize(16);
        font->SetTexture(PPtr<Texture>(NewTestObject<Texture2D>()->GetInstanceID()));
        const std::vector<char> file = ReadFile(kLiberationSansPath);
        // EXPECT is used because ASSERT macros return without a value and so don't compile in a
        // function that returns a Font*.
        EXPECT_FALSE(file.empty());
        // The state is filled in directly and must be complete before AfterLoad, the step that
        // turns the stored bytes and names into a usable font.
        TextRendering::FontState& s = font->GetState();
        s.m_ConvertCase = TextRendering::kDynamicFont;
        s.m_FontData.assign(file.data(), file.data() + file.size());
        s.m_FontNames.push_back(CoreString("Arial"));
        font->AfterLoad(0);
        return font;
    }
    // The cast keeps a null wrapper null, so a test can check the result before calling through
    // it.
    ZazavEngine::Font* Managed(Font* font)
    {
        return reinterpret_cast<ZazavEngine::Font*>(ScriptingWrapperFor(font));
    }
};
} // namespace

TEST_F(FontBindings, QueriesThroughTheManagedWrapper)
{
    Font* native = BuiltinLikeFont();
    ZazavEngine::Font* font = Managed(native);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->get_dynamic());
    EXPECT_EQ(font->get_fontSize(), 16);
    // 32 is the space, the first printable character; 31 is the last control code before it.
    EXPECT_TRUE(font->HasCharacter(32));
    EXPECT_FALSE(font->HasCharacter(31));
    // Only "Arial" was stored in m_FontNames. The embedded font's own family name is reported as
    // well, and comes first.
    script::ArrayOf<script::String*> names = font->get_fontNames();
    ASSERT_EQ(names.Length(), 2);
    EXPECT_EQ(Utf8(names[0]), "Liberation Sans");
    EXPECT_EQ(Utf8(names[1]), "Arial");
    EXPECT_EQ(font->get_material(), nullptr); // none stored

    ZazavEngine::CharacterInfo info{};
    // 77 is a marker that differs from both 0 and 'Z' (90), so any write to the struct by the
    // failed lookup would show. The lookup fails because no character has been requested yet.
    info.index = 77;
    EXPECT_FALSE(font->GetCharacterInfo('Z', info, 0));
    EXPECT_EQ(info.index, 77); // untouched
    // Size 0 selects the font's own size, 16 here. Request and lookup must pass the same value for
    // the glyph to be found.
    font->RequestCharactersInTexture(script::StringNew("Zazav 0123"), 0);
    ASSERT_TRUE(font->GetCharacterInfo('Z', info, 0));
    EXPECT_EQ(info.index, 'Z');
    EXPECT_EQ(info.size, 0); // the size asked, not the glyph's 16
    EXPECT_GT(info.width, 0);
    EXPECT_GT(info.uv.m_Width, 0);
    // Advance at 32 after a request at 32 is FreeType's, rounded.
    font->RequestCharactersInTexture(script::StringNew("Z"), 32, ZazavEngine::FontStyle::Bold);
    ZazavEngine::CharacterInfo bold{};
    ASSERT_TRUE(font->GetCharacterInfo('Z', bold, 32, ZazavEngine::FontStyle::Bold));
    EXPECT_EQ(bold.style, 1);
    EXPECT_EQ(bold.size, 32);
}

TEST_F(FontBindings, FindCharacterAtWidth)
{
    Font* font = BuiltinLikeFont();
    TextRendering::TextRenderingModule module;
    const std::u16string abc = u"abc";
    // Both types are 16 bits wide, so the characters can be read in place; abc has to outlive
    // units.
    const uint16_t* units = reinterpret_cast<const uint16_t*>(abc.data());
    // With no characters the answer is 0 however much width is offered.
    EXPECT_EQ(module.FindCharacterAtWidth(*font, units, 0, 16, 0, 100), 0);
    // The advance depends on the font file, so it is measured instead of written as a number. The
    // request comes first, so that the glyph exists when its advance is read.
    const float a = [&] {
        font->GetState().RequestCharacters(units, 1, 16, 0);
        return font->GetState().GetCharacterAdvance('a', 16, 0);
    }();
    ASSERT_GT(a, 0);
    // The result is the position reached within the width. Width 0 gives 0, a width of exactly one
    // advance already gives 1, and a width beyond the whole text gives its length, 3.
    EXPECT_EQ(module.FindCharacterAtWidth(*font, units, 3, 16, 0, 0), 0);
    EXPECT_EQ(module.FindCharacterAtWidth(*font, units, 3, 16, 0, a), 1);
    EXPECT_EQ(module.FindCharacterAtWidth(*font, units, 3, 16, 0, 1000), 3);
    // Measured at the size it requests, not only at the font's own.
    EXPECT_EQ(module.FindCharacterAtWidth(*font, units, 3, 40, 1, 1000), 3);
    // 9 is the tab, which the font can't show. One such unit makes the whole result -1, although
    // the 'a' before it could be measured.
    const uint16_t control[] = {'a', 9, 'b'};
    EXPECT_EQ(module.FindCharacterAtWidth(*font, control, 3, 16, 0, 1000), -1);
}

TEST_F(FontBindings, RebuiltNotificationsRunListenersThenTheFontsCallback)
{
    Font* native = BuiltinLikeFont();
    ZazavEngine::Font* font = Managed(native);
    ASSERT_NE(ZazavEngine::Font::s_TextureRebuiltClass, nullptr);
    // Both delegates are kept in variables because the removal further down has to pass the same
    // ones.
    script::Delegate* a = script::DelegateFromFunctionPointer(ZazavEngine::Font::s_TextureRebuiltClass,
                                                              reinterpret_cast<const void*>(&ListenerA));
    script::Delegate* b = script::DelegateFromFunctionPointer(ZazavEngine::Font::s_TextureRebuiltClass,
                                                              reinterpret_cast<const void*>(&ListenerB));
    ZazavEngine::Font::add_textureRebuilt(a);
    ZazavEngine::Font::add_textureRebuilt(b);
    // The font's own callback is separate from the static event, and the expected order puts it
    // after every listener.
    font->set_textureRebuildCallback(script::DelegateFromFunctionPointer(
        ZazavEngine::Font::s_RebuildCallbackClass, reinterpret_cast<const void*>(&CallbackC)));
    native->GetState().InvokeTextureRebuiltCallback();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"A", "B", "C"}));

    // A rebuild through a request notifies once.
    g_Calls.clear();
    // The sentence has 28 different characters (26 small letters, 'T' and the space). At size 120
    // they need far more room than glyphs of size 16, which forces the rebuild.
    font->RequestCharactersInTexture(script::StringNew("The quick brown fox jumps over the lazy dog"), 120);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"A", "B", "C"}));

    // A raising listener is logged and stops the notification.
    ZazavEngine::Font::remove_textureRebuilt(a);
    ZazavEngine::Font::remove_textureRebuilt(b);
    // CallbackC is still set on the font at this point, so a list holding only "A!" shows that the
    // raise keeps the callback from running too.
    ZazavEngine::Font::add_textureRebuilt(script::DelegateFromFunctionPointer(
        ZazavEngine::Font::s_TextureRebuiltClass, reinterpret_cast<const void*>(&RaisingA)));
    g_Calls.clear();
    LogCapture log;
    native->GetState().InvokeTextureRebuiltCallback();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"A!"}));
    EXPECT_TRUE(log.Contains("listener failed"));
}

TEST_F(FontBindings, NullFontRaises)
{
    bool raised = false;
    try
    {
        // The static entry point takes the font as an argument, so null can be passed without
        // calling a member function through a null pointer, which C++ leaves undefined.
        ZazavEngine::Font::s_HasCharacter(nullptr, 'a');
    }
    catch (const script::ManagedException&)
    {
        raised = true;
    }
    EXPECT_TRUE(raised);
}

namespace
{
// The message of the managed exception `call` raises, or "" when none.
template <class F>
std::string RaisedMessage(F call)
{
    try
    {
        call();
    }
    catch (const script::ManagedException& e)
    {
        return Utf8(script::ExceptionGetMessage(e.object));
    }
    return "";
}

// The braces zero every field not set here. Size 16 matches the font from BuiltinLikeFont, so a
// test that needs another case changes just the field it is about.
ZazavEngine::TextGenerationSettings Settings(ZazavEngine::Font* font)
{
    ZazavEngine::TextGenerationSettings s{};
    s.font = font;
    s.color = ZazavEngine::Color{1, 1, 1, 1};
    s.fontSize = 16;
    s.lineSpacing = 1;
    s.richText = true;
    s.scaleFactor = 1;
    s.resizeTextMinSize = 10;
    s.resizeTextMaxSize = 40;
    s.generationExtents = ZazavEngine::Vector2{300, 60};
    s.pivot = ZazavEngine::Vector2{0, 1};
    return s;
}
} // namespace

TEST_F(FontBindings, TextGeneratorPopulatesThroughTheManagedSide)
{
    Font* native = BuiltinLikeFont();
    ZazavEngine::TextGenerator* generator = ZazavEngine::TextGenerator::New();
    ASSERT_NE(generator, nullptr);
    // Before the first Populate there is no result, which reads as -1 and not as 0 visible
    // characters.
    EXPECT_EQ(generator->get_characterCountVisible(), -1);
    ZazavEngine::TextGenerationSettings s = Settings(Managed(native));
    script::String* text = script::StringNew("abc");
    ASSERT_TRUE(generator->Populate(text, s));
    // "abc" gives 3 characters plus one closing entry, so 4; at four vertices each that makes the
    // 16 checked below.
    EXPECT_EQ(generator->get_characterCount(), 4);
    EXPECT_EQ(generator->get_lineCount(), 1);
    ASSERT_NE(generator->get_verts(), nullptr);
    EXPECT_EQ(generator->get_verts()->get_Count(), 16);
    EXPECT_EQ(generator->get_characters()->get_Count(), 4);
    EXPECT_EQ(generator->get_lines()->get_Count(), 1);
    // Upper left with pivot (0, 1): the text hangs below the origin.
    EXPECT_EQ(generator->get_characters()->get_Item(0).cursorPos.x, 0.0f);
    EXPECT_LE(generator->get_verts()->get_Item(0).position.y, 0.0f);
    const ZazavEngine::Rect extents = generator->get_rectExtents();
    EXPECT_FLOAT_EQ(extents.m_Width, 300.0001f);

    EXPECT_EQ(RaisedMessage([&] { generator->GetVertices(nullptr); }), "The results list cannot be null");
    // The native release clears the pointer: a second one frees nothing.
    ZazavEngine::TextGenerator::s_Dispose_cpp(generator);
    ZazavEngine::TextGenerator::s_Dispose_cpp(generator);
    // Once released, the generator raises when used instead of reading freed native memory.
    EXPECT_EQ(RaisedMessage([&] { generator->get_lineCount(); }), "GetRef");
}

// The managed side keeps the last text and settings: an unchanged populate
// reuses the last result, so it lays nothing out and warns nothing again;
// a change populates anew. The generator itself has no native form.
TEST_F(FontBindings, TextGeneratorReusesAnUnchangedPopulateAndCannotBeMarshalled)
{
    ZazavEngine::TextGenerator* generator = ZazavEngine::TextGenerator::New();
    ZazavEngine::TextGenerationSettings s = Settings(Managed(BuiltinLikeFont()));
    script::String* text = script::StringNew("same");
    // The counter is not reset between tests, so only differences from this starting value mean
    // anything.
    const uint64_t before = TextRendering::GetTextGeneratorPopulateCount();
    ASSERT_TRUE(generator->Populate(text, s));
    // A new string object with equal text must still count as unchanged: the comparison is by
    // content, not by reference.
    ASSERT_TRUE(generator->Populate(script::StringNew("same"), s));
    EXPECT_EQ(TextRendering::GetTextGeneratorPopulateCount(), before + 1);
    s.fontSize = 17;
    ASSERT_TRUE(generator->Populate(text, s));
    EXPECT_EQ(TextRendering::GetTextGeneratorPopulateCount(), before + 2);

    // A bitmap font asked for size 14: one warning, and the repeat is a hit.
    Font* bitmap = NewTestObject<Font>();
    // With no font data and no dynamic mode set, this font can't make glyphs at other sizes, so 14
    // against its own 10 brings up the warning.
    bitmap->Reset();
    bitmap->SetName("Pixels");
    bitmap->SetFontSize(10);
    ZazavEngine::TextGenerationSettings b = Settings(Managed(bitmap));
    b.fontSize = 14;
    {
        LogCapture log;
        generator->Populate(text, b);
        generator->Populate(text, b);
        EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts. Font 'Pixels' is "
                            "not dynamic."),
                  1u);
    }
    // The two calls for the bitmap font add one layout in all, from before + 2 to before + 3.
    EXPECT_EQ(TextRendering::GetTextGeneratorPopulateCount(), before + 3);

    ZazavEngine::TextGeneratorNative native;
    const std::string expected = "Cannot marshal field 'm_LastSettings' of type 'TextGenerator'.";
    // Both directions must fail with the same message, naming the field that can't cross, instead
    // of copying part of the object.
    EXPECT_EQ(RaisedMessage([&] { ZazavEngine::TextGenerator_ToNative(*generator, native); }), expected);
    EXPECT_EQ(RaisedMessage([&] { ZazavEngine::TextGenerator_FromNative(native, *generator); }), expected);
}
