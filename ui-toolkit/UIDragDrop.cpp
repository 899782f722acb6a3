/*
 * Lets an item, or a copy of it, be dragged by one touch and dropped into a container or back
 * where it came from. OnDragStart decides whether the gesture counts and StartItemDrag detaches
 * the item; OnDrag then moves it, and OnDragEnd passes the object under the pointer to
 * ReleaseItem. The touch id stored at the start ties these steps together, and the home parent,
 * grid and table are looked up again whenever the item settles, so that the right layout is
 * refreshed.
 */
#include "ui-toolkit/UIDragDrop.h"

#include <cmath>

#include "engine-api/GameObject.h"
#include "engine-api/Physics.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/Buttons.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/KiteToolsGeneric.h"
#include "ui-toolkit/RealTime.h"
#include "ui-toolkit/UICamera.h"
#include "ui-toolkit/UIDragObject.h"
#include "ui-toolkit/UIGrid.h"
#include "ui-toolkit/UIRoot.h"
#include "ui-toolkit/UITable.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
bool ItemAlive(Object* o)
{
    return Object::op_Implicit(o);
}

// Turns an object that fails the engine's test into nullptr, so results stored through it can
// later be checked with a plain null comparison.
template <class T> T* LiveOrNull(T* o)
{
    return ItemAlive(o) ? o : nullptr;
}
} // namespace

// Also called directly by the drag code when a drag begins before the transform is cached; running
// it again merely repeats the lookups.
void UIDragDropItem::Start()
{
    ownTransform = get_transform();
    ownCollider = LiveOrNull(get_gameObject()->GetComponent<Collider>());
    companion = LiveOrNull(get_gameObject()->GetComponent<UIDragScrollView>());
}

void UIDragDropItem::OnPress(bool isPressed)
{
    if (isPressed)
        pressTime = RealTime::get_time();
}

void UIDragDropItem::OnDragStart()
{
    // An item already held by one touch ignores a drag start from another until ReleaseItem sets
    // the id back to idle.
    if (!get_enabled() || dragTouchId != kIdleTouch)
        return;
    TouchRecord* touch = UICamera::activeTouch;
    // With no active touch the total is zero, which passes both direction rules.
    const Vector2 total = touch != nullptr ? touch->totalDelta : Vector2{0, 0};
    switch (startRule)
    {
    // Measured from the time OnPress stored, so a drag that starts too early is refused.
    case DragStartRule::AfterHold:
        if (RealTime::get_time() < pressTime + kHoldSeconds)
            return;
        break;
    // A total of (3, 10) starts the drag and (10, 3) does not. An exact diagonal passes this rule
    // and the horizontal one alike.
    case DragStartRule::Vertical:
        if (std::fabs(total.x) > std::fabs(total.y))
            return;
        break;
    case DragStartRule::Horizontal:
        if (std::fabs(total.x) < std::fabs(total.y))
            return;
        break;
    case DragStartRule::Free:
        break;
    }
    if (!dragCopy)
    {
        StartItemDrag();
        return;
    }
    if (ownTransform == nullptr)
        Start();
    // The copy goes under the item's own parent, so the local position, rotation and scale copied
    // below put it exactly over the original.
    Transform* parent = ownTransform->get_parent();
    GameObject* copy = KiteTools::AddChild(ItemAlive(parent) ? parent->get_gameObject() : nullptr, get_gameObject());
    if (copy == nullptr)
        return;
    Transform* t = copy->get_transform();
    t->set_localPosition(ownTransform->get_localPosition());
    t->set_localRotation(ownTransform->get_localRotation());
    t->set_localScale(ownTransform->get_localScale());
    UIButtonColor* copyColour = LiveOrNull(copy->GetComponent<UIButtonColor>());
    UIButtonColor* ownColour = LiveOrNull(get_gameObject()->GetComponent<UIButtonColor>());
    if (copyColour != nullptr && ownColour != nullptr)
        copyColour->set_defaultColor(ownColour->get_defaultColor());
    if (touch != nullptr)
    {
        // The release must go out before the touch is redirected; afterwards pressTarget is the
        // copy, and the original would never hear that its press ended.
        UICamera::SendBool(touch->pressTarget, "OnPress", false);
        touch->pressTarget = copy;
        touch->dragTarget = copy;
    }
    UIDragDropItem* item = LiveOrNull(copy->GetComponent<UIDragDropItem>());
    if (item == nullptr)
        return;
    // Called by hand because the drag starts within this same call, and the copy needs its own
    // transform, collider and companion first.
    item->Start();
    item->StartItemDrag();
}

void UIDragDropItem::SetCompanionAndCollider(bool on)
{
    if (ItemAlive(companion))
        companion->set_enabled(on);
    if (ItemAlive(ownCollider))
        ownCollider->set_enabled(on);
}

// Both searches start at homeParent, so it must be up to date before this is called.
void UIDragDropItem::FindHome()
{
    homeGrid = LiveOrNull(FindInParents<UIGrid>(homeParent));
    homeTable = LiveOrNull(FindInParents<UITable>(homeParent));
}

// The table is laid out at once, while the grid is only flagged and enabled.
void UIDragDropItem::RelayOutHome()
{
    KiteTools::MarkParentAsChanged(get_gameObject());
    if (homeTable != nullptr)
        homeTable->Reposition();
    if (homeGrid != nullptr)
    {
        homeGrid->set_repositionNow(true);
        homeGrid->set_enabled(true);
    }
}

