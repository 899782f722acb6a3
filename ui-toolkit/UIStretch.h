#pragma once
// Sizes its object (a sprite, another widget, a panel's clip region, or else
// the transform's scale) to a reference rectangle: a container's widget
// bounds, a container panel's clip region or the virtual screen, or a
// camera's pixel rectangle. Stretched at start, then every frame unless it
// runs once, when only a screen resize stretches it again.
#include <cstdint>

#include "engine-api/MonoBehaviour.h"
#include "engine-api/Rect.h"
#include "engine-api/Vector2.h"

namespace ZazavEngine
{
class Animation;
class Camera;
class GameObject;
class Transform;
} // namespace ZazavEngine

namespace script
{
class ImageBuilder;
}

namespace zz::ui
{
class UIPanel;
class UIRoot;
class UISprite;
class UIWidget;

enum class StretchStyle : int32_t
{
    None = 0,
    Width = 1,
    Height = 2,
    Both = 3,
    HeightBased = 4,
    FillKeepRatio = 5,
    FitKeepRatio = 6,
};

class UIStretch : public ZazavEngine::MonoBehaviour
{
public:
    ZazavEngine::Camera* stretchCamera = nullptr;
    ZazavEngine::GameObject* containerObject = nullptr;
    StretchStyle style = StretchStyle::None;
    bool runOnce = true;
    ZazavEngine::Vector2 sizeFactor{1, 1};
    ZazavEngine::Vector2 designSize{1, 1};
    ZazavEngine::Vector2 margin{0, 0};
    UIWidget* oldContainer = nullptr;
    ZazavEngine::Transform* ownTransform = nullptr;
    UIWidget* ownWidget = nullptr;
    UISprite* ownSprite = nullptr;
    UIPanel* ownPanel = nullptr;
    UIRoot* foundRoot = nullptr;
    ZazavEngine::Animation* ownAnimation = nullptr;
    ZazavEngine::Rect referenceRect{};
    bool started = false;
    script::Delegate* resizeHandler = nullptr;

    // The size a style gives a reference of w × h with the object's current
    // size; the keep-ratio styles act as Both when the design size or the
    // reference has no extent (they would divide by zero).
    static ZazavEngine::Vector2 SizeFor(StretchStyle style, float w, float h, ZazavEngine::Vector2 current,
                                        ZazavEngine::Vector2 sizeFactor, ZazavEngine::Vector2 designSize);

    void Awake();
    void OnDestroy();
    void Start();
    void Update() { Stretch(); }
    void OnScreenSizeChanged();
    void Stretch();

    static void Register(script::ImageBuilder& image);
};
} // namespace zz::ui
