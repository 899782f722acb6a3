/*
 * Plays legacy clips through named states that are built from the clip list on first use. Play,
 * fade and queue requests change weights and flags or add queue entries; StepAnimation then
 * advances the enabled states, starts queued ones that are due and applies the pose. Dirty bits
 * tell the pose code what has to be sorted or bound again. Renderer events report visibility and
 * can put the component back on its update list. The queue and the active cache hold raw state
 * pointers, so deleting a state means clearing it from both.
 */
#include "Runtime/Animation/Animation.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

Animation::Animation(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

Animation::~Animation()
{
    m_ListNode.Unlink();
    ReleaseCullingRenderers();
    DestroyAllStates();
}

template <class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation");
    transfer.Transfer(m_Animations, "m_Animations");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically");
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Align();
    if constexpr (TransferFunction::IsReading() && !std::is_same_v<TransferFunction, RemapReferencesTransfer>)
    {
        int32_t culling = m_CullingType;
        if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
            if (transfer.IsCurrentVersion(2))
            {
                // Version 2 data stored a bool: true becomes renderer culling, false always
                // animates. It is set before the read below, so an m_CullingType value found in
                // the data wins.
                bool onlyIfVisible = false;
                transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
                culling = onlyIfVisible ? 1 : 0;
            }
        transfer.Transfer(culling, "m_CullingType");
        // Bounds-based culling is no longer kept: such data culls by renderers.
        m_CullingType = culling == kCulling_BasedOnClipBounds || culling == kCulling_BasedOnUserBounds
                            ? int32_t(kCulling_BasedOnRenderers)
                            : culling;
    }
    else
        transfer.Transfer(m_CullingType, "m_CullingType");
}

IMPLEMENT_OBJECT_SERIALIZE(Animation)


// ---- lifecycle ----

void Animation::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    ReleaseCullingRenderers();
    if (m_CullingType == kCulling_BasedOnRenderers && HasStates())
        CollectCullingRenderers();
    if ((mode & (0x1 | 0x4 | 0x8)) != 0 && m_PlayAutomatically && IsActiveInHierarchy() && GetPlayModeFlag())
        PlayDefaultAnimation(kStopAll);
}

void Animation::Deactivate(int mode)
{
    Behaviour::Deactivate(mode);
    Stop();
    if (!m_Bound.empty())
    {
        m_Bound.clear();
        m_Dirty |= AnimationState::kDirtyRebind;
    }
}

void Animation::CleanupOnDestroy()
{
    m_ListNode.Unlink();
    ReleaseCullingRenderers();
    // AddClip recorded its copies by instance id, so a copy that was destroyed elsewhere resolves
    // to null and is skipped.
    for (int32_t id : m_OwnedClipCopies)
        if (Object* copy = DereferenceInstanceID(id))
            DestroySingleObject(copy);
    m_OwnedClipCopies.clear();
    Behaviour::CleanupOnDestroy();
}

void Animation::AddToManager()
{
    AddToUpdateList();
}

void Animation::RemoveFromManager()
{
    RemoveFromUpdateList();
}

// Queued clones borrow the curves of their source state, so the borrowers' pointers are cleared
// before the delete and cannot dangle. The caller must already have taken the state out of
// m_States and m_Queue.
void Animation::DestroyState(AnimationState* state)
{
    for (AnimationState* other : m_States)
        if (other != state && other->m_Curves == state->m_Curves && (other->m_Flags & AnimationState::kOwnsCurves) == 0)
            other->m_Curves = nullptr;
    delete state;
}

void Animation::DestroyAllStates()
{
    for (AnimationState* state : m_States)
        delete state;
    m_States.clear();
    m_Queue.clear();
    m_ActiveCount = 0;
    if (!m_Bound.empty())
    {
        m_Bound.clear();
        m_Dirty |= AnimationState::kDirtyRebind;
    }
}

// ---- states ----

