#pragma once

// Animation: the component that plays AnimationClips directly. Here its
// serialized form (persistent type id 111, class version 3): the default
// clip, the clips it holds, wrap mode, play and physics switches and the
// culling type.

#include <cstdint>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Player/AnimationBindingInterface.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class Transform;
class Renderer;

// One bound value of the component's states: what the pose writes and
// where, the target's instance id (to notice it died) and which cached
// active states animate it.
// Bind types: 0 unbound, 1-4 transform, 5-12 fields/materials, 20-30 custom.
struct BoundCurveSlot : BoundCurve
{
    int32_t targetInstanceID = 0;
    uint32_t stateMask = 0;
};

// Membership of a component in one of the module's two update lists.
struct AnimationListNode
{
    AnimationListNode* prev = nullptr;
    AnimationListNode* next = nullptr;
    Animation* owner = nullptr;
    bool IsLinked() const { return next != nullptr; }
    void Unlink()
    {
        if (next == nullptr)
            return;
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
    }
};

class Animation : public Behaviour
{
    DECLARE_OBJECT_CLASS(Animation)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum CullingType
    {
        kCulling_AlwaysAnimate = 0,
        kCulling_BasedOnRenderers = 1,
        kCulling_BasedOnClipBounds = 2, // older data only; read as 1
        kCulling_BasedOnUserBounds = 3, // older data only; read as 1
    };
    enum PlayMode
    {
        kStopSameLayer = 0,
        kQueueOthers = 1, // Play: queue behind the others
        kStopAll = 4,
    };
    enum QueueMode
    {
        kCompleteOthers = 0,
        kPlayNow = 2,
    };
    static constexpr int kActiveCacheSize = 32;
    typedef dynamic_array<PPtr<AnimationClip>> Clips;
    typedef std::vector<AnimationState*> States;

