/*
 * Turns a stack of camera views into one camera pose and one set of fog values per frame. Pushing
 * or popping with a transition puts the outgoing view at the head of a fade chain; ComposeFrame
 * then advances the chain, updates the views in use, blends the chain into one pose and mixes that
 * with the top of the stack. Stack entries and chain nodes both hold a use on their view, and
 * DestroyUnusedViews destroys registered views whose count has dropped to 0. Awake has to run
 * before the stack and transition methods, because it creates the chain they dereference.
 */
#include "game/effects/SceneCameraManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine-api/Audio.h"
#include "engine-api/Camera.h"
#include "engine-api/Color.h"
#include "engine-api/GameObject.h"
#include "engine-api/Random.h"
#include "engine-api/Renderer.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/shared/ComponentLookup.h"
#include "game/shared/TextWriter.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
using ZazavEngine::Object;
using ZazavEngine::Quaternion;
using ZazavEngine::Transform;
using ZazavEngine::Vector3;

// --- the chain ---------------------------------------------------------------

ViewBlendNode::ViewBlendNode(int32_t depth)
{
    // Depth counts the nodes below this one: 2 builds three nodes, and the one made with 0 has no
    // next.
    if (depth > 0)
        next = std::make_unique<ViewBlendNode>(depth - 1);
}

// An x of 0 or less means a cut and empties this node and those below it. newView may be null; the
// node then holds no view but still takes the weight x.
void ViewBlendNode::StartTransition(CameraControl* newView, float x)
{
    if (x <= 0.0f)
    {
        Clear();
        return;
    }
    // The chain shifts down by one; the last node's view falls off.
    if (weight > 0.0f && next)
        next->StartTransition(view, x);
    // A view handed down has already been acquired by the next node, so this release does not take
    // its last use.
    if (Object::op_Implicit(view))
        view->Release();
    view = newView;
    if (view != nullptr)
        view->Acquire();
    weight = x;
}

// Rates add up along the chain, so deeper nodes fade faster. With a head rate of 4 and the default
// 1 below, the first three nodes lose 4, 5 and 6 per second; a dt of 0.1 takes 0.4 off the first
// and 0.5 off the second.
void ViewBlendNode::Advance(float accumulatedRate, float dt)
{
    float own = rate + accumulatedRate;
    weight -= own * dt;
    if (next)
        next->Advance(own, dt);
    // The test is below 0, not at 0: a node landing exactly on 0 keeps its view until a later
    // step. The nodes below are cleared too, since they reach the picture only through this node's
    // pose.
    if (weight < 0.0f)
    {
        weight = 0.0f;
        if (Object::op_Implicit(view))
        {
            view->Release();
            view = nullptr;
            if (next)
                next->Clear();
        }
    }
}

// Gives back the uses held from this node down; a view whose object is gone is dropped without a
// release.
void ViewBlendNode::Clear()
{
    for (ViewBlendNode* n = this; n != nullptr; n = n->next.get())
    {
        if (Object::op_Implicit(n->view))
            n->view->Release();
        n->view = nullptr;
        n->weight = 0.0f;
    }
}

// The same view can sit in several nodes, and the list may already have entries; the search keeps
// this from adding a view twice.
void ViewBlendNode::CollectViews(std::vector<CameraControl*>& list) const
{
    for (const ViewBlendNode* n = this; n != nullptr; n = n->next.get())
        if (Object::op_Implicit(n->view) && std::find(list.begin(), list.end(), n->view) == list.end())
            list.push_back(n->view);
}

// Works from the far end back: the next node writes its pose into out, then this node mixes its
// own view with it. The share of the rest is the eased next->weight; this node's own weight is
// left to the caller. With next->weight at 0.25 the rest gets about 0.15 and this view 0.85.
void ViewBlendNode::Blend(Pose& out) const
{
    // An empty node yields a neutral pose, which has no effect while the node's weight is 0
    // because its share is then 0.
    if (!Object::op_Implicit(view))
    {
        out.rotation = Quaternion::get_identity();
        out.position = Vector3{0.0f, 0.0f, 0.0f};
        out.fieldOfView = 1.0f;
        out.fog.CopyFrom(AreaParams::get_Default());
        return;
    }
    Transform* t = view->get_transform();
    Quaternion rotation = t->get_rotation();
    Vector3 position = t->get_position();
    float fov = view->GetFieldOfView();
    if (!next)
    {
        out.rotation = rotation;
        out.position = position;
        out.fieldOfView = fov;
        out.fog.CopyFrom(view->GetFog());
        return;
    }
    next->Blend(out); // the rest of the chain, into out
    float w = SceneCameraManager::EaseInOut(next->weight);
    out.rotation = Quaternion::Lerp(rotation, out.rotation, w);
    out.position = out.position * w + position * (1.0f - w);
    out.fieldOfView = out.fieldOfView * w + fov * (1.0f - w);
    // out.fog is both an input and the output of this mix, so the input is copied first.
    AreaParams rest = out.fog;
    AreaParams::Blend(rest, view->GetFog(), out.fog, w);
}