void UIDragDropItem::StartItemDrag()
{
    if (ownTransform == nullptr)
        Start();
    // With its collider off, the dragged item does not block the pointer's ray, so the surface
    // beneath it can be found at the drop.
    SetCompanionAndCollider(false);
    dragTouchId = UICamera::activeTouchId;
    // The parent must be read before the move to the drag root, or a drop outside a container
    // would return the item there instead of home.
    homeParent = ownTransform->get_parent();
    uiRoot = LiveOrNull(FindInParents<UIRoot>(homeParent));
    FindHome();
    if (ItemAlive(UIDragDropRoot::dragRoot))
        ownTransform->SetParent(UIDragDropRoot::dragRoot, true);
    const Vector3 local = ownTransform->get_localPosition();
    ownTransform->set_localPosition(Vector3{local.x, local.y, 0});
    // Runs after the item has moved to the drag root, so its old grid or table can arrange what
    // remains.
    RelayOutHome();
}

void UIDragDropItem::MoveItem(Vector3 delta)
{
    ownTransform->set_localPosition(ownTransform->get_localPosition() + delta);
}

void UIDragDropItem::OnDrag(Vector2 delta)
{
    // Movement from a touch other than the one that began the drag is ignored.
    if (!get_enabled() || dragTouchId != UICamera::activeTouchId)
        return;
    // Without a root the delta is taken as it comes.
    const float k = uiRoot != nullptr && ItemAlive(uiRoot) ? uiRoot->GetPixelSizeAdjustment(Screen::get_height()) : 1.0f;
    // Scales the touch delta by the root's pixel size: a factor of 2 turns (5, -3) into (10, -6).
    const Vector3 step{delta.x * k, delta.y * k, 0};
    // Steps are added to the current position, so a single infinite or NaN step would spoil it for
    // the rest of the drag.
    if (!std::isfinite(step.x) || !std::isfinite(step.y))
        return;
    MoveItem(step);
}

void UIDragDropItem::OnDragEnd()
{
    if (!get_enabled() || dragTouchId != UICamera::activeTouchId)
        return;
    ReleaseItem(UICamera::pointedObject);
}

void UIDragDropItem::ReleaseItem(GameObject* surface)
{
    // In copy mode the item is destroyed wherever it lands, before a container is even looked for.
    if (dragCopy)
    {
        KiteTools::Destroy(get_gameObject());
        return;
    }
    dragTouchId = kIdleTouch;
    if (ItemAlive(ownCollider))
        ownCollider->set_enabled(true);
    // The search goes up through the parents, so dropping on something inside a container counts
    // as dropping on the container.
    UIDragDropContainer* container =
        ItemAlive(surface) ? LiveOrNull(FindInParents<UIDragDropContainer>(surface)) : nullptr;
    if (container != nullptr)
    {
        // A container may send its items to another transform; without a live dropParent they go
        // under the container itself.
        Transform* parent = ItemAlive(container->dropParent) ? container->dropParent : container->get_transform();
        ownTransform->SetParent(parent, true);
        const Vector3 local = ownTransform->get_localPosition();
        ownTransform->set_localPosition(Vector3{local.x, local.y, 0});
    }
    else
        ownTransform->SetParent(homeParent, true);
    // Read back after the reparenting, so that FindHome and the final layout apply to the new
    // home. The old one was already laid out when the drag began.
    homeParent = ownTransform->get_parent();
    FindHome();
    if (ItemAlive(companion))
        companion->set_enabled(true);
    RelayOutHome();
}

void UIDragDropItem::Register(script::ImageBuilder& image)
{
    // The numbers are written out by hand here, so a change to the enum must be repeated in this
    // list.
    image.Enum<DragStartRule>("", "DragStartRule")
        .Constant("Free", 0)
        .Constant("Horizontal", 1)
        .Constant("Vertical", 2)
        .Constant("AfterHold", 3);
    using I = UIDragDropItem;
    constexpr uint32_t kPrivate = script::kFieldPrivate;
    image.Class<UIDragDropItem>("", "UIDragDropItem")
        .Parent<MonoBehaviour>()
        .Field("startRule", &I::startRule)
        .Field("dragCopy", &I::dragCopy)
        .Field("ownTransform", &I::ownTransform, kPrivate)
        .Field("homeParent", &I::homeParent, kPrivate)
        .Field("ownCollider", &I::ownCollider, kPrivate)
        .Field("uiRoot", &I::uiRoot, kPrivate)
        .Field("homeGrid", &I::homeGrid, kPrivate)
        .Field("homeTable", &I::homeTable, kPrivate)
        .Field("dragTouchId", &I::dragTouchId, kPrivate)
        .Field("pressTime", &I::pressTime, kPrivate)
        .Field("companion", &I::companion, kPrivate)
        .Method("Start", &I::Start, script::kMethodVirtual)
        .Method("StartItemDrag", &I::StartItemDrag, script::kMethodVirtual)
        .Method("MoveItem", &I::MoveItem, script::kMethodVirtual)
        .Method("ReleaseItem", &I::ReleaseItem, script::kMethodVirtual)
        .Method("OnPress", &I::OnPress, script::kMethodPrivate)
        .Method("OnDragStart", &I::OnDragStart, script::kMethodPrivate)
        .Method("OnDrag", &I::OnDrag, script::kMethodPrivate)
        .Method("OnDragEnd", &I::OnDragEnd, script::kMethodPrivate);
    image.Class<UIDragDropContainer>("", "UIDragDropContainer")
        .Parent<MonoBehaviour>()
        .Field("dropParent", &UIDragDropContainer::dropParent);
    using R = UIDragDropRoot;
    // dragRoot is shared by all items and registered as a static so that the collector sees it.
    image.Class<UIDragDropRoot>("", "UIDragDropRoot")
        .Parent<MonoBehaviour>()
        .Static("dragRoot", &R::dragRoot)
        .Method("OnEnable", &R::OnEnable, script::kMethodPrivate)
        .Method("OnDisable", &R::OnDisable, script::kMethodPrivate);
}
} // namespace zz::ui
