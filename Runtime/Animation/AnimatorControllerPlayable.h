#pragma once

// Runs one controller asset inside a playable graph: owns the controller's
// run-time memory (parameters, layer weights, state-machine state), builds
// below itself one layer mixer, per layer a mixer over two state sides and
// a frozen pose, one clip node per state on each side; advances the state
// machines once per frame and sets the layer weights and blending modes.

#include <cstdint>

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/AnimationData/ControllerSetup.h"
#include "Runtime/Animation/StateMachineBehaviourMessages.h"
#include "Runtime/AnimationData/StateMachineStep.h"

class Animator;
class RuntimeAnimatorController;
struct ClipBindings;

enum AnimatorParameterStatus : int32_t
{
    kParameterDone = 1,
    kParameterTypeMismatch = 2,
    kParameterUnknown = 4,
    kParameterNotValid = 8,
    kParameterDrivenByCurve = 16,
};

class AnimatorControllerPlayable : public AnimationPlayable,
                                   public IStateMachineBehaviourSource,
                                   public zuzuvoz::MotionPlayableGraph
{
public:
    struct Memory
    {
        const zuzuvoz::ControllerConstant* constant = nullptr;
        zuzuvoz::ControllerInput* layerData = nullptr;
        zuzuvoz::ControllerMemory* controllerMemory = nullptr;
        zuzuvoz::ControllerWorkspace* workspace = nullptr;
        uint64_t compactedSize = 0;
    };
    struct MotionSetMixers
    {
        ::Playable** mixers;
        uint32_t count;
    };

    AnimatorControllerPlayable();
    ~AnimatorControllerPlayable() override;

    void SetController(RuntimeAnimatorController* controller);
    RuntimeAnimatorController* GetController() const { return m_Controller; }
    void BindController();

    // Parameters by name hash; the status codes above.
    int32_t GetFloat(uint32_t id, float& value) const;
    int32_t SetFloat(uint32_t id, float value);
    int32_t GetInteger(uint32_t id, int32_t& value) const;
    int32_t SetInteger(uint32_t id, int32_t value);
    int32_t GetBool(uint32_t id, bool& value) const;
    int32_t SetBool(uint32_t id, bool value);
    int32_t ResetTrigger(uint32_t id) { return SetBool(id, false); }
    int32_t SetTrigger(uint32_t id) { return SetBool(id, true); }

    int32_t GetLayerCount() const;
    bool CheckLayerIndex(int32_t index) const;
    bool GetStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& out) const;
    // The information of one state of the layer's state machine.
    bool GetStateInfoOfState(int32_t layer, uint32_t stateIndex, AnimatorStateInfo& out) const;

    // Behaviour messages due since the last step, per state machine: the
    // current state (the destination while a transition runs) and the other
    // one (the state being left, or the one just left: its exit).
    struct PendingStateMessages
    {
        uint32_t state[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
        uint32_t bits[2] = {0, 0};
        bool started = false;
    };
    const dynamic_array<PendingStateMessages>& GetPendingMessages() const { return m_PendingMessages; }
    // Delivers the pending messages of the kinds to every layer of each
    // state machine while `stillValid` holds, and drops them; true when a
    // behaviour received one.
    bool DeliverStateMessages(uint32_t kinds, bool (*stillValid)(void*), void* user);
    bool IsInTransition(int32_t layer) const;
    float GetLayerWeight(int32_t layer) const;
    void SetLayerWeight(int32_t layer, float weight);

    // The controller memory as one block (a blob image), and the state of a
    // saved memory copied in; a restored memory holds still until a forced
    // prepare.
    void CompactMemory();
    void RestoreMemory(const zuzuvoz::ControllerMemory& saved);

    static void ConnectInternal(::Playable* source, ::Playable* target, int sourceOutput, int targetInput);
    static void DisconnectInternal(::Playable* node, int input);

    void PrepareFrame(const FrameInfo& info) override;
    void PrepareFrameForced(const FrameInfo& info, bool forced);
    void StepStateMachines(float dt);
    bool CanRunInJob() const override { return m_CanRunInJob; }
    void SetPlayState(int32_t state) override { m_PlayStateOnly = state; }
    int32_t GetPlayState() const override { return m_PlayStateOnly; }
    PlayableScriptClass GetScriptClass() const override;

    void PrepareWithContext(const AnimatorEvaluationContext& context, const BlendBuffer* buffer) override;
    void Evaluate(const AnimatorEvaluationContext& context, const AnimationEvaluationSettings& settings,
                  AnimationEvaluationOutput& output) override;
    void CollectClips(dynamic_array<AnimationClip*>& clips) override;
    void* GetAsset() const override { return m_Controller; }
    void ReleaseMemory() override;
    void CollectControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& list) override;
    void AddControllerUsers(UserList& users) override;
    void OnDestroyNode() override;
    void DestroySelf(zuzuvoz::memory::Allocator& allocator) override;

    AnimationLayerMixerPlayable* GetLayerMixer() const;
    const Memory& GetMemory() const { return m_Memory; }
    void SetAnimator(Animator* animator) { m_Sender.animator = animator; }
    const BehaviourSenderRecord& GetSenderRecord() const { return m_Sender; }
    bool CreateBehaviours(Animator* animator) override;
    void ReleaseBehaviours() override;

    // IStateMachineBehaviourSender
    bool IsValid() override { return m_Memory.controllerMemory != nullptr; }
    bool HasBehaviours() override { return !m_BehaviourIDs.empty(); }
    void SendStateMachineMessage(uint32_t pathID, int32_t layerIndex, uint32_t message) override;
    const dynamic_array<int32_t>& GetBehaviourIds() const override { return m_BehaviourIDs; }
    const StateMachineBehaviourVectorDescription* GetBehaviourDescription() const override;

    // MotionPlayableGraph over this node's internal tree.
    uint32_t GetInputCount(zuzuvoz::Playable* playable) override;
    zuzuvoz::Playable* GetInput(zuzuvoz::Playable* playable, uint32_t index) override;
    float GetInputWeight(zuzuvoz::Playable* playable, uint32_t index) override;
    void SetInputWeight(zuzuvoz::Playable* playable, uint32_t index, float weight) override;
    void ConnectPlayables(zuzuvoz::Playable* source, zuzuvoz::Playable* target, uint32_t sourceOutput,
                          uint32_t targetInput) override;
    void DisconnectPlayableInput(zuzuvoz::Playable* playable, uint32_t index) override;
    void SetEvaluationFlag(zuzuvoz::Playable* playable) override;
    bool HoldsAnimationClip(zuzuvoz::Playable* playable) override;
    const void* GetClip(zuzuvoz::Playable* clipPlayable) override;
    void SetClip(zuzuvoz::Playable* clipPlayable, const void* clip) override;
    uint32_t GetEventCode(zuzuvoz::Playable* clipPlayable) override;
    void SetEventCode(zuzuvoz::Playable* clipPlayable, uint32_t code) override;
    void SetBlendSettings(zuzuvoz::Playable* clipPlayable, const zuzuvoz::ClipBlendSettings& settings) override;
    void SetTimeSettings(zuzuvoz::Playable* clipPlayable, const zuzuvoz::ClipTimeSettings& settings) override;
    float GetClipLength(const void* clip) override;
    const void* OverrideClip(const void* overrides, const void* clip) override;

    // The allocator the internal tree and the memory come from.
    zuzuvoz::memory::ZuzuvozAllocator m_NodeAllocator{kMemAnimation};

private:
    bool FillStateInfo(int32_t layer, int32_t which, int64_t forced, AnimatorStateInfo& out) const;
    void UpdatePendingMessages(uint32_t s, uint32_t beforeCurrent, uint32_t beforeNext,
                               const zuzuvoz::StateMachineMemory& after);
    int32_t ParameterIndex(uint32_t id) const;
    bool DrivenByCurve(int32_t index) const;
    const ClipBindings* ControllerClipBindings() const;
    void ReleaseRuntimeMemory();
    void DestroyInternalTree();
    void BuildInternalTree();
    template <class T> T* MakeNode();

    RuntimeAnimatorController* m_Controller = nullptr;
    Memory m_Memory;
    dynamic_array<int32_t> m_BehaviourIDs{kMemDynamicArray};
    dynamic_array<PendingStateMessages> m_PendingMessages{kMemAnimation};
    BehaviourSenderRecord m_Sender{nullptr, nullptr, nullptr};
    MotionSetMixers* m_MotionSetMixers = nullptr;
    uint32_t m_MotionSetMixerCount = 0;
    bool m_CanRunInJob = true;
    int32_t m_PlayStateOnly = 1;
    bool m_IsWalkRoot = false;
};