// --- the manager -------------------------------------------------------------

namespace
{
constexpr float kPi = 3.1415927f;
} // namespace

float SceneCameraManager::CosineEase(float t)
{
    if (t < 0.0f)
        return 0.0f;
    if (t > 1.0f)
        return 1.0f;
    return 0.5f - 0.5f * std::cos(kPi * t);
}

float SceneCameraManager::CosinePulse(float t)
{
    // Past 1 the bump repeats; nothing calls it there.
    if (t < 0.0f)
        return 0.0f;
    return 0.5f - 0.5f * std::cos((t + t) * kPi);
}

// The stack, chain and registry hold plain pointers, so an entry can outlast its engine object;
// this tests for that as well as for null.
bool SceneCameraManager::IsLive(const CameraControl* view)
{
    return Object::op_Implicit(const_cast<CameraControl*>(view));
}

// On false, out keeps its old text, so callers check the result before comparing the name.
bool SceneCameraManager::NameOf(const CameraControl* view, std::string& out)
{
    if (!IsLive(view))
        return false;
    out = lookup_detail::Utf8(const_cast<CameraControl*>(view)->get_gameObject()->get_name());
    return true;
}

// The camera is switched back on just for the manager that becomes the instance, so a second one
// does not render as well. The chain and lists are set up for the second one too, because its
// ComposeFrame still uses them.
void SceneCameraManager::Awake()
{
    DisableCamera();
    if (instance == nullptr)
    {
        instance = this;
        if (Object::op_Implicit(camera))
            camera->set_enabled(true);
        // The ear rides with the one world camera.
        if (auto* listener = Object::FindObjectOfType<ZazavEngine::AudioListener>(); Object::op_Implicit(listener))
            TakeListener(listener->get_transform());
        Object::DontDestroyOnLoad(get_gameObject());
        // A player given through SetCuePlayer before this point is kept.
        if (cuePlayer == nullptr)
            cuePlayer = SoundCuePlayer::FindOn(get_gameObject());
    }
    chain = std::make_unique<ViewBlendNode>(kChainDepth);
    stack.clear();
    registry.clear();
    stack.reserve(16);
    registry.reserve(16);
    scratch.reserve(16);
    activeViews.reserve(32);
    ZazavEngine::RenderSettings::set_fogMode(kLinearFog);
}

void SceneCameraManager::TakeListener(ZazavEngine::Transform* ear)
{
    // A listener on the manager's own object or above it already moves with
    // the camera; parenting it below would make a loop.
    for (ZazavEngine::Transform* t = get_transform(); Object::op_Implicit(t); t = t->get_parent())
        if (t == ear)
            return;
    ear->set_parent(get_transform());
    ear->set_localPosition(ZazavEngine::Vector3{0, 0, 0});
}

void SceneCameraManager::OnDestroy()
{
    // A manager that is not the instance must not clear the pointer to the one in use.
    if (instance != this)
        return;
    ResetViews();
    instance = nullptr;
}

// The registry lists the views this manager may destroy. Uncounted views stay out, so
// DestroyUnusedViews cannot reach them, and the search keeps a view pushed twice from being listed
// twice.
void SceneCameraManager::RegisterView(CameraControl* view)
{
    if (view == nullptr || !view->IsCounted())
        return;
    if (std::find(registry.begin(), registry.end(), view) == registry.end())
        registry.push_back(view);
}

