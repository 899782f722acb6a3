#pragma once
// The scroll view: makes the content of a clipping panel draggable by
// moving the panel's object and shifting its clip region the opposite way.
// It keeps momentum after release, springs the content back inside the
// window, takes the scroll wheel, and drives (and follows) two optional
// scroll bars. The content's bounds in the view's own space are cached
// until a press, a recalculating bar update or a reset invalidates them.
#include <cstdint>

#include "engine-api/Bounds.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/PlaneRay.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector4.h"

namespace script
{
class Delegate;
}

namespace zz::ui
{
class UIPanel;
class UIProgressBar;

enum class ScrollAxis : int32_t
{
    Horizontal = 0,
    Vertical = 1,
    Both = 2,
    Custom = 3,
};

enum class DragBehaviour : int32_t
{
    NoEffect = 0,
    Momentum = 1,
    MomentumAndSpring = 2,
};

enum class BarVisibility : int32_t
{
    Always = 0,
    WhenScrollable = 1,
    WhileMoving = 2,
};

// Where SetDragAmount centres the window.
struct DragCentre
{
    bool moves = false; // false for content of zero width or height
    float x = 0, y = 0;
};

class UIScrollView : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr int32_t kNoTouch = -10;
    static constexpr float kSpringStrength = 13.0f;
    // The editor's context-menu label of ResetPosition.
    static constexpr const char* kResetMenuLabel = "Reset Clipping Position";

    ScrollAxis scrollAxis = ScrollAxis::Horizontal;
    DragBehaviour dragBehaviour = DragBehaviour::MomentumAndSpring;
    bool keepInsidePanel = true;
    bool lockWhenFits = false;
    bool smoothDragStart = true;
    bool edgeResistance = true;
    float wheelFactor = 0.25f;
    float momentumFactor = 35.0f;
    UIProgressBar* horizontalBar = nullptr;
    UIProgressBar* verticalBar = nullptr;
    BarVisibility barVisibility = BarVisibility::WhenScrollable;
    ZazavEngine::Vector2 customAxis{1, 0};
    ZazavEngine::Vector2 relativePositionOnReset{0, 0}; // the reset's drag amounts
    script::Delegate* onDragFinished = nullptr;
    ZazavEngine::Vector3 oldAxisScale{1, 0, 0};
    ZazavEngine::Transform* cachedTransform = nullptr;
    UIPanel* panel = nullptr;
    ZazavEngine::Plane dragPlane{};
    ZazavEngine::Vector3 lastDragPoint{0, 0, 0};
    bool isPressed = false;
    ZazavEngine::Vector3 momentum{0, 0, 0};
    float wheelAmount = 0.0f;
    ZazavEngine::Bounds contentBounds{};
    bool boundsValid = false;
    bool moveAllowed = false;
    bool barEventsMuted = false;
    int32_t dragTouchId = kNoTouch;
    ZazavEngine::Vector2 dragStartOffset{0, 0};
    bool dragBegun = false;

    // Stops a panel spring on the view's object (the spring component's side).
    static inline void (*disableSpring)(UIScrollView*) = nullptr;
    // Starts a panel spring toward a local position (the spring component's side).
    static inline void (*springPanelTo)(UIScrollView*, ZazavEngine::Vector3 local, float strength) = nullptr;

    virtual ~UIScrollView() = default;
    bool canScrollX() const;
    bool canScrollY() const;
    ZazavEngine::Bounds bounds();
    void InvalidateBounds() { boundsValid = false; }
    UIPanel* FindPanel();
    ZazavEngine::Vector2& resetAmount() { return relativePositionOnReset; }

    virtual bool needsScrollX();
    virtual bool needsScrollY();
    virtual bool needsScroll();
    virtual void UpdateScrollbars(bool recalculateBounds);
    virtual void SetDragAmount(float x, float y, bool updateScrollbars);
    virtual void MoveRelative(ZazavEngine::Vector3 relative);

    ZazavEngine::Vector3 get_currentMomentum() const { return momentum; }
    void set_currentMomentum(ZazavEngine::Vector3 value);
    bool RestrictWithinBounds(bool instant) { return RestrictWithinBounds(instant, true, true); }
    bool RestrictWithinBounds(bool instant, bool horizontal, bool vertical);
    void DisableSpring();
    void SetRelativePosition(float x, float y, bool updateScrollbars) { SetDragAmount(x, y, updateScrollbars); }
    void ResetPosition();
    void MoveAbsolute(ZazavEngine::Vector3 absolute);
    void Press(bool pressed);
    void Drag();
    void Scroll(float delta);
    void Awake();
    void OnDestroy();
    void Start();
    void LateUpdate();
    void OnPanelRefreshed() { UpdateScrollbars(true); }
    void OnScrollBar();

    // The window centre for drag amounts (x, y) over content (min, max)
    // inside a clip region rounded to whole units.
    static DragCentre CentreFor(ZazavEngine::Vector4 clipRegion, ZazavEngine::Vector3 min, ZazavEngine::Vector3 max,
                                bool softEdge, ZazavEngine::Vector2 clipEdge, float x, float y);
    // The older axis scale as an axis setting (Custom takes the weights).
    static ScrollAxis AxisFromOldScale(ZazavEngine::Vector3 scale, ZazavEngine::Vector2& customAxis);
    static void RegisterMembers(script::ClassBuilder& b);

private:
    ZazavEngine::Transform* transformCache();
    ZazavEngine::Vector3 AxisMask(ZazavEngine::Vector3 local, float weight) const;
    void FadeBar(UIProgressBar* bar, bool needs, float dt);
};
} // namespace zz::ui
