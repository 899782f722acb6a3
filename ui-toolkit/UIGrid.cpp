/*
 * Lays out a grid's children in fixed cells and springs a scroll view's panel to bring a chosen
 * child to the middle. The grid works on request: setting repositionNow marks it pending and
 * enables the component, and the next Update lays out once and disables it again. Centring runs
 * when its component is enabled, when a drag ends or on a click; Recenter picks a child, and the
 * private CenterOn turns it into a panel offset for the spring. The scroll view is looked up on
 * first need and kept in a field that later calls reuse.
 */
#include "ui-toolkit/UIGrid.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine-api/Application.h"
#include "engine-api/Debug.h"
#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "ui-toolkit/KiteToolsGeneric.h"
#include "ui-toolkit/SpringMotion.h"
#include "ui-toolkit/UICamera.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UIScrollView.h"
#include "ui-toolkit/UIProgressBar.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
bool Alive(Object* o)
{
    return Object::op_Implicit(o);
}

// A null or empty name becomes an empty string, which sorts ahead of the others.
std::u16string NameOf(Object* o)
{
    script::String* s = o->get_name();
    const int32_t n = s != nullptr ? script::StringLength(s) : 0;
    return n > 0 ? std::u16string(script::StringChars(s), static_cast<size_t>(n)) : std::u16string();
}

// An exception from the callback is logged and not passed on, so the caller runs to its end.
void InvokeNoArguments(script::Delegate* callback)
{
    if (callback == nullptr)
        return;
    script::Object* exception = nullptr;
    script::DelegateInvoke(callback, nullptr, &exception);
    if (exception != nullptr)
        Debug::LogException(static_cast<script::Exception*>(exception));
}

std::string TypeNameOfObject(script::Object* o)
{
    // Building a std::string from a null pointer is undefined, hence the empty fallback.
    const char* name = script::ClassGetName(script::ObjectGetClass(o));
    return name != nullptr ? name : "";
}
} // namespace

// ---- Grid

void UIGrid::set_repositionNow(bool value)
{
    // Writing false does not cancel a layout that is already pending.
    if (!value)
        return;
    repositionPending = true;
    set_enabled(true);
}

// Only the sign of the result counts: negative puts a first, zero means equal names.
int32_t UIGrid::SortByName(Transform* a, Transform* b)
{
    // Names compare by code unit: the same order on every device.
    return NameOf(a).compare(NameOf(b));
}

void UIGrid::Init()
{
    initDone = true;
    panel = FindInParents<UIPanel>(get_gameObject());
}

void UIGrid::Reposition()
{
    // In play mode an active grid that has not started only notes the request; Start initialises
    // it and then does the layout. Outside play mode, or on an inactive object, Init runs right
    // here instead.
    if (Application::get_isPlaying() && !initDone && KiteTools::GetActive(this))
    {
        repositionPending = true;
        return;
    }
    if (!initDone)
        Init();
    repositionPending = false;
    Transform* self = get_transform();
    std::vector<script::Rooted<Transform>> items;
    for (int32_t i = 0; i < self->get_childCount(); ++i)
    {
        Transform* child = self->GetChild(i);
        if (!Alive(child))
            continue;
        // Only a sorted grid drops inactive children before the sort; an unsorted one relies on
        // the same test in the layout loop.
        if (sorted && hideInactive && !KiteTools::GetActive(child->get_gameObject()))
            continue;
        items.emplace_back(child);
    }
    // The sort is stable, so children with equal names keep their sibling order.
    if (sorted)
        std::stable_sort(items.begin(), items.end(),
                         [](const script::Rooted<Transform>& a, const script::Rooted<Transform>& b)
                         { return SortByName(a.Get(), b.Get()) < 0; });
    // x counts cells along the current line and y counts full lines; Vertical swaps their roles.
    // With maxPerLine 3 and 200 by 200 cells, the sixth child has x 2 and y 1: Horizontal puts it
    // at (400, -200), Vertical at (200, -400). A skipped inactive child advances neither counter,
    // so it leaves no gap.
    int32_t x = 0, y = 0;
    const bool spring = animateSmoothly && Application::get_isPlaying();
    for (auto& item : items)
    {
        Transform* t = item.Get();
        if (hideInactive && !KiteTools::GetActive(t->get_gameObject()))
            continue;
        // The child's own depth is kept; the grid sets only x and y.
        const float z = t->get_localPosition().z;
        const Vector3 pos = arrangement == GridArrangement::Horizontal
                                ? Vector3{cellWidth * static_cast<float>(x), -cellHeight * static_cast<float>(y), z}
                                : Vector3{cellWidth * static_cast<float>(y), -cellHeight * static_cast<float>(x), z};
        // NaN or overflowing cell sizes from a bundle leave the child where it is.
        const bool finite = std::isfinite(pos.x) && std::isfinite(pos.y);
        if (finite && spring)
            SpringPosition::Begin(t->get_gameObject(), pos, kSpringStrength);
        else if (finite)
            t->set_localPosition(pos);
        // With maxPerLine 0 or less the second test fails, so the line never wraps and all
        // children share it.
        if (++x >= maxPerLine && maxPerLine > 0)
        {
            x = 0;
            ++y;
        }
    }
    if (keepWithinPanel && Alive(panel))
        panel->ConstrainToBounds(self, true);
    InvokeNoArguments(onReposition);
}

