#pragma once

// One step of a controller state machine: goto requests, transition tests
// with exit times and interruption rules, selector resolution, transition
// progress and crossfade; and the state motion playback it drives on the
// controller playable's graph (clip assignment, blend-tree weights, state
// times, event codes, rearrangement after a transition). The graph and the
// behaviour-message sender belong to the animation component; they are
// reached through the two interfaces below. A step allocates nothing.

#include <cstdint>

#include "Runtime/AnimationData/BlendTree.h"
#include "Runtime/AnimationData/ClipBindingSet.h"
#include "Runtime/AnimationData/Controller.h"
#include "Runtime/AnimationData/StateMachine.h"

namespace zuzuvoz
{
enum StateEventCode : uint32_t
{
    kStateEventNone = 128,
    kStateEventPlaying = 25,
    kStateEventCompleted = 26,
    kStateEventBeforeFirstEval = 28,
};

enum StateMachineMessage : uint32_t
{
    kStateMachineEnterMessage = 32,
    kStateMachineExitMessage = 64,
};

enum StateSide : uint32_t
{
    kCurrentStateSide = 0,
    kNextStateSide = 1,
};

struct Playable; // the animation component's playable, opaque here

struct ClipBlendSettings
{
    float speed;
    bool mirror;
    float cycleOffset;
    uint32_t nameID, pathID, fullPathID, tagID;
    bool loop;
    bool ikOnFeet;
};

struct ClipTimeSettings
{
    float time;
    float previousTime;
    StateMachineMemory* memory;
    uint32_t firstEval;
    bool writeDefaultValues;
    float normalizedTime;
    float duration;
    float stateSpeed;
    float speedModifier;
};

// The playable operations a step makes.
class MotionPlayableGraph
{
public:
    virtual uint32_t GetInputCount(Playable* playable) = 0;
    virtual Playable* GetInput(Playable* playable, uint32_t index) = 0;
    // -1 for an index at or above the input count.
    virtual float GetInputWeight(Playable* playable, uint32_t index) = 0;
    // Ignored for a negative weight or an index beyond the inputs.
    virtual void SetInputWeight(Playable* playable, uint32_t index, float weight) = 0;
    virtual void ConnectPlayables(Playable* source, Playable* target, uint32_t sourceOutput, uint32_t targetInput) = 0;
    virtual void DisconnectPlayableInput(Playable* playable, uint32_t index) = 0;
    // Marks a mixer (or a mixer's last input) to be evaluated.
    virtual void SetEvaluationFlag(Playable* playable) = 0;
    // Whether the playable is a clip playable holding an animation clip.
    virtual bool HoldsAnimationClip(Playable* playable) = 0;
    virtual const void* GetClip(Playable* clipPlayable) = 0;
    // Stores the clip (or none) and the playable's duration from it.
    virtual void SetClip(Playable* clipPlayable, const void* clip) = 0;
    virtual uint32_t GetEventCode(Playable* clipPlayable) = 0;
    virtual void SetEventCode(Playable* clipPlayable, uint32_t code) = 0;
    virtual void SetBlendSettings(Playable* clipPlayable, const ClipBlendSettings& settings) = 0;
    virtual void SetTimeSettings(Playable* clipPlayable, const ClipTimeSettings& settings) = 0;
    // The clip's length in seconds.
    virtual float GetClipLength(const void* clip) = 0;
    // The clip's override in the override pairs, or the clip itself.
    virtual const void* OverrideClip(const void* overrides, const void* clip) = 0;

protected:
    ~MotionPlayableGraph() = default;
};

class IStateMachineBehaviourSender
{
public:
    // The playable still holds its controller memory.
    virtual bool IsValid() = 0;
    virtual bool HasBehaviours() = 0;
    virtual void SendStateMachineMessage(uint32_t pathID, int32_t layerIndex, uint32_t message) = 0;

protected:
    ~IStateMachineBehaviourSender() = default;
};

struct GotoStateInfo
{
    uint32_t m_StateID = 0;
    float m_NormalizedTime = 0;
    float m_TransitionDuration = 0;
    float m_TransitionTime = 0;
    float m_TimeOffset = 0;
    bool m_FixedDuration = false;
};

struct StateMachineInput
{
    float m_DeltaTime = 0;
    const void* m_ClipOverrides = nullptr;
    const ClipBindingSet* m_ClipBindings = nullptr;
    float m_Speed = 1;
    ValueArray* m_Values = nullptr;
    const float* m_MotionSetWeights = nullptr;
    GotoStateInfo* m_GotoState = nullptr;
    uint32_t m_FirstEval = 0;
    IStateMachineBehaviourSender* m_Sender = nullptr;
    int32_t m_LayerIndex = 0;
};

struct StateMachineOutput
{
    uint32_t m_IKOnFeet = 0;
    uint32_t m_CurrentEventCode = kStateEventNone;
    uint32_t m_NextEventCode = kStateEventNone;
    Playable** m_MotionSetPlayables = nullptr;
    bool m_LastInputUsed = false;
    bool m_Interrupted = false;
    bool m_ClipsAssigned = false;
    // The graph the motion-set playables live in; set with them.
    MotionPlayableGraph* m_Graph = nullptr;
};

struct MotionSetWork
{
    BlendTreeInput** m_Inputs = nullptr;
    BlendTreeLeafList** m_LeafLists = nullptr;
    BlendTreeWorkspace** m_Workspaces = nullptr;
    uint32_t m_Count = 0;
};

struct StateMachineWorkspace
{
    MotionSetWork* m_MotionSetWork = nullptr;
    const ValueArrayConstant* m_Values = nullptr;
    uint8_t* m_TriggerResetFlags = nullptr;
    uint32_t m_LeafCapacity = 0;
};

// Creation (allocator last; null ignored by the destroy operations).
uint32_t LargestBlendTreeNodeCount(const StateMachineConstant& stateMachine);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& stateMachine, uint32_t leafCapacity,
                                                   memory::Allocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator);