void Animation::BuildStates()
{
    // Runs only while there are no states; later clip changes have to patch the list themselves,
    // as AddClip and RemoveClip do.
    if (!m_States.empty() || m_Animations.empty())
        return;
    const double now = GetAnimationCurrentTime();
    for (size_t i = 0; i < m_Animations.size(); ++i)
    {
        AnimationClip* clip = m_Animations[i];
        if (clip == nullptr)
            continue;
        if (!clip->IsLegacy())
        {
            LogWarningObjectF(clip->GetInstanceID(),
                              "The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                              clip->GetName(), GetName());
            continue;
        }
        AnimationState* state = new AnimationState();
        // A clip's own wrap mode wins; 0 means unset and falls back to the component's.
        state->InitState(clip->GetName(), clip, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, false, now);
        m_States.push_back(state);
    }
    if (m_CullingType == kCulling_BasedOnRenderers)
        CollectCullingRenderers();
    m_Dirty |= AnimationState::kDirtyRebind;
    AddToUpdateList();
}

// Builds the states on demand. With duplicate names the first in the list wins, and a queued clone
// is found only under its own longer name.
AnimationState* Animation::GetState(const char* name)
{
    BuildStates();
    if (name == nullptr)
        return nullptr;
    for (AnimationState* state : m_States)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

AnimationState* Animation::GetStateAtIndex(int index)
{
    BuildStates();
    if (index < 0 || index >= int(m_States.size()))
        return nullptr;
    return m_States[size_t(index)];
}

int Animation::GetStateCount()
{
    BuildStates();
    return int(m_States.size());
}

void Animation::LogMissingState(const char* name)
{
    // clang-format off
    LogErrorObjectF(GetInstanceID(), "The animation state %s could not be played because it couldn't be found!\nPlease attach an animation clip with the name '%s' or call this function only for existing animations.", name, name);
    // clang-format on
}

void Animation::LogNotAttached(const char* name)
{
    // clang-format off
    LogErrorObjectF(GetInstanceID(), "The animation state %s could not be played because it is not attached to the animation component!\nYou have to provide an animation state that is attached to the same animation component.", name);
    // clang-format on
}

bool Animation::Play(const char* name, int playMode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        LogMissingState(name != nullptr ? name : "");
        return true;
    }
    if (playMode == kQueueOthers)
        QueueState(*state, kCompleteOthers, kStopSameLayer, 0.0f);
    else
        FadeToState(*state, 0.0f, playMode, true);
    return true;
}

void Animation::CrossFade(const char* name, float fadeLength, int playMode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        LogMissingState(name != nullptr ? name : "");
        return;
    }
    FadeToState(*state, fadeLength, playMode, true);
}

AnimationState* Animation::QueueAnimation(const char* name, int queueMode, int playMode, float fade)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        LogMissingState(name != nullptr ? name : "");
        return nullptr;
    }
    return QueueState(*state, queueMode, playMode, fade);
}

void Animation::Blend(const char* name, float targetWeight, float fadeLength)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        LogMissingState(name != nullptr ? name : "");
        return;
    }
    // A disabled state fades in from zero, while one already playing fades from its current
    // weight. Other states are left alone, unlike in CrossFade.
    if (!state->IsEnabled())
    {
        state->SetEnabled(true);
        state->SetWeight(0.0f);
    }
    state->StartFade(false, targetWeight, fadeLength);
}

bool Animation::PlayDefaultAnimation(int playMode)
{
    AnimationClip* clip = m_Animation;
    if (clip == nullptr)
        return false;
    BuildStates();
    for (AnimationState* state : m_States)
        if (state->GetClip() == clip)
        {
            PlayAnimationState(*state, playMode);
            return true;
        }
    LogMessageF("%s", "Default clip could not be found in attached animations list.");
    return false;
}

void Animation::PlayAnimationState(AnimationState& state, int playMode)
{
    if (playMode == kQueueOthers)
        QueueState(state, kCompleteOthers, kStopSameLayer, 0.0f);
    else
        FadeToState(state, 0.0f, playMode, true);
}

