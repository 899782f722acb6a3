/*
 * Runs two springs of the same shape: Begin sets the goal and enables the component, Step moves
 * the transform by one interpolation, and on arrival the component is disabled and its callback
 * runs. A threshold of 0 means "not yet known", and the next Step derives it from the distance
 * left. While callbacks run, the class's static current points at the spring that has arrived.
 * RegisterSprings also installs the local helper functions as hooks of UIPanel and UIScrollView,
 * which is how those classes start and stop springs.
 */
#include "ui-toolkit/SpringMotion.h"

#include <algorithm>

#include "engine-api/GameObject.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "ui-toolkit/KiteMath.h"
#include "ui-toolkit/KiteToolsGeneric.h"
#include "ui-toolkit/RealTime.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UIScrollView.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
bool Alive(Object* o)
{
    // A destroyed engine object can leave a non-null pointer behind, so the engine is asked
    // instead of comparing with nullptr.
    return Object::op_Implicit(o);
}

void SpringInvoke(script::Delegate* callback, script::Object* argument)
{
    if (callback == nullptr)
        return;
    // The argument array is passed only when there is an argument, because SpringPanel's delegate
    // takes none. An exception reported through the local is not rethrown, so Step still gets to
    // restore current.
    void* args[] = {argument};
    script::Object* exception = nullptr;
    script::DelegateInvoke(callback, argument != nullptr ? args : nullptr, &exception);
}

// The panel's gentle constraint: a local spring on real time.
bool SpringTransformTo(Transform* t, Vector3 local, float strength)
{
    SpringPosition* sp = SpringPosition::Begin(t->get_gameObject(), local, strength);
    // Begin leaves these two flags alone, so they are set on each call; a component last used in
    // world space would otherwise treat the local target as a world position.
    sp->ignoreTimeScale = true;
    sp->worldSpace = false;
    return true;
}

void StopTransformSpring(Transform* t)
{
    // Looks the spring up without adding one, so a transform that has none is left untouched.
    // Stopping this way does not move it to the target or run its callbacks.
    SpringPosition* sp = t->get_gameObject()->GetComponent<SpringPosition>();
    if (Alive(sp))
        sp->set_enabled(false);
}

void StopPanelSpring(UIScrollView* view)
{
    SpringPanel* sp = view->get_gameObject()->GetComponent<SpringPanel>();
    if (Alive(sp))
        sp->set_enabled(false);
}
void SpringViewTo(UIScrollView* view, Vector3 local, float strength)
{
    SpringPanel::Begin(view->get_gameObject(), local, strength);
}
} // namespace

// ---- SpringPosition

SpringPosition* SpringPosition::Begin(GameObject* go, Vector3 position, float springStrength)
{
    SpringPosition* sp = EnsureComponent<SpringPosition>(go);
    sp->target = position;
    sp->strength = springStrength;
    // Drops the callback of an earlier run, so a caller must assign onFinished after Begin
    // returns.
    sp->onFinished = nullptr;
    // Retargeting a running spring keeps its stop distance. A disabled one gets 0 here, which
    // makes its next Step work out a new one.
    if (!sp->get_enabled())
    {
        sp->threshold = 0.0f;
        sp->set_enabled(true);
    }
    return sp;
}

void SpringPosition::Start()
{
    cachedTransform = get_transform();
}

void SpringPosition::Update()
{
    Step(ignoreTimeScale ? RealTime::get_deltaTime() : Time::get_deltaTime());
}

void SpringPosition::Step(float dt)
{
    // Covers a Step that runs before Start has filled the cache.
    if (!Alive(cachedTransform))
        cachedTransform = get_transform();
    Transform* t = cachedTransform;
    const Vector3 now = worldSpace ? t->get_position() : t->get_localPosition();
    // One thousandth of the distance at the first step: a move of 200 units ends once it is within
    // 0.2 of the target.
    if (threshold == 0.0f)
        threshold = Vector3::Distance(now, target) * 0.001f;
    const Vector3 next = KiteMath::SpringInterpolate(now, target, strength, dt);
    const bool done = threshold >= Vector3::Distance(next, target);
    // The last step lands exactly on the target, so the remainder that the threshold allows does
    // not stay as an offset.
    const Vector3 place = done ? target : next;
    if (worldSpace)
        t->set_position(place);
    else
        t->set_localPosition(place);
    if (!done)
        return;
    // Saved and put back afterwards, so a callback that brings another spring to its end does not
    // leave current pointing at that one.
    SpringPosition* previous = current;
    current = this;
    SpringInvoke(onFinished, this);
    if (Alive(eventReceiver) && callWhenFinished != nullptr && script::StringLength(callWhenFinished) > 0)
        eventReceiver->SendMessage(callWhenFinished, this, SendMessageOptions::DontRequireReceiver);
    current = previous;
    set_enabled(false);
}