// Takes one use per stack entry, so a view pushed twice holds two. With a transition the old top
// stays on the stack and also fades in the chain. A new view may have no use until the Acquire at
// the end, so DestroyUnusedViews must not run between registration and that call.
void SceneCameraManager::PushView(CameraControl* view, bool transition)
{
    if (view == nullptr)
        return;
    RegisterView(view);
    if (!stack.empty() && transition)
    {
        chain->StartTransition(stack.back(), 1.0f);
    }
    else
    {
        // A cut moves the manager's transform at once, so code that reads it before the next
        // ComposeFrame, such as CreateSnapshotView, gets the new pose.
        chain->Clear();
        Transform* own = get_transform();
        Transform* from = view->get_transform();
        own->set_rotation(from->get_rotation());
        own->set_position(from->get_position());
    }
    stack.push_back(view);
    view->Acquire();
}

void SceneCameraManager::PopView(bool transition)
{
    PopTop(transition, true);
}

// StartTransition acquires the view for the chain before the stack releases it, so a popped view
// stays in use while it fades. A view with cutOnPop is not kept for fading: the chain is cleared
// and, if a transition was asked for, BlendFromCurrentPose fades out of a still copy instead.
void SceneCameraManager::PopTop(bool transition, bool warn)
{
    // With one view left the pop warns but still goes ahead, leaving the stack empty.
    if (warn && stack.size() < 2)
        GameDebug::LogWarning(kPopWarning);
    if (stack.empty())
        return;
    CameraControl* top = stack.back();
    bool freeze = top->cutOnPop;
    if (freeze || !transition)
        chain->Clear();
    else
        chain->StartTransition(top, 1.0f);
    top->Release();
    stack.pop_back();
    if (freeze && transition)
        BlendFromCurrentPose();
}

// Searches from the top down and removes the first match, so a view pushed twice keeps its lower
// entry.
bool SceneCameraManager::RemoveView(CameraControl* view, bool transition)
{
    for (int32_t i = static_cast<int32_t>(stack.size()) - 1; i >= 0; --i)
    {
        if (Object::op_Equality(stack[static_cast<size_t>(i)], view))
        {
            RemoveViewAt(i, stack[static_cast<size_t>(i)], transition);
            return true;
        }
    }
    return false;
}

// index and view must mean the same entry: the release goes through view, the erase through index.
void SceneCameraManager::RemoveViewAt(int32_t index, CameraControl* view, bool transition)
{
    if (index < 0 || index >= static_cast<int32_t>(stack.size()))
        script::RaiseIndexOutOfRange();
    bool isTop = index == static_cast<int32_t>(stack.size()) - 1;
    // A lower view removed while no blend runs has nothing to fade, so this counts as a cut.
    // Without a transition the chain is cleared even for a lower view, which ends a blend in
    // progress.
    bool snap = isTop ? !transition : (chain->weight == 0.0f || !transition);
    if (!snap && view->cutOnPop)
        snap = true;
    if (snap)
        chain->Clear();
    else
        chain->StartTransition(view, 1.0f);
    view->Release();
    stack.erase(stack.begin() + index);
    DestroyUnusedViews();
    if (view->cutOnPop && transition)
        BlendFromCurrentPose();
}

// Takes the topmost live view whose class is exactly klass; a derived class does not match.
bool SceneCameraManager::RemoveViewOfType(script::Class* klass, bool transition)
{
    CameraControl* view = FindView(klass);
    return view != nullptr && RemoveView(view, transition);
}

// The whole name has to match; RemoveViewNameContaining accepts a part of it.
bool SceneCameraManager::RemoveViewNamed(const std::string& text, bool transition)
{
    std::string name;
    for (int32_t i = static_cast<int32_t>(stack.size()) - 1; i >= 0; --i)
        if (NameOf(stack[static_cast<size_t>(i)], name) && name == text)
        {
            RemoveViewAt(i, stack[static_cast<size_t>(i)], transition);
            return true;
        }
    return false;
}

bool SceneCameraManager::RemoveViewNameContaining(const std::string& text, bool transition)
{
    int32_t i = IndexOfViewByName(text);
    if (i < 0)
        return false;
    RemoveViewAt(i, stack[static_cast<size_t>(i)], transition);
    return true;
}

// Each pass that finds the view removes its topmost entry and cuts a running blend; the loop ends
// when none is left.
bool SceneCameraManager::RemoveAllOccurrences(CameraControl* view)
{
    while (RemoveView(view, false))
    {
    }
    return false;
}

