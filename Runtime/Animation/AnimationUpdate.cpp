// The animation module's run-time side: the two update lists and the
// player-loop hooks that step them, the clip-change hook, the time source,
// the event delivery slot and the module interface other modules register
// their bindings with.

#include "Runtime/Animation/AnimationModule.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorSkinning.h"
#include "Runtime/Animation/AnimationPose.h"
#include "Runtime/Animation/AvatarAsset.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Player/AnimationBindingInterface.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"

namespace
{
// A circular list with a sentinel node; empty when the sentinel links to
// itself.
struct UpdateList
{
    AnimationListNode root;
    UpdateList() { root.prev = root.next = &root; }
    bool Empty() const { return root.next == &root; }
    void PushBack(AnimationListNode& node)
    {
        // Takes the node out of whatever list holds it, so a node is never in two lists.
        node.Unlink();
        node.prev = root.prev;
        node.next = &root;
        root.prev->next = &node;
        root.prev = &node;
    }
    // Moves every node of this list to the empty list `into`.
    void SpliceAllInto(UpdateList& into)
    {
        // Without this, the sentinel's links to itself would be copied and `into` would point at
        // this list's root.
        if (Empty())
            return;
        into.root.next = root.next;
        into.root.prev = root.prev;
        // The end nodes still point at the old sentinel and must be turned to the new one before
        // the old one is reset.
        root.next->prev = &into.root;
        root.prev->next = &into.root;
        root.prev = root.next = &root;
    }
};

struct UpdateLists
{
    // An Animation waits in one of these at a time; AddToUpdateList chooses which.
    UpdateList frame;
    UpdateList fixedStep;
};

UpdateLists* g_Lists = nullptr;
AnimationEventDelivery g_Delivery = nullptr;
// Remembered so that cleanup clears a player-loop slot only while it still holds this module's
// function.
PlayerLoopHook g_InstalledHook = nullptr;

// The module's interface for other modules: bindings by kind, bones mapped
// to a flattened Animator's skeleton, its fence and the skin-matrix job.
class ZuzuvozAnimation : public IAnimation
{
public:
    ZuzuvozAnimation() { skinMatricesJob = &SkinMatricesJob; }
    bool MapBonesToAvatar(Object* animator, const uint32_t* hashes, int count, int16_t* out) override
    {
        // The type test must come before the cast, as callers pass a plain Object. On refusal
        // `out` is not written here.
        if (animator == nullptr || !animator->Is<Animator>() || count < 0)
            return false;
        return static_cast<Animator*>(animator)->MapBonesToAvatar(hashes, count, out);
    }
    JobFence* GetAnimatorFence(Object* animator) override
    {
        // Null stands for both a missing object and one that is not an Animator.
        return animator != nullptr && animator->Is<Animator>() ? static_cast<Animator*>(animator)->GetAnimatorFence()
                                                               : nullptr;
    }
    void RegisterBinding(int32_t classID, int32_t bindingKind, IAnimationBinding* binding) override
    {
        RegisterAnimationBinding(classID, bindingKind, binding);
    }
    void UnregisterBinding(int32_t classID, int32_t bindingKind) override
    {
        UnregisterAnimationBinding(classID, bindingKind);
    }
};

ZuzuvozAnimation* g_Interface = nullptr;

// Packs each state's enabled flag, weight and time into fixed-size records. The object passed in
// must be an Animation, since the casts are unchecked.
class AnimationStateNetworkProvider : public IAnimationStateNetworkProvider
{
public:
    int GetNetworkStateCount(Object& animation) override
    {
        return static_cast<Animation&>(animation).GetStateCount();
    }
    int WriteNetworkStates(Object& animation, uint8_t* records, int count) override
    {
        Animation& a = static_cast<Animation&>(animation);
        a.BuildStates();
        const Animation::States& states = a.GetStates();
        // Never writes more records than the caller made room for, nor more than there are states;
        // the number written is returned.
        const int n = std::min(count, int(states.size()));
        for (int i = 0; i < n; ++i)
        {
            uint8_t* r = records + size_t(i) * kRecordSize;
            // Clears the bytes that no field fills, so equal states give equal records.
            std::memset(r, 0, kRecordSize);
            r[0] = states[size_t(i)]->IsEnabled() ? 1 : 0;
            const float weight = states[size_t(i)]->GetWeight();
            // Narrowed from double, so a long-running state loses some precision in its record.
            const float time = float(states[size_t(i)]->GetTime());
            // Byte 0 is the enabled flag, bytes 4 to 7 the weight and 8 to 11 the time. The floats
            // are copied in the machine's byte order, and ReadNetworkStates must use the same
            // layout.
            std::memcpy(r + 4, &weight, 4);
            std::memcpy(r + 8, &time, 4);
        }
        return n;
    }
    void ReadNetworkStates(Object& animation, const uint8_t* records, int count) override
    {
        Animation& a = static_cast<Animation&>(animation);
        a.BuildStates();
        const Animation::States& states = a.GetStates();
        // Records are paired with states by index alone, so both sides need the same states in the
        // same order. Surplus records or states are left untouched.
        const int n = std::min(count, int(states.size()));
        for (int i = 0; i < n; ++i)
        {
            const uint8_t* r = records + size_t(i) * kRecordSize;
            float weight = 0, time = 0;
            std::memcpy(&weight, r + 4, 4);
            std::memcpy(&time, r + 8, 4);
            AnimationState& state = *states[size_t(i)];
            // Enabling a disabled state restarts its clock, so the next step counts on from the
            // received time without adding the time spent off.
            state.SetEnabled(r[0] != 0);
            state.SetWeight(weight);
            // SetTime also makes the event cursor search again, so events lying before the
            // received time are not fired to catch up.
            state.SetTime(time);
        }
    }
};

AnimationStateNetworkProvider* g_NetworkProvider = nullptr;

struct BindingEntry
{
    int32_t classID = 0;
    int32_t kind = 0;
    IAnimationBinding* binding = nullptr;
};
constexpr int kMaxBindings = 64;
// Kept outside the binding cache, so entries survive its destruction and are replayed into a newly
// created one.
BindingEntry g_Bindings[kMaxBindings];
int g_BindingCount = 0;

void OnClipChanged(AnimationClip* clip, ClipStateList& states)
{
    for (ClipStateNode* node = states.First(); node != nullptr;)
    {
        // Read before the call, because a null clip makes the state unlink its node from this very
        // list.
        ClipStateNode* next = states.Next(node);
        node->state->OnClipChanged(clip);
        node = next;
    }
}

void UpdateAnimations()
{
    if (g_Lists == nullptr || !GetLoopPlayModeFlag())
        return;
    TimeManager* time = GetTimeManagerPtr();
    // Both loop slots run this function; the time manager's current step kind decides which list
    // is stepped.
    UpdateList& list = time != nullptr && time->IsUsingFixedTimeStep() ? g_Lists->fixedStep : g_Lists->frame;
    UpdateList local;
    // The nodes are moved to a local list so that each is stepped at most once. An Animation added
    // during the pass lands in the shared list and waits for the next one.
    list.SpliceAllInto(local);
    while (!local.Empty())
    {
        AnimationListNode* node = local.root.next;
        // Back in the shared list before the step runs, so StepAnimation may unlink its own node,
        // or any other still waiting, without upsetting the loop.
        list.PushBack(*node);
        node->owner->StepAnimation(GetAnimationCurrentTime());
    }
}

void InitializeAnimationModule()
{
    RegisterFieldRename("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    // The null checks here and below let this run again without replacing objects that already
    // exist.
    if (GenericBindingCache::Get() == nullptr)
    {
        // Bindings registered before the cache existed join it now.
        GenericBindingCache::Create();
        for (int i = 0; i < g_BindingCount; ++i)
            GenericBindingCache::RegisterCustomBinding(g_Bindings[i].classID, g_Bindings[i].kind,
                                                       g_Bindings[i].binding);
    }
    RegisterFieldRename("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
    SetClipChangeHook(&OnClipChanged);
    // Until this exists, AddToUpdateList leaves components out of both lists.
    if (g_Lists == nullptr)
        g_Lists = new UpdateLists();
    PlayerLoopHooks[37] = &UpdateAnimations;
    PlayerLoopHooks[55] = &UpdateAnimations;
    g_InstalledHook = &UpdateAnimations;
    if (g_Interface == nullptr)
    {
        // Made and freed once, both under the module's label.
        g_Interface = NewWithLabel<ZuzuvozAnimation>(kMemAnimation);
        SetIAnimation(g_Interface);
    }
    if (g_NetworkProvider == nullptr)
    {
        g_NetworkProvider = new AnimationStateNetworkProvider();
        SetIAnimationStateNetworkProvider(g_NetworkProvider);
    }
}

void CleanupAnimationModule()
{
    ClearReflectionCache();
    GenericBindingCache::Destroy();
    if (PlayerLoopHooks[37] == g_InstalledHook)
        PlayerLoopHooks[37] = nullptr;
    if (PlayerLoopHooks[55] == g_InstalledHook)
        PlayerLoopHooks[55] = nullptr;
    // Another module may have put its own hook here since; only this one's is taken out. The
    // interface pointers below are treated the same way.
    if (GetClipChangeHook() == &OnClipChanged)
        SetClipChangeHook(nullptr);
    if (g_Lists != nullptr)
    {
        // The components outlive these lists, and the list ends point at sentinels inside g_Lists.
        // Each node is unlinked before that memory goes, or a later Unlink would write into it.
        for (UpdateList* list : {&g_Lists->frame, &g_Lists->fixedStep})
            while (!list->Empty())
                list->root.next->Unlink();
        delete g_Lists;
        g_Lists = nullptr;
    }
    if (g_NetworkProvider != nullptr)
    {
        if (GetIAnimationStateNetworkProvider() == g_NetworkProvider)
            SetIAnimationStateNetworkProvider(nullptr);
        delete g_NetworkProvider;
        g_NetworkProvider = nullptr;
    }
    if (g_Interface != nullptr)
    {
        if (GetIAnimation() == g_Interface)
            SetIAnimation(nullptr);
        // Must use the label the object was allocated under.
        DeleteObjectWithLabel(g_Interface, kMemAnimation);
        g_Interface = nullptr;
    }
}
} // namespace

void RegisterAnimationBinding(int32_t classID, int32_t kind, IAnimationBinding* binding)
{
    for (int i = 0; i < g_BindingCount; ++i)
        if (g_Bindings[i].classID == classID && g_Bindings[i].kind == kind)
        {
            g_Bindings[i].binding = binding;
            return;
        }
    if (g_BindingCount < kMaxBindings)
        g_Bindings[g_BindingCount++] = {classID, kind, binding};
    GenericBindingCache::RegisterCustomBinding(classID, kind, binding);
}

void UnregisterAnimationBinding(int32_t classID, int32_t kind)
{
    for (int i = 0; i < g_BindingCount; ++i)
        if (g_Bindings[i].classID == classID && g_Bindings[i].kind == kind)
        {
            // The cache needs the binding pointer, so it is told before the entry is overwritten.
            GenericBindingCache::ForgetCustomBinding(classID, kind, g_Bindings[i].binding);
            // Fills the gap with the last entry: removing index 1 of 5 moves entry 4 there and
            // leaves 4. The table's order is therefore not kept.
            g_Bindings[i] = g_Bindings[--g_BindingCount];
            return;
        }
}

// Looks at the kind only and takes the first match, whichever class it was registered for. Null if
// there is none.
IAnimationBinding* FindAnimationBinding(int32_t kind)
{
    for (int i = 0; i < g_BindingCount; ++i)
        if (g_Bindings[i].kind == kind)
            return g_Bindings[i].binding;
    return nullptr;
}

void StartAnimationModule()
{
    InitializeAnimationModule();
    BuildHumanNameLists();
}

void StopAnimationModule()
{
    CleanupAnimationModule();
    ReleaseHumanNameLists();
}

// Lets callers outside run the same step as the player loop, under the same play-mode check.
void RunAnimationUpdateHook()
{
    UpdateAnimations();
}

namespace
{
double (*g_TimeSource)() = nullptr;
}

void SetAnimationTimeSource(double (*source)())
{
    g_TimeSource = source;
}

double GetAnimationCurrentTime()
{
    // An installed source takes priority over the time manager; with neither, time stands at 0.
    if (g_TimeSource != nullptr)
        return g_TimeSource();
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTimeDouble() : 0.0;
}

void SetAnimationEventDelivery(AnimationEventDelivery delivery)
{
    g_Delivery = delivery;
}

// False means the component is inactive and nothing was sent, or it is the delivery function's own
// answer. With no delivery installed the result is true.
bool FireAnimationEvent(AnimationEvent& event, Zazav::Component& component, AnimationState* state,
                        const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo)
{
    if (!component.IsActiveInHierarchy())
        return false;
    if (g_Delivery == nullptr)
        return true;
    // These point at the caller's data and hold only during the delivery, so they are cleared
    // straight after it.
    event.stateSender = state;
    event.animatorStateInfo = stateInfo;
    event.animatorClipInfo = clipInfo;
    const bool result = g_Delivery(event, component, state, stateInfo, clipInfo);
    event.stateSender = nullptr;
    event.animatorStateInfo = nullptr;
    event.animatorClipInfo = nullptr;
    return result;
}

void Animation::AddToUpdateList()
{
    m_ListNode.owner = this;
    // Unlinking first makes this a fresh decision: a component that no longer qualifies ends up in
    // no list, and one whose m_AnimatePhysics changed moves to the other.
    m_ListNode.Unlink();
    if (g_Lists == nullptr)
        return;
    GameObject* go = GetGameObjectPtr();
    if (GetPlayModeFlag())
    {
        if (!GetEnabled() || go == nullptr || !go->IsActive() || m_States.empty())
            return;
        // Passes if the component always animates, or if it is culled by renderers and currently
        // visible. Any other culling type stays out.
        if (m_CullingType != kCulling_AlwaysAnimate && !(m_CullingType == kCulling_BasedOnRenderers && m_Visible))
            return;
        (m_AnimatePhysics ? g_Lists->fixedStep : g_Lists->frame).PushBack(m_ListNode);
    }
    else if (go != nullptr && go->IsActive())
        g_Lists->frame.PushBack(m_ListNode);
}

void Animation::RemoveFromUpdateList()
{
    m_ListNode.Unlink();
}

void Animation::RegisterClass()
{
    RegisterObjectClass<Animation, Behaviour>("Animation", "", 111, false, false, &InitializeAnimationModule, nullptr,
                                              &CleanupAnimationModule);
}

// Going forward, fires events in (from, to]; going back, those in [to, from). The open end at
// `from` keeps an event on the border of two steps from firing in both. Event times must be in
// ascending order, as the loops break at the first one out of reach.
void FireAnimatorClipEvents(AnimationClip& clip, Zazav::Component& animator, const AnimatorStateInfo* stateInfo,
                            const AnimatorClipInfo* clipInfo, bool reversed, float from, float to)
{
    // No time passed, or the times rise although the playback is marked as reversed: nothing
    // fires.
    if (from == to || (from < to && reversed))
        return;
    AnimationEventList& events = clip.GetEvents();
    if (events.empty())
        return;
    const float d = clip.GetAverageDuration();
    // Both directions cover the cycles up to the later of the two times, so
    // a step back from 2.1 to 0.9 fires what the step forward fires.
    const float end = std::max(from, to);
    int64_t cycles = 1;
    // With duration 1 and end 2.5, floor(2.5) + 1 = 3 covers cycles 0, 1 and 2. A clip that does
    // not loop keeps the single cycle.
    if (d > 0.0f && d < end && clip.IsLooping())
        cycles = int64_t(std::floor(end / d)) + 1;
    if (cycles < 1)
        return;
    if (from < to)
    {
        for (int64_t i = 0; i < cycles; ++i)
            for (size_t k = 0; k < events.size(); ++k)
            {
                // The event's time in its i-th repeat. For duration 1 and an event at 0.25, a step
                // from 0.5 to 1.5 skips 0.25, fires 1.25 and stops at 2.25.
                const float m = d * float(i) + events[k].time;
                if (m > to)
                    break;
                if (from < m)
                    FireAnimationEvent(events[k], animator, nullptr, stateInfo, clipInfo);
            }
        return;
    }
    // Cycles and events are both taken last to first, so handlers see them in the order reversed
    // playback meets them.
    for (int64_t i = cycles - 1; i >= 0; --i)
        for (size_t k = events.size(); k-- > 0;)
        {
            const float m = d * float(i) + events[k].time;
            // Ends this cycle only. Earlier cycles lie lower still, so each of them breaks at its
            // last event.
            if (m < to)
                break;
            if (m < from)
                FireAnimationEvent(events[k], animator, nullptr, stateInfo, clipInfo);
        }
}