// ---- SpringPanel

SpringPanel* SpringPanel::Begin(GameObject* go, Vector3 position, float springStrength)
{
    SpringPanel* sp = EnsureComponent<SpringPanel>(go);
    sp->target = position;
    sp->strength = springStrength;
    sp->onFinished = nullptr;
    sp->threshold = 0.0f;
    sp->set_enabled(true);
    return sp;
}

void SpringPanel::Start()
{
    panel = get_gameObject()->GetComponent<UIPanel>();
    scrollView = get_gameObject()->GetComponent<UIScrollView>();
    cachedTransform = get_transform();
}

void SpringPanel::AdvanceTowardsPosition()
{
    Step(RealTime::get_deltaTime());
}

void SpringPanel::Step(float dt)
{
    // Start also fetches the panel and the scroll view, so a Step that comes before the engine's
    // own Start already shifts the clip offset with its first move.
    if (!Alive(cachedTransform))
        Start();
    Transform* t = cachedTransform;
    const Vector3 before = t->get_localPosition();
    // Half a percent of the distance: 400 units give 2. The floor keeps the result above 0 when
    // the panel already stands on its target, so it is not computed again at each step.
    if (threshold == 0.0f)
        threshold = std::max(Vector3::Distance(before, target) * 0.005f, 0.00001f);
    Vector3 after = KiteMath::SpringInterpolate(before, target, strength, dt);
    bool finished = false;
    if (threshold >= Vector3::Distance(after, target))
    {
        after = target;
        // Disabled before onFinished runs, so a callback that calls Begin on the same object
        // enables the spring again and it keeps running.
        set_enabled(false);
        finished = true;
    }
    t->set_localPosition(after);
    if (Alive(panel))
    {
        // Uses the final position, including the jump onto the target: content going from x 10 to
        // 14 takes 4 off offset.x.
        const Vector2 offset = panel->get_clipOffset();
        panel->set_clipOffset(Vector2{offset.x - (after.x - before.x), offset.y - (after.y - before.y)});
    }
    if (Alive(scrollView))
        scrollView->UpdateScrollbars(false);
    // The callback comes last, when transform, clip offset and scrollbars already agree.
    if (finished && onFinished != nullptr)
    {
        SpringPanel* previous = current;
        current = this;
        SpringInvoke(onFinished, nullptr);
        current = previous;
    }
}

// ---- Registration

void RegisterSprings(script::ImageBuilder& image)
{
    using P = SpringPosition;
    script::ClassBuilder position = image.Class<SpringPosition>("", "SpringPosition").Parent<MonoBehaviour>();
    image.Delegate<void(SpringPosition*)>("", "SpringPosition/OnFinished");
    // The quoted names are the ones registered, and some differ from the members they bind, such
    // as mTrans for cachedTransform.
    position.Static("current", &P::current)
        .Field("target", &P::target)
        .Field("strength", &P::strength)
        .Field("worldSpace", &P::worldSpace)
        .Field("ignoreTimeScale", &P::ignoreTimeScale)
        .Field("eventReceiver", &P::eventReceiver)
        .Field("callWhenFinished", &P::callWhenFinished)
        .Field("onFinished", &P::onFinished)
        .Field("mTrans", &P::cachedTransform, script::kFieldPrivate)
        .Field("mThreshold", &P::threshold, script::kFieldPrivate)
        .Method("Start", &P::Start, script::kMethodPrivate)
        .Method("Update", &P::Update, script::kMethodPrivate)
        .Method("Begin", &P::Begin);
    using S = SpringPanel;
    script::ClassBuilder panel = image.Class<SpringPanel>("", "SpringPanel").Parent<MonoBehaviour>();
    image.Delegate<void()>("", "SpringPanel/OnFinished");
    panel.Static("current", &S::current)
        .Field("target", &S::target)
        .Field("strength", &S::strength)
        .Field("onFinished", &S::onFinished)
        .Field("mPanel", &S::panel, script::kFieldPrivate)
        .Field("mTrans", &S::cachedTransform, script::kFieldPrivate)
        .Field("mThreshold", &S::threshold, script::kFieldPrivate)
        .Field("mDrag", &S::scrollView, script::kFieldPrivate)
        .Method("Start", &S::Start, script::kMethodPrivate)
        .Method("Update", &S::Update, script::kMethodPrivate)
        .Method("AdvanceTowardsPosition", &S::AdvanceTowardsPosition, script::kMethodFamily)
        .Method("Begin", &S::Begin);
    // The hooks are static, so one registration serves all panels and scroll views.
    UIPanel::springTo = &SpringTransformTo;
    UIPanel::stopSpring = &StopTransformSpring;
    UIScrollView::disableSpring = &StopPanelSpring;
    UIScrollView::springPanelTo = &SpringViewTo;
}
} // namespace zz::ui