void SceneCameraManager::ResetViews()
{
    while (!stack.empty())
    {
        CameraControl* top = stack.back();
        if (IsLive(top))
        {
            Transform* t = top->get_transform();
            if (Object::op_Implicit(t->get_parent()))
                t->set_parent(nullptr);
        }
        // Emptying the stack on purpose: no warning for its last view.
        PopTop(false, false);
    }
    // Fading views hold uses too, so the chain is emptied before the counts are looked at.
    chain->Clear();
    DestroyUnusedViews();
}

// The views are gathered first because RemoveView erases from the stack, which would invalidate a
// loop over it.
void SceneCameraManager::DetachParentedViews()
{
    std::vector<CameraControl*> collected;
    for (CameraControl* view : stack)
    {
        if (!IsLive(view))
            continue;
        Transform* t = view->get_transform();
        if (Object::op_Implicit(t->get_parent()))
        {
            t->set_parent(nullptr);
            collected.push_back(view);
        }
    }
    for (CameraControl* view : collected)
        RemoveView(view, false);
}

// The old top stays below the new one until CheckReplacedViews removes it. Replacing A by B, then
// B by C during the fade, leaves A, B and C on the stack; A and B both go once the chain's weight
// is 0.
void SceneCameraManager::ReplaceTopView(CameraControl* view, bool transition)
{
    if (stack.empty())
    {
        PushView(view, false);
        return;
    }
    replaced.push_back(stack.back());
    PushView(view, transition);
}

// The bottom view has none below it to use as a source, so it is left alone, as is a name that is
// not found. The follow view goes on top of the stack wherever the named view was, and the view
// below keeps its own entry.
void SceneCameraManager::ReplaceNamedView(const std::string& text)
{
    int32_t i = IndexOfViewByName(text);
    if (i <= 0)
        return;
    CameraControl* named = stack[static_cast<size_t>(i)];
    CameraControl* below = stack[static_cast<size_t>(i - 1)];
    ZazavEngine::GameObject* go = ZazavEngine::GameObject::New(script::StringNew(kFollowViewName));
    go->AddComponent<ZazavEngine::Camera>();
    FollowView* follow = go->AddComponent<FollowView>();
    if (follow == nullptr)
        return;
    follow->DisableCamera();
    follow->SetTarget(below->GetTarget());
    follow->SetSource(below, GetTransitionTime());
    follow->pushSourceOnEnd = false;
    // follow is not registered until PushView, so the clean-up inside this removal cannot destroy
    // it before the stack holds a use on it.
    RemoveView(named, false);
    PushView(follow, false);
}

// Waiting matters because RemoveView without a transition clears the chain and would cut the fade
// short.
void SceneCameraManager::CheckReplacedViews()
{
    // Each old top leaves once the transition to its successor has ended.
    if (replaced.empty() || chain->weight > 0.0f)
        return;
    std::vector<CameraControl*> due;
    due.swap(replaced);
    for (CameraControl* old : due)
        RemoveView(old, false);
}

// Copies the manager's present pose, which may be halfway through a blend. The result is neither
// registered nor on the stack, so the caller has to push it before the manager looks after its
// lifetime.
CameraControl* SceneCameraManager::CreateSnapshotView(const char* name)
{
    ZazavEngine::GameObject* go = ZazavEngine::GameObject::New(script::StringNew(name));
    go->AddComponent<ZazavEngine::Camera>();
    FixedView* view = go->AddComponent<FixedView>();
    if (view == nullptr)
        return nullptr;
    // The manager's camera does the rendering, so this one is kept off.
    view->DisableCamera();
    view->SetFieldOfView(GetFieldOfView());
    Transform* own = get_transform();
    Transform* t = view->get_transform();
    t->set_position(own->get_position());
    t->set_rotation(own->get_rotation());
    return view;
}

// Replaces the whole stack by one still view at the current pose, reusing a collapse view found on
// the stack. If the stack entry is its one use, the count goes from 1 to 2 at AddRef, 1 after
// ResetViews, 0 after Release and 1 after PushView; no clean-up runs at the 0, so it survives.
void SceneCameraManager::CollapseToSnapshot()
{
    CameraControl* view = FindViewByName(kCollapseViewName);
    if (view == nullptr)
    {
        view = CreateSnapshotView(kCollapseViewName);
        if (view == nullptr)
            return;
    }
    else
    {
        view->SetFieldOfView(GetFieldOfView());
        Transform* own = get_transform();
        view->get_transform()->set_position(own->get_position());
        view->get_transform()->set_rotation(own->get_rotation());
        // Spared: ResetViews would drop its count to 0 and destroy it.
        view->AddRef();
    }
    bool spared = view->GetRefCount() > 0;
    ResetViews();
    if (spared)
        view->Release();
    PushView(view, false);
}

