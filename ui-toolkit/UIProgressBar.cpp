/*
 * Holds a bar's value between 0 and 1 and turns it into a partly shown foreground widget and a
 * thumb position. A new value is stored raw, announced to the change callbacks and then drawn;
 * reads go through the step rounding, so drawing and listeners see the stepped value. Screen
 * points take the opposite path, through a camera ray and the foreground's local corners back to a
 * value. Some setters redraw at once, while the widget setters only raise a flag that the next
 * update consumes. Start must run before the bar is announced and drawn for the first time.
 */
#include "ui-toolkit/UIProgressBar.h"

#include <cmath>

#include "engine-api/Application.h"
#include "engine-api/Camera.h"
#include "engine-api/Debug.h"
#include "engine-api/GameObject.h"
#include "engine-api/MathUtil.h"
#include "engine-api/PlaneRay.h"
#include "engine-api/Physics.h"
#include "engine-api/Quaternion.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/UISprite.h"
#include "ui-toolkit/UIWidget.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
bool Alive(Object* o)
{
    return Object::op_Implicit(o);
}

// Collider of a widget's object enabled only while it can be seen.
void FitColliderToAlpha(Component* c, float alpha)
{
    Collider* collider = c->GetComponent<Collider>();
    // The comparison is strict, so an alpha of exactly 0.001 already turns the collider off.
    if (Alive(collider))
        collider->set_enabled(alpha > 0.001f);
}
} // namespace

void UIProgressBar::Construct()
{
    // Start calls this again, so a list that already exists must be kept along with its callbacks.
    if (onValueChanged == nullptr)
        onValueChanged = DelegateList::New();
}

int32_t UIProgressBar::steps() const
{
    return stepCount < 0 ? 0 : (stepCount > kMaxSteps ? kMaxSteps : stepCount);
}

float UIProgressBar::get_value() const
{
    // A NaN stored by older data reads as empty.
    const float raw = std::isnan(rawValue) ? 0.0f : rawValue;
    const int32_t n = steps();
    // Fewer than two steps means a continuous bar; this also keeps the division below from
    // dividing by zero at n = 1.
    if (n < 2)
        return raw;
    // n steps give n - 1 equal gaps: with n = 5, a raw 0.3 becomes 1.2, rounds to 1 and reads as
    // 0.25.
    return std::nearbyint(raw * static_cast<float>(n - 1)) / static_cast<float>(n - 1);
}

void UIProgressBar::RunChangeCallbacks()
{
    if (!EventDelegate::IsValid(onValueChanged))
        return;
    // Restoring the previous bar lets a callback set another bar's value, which nests this call,
    // and still find its own bar here afterwards.
    UIProgressBar* previous = activeBar;
    activeBar = this;
    EventDelegate::Execute(onValueChanged);
    activeBar = previous;
}

void UIProgressBar::set_value(float v)
{
    const float clamped = std::isnan(v) ? 0.0f : MathUtil::Clamp01(v);
    // Compares raw values, not stepped ones, so a change too small to reach another step still
    // runs the callbacks. The early return also ends the recursion when a callback sets the same
    // value again.
    if (clamped == rawValue)
        return;
    // Stored before the callbacks so they read the new value. If one of them sets yet another
    // value, the refresh below draws that latest one.
    rawValue = clamped;
    RunChangeCallbacks();
    RefreshVisuals();
}

void UIProgressBar::set_foregroundWidget(UIWidget* w)
{
    if (foregroundValue != w)
    {
        foregroundValue = w;
        // Drawing waits for Update, so swapping both widgets in one frame costs a single refresh.
        needsRefresh = true;
    }
}

void UIProgressBar::set_backgroundWidget(UIWidget* w)
{
    if (backgroundValue != w)
    {
        backgroundValue = w;
        needsRefresh = true;
    }
}

void UIProgressBar::set_fillDirection(BarDirection d)
{
    if (fillDirectionValue != d)
    {
        fillDirectionValue = d;
        RefreshVisuals();
    }
}

float UIProgressBar::get_alpha()
{
    // The foreground decides, then the background; the thumb's own alpha is not consulted, though
    // set_alpha writes it too.
    if (Alive(foregroundValue))
        return foregroundValue->get_alpha();
    if (Alive(backgroundValue))
        return backgroundValue->get_alpha();
    return 1.0f;
}

