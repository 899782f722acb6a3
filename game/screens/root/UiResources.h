#pragma once
// The UI's shared resources, loaded on first use: the default font and the
// two banner prefabs.
#include "engine-api/Font.h"
#include "engine-api/GameObject.h"
#include "platform/scriptruntime/ScriptCoroutine.h"

namespace zz::game
{
class UiResources
{
public:
    static constexpr const char* kFontPath = "UI/Fonts/Default";
    static constexpr const char* kTextBannerPath = "UI/TextBanner";
    static constexpr const char* kBannerPath = "UI/Banner";

    script::Rooted<ZazavEngine::Font> defaultFont;
    script::Rooted<ZazavEngine::GameObject> textBannerPrefab;
    script::Rooted<ZazavEngine::GameObject> bannerPrefab;

    static UiResources* Get();
    static void ResetForTests();
};
} // namespace zz::game
