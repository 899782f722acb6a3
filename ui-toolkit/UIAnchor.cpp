/*
 * Works out a rectangle, picks a point on it and moves the object there. Place does this: the
 * rectangle comes from the container if one is alive, otherwise from the camera, PointOf turns it
 * into a point, and the result is converted to world or local space. Register must run before
 * Awake, because it supplies the delegate class Awake needs to subscribe to screen resizes. Start
 * then finds the root and camera that Place relies on, and OnDestroy unsubscribes.
 */
#include "ui-toolkit/UIAnchor.h"

#include "engine-api/Animation.h"
#include "engine-api/Application.h"
#include "engine-api/Bounds.h"
#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/MathUtil.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "ui-toolkit/KiteMath.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/KiteToolsGeneric.h"
#include "ui-toolkit/UICamera.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UIRoot.h"
#include "ui-toolkit/UIWidget.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
// Uses the engine's own liveness test, because a destroyed object can still sit behind a pointer
// that is not null.
bool Alive(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}
float Round(float v)
{
    return MathUtil::Round(v);
}
// Filled by Register. While it is null, Awake makes no handler and the anchor does not hear of
// screen resizes.
script::Class* s_ResizeDelegate = nullptr;
} // namespace

Vector2 UIAnchor::PointOf(Rect r, AnchorSide side, Vector2 pixel, Vector2 relative)
{
    const float left = r.m_XMin, right = r.m_XMin + r.m_Width, bottom = r.m_YMin, top = r.m_YMin + r.m_Height;
    const float cx = r.m_XMin + r.m_Width * 0.5f, cy = r.m_YMin + r.m_Height * 0.5f;
    float x = left, y = bottom;
    switch (side)
    {
    case AnchorSide::BottomLeft: x = left, y = bottom; break;
    case AnchorSide::Left: x = left, y = cy; break;
    case AnchorSide::TopLeft: x = left, y = top; break;
    case AnchorSide::Top: x = cx, y = top; break;
    case AnchorSide::TopRight: x = right, y = top; break;
    case AnchorSide::Right: x = right, y = cy; break;
    case AnchorSide::BottomRight: x = right, y = bottom; break;
    case AnchorSide::Bottom: x = cx, y = bottom; break;
    case AnchorSide::Center: x = cx, y = cy; break;
    }
    // The relative offset is a share of the whole rectangle, added after the side is chosen. For a
    // rectangle at (0, 0) sized 200 by 100, TopRight with pixel offset (-10, -5) and relative
    // offset (0.1, 0) gives x = 200 - 10 + 20 = 210 and y = 100 - 5 = 95.
    x += pixel.x + relative.x * r.m_Width;
    y += pixel.y + relative.y * r.m_Height;
    return {x, y};
}

void UIAnchor::Awake()
{
    cachedTransform = get_transform();
    animation = get_gameObject()->GetComponent<Animation>();
    if (!Alive(animation))
        animation = nullptr;
    // The method is looked up by its registered name, so this string must match the one in
    // Register. An existing handler is kept, so that OnDestroy removes the same delegate that was
    // added.
    if (s_ResizeDelegate != nullptr && resizeHandler == nullptr)
        if (script::Method* m = script::ClassGetMethodFromName(script::ObjectGetClass(this), "ScreenSizeChanged", 0))
            resizeHandler = script::DelegateCreate(s_ResizeDelegate, this, m);
    // Combining yields the joined delegate as its result, so it must be stored back into the
    // shared event.
    if (resizeHandler != nullptr)
        UICamera::screenResized = script::DelegateCombine(UICamera::screenResized, resizeHandler);
}

void UIAnchor::OnDestroy()
{
    // The event is static and outlives this object; without the removal it would go on calling a
    // destroyed anchor.
    if (resizeHandler != nullptr)
        UICamera::screenResized = script::DelegateRemove(UICamera::screenResized, resizeHandler);
}