void UIProgressBar::set_alpha(float a)
{
    for (UIWidget* w : {foregroundValue, backgroundValue})
        if (Alive(w))
        {
            w->set_alpha(a);
            FitColliderToAlpha(w, a);
        }
    if (Alive(thumbTransform))
    {
        UIWidget* thumb = thumbTransform->GetComponent<UIWidget>();
        if (Alive(thumb))
        {
            thumb->set_alpha(a);
            FitColliderToAlpha(thumb, a);
        }
    }
}

Camera* UIProgressBar::rayCamera()
{
    // Looked up again whenever the cached camera no longer passes the object test.
    if (!Alive(cameraCache))
        cameraCache = KiteTools::FindCameraForLayer(get_gameObject()->get_layer());
    return cameraCache;
}

Transform* UIProgressBar::transformCache()
{
    if (!Alive(cachedTransform))
        cachedTransform = get_transform();
    return cachedTransform;
}

float UIProgressBar::ValueAtScreenPoint(Vector2 screen)
{
    Transform* t = transformCache();
    Camera* camera = rayCamera();
    if (!Alive(camera))
        return get_value();
    // The plane passes through the bar's position and turns with it, so tilted bars work too.
    // Without a camera or a hit, the current value is returned.
    const Plane plane = Plane::New(Quaternion::op_Multiply(t->get_rotation(), Vector3::get_back()), t->get_position());
    const Ray ray = camera->ScreenPointToRay(Vector3{screen.x, screen.y, 0});
    float distance = 0;
    if (!plane.Raycast(ray, distance))
        return get_value();
    return ValueAtLocalPoint(t->InverseTransformPoint(ray.GetPoint(distance)));
}

float UIProgressBar::ValueAtLocalPoint(Vector3 p)
{
    if (!Alive(foregroundValue))
        return get_value();
    script::ArrayOf<Vector3> corners = foregroundValue->localCornerPoints();
    const Vector3 c0 = corners[0], c2 = corners[2];
    // Corners 0 and 2 are diagonal opposites. With x from -100 to 100, a point at 50 gives 150 /
    // 200 = 0.75, or 0.25 when running backward. Points beyond the ends fall outside 0 to 1;
    // set_value clamps them.
    const float v = runsHorizontally() ? (p.x - c0.x) / (c2.x - c0.x) : (p.y - c0.y) / (c2.y - c0.y);
    return runsBackward() ? 1.0f - v : v;
}

void UIProgressBar::PlaceThumb(Vector3 world)
{
    Transform* parent = thumbTransform->get_parent();
    if (!Alive(parent))
    {
        // Compares squared lengths, hence the squared tolerance; without a parent the position is
        // not rounded.
        if (Vector3::SqrMagnitude(thumbTransform->get_position() - world) > 0.00001f * 0.00001f)
            thumbTransform->set_position(world);
        return;
    }
    Vector3 local = parent->InverseTransformPoint(world);
    // Rounds to whole units in the parent's space and flattens z to 0, so a thumb under a parent
    // moves in whole steps.
    local = Vector3{std::nearbyint(local.x), std::nearbyint(local.y), 0};
    if (Vector3::Magnitude(thumbTransform->get_localPosition() - local) > 0.001f)
        thumbTransform->set_localPosition(local);
}