// Makes one state the target and silences the rest of its layer, or of all layers when the
// kStopAll bit is set. A fade of 0.001 or less counts as immediate: the played state gets weight
// 1, the others stop at weight 0. With clearQueue, waiting clones in the same scope are dropped as
// well.
void Animation::FadeToState(AnimationState& played, float fade, int playMode, bool clearQueue)
{
    const bool allLayers = (playMode & kStopAll) != 0;
    const double now = GetAnimationCurrentTime();
    bool found = false;
    for (AnimationState* q : m_States)
    {
        if (!allLayers && q->GetLayer() != played.GetLayer())
            continue;
        if (q == &played)
        {
            found = true;
            // Only a disabled state gets a new reference time, so the time it was off does not
            // count as elapsed; one already running keeps its timing.
            if (!q->IsEnabled())
                q->m_LastGlobalTime = now;
            q->m_Flags |= AnimationState::kEnabled;
            if (fade > 0.001f)
                q->StartFade(false, 1.0f, fade);
            else
            {
                q->m_Weight = 1.0f;
                q->m_Flags &= ~(AnimationState::kFading | AnimationState::kStopWhenFaded | AnimationState::kAutoFadeOut);
            }
            q->m_FadeLength = fade;
        }
        else if (fade > 0.001f)
            q->StartFade(true, 0.0f, fade);
        else
        {
            q->StopState();
            q->m_Weight = 0.0f;
        }
    }
    if (clearQueue)
        for (size_t i = 0; i < m_Queue.size();)
        {
            AnimationState* queued = m_Queue[i].state;
            if (allLayers || queued->GetLayer() == played.GetLayer())
            {
                // The clone stays in m_States with kDestroyNext set until a StepAnimation deletes
                // it; only the queue entry goes now.
                queued->StopState();
                queued->m_Flags |= AnimationState::kQueued | AnimationState::kDestroyNext;
                m_Queue.erase(m_Queue.begin() + ptrdiff_t(i));
            }
            else
                ++i;
        }
    if (!found)
        LogNotAttached(played.GetName().c_str());
}

// Playing a clone lets a clip follow itself while the source state is still running. The clone of
// "walk" is named "walk - Queued Clone" and keeps "walk" as its parent name, which IsPlaying
// checks. Returns null for a state that is not in this component's list.
AnimationState* Animation::CloneForQueue(AnimationState& source)
{
    BuildStates();
    if (std::find(m_States.begin(), m_States.end(), &source) == m_States.end())
        return nullptr;
    AnimationState* clone = new AnimationState();
    const std::string name = source.GetName() + " - Queued Clone";
    clone->InitState(name.c_str(), source.GetClip(), source.GetWrapMode(), true, GetAnimationCurrentTime());
    clone->m_ParentName = source.GetName();
    clone->m_Layer = source.m_Layer;
    // The curves stay with the source state, so the clone must not carry the flag that claims
    // ownership of them.
    clone->m_Curves = source.m_Curves;
    clone->m_Flags &= ~AnimationState::kOwnsCurves;
    clone->m_DirtyBits = 0;
    m_States.push_back(clone);
    m_Dirty |= AnimationState::kDirtySort;
    return clone;
}

// Returns the clone, which the component owns and deletes later. With kCompleteOthers it waits for
// ProcessQueue; any other mode starts it now and clears the waiting entries in its scope.
AnimationState* Animation::QueueState(AnimationState& state, int queueMode, int playMode, float fade)
{
    AnimationState* clone = CloneForQueue(state);
    if (clone == nullptr)
    {
        LogNotAttached(state.GetName().c_str());
        return nullptr;
    }
    clone->m_Flags |= AnimationState::kQueued;
    if (queueMode != kCompleteOthers)
        FadeToState(*clone, fade, playMode, true);
    else
    {
        QueuedPlay entry;
        entry.playMode = playMode;
        entry.fadeLength = fade;
        entry.state = clone;
        m_Queue.push_back(entry);
    }
    return clone;
}

