#pragma once
// The scroll view as far as its position reset needs it: the content's
// bounds in the view's own space, cached until invalidated, and the drag
// amount setter that shows a fraction of the content (x 0 the left end,
// y 0 the top end) by moving the view and shifting its panel's clip
// region the opposite way. Dragging, momentum and scroll bars are not here.
#include <cstdint>

#include "engine-api/Bounds.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector4.h"

namespace zz::ui
{
class UIPanel;

enum class ScrollAxis : int32_t
{
    Horizontal = 0,
    Vertical = 1,
    Both = 2,
    Custom = 3,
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

    ScrollAxis scrollAxis = ScrollAxis::Horizontal;
    ZazavEngine::Vector2 customAxis{1, 0};
    ZazavEngine::Vector2 relativePositionOnReset{0, 0};
    UIPanel* panel = nullptr;
    ZazavEngine::Bounds contentBounds{};
    bool boundsValid = false;
    int32_t dragTouchId = kNoTouch;
    // Stops a panel spring on the view's object (the spring component's side).
    static inline void (*disableSpring)(UIScrollView*) = nullptr;

    virtual ~UIScrollView() = default;
    bool canScrollX() const;
    bool canScrollY() const;
    ZazavEngine::Bounds bounds();
    void InvalidateBounds() { boundsValid = false; }
    UIPanel* FindPanel();
    // Without scroll bars it only invalidates the bounds when asked.
    virtual void UpdateScrollbars(bool recalculateBounds);
    virtual void SetDragAmount(float x, float y, bool updateScrollbars);
    void SetRelativePosition(float x, float y, bool updateScrollbars) { SetDragAmount(x, y, updateScrollbars); }
    void ResetPosition();
    void Awake();

    // The window centre for drag amounts (x, y) over content (min, max)
    // inside a clip region rounded to whole units.
    static DragCentre CentreFor(ZazavEngine::Vector4 clipRegion, ZazavEngine::Vector3 min, ZazavEngine::Vector3 max,
                                bool softEdge, ZazavEngine::Vector2 clipEdge, float x, float y);
    static void RegisterMembers(script::ClassBuilder& b);
};
} // namespace zz::ui