// PushView does not call this, so code that keeps pushing has to. Nine entries collapse to one;
// eight are left as they are.
void SceneCameraManager::LimitStackDepth()
{
    if (stack.size() >= static_cast<size_t>(kStackLimit))
        CollapseToSnapshot();
}

// Pushes a still copy of the current pose and pops it with a transition, which leaves the stack as
// it was and the copy at the head of the chain. The copy's cutOnPop must be false, or PopTop would
// call back here without end.
void SceneCameraManager::BlendFromCurrentPose()
{
    // The manager's position already includes the zoom, which ComposeFrame would otherwise add to
    // the copy a second time.
    focusZoom = 0.0f;
    CameraControl* snapshot = CreateSnapshotView(kSnapshotViewName);
    if (snapshot == nullptr)
        return;
    PushView(snapshot, false);
    PopView(true);
}

CameraControl* SceneCameraManager::GetViewAt(int32_t index) const
{
    if (index < 0 || index >= static_cast<int32_t>(stack.size()))
        script::RaiseIndexOutOfRange();
    return stack[static_cast<size_t>(index)];
}

CameraControl* SceneCameraManager::FindView(script::Class* klass) const
{
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (IsLive(*it) && script::ObjectGetClass(*it) == klass)
            return *it;
    return nullptr;
}

CameraControl* SceneCameraManager::FindViewByName(const std::string& text) const
{
    int32_t i = IndexOfViewByName(text);
    return i >= 0 ? stack[static_cast<size_t>(i)] : nullptr;
}

int32_t SceneCameraManager::IndexOfViewByName(const std::string& text) const
{
    std::string name;
    for (int32_t i = static_cast<int32_t>(stack.size()) - 1; i >= 0; --i)
        if (NameOf(stack[static_cast<size_t>(i)], name) && name.find(text) != std::string::npos)
            return i;
    return -1;
}

// False until SetPauseViewClass has installed a class; the match is on the exact class.
bool SceneCameraManager::TopIsViewClass() const
{
    CameraControl* top = GetTopView();
    return top != nullptr && pauseViewClass != nullptr && script::ObjectGetClass(top) == pauseViewClass;
}

float SceneCameraManager::GetTopViewValue() const
{
    CameraControl* top = GetTopView();
    return top != nullptr ? top->GetValue() : 0.0f;
}

// Runs in two passes because erasing from the registry would invalidate a loop over it.
void SceneCameraManager::DestroyUnusedViews()
{
    scratch.clear();
    for (CameraControl* view : registry)
        if (view->GetUseCount() <= 0)
            scratch.push_back(view);
    for (CameraControl* view : scratch)
    {
        if (!IsLive(view))
            continue;
        registry.erase(std::find(registry.begin(), registry.end(), view));
        Object::Destroy(view->get_gameObject());
    }
    scratch.clear();
}

// Sets the rate of the head node alone: 0.25 seconds gives 4 per second. A fade in progress goes
// on from its present weight at the new rate. Zero and negative times are ignored.
void SceneCameraManager::SetTransitionTime(float seconds)
{
    if (seconds <= 0.0f)
        return;
    chain->rate = 1.0f / seconds;
    chain->time = seconds;
}

float SceneCameraManager::SetTransitionSpeed(float speed)
{
    float seconds = 1.0f / speed;
    SetTransitionTime(seconds);
    return seconds;
}

float SceneCameraManager::GetTransitionTime() const
{
    return chain->time;
}

bool SceneCameraManager::IsTransitioning() const
{
    return chain->weight > 0.0f;
}

void SceneCameraManager::StartShake(const ShakeParams& params)
{
    StartShake(params.amplitude, params.duration, params.decay);
}

// shakeRemaining is the fraction of the duration still left, not seconds. A new shake replaces a
// running one.
void SceneCameraManager::StartShake(float amplitude, float duration, float decay)
{
    shaking = true;
    shakeAmplitude = amplitude;
    shakeDuration = duration;
    shakeDecay = decay;
    shakeRemaining = 1.0f;
}

