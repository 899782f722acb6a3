#pragma once
// A button that shows its state by swapping a sprite's name: normal,
// hovered, pressed and disabled sprites on a target sprite (by default the
// first one on its object or below). Its enabled state is its collider's.
#include "engine-api/MonoBehaviour.h"

namespace zz::ui
{
class UISprite;

class UIImageButton final : public ZazavEngine::MonoBehaviour
{
public:
    UISprite* target = nullptr;
    script::String* normalSprite = nullptr;
    script::String* hoverSprite = nullptr;
    script::String* pressedSprite = nullptr;
    script::String* disabledSprite = nullptr;

    bool get_isEnabled();
    // Without a collider there is no state to change: ignored.
    void set_isEnabled(bool value);
    void OnEnable();
    void OnHover(bool isOver);
    void OnPress(bool pressed);

    static void Register(script::ImageBuilder& image);

private:
    void Refresh();
    void Show(script::String* name);
};
} // namespace zz::ui
