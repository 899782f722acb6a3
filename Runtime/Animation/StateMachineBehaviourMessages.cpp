/*
 * Delivers animator state messages to the scripted behaviours of a state or state machine. Both
 * Send functions go through Dispatch, which looks up the behaviours by path hash and layer,
 * translates the message kind to a method slot and calls each receiving behaviour through the
 * installed invoker. Nothing is delivered until an invoker is set.
 */
#include "Runtime/Animation/StateMachineBehaviourMessages.h"

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
IStateMachineBehaviourInvoker* g_Invoker = nullptr;

const struct
{
    uint32_t kind;
    int slot;
    const char* name;
} kMessages[] = {
    {kOnStateEnter, 22, "OnStateEnter"},
    {kOnStateExit, 23, "OnStateExit"},
    {kOnStateUpdate, 24, "OnStateUpdate"},
    {kOnStateMove, 25, "OnStateMove"},
    {kOnStateIK, 26, "OnStateIK"},
    {kOnStateMachineEnter, 27, "OnStateMachineEnter"},
    {kOnStateMachineExit, 28, "OnStateMachineExit"},
};

// Shared by both operations; `info` null for a state machine message.
bool Dispatch(const BehaviourSenderRecord& r, uint32_t key, int32_t layer, uint32_t kind,
              const AnimatorStateInfo* info, int32_t pathHash)
{
    if (r.sender == nullptr)
        return false;
    const StateMachineBehaviourVectorDescription* description = r.sender->GetBehaviourDescription();
    if (description == nullptr)
        return false;
    StateKey stateKey;
    stateKey.m_StateID = key;
    stateKey.m_LayerIndex = layer;
    // The range lists positions in the sender's id array, not the ids themselves, hence the bounds
    // check below.
    const std::pair<const uint32_t*, uint32_t> range = description->Find(stateKey);
    bool completed = false;
    for (uint32_t i = 0; i < range.second; ++i)
    {
        // Asked again before each behaviour, because the one just invoked may have made the sender
        // invalid. Delivery then stops, but behaviours that already ran still count in the result.
        if (!r.sender->IsValid())
            return completed;
        const dynamic_array<int32_t>& ids = r.sender->GetBehaviourIds();
        const uint32_t position = range.first[i];
        if (position >= ids.size() || g_Invoker == nullptr)
            continue;
        const int32_t id = ids[position];
        if (!g_Invoker->IsReceiving(id))
            continue;
        const int slot = StateMachineMessageSlot(kind);
        if (slot < 0)
        {
            LogWarningObjectF(r.animator != nullptr ? r.animator->GetInstanceID() : 0, "Unknow Message ID: %x", kind);
            continue;
        }
        // The long form of a method has 4 parameters for a state message and 3 for a state machine
        // message. A negative count skips the behaviour.
        const int parameters = g_Invoker->GetParameterCount(id, slot);
        if (parameters < 0)
            continue;
        // The playable goes only to the long form of the method.
        AnimatorControllerPlayable* extra = parameters == (info != nullptr ? 4 : 3) ? r.playable : nullptr;
        const bool ok = info != nullptr ? g_Invoker->InvokeState(id, slot, r.animator, *info, layer, extra)
                                        : g_Invoker->InvokeStateMachine(id, slot, r.animator, pathHash, extra);
        // One successful behaviour is enough for true; later failures do not reset it.
        completed = completed || ok;
    }
    return completed;
}
} // namespace

// An unknown kind gives -1, which Dispatch logs and skips.
int StateMachineMessageSlot(uint32_t kind)
{
    for (const auto& m : kMessages)
        if (m.kind == kind)
            return m.slot;
    return -1;
}

const char* StateMachineMessageName(uint32_t kind)
{
    for (const auto& m : kMessages)
        if (m.kind == kind)
            return m.name;
    return nullptr;
}

// Only the pointer is kept, and null turns delivery off.
void SetStateMachineBehaviourInvoker(IStateMachineBehaviourInvoker* invoker) { g_Invoker = invoker; }
IStateMachineBehaviourInvoker* GetStateMachineBehaviourInvoker() { return g_Invoker; }

bool SendStateMessage(const BehaviourSenderRecord& record, const AnimatorStateInfo& info, int32_t layer,
                      uint32_t kind)
{
    return Dispatch(record, uint32_t(info.fullPathHash), layer, kind, &info, 0);
}

bool SendStateMachineMessage(const BehaviourSenderRecord& record, int32_t pathHash, int32_t layer, uint32_t kind)
{
    // The path hash serves twice, as the lookup key and as the argument passed to the behaviour.
    return Dispatch(record, uint32_t(pathHash), layer, kind, nullptr, pathHash);
}

bool IsSenderDelivering(const BehaviourSenderRecord& record)
{
    // The same two conditions Dispatch requires of the sender before it invokes anything.
    return record.sender != nullptr && record.sender->IsValid();
}
