#pragma once
// A camera dragged over a bounded area of widgets: the drag moves it the
// opposite way of the finger, momentum carries it on after the release and
// it is kept (at once, or by a world-space spring) where it shows the
// widgets under its bounds root. UIDragCamera, on the widgets, forwards the
// event camera's press, drag and wheel to it.
#include <cstdint>

#include "engine-api/Bounds.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Vector2.h"
#include "ui-toolkit/UIDragObject.h"

namespace ZazavEngine
{
class Camera;
class Transform;
} // namespace ZazavEngine

namespace script
{
class ImageBuilder;
}

namespace zz::ui
{
class UIRoot;

class UIDraggableCamera : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kNoBoundsRootText = " needs a bounds root to keep the camera within";
    static constexpr float kSpringStrength = 13.0f;

    ZazavEngine::Transform* boundsRoot = nullptr;
    ZazavEngine::Vector2 dragScale{1, 1};
    float wheelFactor = 0.0f;
    DragInertia inertia = DragInertia::GlideAndSpring;
    bool smoothStart = true;
    float momentumAmount = 35.0f;

    ZazavEngine::Camera* ownCamera = nullptr;
    ZazavEngine::Transform* ownTransform = nullptr;
    bool pressed = false;
    ZazavEngine::Vector2 momentumValue{0, 0};
    ZazavEngine::Bounds bounds{};
    float wheel = 0.0f;
    UIRoot* uiRoot = nullptr;
    bool dragStarted = false;

    ZazavEngine::Vector2 get_momentum() const { return momentumValue; }
    void set_momentum(ZazavEngine::Vector2 value) { momentumValue = value; }

    void Awake();
    void Start();
    void Press(bool isPressed);
    void Drag(ZazavEngine::Vector2 delta);
    void Scroll(float value);
    void Update();
    // Brings the bounds into the camera's view; true when it had to move.
    bool ConstrainToBounds(bool immediate);

    static void Register(script::ImageBuilder& image);

private:
    void StopSpring();
};

class UIDragCamera : public ZazavEngine::MonoBehaviour
{
public:
    UIDraggableCamera* draggableCamera = nullptr;

    void Awake();
    void OnPress(bool isPressed);
    void OnDrag(ZazavEngine::Vector2 delta);
    void OnScroll(float value);

    static void Register(script::ImageBuilder& image);

private:
    bool Usable();
};
} // namespace zz::ui