    explicit Animation(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Animation() override;

    void AfterLoad(int mode) override;
    void Deactivate(int mode) override;
    void CleanupOnDestroy() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    PPtr<AnimationClip> GetClip() const { return m_Animation; }
    void SetClip(PPtr<AnimationClip> clip) { m_Animation = clip; }
    Clips& GetClips() { return m_Animations; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool on) { m_PlayAutomatically = on; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool on) { m_AnimatePhysics = on; }
    int32_t GetCullingType() const { return m_CullingType; }
    void SetCullingType(int32_t type) { m_CullingType = type; }

    // Script operations.
    bool Play(const char* name, int playMode);
    bool PlayDefaultAnimation(int playMode);
    void CrossFade(const char* name, float fadeLength, int playMode);
    AnimationState* QueueAnimation(const char* name, int queueMode, int playMode, float fade);
    void Blend(const char* name, float targetWeight, float fadeLength);
    void Stop();
    void Stop(const char* name);
    void Rewind();
    void RewindByName(const char* name);
    void Sample();
    bool IsPlaying() const;
    bool IsPlaying(const char* name) const;
    void AddClip(AnimationClip* clip, const char* name, int firstFrame, int lastFrame, bool addLoopFrame);
    void RemoveClip(AnimationClip* clip);
    void RemoveClip(const char* name);
    int GetClipCount() const;
    AnimationState* GetState(const char* name);
    AnimationState* GetStateAtIndex(int index);
    int GetStateCount();
    bool HasStates() const { return !m_States.empty(); }
    const States& GetStates() const { return m_States; }

    // Internal operations.
    void BuildStates();
    void PlayAnimationState(AnimationState& state, int playMode);
    void FadeToState(AnimationState& state, float fade, int playMode, bool clearQueue);
    AnimationState* QueueState(AnimationState& state, int queueMode, int playMode, float fade);
    bool ProcessQueue();
    void StepAnimation(double now);
    void SyncLayerTimes(int layer);
    void AddToUpdateList();
    void RemoveFromUpdateList();
    bool IsOnUpdateList() const { return m_ListNode.IsLinked(); }
    void SetVisible(bool visible);
    void RefreshVisibility();
    // Leaves every culling renderer's event list and empties the list.
    void ReleaseCullingRenderers();
    void CollectCullingRenderers();
    void OnRendererDestroyed(Renderer* renderer);
    void SetDirty(uint32_t bits) { m_Dirty |= bits; }
    uint32_t GetDirty() const { return m_Dirty; }
    std::vector<int32_t>& GetSyncLayers() { return m_SyncLayers; }
    size_t GetQueueSize() const { return m_Queue.size(); }

    // The pose (AnimationPose.cpp).
    void ApplyPose();
    void BindCurves();
    void DropBoundCurves();
    const dynamic_array<BoundCurveSlot>& GetBoundSlots() const { return m_Bound; }
    int32_t GetTransformChangeMask() const { return m_TransformChangeMask; }
    const std::vector<Transform*>& GetAffectedTransforms() const { return m_AffectedTransforms; }
    int GetActiveStateCount() const { return m_ActiveCount; }

    // The module's update lists (AnimationUpdate.cpp).
    AnimationListNode& GetListNode() { return m_ListNode; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();

private:
    struct QueuedPlay
    {
        int32_t playMode = 0;
        float fadeLength = 0.0f;
        AnimationState* state = nullptr;
    };

    AnimationState* CloneForQueue(AnimationState& source);
    void DestroyState(AnimationState* state);
    void DestroyAllStates();
    void SortStates();
    bool CollectActiveStates();
    void BlendMasked();
    void BlendAll();
    void BlendAdditive();
    void ValidateBoundTargets();
    float RemainingPlayTime(int layer, float& allLayers, float& oneLayer);
    void LogMissingState(const char* name);
    void LogNotAttached(const char* name);

    PPtr<AnimationClip> m_Animation;
    Clips m_Animations{kMemAnimation};
    int32_t m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    bool m_Visible = false;
    int32_t m_CullingType = kCulling_AlwaysAnimate;

    std::vector<Transform*> m_AffectedTransforms;
    int32_t m_TransformChangeMask = 0;
    std::vector<Renderer*> m_CullingRenderers;
    dynamic_array<BoundCurveSlot> m_Bound{kMemAnimation};
    States m_States;
    AnimationState* m_ActiveCache[kActiveCacheSize] = {};
    int m_ActiveCount = 0;
    uint32_t m_Dirty = 0;
    AnimationListNode m_ListNode;
    std::vector<int32_t> m_SyncLayers;
    std::vector<int32_t> m_OwnedClipCopies;
    std::vector<QueuedPlay> m_Queue;
};

// The animation states' time source: the time manager's current time, or 0
// without one; a headless driver or a suite may install its own clock.
double GetAnimationCurrentTime();
void SetAnimationTimeSource(double (*source)());

// Delivers one clip event to the scripts of the component's game object;
// false only when the game object is inactive. The scripting module installs
// the delivery at start-up; without it events reach no script.
typedef bool (*AnimationEventDelivery)(AnimationEvent& event, Zazav::Component& component,
                                       AnimationState* state, const AnimatorStateInfo* stateInfo,
                                       const AnimatorClipInfo* clipInfo);
void SetAnimationEventDelivery(AnimationEventDelivery delivery);
bool FireAnimationEvent(AnimationEvent& event, Zazav::Component& component, AnimationState* state,
                        const AnimatorStateInfo* stateInfo = nullptr, const AnimatorClipInfo* clipInfo = nullptr);
// Fires the clip's events whose times an Animator step passed from `from`
// to `to` (looping clips over as many cycles as the step covers); a step
// backward walks the cycles of the same forward step in reverse. A forward
// step marked reversed fires nothing.
void FireAnimatorClipEvents(AnimationClip& clip, Zazav::Component& animator, const AnimatorStateInfo* stateInfo,
                            const AnimatorClipInfo* clipInfo, bool reversed, float from, float to);

// Read clip lists are rebuilt whenever the stored count needs a different
// capacity, so they hold exactly that many.
template <>
struct SerializeTraits<dynamic_array<PPtr<AnimationClip>>>
{
    static constexpr SerializeKind kKind = kSerializeArray;
    typedef PPtr<AnimationClip> value_type;
    static const char* GetTypeString() { return "vector"; }
    static void Resize(dynamic_array<PPtr<AnimationClip>>& list, size_t count)
    {
        if (list.size() == count)
            return;
        if (count > list.size() && list.capacity() == count)
        {
            list.resize_initialized(count);
            return;
        }
        dynamic_array<PPtr<AnimationClip>> exact(list.get_memory_label());
        exact.reserve(count);
        for (size_t i = 0; i < count && i < list.size(); ++i)
            exact.push_back(list[i]);
        exact.resize_initialized(count);
        list.swap(exact);
    }
};
