#pragma once
// Drag and drop: an item leaves its parent for the drag root while a touch
// drags it (its collider off, so the rays see what lies under it), and at
// the release goes to the container under the touch or back home; grids
// and tables it leaves or joins lay out again. With dragCopy a copy travels
// and vanishes at the release, the item staying where it was.
#include <climits>
#include <cstdint>

#include "engine-api/MonoBehaviour.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector3.h"

namespace ZazavEngine
{
class Collider;
class GameObject;
class Transform;
} // namespace ZazavEngine

namespace script
{
class ImageBuilder;
}

namespace zz::ui
{
class UIDragScrollView;
class UIGrid;
class UIRoot;
class UITable;

enum class DragStartRule : int32_t
{
    Free = 0,
    Horizontal = 1, // only when the horizontal movement is at least the vertical
    Vertical = 2,
    AfterHold = 3, // only when the press has lasted a second
};

class UIDragDropItem : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr int32_t kIdleTouch = INT32_MIN;
    static constexpr float kHoldSeconds = 1.0f;

    DragStartRule startRule = DragStartRule::Free;
    bool dragCopy = false;

    ZazavEngine::Transform* ownTransform = nullptr;
    ZazavEngine::Transform* homeParent = nullptr;
    ZazavEngine::Collider* ownCollider = nullptr;
    UIRoot* uiRoot = nullptr;
    UIGrid* homeGrid = nullptr;
    UITable* homeTable = nullptr;
    int32_t dragTouchId = kIdleTouch;
    float pressTime = 0.0f;
    UIDragScrollView* companion = nullptr; // off while dragged, or a scroll view would scroll along

    virtual ~UIDragDropItem() = default;
    virtual void Start();
    virtual void StartItemDrag();
    virtual void MoveItem(ZazavEngine::Vector3 delta);
    virtual void ReleaseItem(ZazavEngine::GameObject* surface);

    void OnPress(bool isPressed);
    void OnDragStart();
    void OnDrag(ZazavEngine::Vector2 delta);
    void OnDragEnd();
    bool dragging() const { return dragTouchId != kIdleTouch; }

    static void Register(script::ImageBuilder& image);

private:
    void FindHome();
    void RelayOutHome();
    void SetCompanionAndCollider(bool on);
};

class UIDragDropContainer : public ZazavEngine::MonoBehaviour
{
public:
    ZazavEngine::Transform* dropParent = nullptr;
};

class UIDragDropRoot : public ZazavEngine::MonoBehaviour
{
public:
    static inline ZazavEngine::Transform* dragRoot = nullptr; // the last enabled root's
    void OnEnable() { dragRoot = get_transform(); }
    void OnDisable()
    {
        if (dragRoot == get_transform())
            dragRoot = nullptr;
    }
};
} // namespace zz::ui