void UIGrid::Start()
{
    if (!initDone)
        Init();
    // Smooth animation is switched off for the first layout so that children appear in place
    // instead of sliding there; the setting is restored afterwards.
    const bool smooth = animateSmoothly;
    animateSmoothly = false;
    Reposition();
    animateSmoothly = smooth;
    set_enabled(false);
}

void UIGrid::Update()
{
    if (repositionPending)
        Reposition();
    // Stops further updates until set_repositionNow enables the component again.
    set_enabled(false);
}

// ---- Centring

void UICenterOnChild::OnValidate()
{
    // Recenter turns paging on only for a threshold above zero, so a negative one is made
    // positive: -40 becomes 40.
    if (nextPageThreshold < 0.0f)
        nextPageThreshold = -nextPageThreshold;
}

void UICenterOnChild::OnDragFinished()
{
    if (get_enabled())
        Recenter();
}

// Corners 0 and 2 are taken as diagonal opposites, so their midpoint is the world-space centre.
// Callers check the scroll view and its panel first, as neither is tested here.
Vector3 UICenterOnChild::PanelCentre()
{
    script::ArrayOf<Vector3> corners = scrollView->FindPanel()->worldCornerPoints();
    return Vector3::Lerp(corners[0], corners[2], 0.5f);
}

void UICenterOnChild::Recenter()
{
    if (!Alive(scrollView))
    {
        scrollView = FindInParents<UIScrollView>(get_gameObject());
        if (!Alive(scrollView))
        {
            const std::string text = TypeNameOfObject(this) + kNoScrollView + "UIScrollView";
            Debug::LogWarning(script::StringNew(text.c_str()), get_gameObject());
            set_enabled(false);
            return;
        }
        // The handler is bound by its registered method name, so the string must match the
        // registration below. Plain assignment replaces what the scroll view and its bars held
        // before.
        script::Delegate* handler = EventDelegate::NewCallback(this, "OnDragFinished");
        scrollView->onDragFinished = handler;
        for (UIProgressBar* bar : {scrollView->horizontalBar, scrollView->verticalBar})
            if (Alive(bar))
                bar->onDragEnded = handler;
    }
    if (scrollView->FindPanel() == nullptr)
        return;
    const Vector3 centre = PanelCentre();
    // Lead the pick by where the coasting content is heading.
    const Vector3 pick = centre - scrollView->get_currentMomentum() * (scrollView->momentumFactor * 0.1f);
    // Cleared only after the pick has used it, so that leftover coasting does not work against the
    // spring.
    scrollView->set_currentMomentum(Vector3{0, 0, 0});
    Transform* self = get_transform();
    Transform* closest = nullptr;
    int32_t index = 0;
    float best = 0;
    for (int32_t i = 0; i < self->get_childCount(); ++i)
    {
        Transform* child = self->GetChild(i);
        const float d = Vector3::SqrMagnitude(child->get_position() - pick);
        // The first child is always accepted, which makes the initial best value irrelevant; on a
        // tie the earlier child stays.
        if (closest == nullptr || d < best)
        {
            best = d;
            closest = child;
            index = i;
        }
    }
    // Paging applies only when the nearest child is still the centred one, meaning the drag was
    // too short to change it. With a threshold of 40 and child 2 centred, a drag of 55 to the
    // right picks child 1 and one of 55 to the left picks child 3. The first and last children
    // have no neighbour beyond them and stay.
    if (nextPageThreshold > 0.0f && UICamera::activeTouch != nullptr && Alive(closest) &&
        Object::op_Equality(centeredObject, closest->get_gameObject()))
    {
        const float dx = UICamera::activeTouch->totalDelta.x;
        if (dx > nextPageThreshold && index > 0)
            closest = self->GetChild(index - 1);
        else if (dx < -nextPageThreshold && index < self->get_childCount() - 1)
            closest = self->GetChild(index + 1);
    }
    CenterOn(closest, centre);
}

