#pragma once
// The toolkit widgets of a scene's UI root, added when it wakes (their sizes
// and colours are not stored fields): the backdrop's panel and its tappable
// sprite with its fader, the wait indicator's sprite under both of its
// holders (the battle's and the menus'), both at one place, and the charge
// gauge's fill under the scene's UI scene root object's gauge child. The sprites come from
// the UIAtlas beside this component; the objects themselves are the scene's.
#include <cstdint>

#include "engine-api/Color.h"
#include "engine-api/MonoBehaviour.h"

namespace script
{
class ImageBuilder;
}
namespace ZazavEngine
{
class GameObject;
}
namespace zz::ui
{
class UIAtlas;
class UISprite;
}

namespace zz::game
{
class UiRootWidgets : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kSpriteName = "white";
    // The indicator's centre in UI units from the screen's centre, its size
    // and colour, and its panel's depth (above every screen band).
    static constexpr float kIndicatorX = 275.0f, kIndicatorY = -463.0f;
    static constexpr int32_t kIndicatorSize = 60;
    static constexpr ZazavEngine::Color kIndicatorColor{150.0f / 255.0f, 100.0f / 255.0f, 1.0f, 1.0f};
    static constexpr int32_t kIndicatorDepth = 900;
    static constexpr ZazavEngine::Color kBackdropColor{0.0f, 0.0f, 0.0f, 0.0f};
    static constexpr int32_t kGaugeWidth = 120, kGaugeHeight = 16;

    void Awake();
    static void Register(script::ImageBuilder& image);

private:
    static ui::UISprite* AddSprite(ZazavEngine::GameObject* go, ui::UIAtlas* atlas, int32_t width, int32_t height,
                                   ZazavEngine::Color color);
};
} // namespace zz::game