// The amplitude drops in a straight line by shakeDecay over the full duration: with duration 2 and
// decay 0.5, a dt of 0.1 takes 0.05 off the fraction and 0.025 off the amplitude. ComposeFrame
// applies its offset before this call, so a shake of duration 0 still moves the camera for one
// frame.
void SceneCameraManager::UpdateShake(float dt)
{
    if (shakeDuration <= 0.0f)
    {
        shaking = false;
        shakeAmplitude = 0.0f;
        return;
    }
    shakeRemaining -= dt / shakeDuration;
    if (shakeRemaining <= 0.001f)
    {
        shaking = false;
        shakeAmplitude = 0.0f;
        return;
    }
    // The lower bound keeps the amplitude above 0 when the decay exceeds it, so the random range
    // from minus to plus amplitude stays in order.
    shakeAmplitude = std::clamp(shakeAmplitude - dt / shakeDuration * shakeDecay, 0.0001f, 10000.0f);
}

// The sky can come from the Skybox component or from the render settings, so both are switched
// off.
void SceneCameraManager::DisableSkybox()
{
    if (instance == nullptr)
        return;
    if (auto* sky = instance->GetComponent<ZazavEngine::Skybox>(); Object::op_Implicit(sky))
        sky->set_enabled(false);
    ZazavEngine::RenderSettings::set_skybox(nullptr);
    if (Object::op_Implicit(instance->camera))
        instance->camera->set_backgroundColor(ZazavEngine::Color{0.0f, 0.0f, 0.0f, 1.0f});
}

void SceneCameraManager::EnableSkybox()
{
    if (instance == nullptr)
        return;
    if (auto* sky = instance->GetComponent<ZazavEngine::Skybox>(); Object::op_Implicit(sky))
        sky->set_enabled(true);
    if (Object::op_Implicit(instance->camera))
        instance->camera->set_backgroundColor(ZazavEngine::Color{0.0f, 0.0f, 0.0f, 1.0f});
}

// Works on the instance even when called on another manager. If the prefab, the anchor or the
// clone is not there, the present backdrop is returned, which may be null. An earlier backdrop is
// not removed here, so call DestroyBackdrop before spawning a new one.
Transform* SceneCameraManager::SpawnBackdrop()
{
    SceneCameraManager* self = instance != nullptr ? instance : this;
    if (!Object::op_Implicit(self->backdropPrefab))
        return self->backdrop;
    ZazavEngine::GameObject* anchor = ZazavEngine::GameObject::Find(script::StringNew(kBackdropParentName));
    if (!Object::op_Implicit(anchor))
        return self->backdrop;
    auto* clone = engine_api::CastTo<ZazavEngine::GameObject>(Object::Instantiate(self->backdropPrefab));
    if (!Object::op_Implicit(clone))
        return self->backdrop;
    Transform* t = clone->get_transform();
    self->backdrop = t;
    // The parent comes first because the local values below are relative to it.
    t->set_parent(anchor->get_transform());
    t->set_localPosition(Vector3{0.0f, 0.0f, 100.0f});
    t->set_localScale(Vector3{1.0f, 1.0f, 1.0f});
    t->set_localRotation(Quaternion::get_identity());
    return self->backdrop;
}

void SceneCameraManager::DestroyBackdrop()
{
    if (backdrop == nullptr)
        return;
    // The object may already be gone; then just the pointer is dropped.
    if (Object::op_Implicit(backdrop))
    {
        backdrop->set_parent(nullptr);
        Object::DestroyObject(backdrop->get_gameObject());
    }
    backdrop = nullptr;
}

void SceneCameraManager::PlayCue(const SoundCue& cue)
{
    if (cuePlayer == nullptr)
        cuePlayer = SoundCuePlayer::FindOn(get_gameObject()); // the audio side may start after Awake
    if (cuePlayer == nullptr)
    {
        GameDebug::LogWarning(kNoCuePlayerWarning);
        return;
    }
    // The cue's second value is the delay, while its first and third are the player's two
    // parameters. The settings have to be in place before Begin.
    cuePlayer->SetDelay(cue.second);
    cuePlayer->SetFirstParameter(cue.first);
    cuePlayer->SetOption(cue.option);
    cuePlayer->SetSecondParameter(cue.third);
    cuePlayer->SetSoundName(cue.sound);
    cuePlayer->ClearExtras();
    cuePlayer->Begin();
}

