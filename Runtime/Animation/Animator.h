#pragma once

// Animator (persistent type id 95): plays a controller over an avatar
// through the director. It binds its hierarchy to the avatar and to the
// controller's curves, plays its own controller playable, evaluates the
// graph in the director's stage 3 (0 in fixed steps) and writes the pose in
// stage 4 (1), and answers trigger calls.

#include <string>
#include <vector>

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/AnimatorBindings.h"
#include "Runtime/Director/Director.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Utilities/UserList.h"

class Avatar;
class AnimationClip;
class AvatarPlayback;
namespace zuzuvoz
{
struct AvatarInput;
struct AvatarWorkspace;
struct AvatarOutput;
} // namespace zuzuvoz

// Payload of "OnAnimatorMoveBuiltin": a receiver that moves the object
// itself sets handled.
struct RootMotionData
{
    float deltaPosition[3];
    float rotation[4]; // x, y, z, w
    float gravityWeight;
    int32_t handled;
};
class AnimatorControllerPlayable;
class RuntimeAnimatorController;

// Guard bits of the passes: while one is set the matching re-entry is refused.
enum AnimatorGuard : uint32_t
{
    kAnimatorGuardRootMotion = 0x2,
    kAnimatorGuardIK = 0x4,
    kAnimatorGuardEvents = 0x8,
    kAnimatorGuardFinish = 0x10,
};

// ParameterStatus bits beyond the controller playable's: no graph bound.
enum ParameterStatus : int32_t
{
    kAnimatorNoGraph = 64,
};

struct AnimatorDataSet
{
    zuzuvoz::AvatarConstant* avatarConstant = nullptr;
    AvatarBindings* avatarBindings = nullptr;
    bool ownsAvatarConstant = false;
    bool valid = false;
    ControllerBindings* controllerBindings = nullptr;
    ClipBindings* clipBindings = nullptr;
    bool ownsClipBindings = false;
    // A human avatar's evaluation blocks (null for generic ones).
    zuzuvoz::AvatarInput* input = nullptr;
    zuzuvoz::AvatarMemory* memory = nullptr;
    zuzuvoz::AvatarWorkspace* workspace = nullptr;
    zuzuvoz::AvatarOutput* output = nullptr;
};