void UIAnchor::ScreenSizeChanged()
{
    // Anchors that do not run only once are placed by Update anyway. Before Start the camera and
    // root have not been looked up, so an early resize is ignored; Start places the object itself.
    if (started && runOnlyOnce)
        Place();
}

void UIAnchor::Start()
{
    // Moves the older widget reference over to container, but only when container is not set, and
    // then clears it so that this happens once.
    if (!Alive(container) && Alive(widgetContainer))
    {
        container = widgetContainer->get_gameObject();
        widgetContainer = nullptr;
    }
    root = FindInParents<UIRoot>(get_gameObject());
    // A camera that was assigned is kept; only a missing one is searched for by the object's
    // layer.
    if (!Alive(uiCamera))
        uiCamera = KiteTools::FindCameraForLayer(get_gameObject()->get_layer());
    Place();
    started = true;
}

void UIAnchor::Update()
{
    Place();
}

void UIAnchor::Place()
{
    // A playing animation has control of the position. Returning here also skips the switch-off at
    // the end, so a run-once anchor stays enabled and tries again next frame.
    if (Alive(animation) && animation->get_enabled() && animation->get_isPlaying())
        return;
    if (!Alive(cachedTransform))
        return;
    enum Source
    {
        kCamera,
        kPanel,
        kContainer
    } source = kContainer;
    UIPanel* panel = nullptr;
    Transform* containerParent = nullptr;
    if (Alive(container))
    {
        Transform* ct = container->get_transform();
        containerParent = ct->get_parent();
        // Turned into a plain null so the later tests can compare the pointer directly.
        if (!Alive(containerParent))
            containerParent = nullptr;
        UIWidget* w = container->GetComponent<UIWidget>();
        // A widget takes precedence: the panel is not even looked up when the container has one.
        panel = Alive(w) ? nullptr : container->GetComponent<UIPanel>();
        if (Alive(w))
        {
            const Bounds b = KiteMath::CalculateRelativeWidgetBounds(containerParent ? containerParent : ct, ct);
            const Vector3 mn = b.get_min(), size = b.get_size();
            rect = Rect{mn.x, mn.y, size.x, size.y};
        }
        else if (Alive(panel) && panel->hasClipMode())
        {
            // The clip region holds its centre in x, y and its size in z, w. A region of (0, 0,
            // 400, 300) becomes a rectangle starting at (-200, -150).
            const Vector4 clip = panel->finalClipRegion();
            rect = Rect{clip.x - clip.z * 0.5f, clip.y - clip.w * 0.5f, clip.z, clip.w};
            source = kPanel;
        }
        else if (Alive(panel))
        {
            const float sw = float(Screen::get_width()), sh = float(Screen::get_height());
            // Half the number of interface units per screen pixel. With an active height of 720 on
            // a 2560 by 1440 screen, s is 0.25 and the rectangle runs from (-640, -360) with size
            // 1280 by 720. Without a root it is 0.5, which keeps the screen's own size; the height
            // test avoids a division by zero.
            const float s = Alive(root) && sh > 0 ? float(root->get_activeHeight()) / sh * 0.5f : 0.5f;
            rect = Rect{-sw * s, -sh * s, sw * s * 2.0f, sh * s * 2.0f};
            source = kPanel;
        }
        else
        {
            const Bounds b = KiteMath::CalculateRelativeWidgetBounds(containerParent ? containerParent : ct, ct);
            const Vector3 mn = b.get_min(), size = b.get_size();
            rect = Rect{mn.x, mn.y, size.x, size.y};
        }
    }
    else if (Alive(uiCamera))
    {
        rect = uiCamera->get_pixelRect();
        source = kCamera;
    }
    else
        return;

    const Vector2 point = PointOf(rect, side, pixelOffset, relativeOffset);
    float x = point.x, y = point.y;
    if (source == kCamera)
    {
        const bool ortho = uiCamera->get_orthographic();
        // Whole pixels are used only for an orthographic camera; in perspective the point keeps
        // its fractions.
        if (ortho)
            x = Round(x), y = Round(y);
        // The object's own depth goes into the conversion back, so anchoring moves it across the
        // view and not toward or away from the camera.
        const float z = uiCamera->WorldToScreenPoint(cachedTransform->get_position()).z;
        Vector3 world = uiCamera->ScreenToWorldPoint(Vector3{x, y, z});
        Transform* parent = cachedTransform->get_parent();
        if (ortho && Alive(parent))
        {
            // Rounds a second time, now in the parent's space, since a whole screen pixel need not
            // be a whole local unit. The write is skipped when nothing changed, as this can run
            // every frame.
            Vector3 local = parent->InverseTransformPoint(world);
            local.x = float(MathUtil::RoundToInt(local.x));
            local.y = float(MathUtil::RoundToInt(local.y));
            if (Vector3::op_Inequality(cachedTransform->get_localPosition(), local))
                cachedTransform->set_localPosition(local);
        }
        else if (Vector3::op_Inequality(cachedTransform->get_position(), world))
            cachedTransform->set_position(world);
    }
    else
    {
        // Rounding comes before the conversion to world space, so the point is whole in the
        // panel's or parent's own units.
        Vector3 v{Round(x), Round(y), 0};
        if (source == kPanel)
            v = panel->get_transform()->TransformPoint(v);
        else if (containerParent != nullptr)
            v = containerParent->TransformPoint(v);
        const Vector3 current = cachedTransform->get_position();
        // Only x and y are anchored; the object keeps its world depth.
        v.z = current.z;
        if (Vector3::op_Inequality(current, v))
            cachedTransform->set_position(v);
    }
    // Stops Update after the first successful placement, but only in play mode. The resize
    // subscription stays, so ScreenSizeChanged can still call Place on the disabled component.
    if (runOnlyOnce && Application::get_isPlaying())
        set_enabled(false);
}

