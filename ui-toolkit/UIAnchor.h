#pragma once
// Keeps its object at one of nine points of a rectangle: the screen through
// a camera, a container widget, a panel's clip area or a container's widget
// bounds, plus pixel and relative offsets. Placed at start; then every frame
// unless it runs only once, when a screen resize places it once more.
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

namespace zz::ui
{
class UIRoot;
class UIWidget;

enum class AnchorSide : int32_t
{
    BottomLeft = 0,
    Left = 1,
    TopLeft = 2,
    Top = 3,
    TopRight = 4,
    Right = 5,
    BottomRight = 6,
    Bottom = 7,
    Center = 8,
};

class UIAnchor : public ZazavEngine::MonoBehaviour
{
public:
    ZazavEngine::Camera* uiCamera = nullptr;
    ZazavEngine::GameObject* container = nullptr;
    AnchorSide side = AnchorSide::Center;
    bool runOnlyOnce = true;
    ZazavEngine::Vector2 relativeOffset{0, 0};
    ZazavEngine::Vector2 pixelOffset{0, 0};
    UIWidget* widgetContainer = nullptr;
    ZazavEngine::Transform* cachedTransform = nullptr;
    ZazavEngine::Animation* animation = nullptr;
    ZazavEngine::Rect rect{};
    UIRoot* root = nullptr;
    bool started = false;
    script::Delegate* resizeHandler = nullptr;

    // The anchored point of a rectangle (x, y the minimum corner): the side's
    // point plus the offsets. Sides outside 0..8 take left and bottom.
    static ZazavEngine::Vector2 PointOf(ZazavEngine::Rect r, AnchorSide side, ZazavEngine::Vector2 pixelOffset,
                                        ZazavEngine::Vector2 relativeOffset);

    void Awake();
    void Start();
    void Update();
    void OnDestroy();
    // The event camera's screen-resize callback.
    void ScreenSizeChanged();
    void Place();

    static void Register(script::ImageBuilder& image);
};
} // namespace zz::ui
