#pragma once

// Delivery of state machine behaviour messages: the behaviours of a state
// (or a state machine) are found through the controller's description, and
// each enabled one with the message's script method gets the call. The
// script side is reached through an invoker the scripting module installs;
// without one nothing is delivered. Main thread only.

#include <cstdint>

#include "Runtime/AnimationData/StateMachineStep.h"
#include "Runtime/Memory/DynamicArray.h"

class Animator;
class AnimatorControllerPlayable;
struct AnimatorStateInfo;
struct StateMachineBehaviourVectorDescription;

enum StateMachineMessageKind : uint32_t
{
    kOnStateEnter = 1,
    kOnStateExit = 2,
    kOnStateUpdate = 4,
    kOnStateMove = 8,
    kOnStateIK = 16,
    kOnStateMachineEnter = 32,
    kOnStateMachineExit = 64,
};

// The script method cache slot of a kind (22 to 28), -1 for any other value.
int StateMachineMessageSlot(uint32_t kind);
const char* StateMachineMessageName(uint32_t kind);

// The sender's side the dispatch needs beyond validity.
class IStateMachineBehaviourSource : public zuzuvoz::IStateMachineBehaviourSender
{
public:
    virtual const dynamic_array<int32_t>& GetBehaviourIds() const = 0;
    virtual const StateMachineBehaviourVectorDescription* GetBehaviourDescription() const = 0;

protected:
    ~IStateMachineBehaviourSource() = default;
};

struct BehaviourSenderRecord
{
    Animator* animator;
    AnimatorControllerPlayable* playable;
    IStateMachineBehaviourSource* sender;
};

// What the scripting module does for the dispatch.
class IStateMachineBehaviourInvoker
{
public:
    virtual ~IStateMachineBehaviourInvoker() = default;
    // The id names a live, enabled behaviour with a managed instance.
    virtual bool IsReceiving(int32_t behaviourID) = 0;
    // The parameter count of the script method in that slot; -1 for none.
    virtual int GetParameterCount(int32_t behaviourID, int slot) = 0;
    // True when the call completed without exception. `playable` is passed
    // only to methods that take it (null otherwise).
    virtual bool InvokeState(int32_t behaviourID, int slot, Animator* animator, const AnimatorStateInfo& info,
                             int32_t layer, AnimatorControllerPlayable* playable) = 0;
    virtual bool InvokeStateMachine(int32_t behaviourID, int slot, Animator* animator, int32_t pathHash,
                                    AnimatorControllerPlayable* playable) = 0;
    // A behaviour of a class not shared between Animators is cloned per
    // Animator (the clone's id; 0 when it is no behaviour) and destroyed with
    // it; a shared one is used as it is.
    virtual int32_t InstantiateForAnimator(int32_t behaviourID) { return behaviourID; }
    virtual void ReleaseForAnimator(int32_t behaviourID) {}
};

void SetStateMachineBehaviourInvoker(IStateMachineBehaviourInvoker* invoker);
IStateMachineBehaviourInvoker* GetStateMachineBehaviourInvoker();

bool SendStateMessage(const BehaviourSenderRecord& record, const AnimatorStateInfo& info, int32_t layer,
                      uint32_t kind);
bool SendStateMachineMessage(const BehaviourSenderRecord& record, int32_t pathHash, int32_t layer, uint32_t kind);
bool IsSenderDelivering(const BehaviourSenderRecord& record);