// Takes the longest time left among the enabled states, over all layers and over the given one.
// Wrap modes 0 and 1 end at m_RangeStop, the others count as infinite. A state at 1.75 of 2 has
// 0.25 left; one past its end counts as 0. Speed is not taken into account.
float Animation::RemainingPlayTime(int layer, float& allLayers, float& oneLayer)
{
    allLayers = 0.0f;
    oneLayer = 0.0f;
    for (AnimationState* s : m_States)
    {
        if (!s->IsEnabled())
            continue;
        const float remaining = s->GetWrapMode() == 0 || s->GetWrapMode() == 1
                                    ? s->m_RangeStop - float(s->m_Time)
                                    : std::numeric_limits<float>::infinity();
        allLayers = std::max(allLayers, remaining);
        if (s->GetLayer() == layer)
            oneLayer = std::max(oneLayer, remaining);
    }
    return oneLayer;
}

// Starts an entry once its fade is at least as long as the play time left, so the fade overlaps
// the end of what plays now. With 0.25 left, a fade of 0.3 starts and a fade of 0 waits. An
// enabled looping state in the entry's scope keeps it waiting.
bool Animation::ProcessQueue()
{
    // Negative means not yet computed, since real results are never below 0. The cached layer time
    // holds only for the layer in oneFor.
    float all = -1.0f;
    float one = -1.0f;
    int oneFor = 0;
    bool started = false;
    for (size_t i = 0; i < m_Queue.size();)
    {
        QueuedPlay entry = m_Queue[i];
        const int layer = entry.state->GetLayer();
        float chosen;
        if ((entry.playMode & kStopAll) != 0)
        {
            if (all < 0.0f)
            {
                RemainingPlayTime(layer, all, one);
                oneFor = layer;
            }
            chosen = all;
        }
        else
        {
            if (one < 0.0f || oneFor != layer)
            {
                RemainingPlayTime(layer, all, one);
                oneFor = layer;
            }
            chosen = one;
        }
        if (entry.fadeLength >= chosen)
        {
            m_Queue.erase(m_Queue.begin() + ptrdiff_t(i));
            // The remaining entries must survive, so the queue is not cleared here. The started
            // state changes the time left, hence the reset: the next entry is measured against it
            // too.
            FadeToState(*entry.state, entry.fadeLength, entry.playMode, false);
            started = true;
            all = one = -1.0f;
        }
        else
            ++i;
    }
    return started;
}

void Animation::Stop()
{
    for (AnimationState* s : m_States)
        s->StopState();
    m_Queue.clear();
}

void Animation::Stop(const char* name)
{
    if (AnimationState* s = GetState(name))
        s->StopState();
}

void Animation::Rewind()
{
    for (AnimationState* s : m_States)
        s->Rewind();
}

void Animation::RewindByName(const char* name)
{
    if (m_States.empty() || name == nullptr)
        return;
    for (AnimationState* s : m_States)
        if (s->GetName() == name)
        {
            s->Rewind();
            return;
        }
}

// Applies the pose at the current times without advancing them. Dirty bits are gathered even when
// no state is usable, so they are kept for a later pose.
void Animation::Sample()
{
    bool any = false;
    for (AnimationState* s : m_States)
    {
        m_Dirty |= s->m_DirtyBits;
        s->m_DirtyBits = 0;
        any = any || s->ShouldUse();
    }
    if (any)
        ApplyPose();
}

bool Animation::IsPlaying() const
{
    for (AnimationState* s : m_States)
        if (s->IsEnabled())
            return true;
    return false;
}

