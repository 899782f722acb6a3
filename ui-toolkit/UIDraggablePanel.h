#pragma once
// The older draggable panel: the object carrying it and its clipping panel
// moves while the panel's clip area moves the opposite way, so the window
// stays put on screen and the content slides. Momentum, the wheel, a rubber
// band outside the content's bounds, a spring back into them and two
// optional scroll bars that follow and drive the position. Its clock is
// its base's real-time step, which ignores the game's time scale.
#include <cstdint>

#include "engine-api/Bounds.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/PlaneRay.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector3.h"
#include "ui-toolkit/UIDragObject.h"

namespace ZazavEngine
{
class Transform;
}

namespace script
{
class Delegate;
class ImageBuilder;
} // namespace script

namespace zz::ui
{
class UIPanel;
class UIScrollBar;

// A behaviour stepping on real time: 0 at the first step, then the whole
// milliseconds since the previous one (the rest carried over), at most 1 s.
class IgnoreTimeScaleBehaviour : public ZazavEngine::MonoBehaviour
{
public:
    float lastTime = 0.0f;
    float carried = 0.0f;
    bool timeStarted = false;
    float realTimeDelta = 0.0f;

    virtual ~IgnoreTimeScaleBehaviour() = default;
    void OnEnable();
    float UpdateRealTimeDelta();
    // The arithmetic of one step at real time `now` (the clock's reading).
    float StepAt(float now);
};

enum class PanelBarVisibility : int32_t
{
    Always = 0,
    WhenNeeded = 1,
    WhileDragging = 2,
};

class UIDraggablePanel : public IgnoreTimeScaleBehaviour
{
public:
    using BarVisibility = PanelBarVisibility;
    static constexpr int32_t kNoDrag = -10;
    static constexpr float kSpringStrength = 13.0f;

    bool keepInPanel = true;
    bool dragOnlyIfLarger = false;
    DragInertia inertia = DragInertia::GlideAndSpring;
    bool smoothStart = true;
    ZazavEngine::Vector3 dragScale{1, 1, 1};
    float wheelFactor = 0.0f;
    float momentumAmount = 35.0f;
    ZazavEngine::Vector2 resetPosition{0, 0};
    bool resetPending = false;
    bool rubberBand = true;
    UIScrollBar* horizontalBar = nullptr;
    UIScrollBar* verticalBar = nullptr;
    BarVisibility barVisibility = BarVisibility::WhenNeeded;
    script::Delegate* dragFinished = nullptr; // no arguments

    ZazavEngine::Transform* ownTransform = nullptr;
    UIPanel* panel = nullptr;
    ZazavEngine::Plane dragPlane{};
    ZazavEngine::Vector3 lastPoint{0, 0, 0};
    bool pressed = false;
    ZazavEngine::Vector3 momentumValue{0, 0, 0};
    float wheel = 0.0f;
    ZazavEngine::Bounds boundsValue{};
    bool boundsValid = false;
    bool shouldMove = false;
    bool ignoreBarCallbacks = false;
    int32_t dragId = kNoDrag;
    ZazavEngine::Vector2 dragStartOffset{0, 0};
    bool dragStarted = false;

    UIPanel* get_panel() const { return panel; }
    ZazavEngine::Vector3 get_momentum() const { return momentumValue; }
    void set_momentum(ZazavEngine::Vector3 value)
    {
        momentumValue = value;
        shouldMove = true;
    }
    ZazavEngine::Bounds bounds();
    void InvalidateBounds() { boundsValid = false; }
    bool shouldMoveHorizontally();
    bool shouldMoveVertically();
    bool ShouldMove();

    void Awake();
    void OnDestroy();
    void Start();
    void UpdateScrollBars(bool recompute);
    bool RestrictWithinBounds(bool instant);
    void MoveRelative(ZazavEngine::Vector3 offset);
    void MoveAbsolute(ZazavEngine::Vector3 offset);
    void SetDragAmount(float x, float y, bool updateBars);
    void ResetPosition();
    void OnScrollBar();
    void Press(bool isPressed);
    void Drag();
    void Scroll(float value);
    void LateUpdate();

    static void Register(script::ImageBuilder& image);

private:
    UIPanel* FindPanel();
    void StopSpring();
    void CallDragFinished();
    bool ConstrainOffsetExceeds(float length);
    void FadeBar(UIScrollBar* bar, bool visible, float dt);
};
} // namespace zz::ui