bool SceneCameraManager::SetCameraEnabled(bool on)
{
    if (!Object::op_Implicit(instance))
        return false;
    auto* own = instance->get_gameObject()->GetComponent<ZazavEngine::Camera>();
    if (!Object::op_Implicit(own))
        return false;
    if (own->get_enabled() == on)
        return false;
    own->set_enabled(on);
    return true;
}

// Drops views created after the restored tick: at tick 100, views made at 50, 120 and 130 leave
// just the first. The short transition time stays in force afterwards until it is set again.
void SceneCameraManager::OnStateRestored()
{
    int32_t tick = GameTime::GetSimTime().GetTick();
    size_t i = 0;
    while (i < stack.size())
    {
        CameraControl* view = stack[i];
        if (view->GetCreatedTick() > tick)
        {
            SetTransitionTime(kRestoreTransitionTime);
            if (RemoveView(view, true))
                continue; // the next entry moved into this place
        }
        ++i;
    }
}

void SceneCameraManager::ForwardNotifyA()
{
    NotifyA();
    RebuildActiveViews();
    // A view's NotifyA must not lead to RebuildActiveViews, which would change the list under this
    // loop.
    for (CameraControl* view : activeViews)
        if (IsLive(view))
            view->NotifyA();
}

void SceneCameraManager::ForwardNotifyB()
{
    NotifyB();
    RebuildActiveViews();
    for (CameraControl* view : activeViews)
        if (IsLive(view))
            view->NotifyB();
}

void SceneCameraManager::AppendDebugText(std::string& text, int32_t depth)
{
    char number[64];
    text += StringUtil::Indent(depth);
    text += kDebugTitle;
    text += "\n";
    if (ZazavEngine::RenderSettings::get_fog())
    {
        std::snprintf(number, sizeof number, "%g - %g",
                      static_cast<double>(ZazavEngine::RenderSettings::get_fogStartDistance()),
                      static_cast<double>(ZazavEngine::RenderSettings::get_fogEndDistance()));
        text += StringUtil::Indent(depth + 1);
        text += kDebugFogLabel;
        text += number;
        text += "\n";
    }
    // Index 0 is the bottom of the stack; the last one printed is the top.
    for (size_t i = 0; i < stack.size(); ++i)
    {
        text += StringUtil::Indent(depth + 1);
        text += kDebugViewLabel;
        text += std::to_string(i);
        text += "\n";
    }
    std::snprintf(number, sizeof number, "%g", static_cast<double>(chain->weight));
    text += StringUtil::Indent(depth + 1);
    text += kDebugWeightLabel;
    text += number;
    text += "\n";
}

// Chain views come first, since a popped view still needs updates while it fades. A view in both
// the chain and the stack is listed once, so it is updated once per frame. Stack entries are not
// tested for life here, so users of the list do that.
void SceneCameraManager::RebuildActiveViews()
{
    activeViews.clear();
    chain->CollectViews(activeViews);
    for (CameraControl* view : stack)
        if (std::find(activeViews.begin(), activeViews.end(), view) == activeViews.end())
            activeViews.push_back(view);
}

// Moves the position focusZoom units toward a point focusHeight above the focus object. From (0,
// 2.2, -10), with the object at the origin, height 2.2 and zoom 3, the result is (0, 2.2, -7). The
// distance is not limited, so a large zoom passes the point.
Vector3 SceneCameraManager::ApplyFocusZoom(Vector3 position)
{
    if (!IsInGameState())
        return position;
    // The transform is cached and looked up again once its object is gone; while none is found,
    // the search runs on each call.
    if (!Object::op_Implicit(focusTransform))
    {
        ZazavEngine::GameObject* focus = ZazavEngine::GameObject::Find(script::StringNew(kFocusObjectName));
        focusTransform = Object::op_Implicit(focus) ? focus->get_transform() : nullptr;
    }
    if (!Object::op_Implicit(focusTransform))
        return position;
    Vector3 target = focusTransform->get_position() + Vector3{0.0f, 1.0f, 0.0f} * focusHeight;
    return position + Vector3::Normalize(target - position) * focusZoom;
}

