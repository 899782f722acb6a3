#pragma once
// The drag forwarders and movers of one target: UIDragObject moves a
// transform with the touch (momentum, wheel push, confinement to the
// panel's clip area either at once or by a spring after release);
// UIDragScrollView hands presses, drags and the wheel to the scroll view
// above it; UIDragResize resizes a widget from one of its corners or edges,
// always from the state at the drag's start.
#include <cstdint>

#include "engine-api/Bounds.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/PlaneRay.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector3.h"

namespace ZazavEngine
{
class Transform;
}

namespace script
{
class ImageBuilder;
}

namespace zz::ui
{
class UIPanel;
class UIRect;
class UIScrollView;
class UIWidget;

// How a dragged thing carries on after the release.
enum class DragInertia : int32_t
{
    Off = 0,
    Glide = 1,
    GlideAndSpring = 2, // confined only after the release, by a spring
};

class UIDragObject : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr float kDampenStrength = 9.0f;
    static constexpr float kWheelSpring = 20.0f;

    ZazavEngine::Transform* target = nullptr;
    ZazavEngine::Vector3 wheelMomentum{0, 0, 0};
    bool keepInPanel = false;
    UIRect* contentRect = nullptr;
    DragInertia inertia = DragInertia::GlideAndSpring;
    float momentumAmount = 35.0f;
    ZazavEngine::Vector3 scaleValue{1, 1, 0}; // dragScale's stored value
    float olderWheelFactor = 0.0f;

    ZazavEngine::Plane dragPlane{};
    ZazavEngine::Vector3 targetPosition{0, 0, 0};
    ZazavEngine::Vector3 lastPoint{0, 0, 0};
    UIPanel* panel = nullptr;
    ZazavEngine::Vector3 momentum{0, 0, 0};
    ZazavEngine::Vector3 wheel{0, 0, 0};
    ZazavEngine::Bounds bounds{};
    int32_t touchId = 0;
    bool started = false;
    bool pressed = false;

    ZazavEngine::Vector3 get_dragScale() const { return scaleValue; }
    void set_dragScale(ZazavEngine::Vector3 value) { scaleValue = value; }

    void OnEnable();
    void OnDisable() { started = false; }
    void OnPress(bool isPressed);
    void OnDrag(ZazavEngine::Vector2 delta);
    void OnScroll(float value);
    void LateUpdate();
    // Moves the target by a world offset (whole local x and y inside a panel).
    void Move(ZazavEngine::Vector3 worldOffset);
    void UpdateBounds();
    void CancelMovement();

    static void Register(script::ImageBuilder& image);

private:
    UIPanel* FindPanel();
    void StopTargetSpring();
};

class UIDragScrollView : public ZazavEngine::MonoBehaviour
{
public:
    UIScrollView* scrollView = nullptr;
    UIScrollView* olderScrollView = nullptr;
    ZazavEngine::Transform* ownTransform = nullptr;
    UIScrollView* lastScrollView = nullptr;
    bool autoFound = false;

    void OnEnable();
    void Start() { FindScrollView(); }
    void FindScrollView();
    void OnPress(bool isPressed);
    void OnDrag(ZazavEngine::Vector2 delta);
    void OnScroll(float value);

    static void Register(script::ImageBuilder& image);

private:
    bool Usable();
};

class UIDragResize : public ZazavEngine::MonoBehaviour
{
public:
    UIWidget* target = nullptr;
    int32_t pivot = 8; // the bottom-right corner
    int32_t minWidth = 100;
    int32_t minHeight = 100;
    ZazavEngine::Plane dragPlane{};
    ZazavEngine::Vector3 rayStart{0, 0, 0};
    ZazavEngine::Vector3 startLocalPosition{0, 0, 0};
    int32_t startWidth = 0;
    int32_t startHeight = 0;
    bool resizing = false;

    void OnDragStart();
    void OnDrag(ZazavEngine::Vector2 delta);
    void OnDragEnd() { resizing = false; }

    static void Register(script::ImageBuilder& image);
};

// The drag forwarders, movers, cameras, panels and drag and drop.
void RegisterDragging(script::ImageBuilder& image);
} // namespace zz::ui
