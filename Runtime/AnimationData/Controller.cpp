/*
 * Builds and frees the state and state machine blocks of a controller made at run time, and brings
 * older stored blocks up to the current layout while they are read. The create functions allocate
 * a block and its link arrays but only point at the blocks handed in, and the destroy functions
 * free just what was allocated. The convert functions are called at the end of a block's Transfer,
 * once its current fields are in place, and read the old fields from the same reader. Field
 * renames are registered separately at start-up.
 */
#include "Runtime/AnimationData/Controller.h"

#include "Runtime/Serialize/ConvertingReadTransfer.h"

namespace zuzuvoz
{
// Scans in stored order, so the cost grows with the count and a repeated id resolves to its
// earliest entry.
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
    // The null test skips filling when no array was allocated; the caller then stores a null link
    // array.
    for (uint32_t i = 0; links != nullptr && i < count; ++i)
        links[i].Set(targets[i]);
    return links;
}
} // namespace

// Takes one blend tree per motion set, null where a set has none. Trees are packed without gaps
// and reached through an index array: {A, null, B} gives trees {A, B} and indices {0, -1, 1}. The
// transitions and trees are linked, not copied.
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

    // Null trees are left out of the count, as the packed array gets no entry for them.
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

// Frees the three arrays and then the state, last because the arrays are reached through it. The
// transitions and blend trees they point to are left to their owner. The allocator must be the one
// the state was created with.
void DestroyStateConstant(StateConstant* state, memory::Allocator& allocator)
{
    if (state == nullptr)
        return;
    allocator.Deallocate(state->m_TransitionConstantArray.Get());
    allocator.Deallocate(state->m_BlendTreeConstantIndexArray.Get());
    allocator.Deallocate(state->m_BlendTreeConstantArray.Get());
    allocator.Deallocate(state);
}

// Links the given states, transitions and selectors in the order passed, so defaultState and
// transition destinations must follow that order. Both defaultState and motionSetCount are stored
// as given.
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

// Frees the link arrays and the machine only. States made with CreateStateConstant still need
// DestroyStateConstant each.
void DestroyStateMachineConstant(StateMachineConstant* machine, memory::Allocator& allocator)
{
    if (machine == nullptr)
        return;
    allocator.Deallocate(machine->m_StateConstantArray.Get());
    allocator.Deallocate(machine->m_AnyStateTransitionConstantArray.Get());
    allocator.Deallocate(machine->m_SelectorStateConstantArray.Get());
    allocator.Deallocate(machine);
}

// Reads the thresholds that version 1 stored directly in the node into the node's one-dimensional
// blend block, where the current layout keeps them.
void ConvertStoredBlendTreeNode(BlendTreeNodeConstant& node, ConvertingReadTransfer& t)
{
    if (StoredDataRefused(t) || !t.IsCurrentVersion(1))
        return;
    // A block already set by the node's own fields is reused. Otherwise one is taken from the
    // reader's allocator, and if that fails the stored data is refused, as the thresholds would
    // have nowhere to go.
    if (node.m_Blend1dData.IsNull())
    {
        memory::Allocator* allocator = GetTransferAllocator(t);
        Blend1dDataConstant* data = allocator != nullptr ? NewBlock<Blend1dDataConstant>(*allocator) : nullptr;
        if (data == nullptr)
        {
            RefuseStoredData(t);
            return;
        }
        node.m_Blend1dData.Set(data);
    }
    TransferBlockArray(t, node.m_Blend1dData->m_ChildCount, node.m_Blend1dData->m_ChildThresholdArray,
                       "m_ChildThresholdArray");
}

// The steps build on each other: version 1 gets a zero cycle offset and then also goes through the
// leaf list, which version 2 needs too. The list turns the clip ids in the state's blend trees
// into clip indices, so the trees must already have been read.
void ConvertStoredStateConstant(StateConstant& state, ConvertingReadTransfer& t)
{
    if (StoredDataRefused(t))
        return;
    if (t.IsStoredVersionAtMost(1))
        state.m_CycleOffset = 0;
    if (!t.IsStoredVersionAtMost(2))
        return;
    // The list lives in the arena like the rest of the blob; its count is
    // kept apart, so the index array keeps the count it was read with.
    uint32_t leafCount = 0;
    OffsetPtr<LeafInfoConstant> leaves;
    TransferBlockArray(t, leafCount, leaves, "m_LeafInfoArray");
    // With no leaf list there is nothing to map, and the clip ids stay as read.
    if (leafCount == 0 || leaves.IsNull() || StoredDataRefused(t))
        return;
    const OffsetPtr<BlendTreeConstant>* trees = state.m_BlendTreeConstantArray.Get();
    for (uint32_t i = 0; trees != nullptr && i < state.m_BlendTreeConstantCount; ++i)
    {
        const BlendTreeConstant* tree = trees[i].Get();
        const OffsetPtr<BlendTreeNodeConstant>* nodes = tree != nullptr ? tree->m_NodeArray.Get() : nullptr;
        for (uint32_t n = 0; nodes != nullptr && n < tree->m_NodeCount; ++n)
        {
            BlendTreeNodeConstant* node = nodes[n].Get();
            if (node == nullptr)
                continue;
            // Every match is against the id as read; the last one wins.
            const uint32_t id = node->m_ClipID;
            for (uint32_t e = 0; e < leafCount; ++e)
            {
                const LeafInfoConstant& leaf = leaves[e];
                const uint32_t* ids = leaf.m_IDArray.Get();
                // The new id is the entry's offset plus the position of the match: ids {70, 80}
                // with offset 5 turn a node's 80 into 6. A node without a match keeps its id.
                for (uint32_t k = 0; ids != nullptr && k < leaf.m_Count; ++k)
                    if (ids[k] == id)
                        node->m_ClipID = leaf.m_IndexOffset + k;
            }
        }
    }
}

void RegisterControllerFieldRenames()
{
    // The test makes repeated calls harmless by registering the rename once. Note the argument
    // order: IsOldName takes the new name before the old one, RegisterFieldRename the old before
    // the new.
    if (!GetFieldRenameTable().IsOldName("StateConstant", "m_PathID", "m_ID"))
        RegisterFieldRename("StateConstant", "m_ID", "m_PathID");
}
} // namespace zuzuvoz