// The order matters: weights advance first, then the views in use update, and only then are their
// poses read. With an empty stack the camera keeps its last pose.
void SceneCameraManager::ComposeFrame()
{
    if (!chain)
        return; // not awake yet
    CheckReplacedViews();
    GameClock& clock = GameTime::GetGameClock();
    float dt = clock.GetDeltaTime();
    chain->Advance(0.0f, dt);
    RebuildActiveViews();
    // The index loop reads the size afresh at each step, so it copes with an UpdateView that
    // changes the list.
    for (size_t i = 0; i < activeViews.size(); ++i)
        if (IsLive(activeViews[i]))
            activeViews[i]->UpdateView();
    DestroyUnusedViews();
    if (stack.empty())
        return;

    chainFog.SetDefaults();
    chain->Blend(chainPose);
    chainFog.CopyFrom(chainPose.fog);
    CameraControl* top = stack.back();
    if (!IsLive(top))
        return;
    // w is the chain's share and the rest belongs to the top view. At rate 4, a step of 0.05 takes
    // a new fade from 1 to 0.8, which eases to about 0.9, so the old view still dominates.
    float w = EaseInOut(chain->weight);
    Transform* topTransform = top->get_transform();
    Transform* own = get_transform();

    Vector3 position = chainPose.position * w + topTransform->get_position() * (1.0f - w);
    position = ApplyFocusZoom(position);
    own->set_position(position);
    // The pitch offset is multiplied on the right, so it turns about the camera's own x axis.
    Quaternion rotation = Quaternion::Slerp(topTransform->get_rotation(), chainPose.rotation, w) *
                          Quaternion::Euler(pitchOffset, 0.0f, 0.0f);
    own->set_rotation(rotation);
    SetFieldOfView(chainPose.fieldOfView * w + top->GetFieldOfView() * (1.0f - w));

    finalFog.SetDefaults();
    AreaParams::Blend(chainFog, top->GetFog(), finalFog, w);
    const FogColor& c = finalFog.fogColor;
    ZazavEngine::RenderSettings::set_fogColor(ZazavEngine::Color{c.r, c.g, c.b, c.a});
    ZazavEngine::RenderSettings::set_fogStartDistance(finalFog.fogStart);
    ZazavEngine::RenderSettings::set_fogEndDistance(finalFog.fogEnd);
    // Fog is switched by the alpha of the blended colour: 0 turns it off.
    ZazavEngine::RenderSettings::set_fog(ZazavEngine::RenderSettings::get_fogColor().a > 0.0f);

    // While the time scale differs from 1 or the clock is paused, the shake stands still and uses
    // up none of its duration. Offsets do not pile up, because the position is computed afresh
    // from the views each frame.
    if (ZazavEngine::Time::get_timeScale() == 1.0f && shaking && !clock.IsPaused())
    {
        Vector3 offset{ZazavEngine::Random::Range(-shakeAmplitude, shakeAmplitude),
                       ZazavEngine::Random::Range(-shakeAmplitude, shakeAmplitude),
                       ZazavEngine::Random::Range(-shakeAmplitude, shakeAmplitude)};
        position = position + offset * top->GetShakeScale(position);
        own->set_position(position);
        UpdateShake(dt);
    }
}

void RegisterSceneCameraClasses(script::ImageBuilder& image)
{
    // The base class is registered first, since SceneCameraManager names it as its parent below.
    RegisterCameraControlClasses(image);
    using M = SceneCameraManager;
    image.Class<M>("", "SceneCameraManager")
        .Parent<CameraControl>()
        .Field(ZZ_MEMBER(M, focusZoom))
        .Field(ZZ_MEMBER(M, pitchOffset))
        .Field(ZZ_MEMBER(M, focusHeight))
        .Field(ZZ_MEMBER(M, backdropPrefab))
        .Method(ZZ_MEMBER(M, Awake))
        .Method("LateUpdate", &M::FrameUpdate)
        .Method(ZZ_MEMBER(M, OnDestroy))
        .Method(ZZ_MEMBER(M, ApplySceneSkybox))
        .Method("SpawnBackdrop", &M::SpawnBackdrop)
        .Method(ZZ_MEMBER(M, DestroyBackdrop))
        .Method(ZZ_MEMBER(M, ResetViews))
        .Method(ZZ_MEMBER(M, DetachParentedViews))
        .Method(ZZ_MEMBER(M, ForwardNotifyA))
        .Method(ZZ_MEMBER(M, ForwardNotifyB));
}
} // namespace zz::game