// An enabled queued clone also counts under its parent's name, so asking for "walk" gives true
// while its clone plays.
bool Animation::IsPlaying(const char* name) const
{
    if (name == nullptr)
        return false;
    for (AnimationState* s : m_States)
    {
        if (!s->IsEnabled())
            continue;
        if (s->GetName() == name)
            return true;
        if ((s->m_Flags & AnimationState::kQueued) != 0 && s->GetParentName() == name)
            return true;
    }
    return false;
}

int Animation::GetClipCount() const
{
    int n = 0;
    for (size_t i = 0; i < m_Animations.size(); ++i)
        n += m_Animations[i].IsNull() ? 0 : 1;
    return n;
}

// Adds the clip under the given name, replacing the first listed clip of that name. A frame range,
// a loop frame or a different name calls for a copy, so the caller's clip stays unchanged; INT_MIN
// with INT_MAX means the whole range.
void Animation::AddClip(AnimationClip* clip, const char* name, int firstFrame, int lastFrame, bool addLoopFrame)
{
    if (clip == nullptr || name == nullptr)
        return;
    if (!clip->IsLegacy())
    {
        LogWarningObjectF(clip->GetInstanceID(),
                          "The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                          clip->GetName(), GetName());
        return;
    }
    const bool needsCopy = firstFrame != INT_MIN || lastFrame != INT_MAX || addLoopFrame;
    AnimationClip* used = clip;
    if (needsCopy || std::strcmp(name, clip->GetName()) != 0)
    {
        used = static_cast<AnimationClip*>(
            Object::CreateByType(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        CopyObjectData(*clip, *used);
        used->AfterLoad(0);
        used->SetName(name);
        if (needsCopy)
        {
            // Frames become seconds: 30 to 60 at 30 frames per second copies 1 to 2. The copied
            // curves are cleared first so that only the range remains.
            const float r = clip->GetFrameRate();
            used->ClearClipCurves();
            clip->CopyClipCurveRange(*used, addLoopFrame, float(firstFrame) / r, float(lastFrame) / r);
        }
        m_OwnedClipCopies.push_back(used->GetInstanceID());
    }
    bool replaced = false;
    for (size_t i = 0; i < m_Animations.size(); ++i)
    {
        AnimationClip* existing = m_Animations[i];
        if (existing != nullptr && std::strcmp(existing->GetName(), name) == 0)
        {
            m_Animations[i] = PPtr<AnimationClip>(used);
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_Animations.push_back(PPtr<AnimationClip>(used));
    if (m_States.empty())
        return;
    m_Dirty |= AnimationState::kDirtyRebind;
    for (size_t i = 0; i < m_States.size(); ++i)
        if (m_States[i]->GetName() == name)
        {
            AnimationState* old = m_States[i];
            // Queue entries hold raw pointers, so those to the old state go before it is deleted.
            for (size_t q = 0; q < m_Queue.size();)
                if (m_Queue[q].state == old)
                    m_Queue.erase(m_Queue.begin() + ptrdiff_t(q));
                else
                    ++q;
            m_States.erase(m_States.begin() + ptrdiff_t(i));
            DestroyState(old);
            m_ActiveCount = 0;
            break;
        }
    AnimationState* state = new AnimationState();
    state->InitState(name, used, used->GetWrapMode() != 0 ? used->GetWrapMode() : m_WrapMode, false,
                GetAnimationCurrentTime());
    m_States.push_back(state);
}

void Animation::RemoveClip(AnimationClip* clip)
{
    if (clip != nullptr)
        RemoveClip(clip->GetName());
}

// Drops every clip and state with this name, not just the first. A copy made by AddClip is not
// destroyed here but stays until CleanupOnDestroy. Queued clones have another name and stay
// listed, though DestroyState clears the curves they borrowed.
void Animation::RemoveClip(const char* name)
{
    if (name == nullptr)
        return;
    for (size_t i = 0; i < m_Animations.size();)
    {
        AnimationClip* c = m_Animations[i];
        if (c != nullptr && std::strcmp(c->GetName(), name) == 0)
            m_Animations.erase(m_Animations.begin() + i);
        else
            ++i;
    }
    for (size_t i = 0; i < m_States.size();)
        if (m_States[i]->GetName() == name)
        {
            AnimationState* s = m_States[i];
            for (size_t q = 0; q < m_Queue.size();)
                if (m_Queue[q].state == s)
                    m_Queue.erase(m_Queue.begin() + ptrdiff_t(q));
                else
                    ++q;
            m_States.erase(m_States.begin() + ptrdiff_t(i));
            DestroyState(s);
            m_ActiveCount = 0;
            m_Dirty |= AnimationState::kDirtyRebind | AnimationState::kDirtySort;
        }
        else
            ++i;
}

// ---- the step ----

void Animation::SyncLayerTimes(int layer)
{
    // Brings the layer's states to one relative position and pace, averaged by weight. Lengths 1
    // and 2, each with weight 0.5, speed 1 and time 0.5, average to position 0.375 and speed 0.75;
    // the times become 0.375 and 0.75 and the speeds 0.75 and 1.5, so both cycles end together.
    double speedSum = 0.0, timeSum = 0.0, weightSum = 0.0;
    for (AnimationState* s : m_States)
    {
        if (!s->IsEnabled() || s->GetLayer() != layer || !(s->m_RangeStop > 0.0f))
            continue;
        const double w = std::max(s->m_Weight, 0.0f);
        speedSum += w * s->m_Speed / s->m_RangeStop;
        timeSum += w * s->m_Time / s->m_RangeStop;
        weightSum += w;
    }
    if (!(weightSum > 0.0001))
        return;
    for (AnimationState* s : m_States)
    {
        if (!s->IsEnabled() || s->GetLayer() != layer || !(s->m_RangeStop > 0.0f))
            continue;
        s->m_EffectiveSpeed = float(speedSum / weightSum * s->m_RangeStop);
        s->SetTime(timeSum / weightSum * s->m_RangeStop);
    }
}

// Advances the states to the given time, deletes those marked for it, starts due queue entries and
// applies the pose. The layer sync runs first so that the advance starts from matched times.
void Animation::StepAnimation(double now)
{
    for (int32_t layer : m_SyncLayers)
        SyncLayerTimes(layer);

    // Stopped states on the stack while they fit; a heap buffer beyond.
    constexpr size_t kStackStates = 250;
    AnimationState* stackStopped[kStackStates];
    std::vector<AnimationState*> heapStopped;
    AnimationState** stopped = stackStopped;
    if (m_States.size() > kStackStates)
    {
        heapStopped.resize(m_States.size());
        stopped = heapStopped.data();
    }
    size_t stoppedCount = 0;
    bool pose = false;
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState* s = m_States[i];
        // States for which AdvanceTime returns true are kept for one last pose at their stop
        // frame. Handlers run during the advance can add states, so the count is checked against
        // the buffer size.
        if (s->IsEnabled() && s->AdvanceTime(now, *this) && (s->m_Flags & AnimationState::kDestroyNext) == 0 &&
            stoppedCount < std::max(kStackStates, heapStopped.size()))
            stopped[stoppedCount++] = s;
        // After a handler the state may be gone, so it is compared by pointer before being used
        // again; the same index is then looked at once more.
        if (i >= m_States.size() || m_States[i] != s)
            continue; // a handler changed the list
        pose = pose || s->ShouldUse();
        m_Dirty |= s->m_DirtyBits;
        s->m_DirtyBits = 0;
        if ((s->m_Flags & AnimationState::kDestroyNext) != 0)
        {
            for (size_t q = 0; q < m_Queue.size();)
                if (m_Queue[q].state == s)
                    m_Queue.erase(m_Queue.begin() + ptrdiff_t(q));
                else
                    ++q;
            m_States.erase(m_States.begin() + ptrdiff_t(i));
            DestroyState(s);
            m_Dirty |= AnimationState::kDirtySort;
            m_ActiveCount = 0;
            continue;
        }
        ++i;
    }
    // Runs after the advance so that the time left is up to date, and a state started here is part
    // of this step's pose.
    if (ProcessQueue())
        pose = true;
    if (stoppedCount == 0 && !pose)
        return;
    for (size_t i = 0; i < stoppedCount; ++i)
    {
        // A state that has just stopped is enabled again with a small non-zero weight and its stop
        // frame time, so the pose includes its final frame. The loop after the pose restores
        // weight and time and leaves it disabled.
        AnimationState* s = stopped[i];
        s->m_SavedWeight = s->m_Weight;
        s->m_Weight = 0.0001001f;
        std::swap(s->m_WrappedTime, s->m_StopFrameTime);
        s->m_Flags |= AnimationState::kEnabled;
    }
    ApplyPose();
    for (size_t i = 0; i < stoppedCount; ++i)
    {
        AnimationState* s = stopped[i];
        s->m_Weight = s->m_SavedWeight;
        std::swap(s->m_WrappedTime, s->m_StopFrameTime);
        s->m_Flags &= ~AnimationState::kEnabled;
    }
}

// ---- visibility ----

namespace
{
// One renderer becoming visible is enough, but one becoming invisible says nothing about the
// others, so that case checks them all.
void OnCullingRendererEvent(void* userData, Object* sender, int eventCode)
{
    Animation* animation = static_cast<Animation*>(userData);
    switch (eventCode)
    {
    case 0: // became visible
        animation->SetVisible(true);
        break;
    case 1: // became invisible
        animation->RefreshVisibility();
        break;
    case kObjectDestroyedEvent:
        animation->OnRendererDestroyed(static_cast<Renderer*>(sender));
        break;
    default:
        break;
    }
}

void CollectRenderers(Transform& t, std::vector<Renderer*>& out)
{
    if (Renderer* r = t.GetGameObject().QueryComponent<Renderer>())
        out.push_back(r);
    for (int i = 0; i < t.GetChildCount(); ++i)
        CollectRenderers(*t.GetChild(i), out);
}
} // namespace

void Animation::ReleaseCullingRenderers()
{
    for (Renderer* r : m_CullingRenderers)
        EventManager::RemoveListener(r, &OnCullingRendererEvent, this);
    m_CullingRenderers.clear();
}

// Old listeners are removed first so that collecting again does not register twice. With no
// renderers found the component ends up invisible.
void Animation::CollectCullingRenderers()
{
    ReleaseCullingRenderers();
    GameObject* go = GetGameObjectPtr();
    Transform* root = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (root != nullptr)
        CollectRenderers(*root, m_CullingRenderers);
    for (Renderer* r : m_CullingRenderers)
        EventManager::AddListener(r, &OnCullingRendererEvent, this);
    RefreshVisibility();
}

// The order of the list does not matter, so the last entry fills the gap. The pointer has to go
// because RefreshVisibility would otherwise read a destroyed renderer.
void Animation::OnRendererDestroyed(Renderer* renderer)
{
    for (size_t i = 0; i < m_CullingRenderers.size(); ++i)
        if (m_CullingRenderers[i] == renderer)
        {
            m_CullingRenderers[i] = m_CullingRenderers.back();
            m_CullingRenderers.pop_back();
            return;
        }
}

void Animation::RefreshVisibility()
{
    bool any = false;
    for (Renderer* r : m_CullingRenderers)
        any = any || r->IsVisible();
    SetVisible(any);
}

// Outside play mode only the flag is kept. AddToUpdateList may leave the component unlinked, so
// the link is checked again; a component that has just come back is stepped at once and does not
// keep an old pose until the next update.
void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    if (!GetPlayModeFlag())
        return;
    const bool wasLinked = IsOnUpdateList();
    AddToUpdateList();
    if (!wasLinked && IsOnUpdateList())
        StepAnimation(GetAnimationCurrentTime());
}
