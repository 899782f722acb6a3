/*
 * Stands in for the engine calls the UI toolkit makes, so a test drives them through the static
 * fields of EngineFakes. SetUp registers each function under its engine name, then puts the fakes
 * and the toolkit's statics back to a starting state. The functions read EngineFakes at call time,
 * so a value changed in mid-test shows on the next call.
 */
#include "tests/ui-toolkit/ToolkitWorld.h"

#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/UIDebugOverlay.h"
#include "ui-toolkit/UiToolkit.h"

namespace ui_test
{
namespace
{
int32_t IsPlaying()
{
    return EngineFakes::playing ? 1 : 0;
}
script::String* DataPath()
{
    return script::StringNew(EngineFakes::dataPath.c_str());
}
float RealTimeSinceStartup()
{
    return EngineFakes::realTime;
}
int32_t FrameCount()
{
    return EngineFakes::frame;
}
int32_t ScreenWidth()
{
    return EngineFakes::screenWidth;
}
int32_t ScreenHeight()
{
    return EngineFakes::screenHeight;
}
float GetFloat(script::String* key, float fallback)
{
    // Looks up with find, not operator[], so reading a missing key adds no entry: with only "v"
    // stored as 0.5 and a fallback of 1, "v" gives 0.5 and another key 1.
    auto it = EngineFakes::floats.find(game_test::Utf8(key));
    return it != EngineFakes::floats.end() ? it->second : fallback;
}
int32_t TrySetFloat(script::String* key, float value)
{
    // Counts calls, not changes: storing 0.5 twice under one key leaves one entry but a count of
    // 2.
    ++EngineFakes::prefWrites;
    EngineFakes::floats[game_test::Utf8(key)] = value;
    return 1;
}
void RequestCharacters(ZazavEngine::Font* font, script::String* text, int32_t size, ZazavEngine::FontStyle style)
{
    // The view borrows the script string's characters, so a hook must copy text it wants to keep.
    if (EngineFakes::fontRequest)
        EngineFakes::fontRequest(font, std::u16string_view(script::StringChars(text), size_t(script::StringLength(text))),
                                 size, int32_t(style));
}
int32_t CharacterInfo(ZazavEngine::Font* font, uint16_t ch, ZazavEngine::CharacterInfoMarshalled* out, int32_t size,
                      ZazavEngine::FontStyle style)
{
    // The caller's struct is read first, so fields the hook leaves alone keep their incoming
    // values. It is written back only on success.
    ZazavEngine::CharacterInfo info = ZazavEngine::UnmarshalCharacterInfo(*out);
    if (!EngineFakes::fontCharacter || !EngineFakes::fontCharacter(font, ch, info, size, int32_t(style)))
        return 0;
    *out = ZazavEngine::MarshalCharacterInfo(info);
    return 1;
}
ZazavEngine::Material* FontMaterial(ZazavEngine::Font*)
{
    return nullptr;
}
} // namespace

void ToolkitWorld::SetUp()
{
    GameTestWorld::SetUp();
    script::AddInternalCall("ZazavEngine.Application::get_isPlaying", &IsPlaying);
    script::AddInternalCall("ZazavEngine.Application::get_persistentDataPath", &DataPath);
    script::AddInternalCall("ZazavEngine.Time::get_realtimeSinceStartup", &RealTimeSinceStartup);
    script::AddInternalCall("ZazavEngine.Time::get_frameCount", &FrameCount);
    script::AddInternalCall("ZazavEngine.Screen::get_width", &ScreenWidth);
    script::AddInternalCall("ZazavEngine.Screen::get_height", &ScreenHeight);
    script::AddInternalCall("ZazavEngine.PlayerPrefs::GetFloat", &GetFloat);
    script::AddInternalCall("ZazavEngine.PlayerPrefs::TrySetFloat", &TrySetFloat);
    script::AddInternalCall("ZazavEngine.Font::RequestCharactersInTexture", &RequestCharacters);
    script::AddInternalCall("ZazavEngine.Font::GetCharacterInfo", &CharacterInfo);
    script::AddInternalCall("ZazavEngine.Font::get_material", &FontMaterial);
    EngineFakes::Reset();
    gameEffectsVolume = zz::ui::KiteTools::effectsVolume;
    zz::ui::ResetToolkitStatics();
    overlayObjects = 0;
    // Set after the reset so the reset cannot replace it. It counts requests and builds no
    // overlay.
    zz::ui::UIDebugOverlay::makeInstance = [] { ++overlayObjects; };
}

void ToolkitWorld::TearDown()
{
    zz::ui::ResetToolkitStatics();
    zz::ui::UIDebugOverlay::makeInstance = nullptr;
    GameTestWorld::TearDown();
}
} // namespace ui_test
