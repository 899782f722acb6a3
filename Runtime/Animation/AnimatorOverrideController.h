/*
 * Declares a controller whose saved state is just a base reference and a list of clip pairs.
 * Bindings and the effective clip list are derived from these at run time and are not serialized.
 * The object joins its base's user list through a link member, which is how it hears of changes to
 * the base.
 */
#pragma once

// AnimatorOverrideController (persistent type id 221): plays a base
// controller's state machines with some clips replaced. Everything but the
// clip list comes from the base; its clip bindings are rebuilt whenever the
// base or a clip it depends on changes.

#include <cstdint>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/AnimationData/Allocator.h"
#include "Runtime/Serialize/ObjectTransfer.h"

struct ClipBindings;

// Pairs are matched by the instance id of the original clip, not by position in the list.
struct AnimationClipOverride
{
    PPtr<AnimationClip> m_OriginalClip;
    PPtr<AnimationClip> m_OverrideClip;
    static const char* GetTypeString() { return "AnimationClipOverride"; }
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(m_OriginalClip, "m_OriginalClip");
        t.Transfer(m_OverrideClip, "m_OverrideClip");
    }
};

class AnimatorOverrideController : public RuntimeAnimatorController
{
    DECLARE_OBJECT_CLASS(AnimatorOverrideController)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit AnimatorOverrideController(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AnimatorOverrideController() override;
    static void RegisterClass();
    // One function serves each transfer type, so the parent's data, the base and the pairs keep
    // the same order in reading and writing.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        RuntimeAnimatorController::Transfer(transfer);
        transfer.Transfer(m_Controller, "m_Controller");
        transfer.Transfer(m_Clips, "m_Clips");
    }

    void CleanupOnDestroy() override;
    void AfterLoad(int mode) override;

    const void* GetAsset(bool create) override;
    void* GetClipBindings() override;
    dynamic_array<int32_t> GetAnimationClips() const override;
    const char* StringFromID(uint32_t id) const override;
    const void* GetStateMachineBehaviours() const override;
    const void* GetStateMachineBehaviourVectorDescription() const override;
    bool GetMultiThreadedStateMachine() const override;
    // Hands out the address of the member itself, untyped: a caller has to cast it back to a
    // dynamic_array of AnimationClipOverride and must not keep it beyond this object's life.
    const void* GetClipOverrides() const override { return &m_Clips; }
    dynamic_array<int32_t> GetDependencyClips() const override;

    virtual void BuildClipBindings();
    virtual void ClearClipBindings();

    RuntimeAnimatorController* GetBaseController() const;
    // Only tests the cache, whereas GetClipBindings would build it.
    bool HasClipBindings() const { return m_ClipBindings != nullptr; }
    PPtr<RuntimeAnimatorController> m_Controller;
    dynamic_array<AnimationClipOverride> m_Clips{kMemDynamicArray};

private:
    // Owned here; null means not built. It is created with m_Allocator and has to be destroyed
    // with the same one.
    ClipBindings* m_ClipBindings = nullptr;
    zuzuvoz::memory::ZuzuvozAllocator m_Allocator;
    UserListNode m_BaseLink;
    // Mutable because the const GetAnimationClips refills it on each call.
    mutable dynamic_array<int32_t> m_EffectiveClips{kMemDynamicArray};
};