void UIAnchor::Register(script::ImageBuilder& image)
{
    script::ClassBuilder b = image.Class<UIAnchor>("", "UIAnchor").Parent<ZazavEngine::MonoBehaviour>();
    s_ResizeDelegate = image.Delegate<void()>("", "UIAnchor/ResizeHandler").Get();
    // These numbers must stay equal to those of AnchorSide, as the side is held as its number.
    image.Enum<AnchorSide>("", "UIAnchor/Side")
        .Constant("BottomLeft", 0)
        .Constant("Left", 1)
        .Constant("TopLeft", 2)
        .Constant("Top", 3)
        .Constant("TopRight", 4)
        .Constant("Right", 5)
        .Constant("BottomRight", 6)
        .Constant("Bottom", 7)
        .Constant("Center", 8);
    using A = UIAnchor;
    // widgetContainer carries no not-serialized flag, unlike the private fields below it, so an
    // old reference is still loaded for Start to move over. The private ones are rebuilt at run
    // time.
    b.Field("uiCamera", &A::uiCamera)
        .Field("container", &A::container)
        .Field("side", &A::side)
        .Field("runOnlyOnce", &A::runOnlyOnce)
        .Field("relativeOffset", &A::relativeOffset)
        .Field("pixelOffset", &A::pixelOffset)
        .Field("widgetContainer", &A::widgetContainer, script::kFieldFamily)
        .Field("mTrans", &A::cachedTransform, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("mAnim", &A::animation, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("mRect", &A::rect, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("mRoot", &A::root, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("mStarted", &A::started, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("mResize", &A::resizeHandler, script::kFieldPrivate | script::kFieldNotSerialized)
        .Method("Awake", &A::Awake, script::kMethodPrivate)
        .Method("Start", &A::Start, script::kMethodPrivate)
        .Method("Update", &A::Update, script::kMethodPrivate)
        .Method("OnDestroy", &A::OnDestroy, script::kMethodPrivate)
        .Method("ScreenSizeChanged", &A::ScreenSizeChanged, script::kMethodPrivate);
}
} // namespace zz::ui