void UICenterOnChild::CenterOn(Transform* target, Vector3 centre)
{
    UIPanel* p = Alive(scrollView) ? scrollView->FindPanel() : nullptr;
    if (!Alive(target) || p == nullptr)
    {
        centeredObject = nullptr;
        return;
    }
    centeredObject = target->get_gameObject();
    Transform* panelTransform = p->get_transform();
    // Both points are converted to the panel's local space, where the spring target is set. A
    // target at x 300 with the centre at 100 gives an offset of 200, so the panel springs 200 to
    // the left. An axis that cannot scroll gets no offset.
    Vector3 offset = panelTransform->InverseTransformPoint(target->get_position()) -
                     panelTransform->InverseTransformPoint(centre);
    if (!scrollView->canScrollX())
        offset.x = 0;
    if (!scrollView->canScrollY())
        offset.y = 0;
    offset.z = 0;
    SpringPanel* spring =
        SpringPanel::Begin(p->get_gameObject(), panelTransform->get_localPosition() - offset, springStrength);
    // Copied on each call, so a null callback also clears what an earlier spring had.
    spring->onFinished = onFinished;
}

void UICenterOnChild::CenterOn(Transform* target)
{
    if (!Alive(scrollView) || scrollView->FindPanel() == nullptr)
    {
        // The centre passed here is never read: without a scroll view or panel the overload just
        // clears centeredObject.
        CenterOn(target, Vector3{0, 0, 0});
        return;
    }
    CenterOn(target, PanelCentre());
}

void UICenterOnClick::Start()
{
    center = FindInParents<UICenterOnChild>(get_gameObject());
    panel = FindInParents<UIPanel>(get_gameObject());
}

void UICenterOnClick::OnClick()
{
    if (Alive(center))
    {
        if (center->get_enabled())
            center->CenterOn(get_transform());
        // A centring component takes the click even while disabled, so the panel branch runs only
        // when no such component was found.
        return;
    }
    if (Alive(panel) && panel->hasClipMode())
    {
        Transform* pt = panel->get_transform();
        SpringPanel::Begin(panel->get_gameObject(), pt->InverseTransformPoint(get_transform()->get_position()), 6.0f);
    }
}

// ---- Registration

void RegisterGridAndCentring(script::ImageBuilder& image)
{
    script::ClassBuilder grid = image.Class<UIGrid>("", "UIGrid").Parent<UIWidgetContainer>();
    image.Enum<GridArrangement>("", "UIGrid/Arrangement").Constant("Horizontal", 0).Constant("Vertical", 1);
    image.Delegate<void()>("", "UIGrid/OnReposition");
    using G = UIGrid;
    // Script code and stored data see the quoted names, which can differ from the C++ members, as
    // with mReposition for repositionPending; a member can be renamed freely, its string cannot.
    grid.Field("arrangement", &G::arrangement)
        .Field("maxPerLine", &G::maxPerLine)
        .Field("cellWidth", &G::cellWidth)
        .Field("cellHeight", &G::cellHeight)
        .Field("animateSmoothly", &G::animateSmoothly)
        .Field("sorted", &G::sorted)
        .Field("hideInactive", &G::hideInactive)
        .Field("keepWithinPanel", &G::keepWithinPanel)
        .Field("onReposition", &G::onReposition)
        .Field("mReposition", &G::repositionPending, script::kFieldPrivate)
        .Field("mPanel", &G::panel, script::kFieldPrivate)
        .Field("mInitDone", &G::initDone, script::kFieldPrivate)
        .Property("repositionNow", &G::get_repositionNow, &G::set_repositionNow)
        .Method("Start", &G::Start, script::kMethodPrivate)
        .Method("Update", &G::Update, script::kMethodPrivate)
        .Method("Reposition", &G::Reposition)
        .Method("SortByName", &G::SortByName);
    using C = UICenterOnChild;
    // CenterOn is overloaded, so the cast selects the public one-argument form; the one taking a
    // centre is not exposed.
    image.Class<UICenterOnChild>("", "UICenterOnChild")
        .Parent<MonoBehaviour>()
        .Field("springStrength", &C::springStrength)
        .Field("nextPageThreshold", &C::nextPageThreshold)
        .Field("onFinished", &C::onFinished)
        .Field("mScrollView", &C::scrollView, script::kFieldPrivate)
        .Field("mCenteredObject", &C::centeredObject, script::kFieldPrivate)
        .Property("centeredObject", &C::get_centeredObject)
        .Method("OnEnable", &C::OnEnable, script::kMethodPrivate)
        .Method("OnValidate", &C::OnValidate, script::kMethodPrivate)
        .Method("OnDragFinished", &C::OnDragFinished, script::kMethodPrivate)
        .Method("Recenter", &C::Recenter)
        .Method("CenterOn", static_cast<void (C::*)(Transform*)>(&C::CenterOn));
    using K = UICenterOnClick;
    image.Class<UICenterOnClick>("", "UICenterOnClick")
        .Parent<MonoBehaviour>()
        .Field("mPanel", &K::panel, script::kFieldPrivate)
        .Field("mCenter", &K::center, script::kFieldPrivate)
        .Method("Start", &K::Start, script::kMethodPrivate)
        .Method("OnClick", &K::OnClick, script::kMethodPrivate);
}
} // namespace zz::ui
