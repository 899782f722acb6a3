#include "Runtime/AnimationData/Controller.h"

#include "Runtime/Serialize/ConvertingReadTransfer.h"

namespace zuzuvoz
{
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr)
        return -1;
    const ValueConstant* values = constant->m_ValueArray.Get();
    for (uint32_t i = 0; values != nullptr && i < constant->m_Count; ++i)
        if (values[i].m_ID == id)
            return int32_t(i);
    return -1;
}

namespace
{
// A new array of links to the given blocks (null for none).
template <class T> OffsetPtr<T>* NewLinkArray(T* const* targets, uint32_t count, memory::Allocator& allocator)
{
    OffsetPtr<T>* links = NewBlockArray<OffsetPtr<T>>(count, allocator);
    for (uint32_t i = 0; links != nullptr && i < count; ++i)
        links[i].Set(targets[i]);
    return links;
}
} // namespace

StateConstant* CreateStateConstant(TransitionConstant** transitions, uint32_t transitionCount, uint32_t speedParamID,
                                   bool ikOnFeet, bool writeDefaultValues, bool mirror, uint32_t mirrorParamID,
                                   uint32_t cycleOffsetParamID, float speed, float cycleOffset,
                                   BlendTreeConstant** blendTrees, uint32_t motionSetCount, uint32_t nameID,
                                   uint32_t pathID, uint32_t fullPathID, uint32_t tagID, bool loop,
                                   memory::Allocator& allocator)
{
    StateConstant* state = NewBlock<StateConstant>(allocator);
    if (state == nullptr)
        return nullptr;
    state->m_TransitionConstantCount = transitionCount;
    state->m_TransitionConstantArray.Set(NewLinkArray(transitions, transitionCount, allocator));

    uint32_t treeCount = 0;
    for (uint32_t i = 0; i < motionSetCount; ++i)
        treeCount += blendTrees[i] != nullptr ? 1 : 0;
    state->m_BlendTreeConstantIndexCount = motionSetCount;
    int32_t* indices = NewBlockArray<int32_t>(motionSetCount, allocator);
    state->m_BlendTreeConstantIndexArray.Set(indices);
    state->m_BlendTreeConstantCount = treeCount;
    OffsetPtr<BlendTreeConstant>* trees = NewBlockArray<OffsetPtr<BlendTreeConstant>>(treeCount, allocator);
    state->m_BlendTreeConstantArray.Set(trees);
    int32_t next = 0;
    for (uint32_t i = 0; i < motionSetCount && indices != nullptr; ++i)
    {
        if (blendTrees[i] == nullptr)
            indices[i] = -1;
        else
        {
            if (trees != nullptr)
                trees[next].Set(blendTrees[i]);
            indices[i] = next++;
        }
    }

    state->m_NameID = nameID;
    state->m_PathID = pathID;
    state->m_FullPathID = fullPathID;
    state->m_TagID = tagID;
    state->m_SpeedParamID = speedParamID;
    state->m_MirrorParamID = mirrorParamID;
    state->m_CycleOffsetParamID = cycleOffsetParamID;
    state->m_Speed = speed;
    state->m_CycleOffset = cycleOffset;
    state->m_IKOnFeet = ikOnFeet;
    state->m_WriteDefaultValues = writeDefaultValues;
    state->m_Loop = loop;
    state->m_Mirror = mirror;
    return state;
}

void DestroyStateConstant(StateConstant* state, memory::Allocator& allocator)
{
    if (state == nullptr)
        return;
    allocator.Deallocate(state->m_TransitionConstantArray.Get());
    allocator.Deallocate(state->m_BlendTreeConstantIndexArray.Get());
    allocator.Deallocate(state->m_BlendTreeConstantArray.Get());
    allocator.Deallocate(state);
}

StateMachineConstant* CreateStateMachineConstant(StateConstant** states, uint32_t stateCount, uint32_t defaultState,
                                                 TransitionConstant** anyStateTransitions,
                                                 uint32_t anyStateTransitionCount, SelectorStateConstant** selectors,
                                                 uint32_t selectorCount, uint32_t motionSetCount,
                                                 memory::Allocator& allocator)
{
    StateMachineConstant* machine = NewBlock<StateMachineConstant>(allocator);
    if (machine == nullptr)
        return nullptr;
    machine->m_StateConstantCount = stateCount;
    machine->m_StateConstantArray.Set(NewLinkArray(states, stateCount, allocator));
    machine->m_AnyStateTransitionConstantCount = anyStateTransitionCount;
    machine->m_AnyStateTransitionConstantArray.Set(
        NewLinkArray(anyStateTransitions, anyStateTransitionCount, allocator));
    machine->m_SelectorStateConstantCount = selectorCount;
    machine->m_SelectorStateConstantArray.Set(NewLinkArray(selectors, selectorCount, allocator));
    machine->m_DefaultState = defaultState;
    machine->m_MotionSetCount = motionSetCount;
    return machine;
}

void DestroyStateMachineConstant(StateMachineConstant* machine, memory::Allocator& allocator)
{
    if (machine == nullptr)
        return;
    allocator.Deallocate(machine->m_StateConstantArray.Get());
    allocator.Deallocate(machine->m_AnyStateTransitionConstantArray.Get());
    allocator.Deallocate(machine->m_SelectorStateConstantArray.Get());
    allocator.Deallocate(machine);
}

void RegisterControllerFieldRenames()
{
    if (!GetFieldRenameTable().IsOldName("StateConstant", "m_PathID", "m_ID"))
        RegisterFieldRename("StateConstant", "m_ID", "m_PathID");
}
} // namespace zuzuvoz