void UIProgressBar::RefreshVisuals()
{
    // Cleared first, and on the early return below as well, so a bar without a thumb does not
    // refresh on every update.
    needsRefresh = false;
    const float v = get_value();
    if (Alive(foregroundValue))
    {
        auto* sprite = dynamic_cast<UISprite*>(foregroundValue);
        // A filled sprite does its own partial drawing from an amount; other widgets are cut by a
        // region of left, bottom, right and top fractions. At v = 0.25 a backward horizontal bar
        // gets {0.75, 0, 1, 1}, its rightmost quarter.
        if (sprite != nullptr && sprite->get_type() == SpriteType::Filled)
        {
            sprite->set_fillDirection(runsHorizontally() ? FillDirection::Horizontal : FillDirection::Vertical);
            sprite->set_invert(runsBackward());
            sprite->set_fillAmount(v);
        }
        else if (runsHorizontally())
            foregroundValue->set_fillRegion(runsBackward() ? Vector4{1 - v, 0, 1, 1} : Vector4{0, 0, v, 1});
        else
            foregroundValue->set_fillRegion(runsBackward() ? Vector4{0, 1 - v, 1, 1} : Vector4{0, 0, 1, v});
    }
    // The thumb can still travel along the background when there is no foreground.
    UIWidget* along = Alive(foregroundValue) ? foregroundValue : backgroundValue;
    if (!Alive(thumbTransform) || !Alive(along))
        return;
    script::ArrayOf<Vector3> c = along->localCornerPoints();
    const Vector4 border = along->borderSize();
    Vector3 c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3];
    // Corners run bottom left, top left, top right, bottom right. The borders are taken off while
    // still in local space, so the thumb's path ends inside them.
    c0.x += border.x, c1.x += border.x, c2.x -= border.z, c3.x -= border.z;
    c0.y += border.y, c3.y += border.y, c1.y -= border.w, c2.y -= border.w;
    Transform* t = along->get_transform();
    c0 = t->TransformPoint(c0), c1 = t->TransformPoint(c1), c2 = t->TransformPoint(c2), c3 = t->TransformPoint(c3);
    // a and b are the midpoints of the two end edges: left and right for a horizontal bar, bottom
    // and top for a vertical one.
    const Vector3 a = runsHorizontally() ? Vector3::Lerp(c0, c1, 0.5f) : Vector3::Lerp(c0, c3, 0.5f);
    const Vector3 b = runsHorizontally() ? Vector3::Lerp(c2, c3, 0.5f) : Vector3::Lerp(c1, c2, 0.5f);
    // Running backward mirrors the path: v = 0.25 puts the thumb three quarters of the way from a
    // to b.
    PlaceThumb(Vector3::Lerp(a, b, runsBackward() ? 1.0f - v : v));
}

void UIProgressBar::Start()
{
    Construct();
    UpgradeSettings();
    if (Application::get_isPlaying())
    {
        if (!Alive(foregroundValue))
        {
            Debug::LogWarning(script::StringNew(kNoForeground), this);
            // A playing bar without a foreground stops here, before its callbacks or first
            // drawing.
            set_enabled(false);
            return;
        }
        if (Alive(backgroundValue))
            backgroundValue->autoFitCollider = true;
        OnBarStart();
        // Called directly because set_value would skip an unchanged value; listeners thus get the
        // starting value once.
        RunChangeCallbacks();
    }
    RefreshVisuals();
}

void UIProgressBar::Update()
{
    if (needsRefresh)
        RefreshVisuals();
}

void UIProgressBar::RegisterMembers(script::ClassBuilder& b)
{
    using B = UIProgressBar;
    // The strings are the names scripts see and often differ from the members: "onChange" is
    // onValueChanged, and "ForceUpdate" runs RefreshVisuals. Renaming a member must leave its
    // string alone.
    b.Field("onDragFinished", &B::onDragEnded)
        .Field("thumb", &B::thumbTransform)
        .Field("mBG", &B::backgroundValue, script::kFieldPrivate)
        .Field("mFG", &B::foregroundValue, script::kFieldPrivate)
        .Field("mValue", &B::rawValue, script::kFieldPrivate)
        .Field("mFill", &B::fillDirectionValue, script::kFieldPrivate)
        .Field("mTrans", &B::cachedTransform, script::kFieldPrivate)
        .Field("mIsDirty", &B::needsRefresh, script::kFieldPrivate)
        .Field("mCam", &B::cameraCache, script::kFieldPrivate)
        .Field("mOffset", &B::dragOffset, script::kFieldPrivate)
        .Field("numberOfSteps", &B::stepCount)
        .Field("onChange", &B::onValueChanged)
        .Static("current", &B::activeBar)
        .Constructor(&B::Construct)
        .Property("value", &B::get_value, &B::set_value)
        .Property("foregroundWidget", &B::get_foregroundWidget, &B::set_foregroundWidget)
        .Property("backgroundWidget", &B::get_backgroundWidget, &B::set_backgroundWidget)
        .Property("fillDirection", &B::get_fillDirection, &B::set_fillDirection)
        .Property("alpha", &B::get_alpha, &B::set_alpha)
        .Method("Start", &B::Start, script::kMethodPrivate)
        .Method("Update", &B::Update, script::kMethodPrivate)
        .Method("ValueAtScreenPoint", &B::ValueAtScreenPoint)
        .Method("ForceUpdate", &B::RefreshVisuals);
}
} // namespace zz::ui