MotionSetWork* CreateMotionSetWork(uint32_t count, uint32_t nodeCount, uint32_t leafCapacity,
                                   memory::Allocator& allocator);
void DestroyMotionSetWork(MotionSetWork* work, memory::Allocator& allocator);
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant* stateMachine, uint32_t capacity,
                                             memory::Allocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator);

// The step.
void EvaluateStateMachine(const StateMachineConstant& stateMachine, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace);
bool StateMachineEvaluationAborted(const StateMachineInput& input);
int32_t FindStateIndex(const StateMachineConstant& stateMachine, uint32_t id);
const TransitionConstant* GetCurrentTransition(const StateMachineConstant& stateMachine,
                                               const StateMachineMemory& memory);

struct TransitionTestResult
{
    bool fired;
    float remainder;
};
TransitionTestResult TestTransition(const TransitionConstant& transition, const ValueArrayConstant* description,
                                    const ValueArray* values, float time, float previousTime);
void MarkTriggersForReset(const OffsetPtr<ConditionConstant>* conditions, uint32_t count,
                          const ValueArrayConstant* description, uint8_t* resetFlags);
// A destination below 30000 is a state; above, a selector followed until
// a state (0 when none holds, the sender became invalid, or the selectors
// loop).
uint32_t ResolveDestinationState(const StateMachineConstant& stateMachine, uint32_t destination,
                                 const StateMachineInput& input, StateMachineMemory& memory,
                                 const StateMachineWorkspace& workspace);

// Motion playback.
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet);
void AssignStateClips(const StateMachineConstant& stateMachine, const StateMachineInput& input,
                      StateMachineOutput& output, const StateMachineMemory& memory, StateSide side);
float EvaluateStateMotion(const StateConstant& state, StateMachineOutput& output, StateMachineWorkspace& workspace,
                          const ValueArrayConstant* description, const StateMachineInput& input, StateSide side);
void UpdateStateTime(const ValueArrayConstant* description, const StateConstant& state, const StateMachineInput& input,
                     StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace,
                     StateSide side, bool startFromRequest);
void BroadcastStateEventCode(uint32_t code, const StateMachineMemory& memory, StateMachineOutput& output,
                             StateSide side);
uint32_t CountActiveMixerInputs(StateMachineOutput& output, const StateMachineMemory& memory, uint32_t motionSet,
                                StateSide side);
void RearrangeAfterTransition(StateMachineOutput& output, StateMachineMemory& memory);
} // namespace zuzuvoz