class Animator : public DirectorPlayer
{
    DECLARE_OBJECT_CLASS(Animator)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Animator(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Animator() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // The director's time step kind: 2 unscaled, else 1 (scaled).
    int32_t GetUpdateMode() const override { return m_UpdateMode == 2 ? 2 : 1; }
    void RequestStageCallbacks(std::vector<StageCallbackRequest>& list) override;
    void ApplyStage() override;
    void Reset() override;
    void AfterLoad(int mode) override;
    void CleanupOnDestroy() override;
    void Deactivate(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Binds to the first animation node below the played one (port 0).
    void Play(PlayableHandleRecord* handle, int32_t version, PlayableScriptObject playerData) override;
    // From the director's prepare walk (possibly on a job worker): rebinds
    // to the node below (root, port) and rebuilds the controller bindings
    // when the bound node's inputs changed. Ignored while the Animator's own
    // controller playable plays a controller.
    void OnGraphTopologyChanged(const FrameInfo& info, Playable* root, int32_t port) override;
    // The node that drives this Animator; null once it was destroyed.
    AnimationPlayable* GetBoundNode() const;
    // The clips of the last controller bindings.
    const dynamic_array<AnimationClip*>& GetClips() const { return m_Clips; }

    void CreateBindings();
    void ClearBindings();
    // Before each evaluation: rebuilds what was cleared; whether the
    // bindings are valid.
    bool EnsureBindings();
    bool IsBindingsValid() const { return m_Data.valid && m_Data.controllerBindings != nullptr; }

    // Parameter status bits (1 done, 2 type, 4 unknown, 16 curve, 64 no
    // graph) or'ed over the graph's controller playables.
    int32_t SetTrigger(uint32_t id);
    int32_t ResetTrigger(uint32_t id);
    static uint32_t StringToHash(const char* name);
    // The text of a failing ParameterStatus (empty for other results).
    static std::string ParameterStatusText(int32_t status, const char* name);
    static void ReportParameterError(int32_t status, const char* name);
    RuntimeAnimatorController* GetRuntimeAnimatorController() const;

    // The frame passes (stage entries of the director); the steps are one
    // Animator's share, EvaluateStep safe on a job worker.
    void EvaluateStep();
    void WriteStep();
    // Human avatars, in the write pass, both steps safe on a job worker: the
    // blended muscle pose retargeted onto the human skeleton (before the IK
    // callbacks), then the IK solved and the body skeleton pose built, which
    // WriteStep puts on the bound transforms (or the exposed ones).
    bool HasHumanData() const;
    void RetargetStep();
    void HumanSkeletonStep();
    // In the evaluation step, before the root motion: the human's pivot
    // correction; after the step (retarget, or the evaluation when nothing is
    // written) the avatar memory leaves its first evaluation.
    void EvaluateHumanRoot();
    void FinishHumanStep();
    // The body skeleton pose of the last write pass, null before one.
    const zuzuvoz::SkeletonPose* HumanBodyPose() const;
    // Without a transform hierarchy: the skeleton pose put on the exposed
    // children, relative to the Animator's transform.
    void WriteExposedTransforms();
    void FirePendingEvents();
    // State machine behaviour messages of the kinds (bits) due on the
    // controller playables; true when a behaviour received one.
    bool DeliverBehaviourMessages(uint32_t kinds);
    // Scripts' "OnAnimatorMove", then OnStateMove behaviours, then the
    // built-in root motion when neither handled it and it is applied.
    void RootMotionPass();
    // Scripts' "OnAnimatorIK" for the layer, then OnStateIK behaviours.
    void IKCallbackPass(int32_t layer);
    // The root motion of the last evaluation, world space.
    const Vector3f& GetDeltaPosition() const { return m_DeltaPosition; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    const Vector3f& GetAngularVelocity() const { return m_AngularVelocity; }
    static void RunPasses(dynamic_array<StageEntry>& entries, bool evaluate, bool write, bool forced);
    static void EvaluatePass(dynamic_array<StageEntry>& entries);
    static void WritePass(dynamic_array<StageEntry>& entries);

    const AnimatorEvaluationContext& GetEvaluationContext() const { return m_Context; }
    const AnimatorDataSet& GetDataSet() const { return m_Data; }
    AnimatorControllerPlayable* GetControllerPlayable() const { return m_OwnControllerPlayable; }
    const BlendBuffer* GetOutput() const { return m_Output; }
    uint32_t GetGuardBits() const { return m_GuardBits; }
    // Visibility from the renderers below the Animator (culling mode 0 is
    // always visible). Turning visible while the world plays runs one forced
    // update with the frame's delta time.
    void SetVisible(bool visible);
    bool IsVisible() const { return m_Visible; }
    void RebuildCullingRenderers();
    size_t GetCullingRendererCount() const { return m_CullingRenderers.size(); }
    // The world's play state and delta time as the forced update sees them
    // (tests replace them; null restores the engine's).
    static void SetVisibilityClock(bool (*playing)(), float (*delta)());

    // Bone path hashes to skeleton node indices, for skinned meshes over a
    // flattened Animator (false with a transform hierarchy: the bones are
    // real transforms); an unknown hash is logged and ends the mapping.
    bool MapBonesToAvatar(const uint32_t* hashes, int count, int16_t* nodes);
    // The global skeleton pose for skinning (job-safe): the avatar's default
    // pose under the values of the last evaluation, the root at the
    // Animator's transform; null without a skeleton. `release` receives
    // what ReleaseSkinningPose must free.
    const zuzuvoz::SkeletonPose* GetSkinningPose(zuzuvoz::SkeletonPose*& release);
    static void ReleaseSkinningPose(zuzuvoz::SkeletonPose* pose);
    // Jobs that read the pose chain on it.
    JobFence* GetAnimatorFence() { return &m_JobFence; }

    // SampleAnimation through this Animator: false (nothing done) for a
    // Legacy clip or without a valid avatar; the caller then samples the
    // curves itself.
    bool SampleClip(AnimationClip& clip, float time);

    // The second global callback list: every Animator drops its clip list
    // and controller bindings, rebuilt at the next evaluation.
    static void OnSceneDataChanged();

    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    int32_t m_CullingMode = 0;
    int32_t m_UpdateMode = 0; // 1: fixed steps, what "m_AnimatePhysics" selected
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    // Declared in this order; streamed the other way round.
    bool m_AllowConstantClipSamplingOptimization = true;
    bool m_HasTransformHierarchy = true;

    // The recorder buffer, made and freed with the Animator (it holds no frames).
    const AvatarPlayback* GetAvatarPlayback() const { return m_AvatarPlayback; }

private:
    bool IsActiveAndEnabled() const;
    void ComputeRootMotion();
    void ApplyBuiltinRootMotion();
    void SyncRootFromTransform();
    // The avatar root found below `root` (root itself without a match) in `avatarRoot`.
    bool CreateAvatarData(Transform& root, Transform** avatarRoot = nullptr);
    void ReleaseSampling();
    void UnregisterCullingRenderers();
    bool ComputeVisible() const;
    static void OnRendererEvent(void* userData, Object* sender, int kind);
    void RefreshContext();
    void DestroyOwnControllerPlayable(bool stop = true);
    void CollectControllerPlayables();
    void PlayOwn();
    // Walks from the node through its input `port`, then input 0, to the
    // first animation node, and binds to it (clearing the bindings when it
    // differs from the bound one).
    void BindToNode(Playable* node, int32_t port);
    // Steps 3a/3b of creating the bindings on a valid data set.
    void CreateControllerBindingsAndPlayable(Transform& avatarRoot);
    void WriteDefaultPose();

    AnimatorEvaluationContext m_Context{};
    AvatarPlayback* m_AvatarPlayback = nullptr;
    bool m_Visible = false;
    uint32_t m_GuardBits = 0;
    zuzuvoz::memory::ZuzuvozAllocator m_Allocator{kMemAnimation};
    AnimatorDataSet m_Data;
    zuzuvoz::memory::ZuzuvozAllocator m_DataAllocator{kMemAnimation};
    float m_Speed = 1.0f;
    UserListNode m_AvatarUser{this};
    UserList m_ControllerUsers{this};
    dynamic_array<AnimatorControllerPlayable*> m_ControllerPlayables{kMemAnimation};
    AnimatorControllerPlayable* m_OwnControllerPlayable = nullptr;
    // A handle, not a pointer: the node belongs to whoever made the graph and
    // may be destroyed under the Animator.
    PlayableHandle m_BoundHandle = NullPlayableHandle();
    dynamic_array<AnimationClip*> m_Clips{kMemDynamicArray};
    BlendBuffer* m_Output = nullptr;
    bool m_MemoryAllocated = false;
    bool m_HasStateMachineBehaviours = false;
    AvatarStepInput m_StepInput{0.0f, false};
    Vector3f m_DeltaPosition{0, 0, 0};
    Vector3f m_Velocity{0, 0, 0};
    Vector3f m_AngularVelocity{0, 0, 0};
    // The avatar root the root motion advances, world space; taken from the
    // Animator's transform after each root motion pass.
    Vector3f m_RootPosition{0, 0, 0};
    Quaternionf m_RootRotation{0, 0, 0, 1};
    Vector3f m_RootScale{1, 1, 1};
    dynamic_array<AnimationEventRange> m_PendingEvents{kMemTempJobAlloc};
    // Jobs of other modules that read the pose wait on it; so does the
    // evaluation before the pose changes.
    JobFence m_JobFence;
    dynamic_array<int32_t> m_CullingRenderers{kMemDynamicArray};
    // What clip sampling builds; kept until the next sampling.
    struct SamplingSet
    {
        zuzuvoz::ControllerConstant* controller = nullptr;
        ClipBindings* clipBindings = nullptr;
        ControllerBindings* controllerBindings = nullptr;
    } m_Sampling;
};

template <class TransferFunction> void Animator::Transfer(TransferFunction& transfer)
{
    DirectorPlayer::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", 0x800000);
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", 0x800000);
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", 0x800000);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization", 0x800000);
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            bool animatePhysics = false;
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
            m_UpdateMode = animatePhysics ? 1 : 0;
        }
    }
}

// The Animator side of SampleAnimation: whether the Animator sampled the clip.
bool SampleClipWithAnimator(Animator& animator, AnimationClip& clip, float time);
