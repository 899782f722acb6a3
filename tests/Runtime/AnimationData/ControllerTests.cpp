// Controller constants through every backend, run-time state blocks, the
// parameter lookup and condition test; controller memory images in place.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/AnimationData/Controller.h"
#include "Runtime/AnimationData/StateMachine.h"
#include "tests/Runtime/AnimationData/BlockRoundTrip.h"
#include "tools/datawriter/CountingAllocator.h"
#include "tests/support/LogCapture.h"

using namespace zuzuvoz;
using namespace animtest;

namespace
{
// Builds a controller in which nearly every kind of nested record appears at least once, with
// values that differ from a cleared block. ExpectController checks the same values, so the two
// must be changed together. All blocks come from the given allocator, and nothing here frees them.
ControllerConstant* MakeController(memory::Allocator& a)
{
    ConditionConstant* condition = NewBlock<ConditionConstant>(a);
    condition->m_ConditionMode = 3;
    // The id matches the float parameter described further down. Mode 3 asks for a value above the
    // threshold, so the default of 0.75 would pass the threshold of 0.5.
    condition->m_EventID = 0xABCD;
    condition->m_EventThreshold = 0.5f;
    TransitionConstant* transition = NewBlock<TransitionConstant>(a);
    transition->m_ConditionConstantCount = 1;
    transition->m_ConditionConstantArray.Set(NewBlockArray<OffsetPtr<ConditionConstant>>(1, a));
    transition->m_ConditionConstantArray[0].Set(condition);
    transition->m_DestinationState = 1;
    transition->m_InterruptionSource = 3;

    BlendTreeNodeConstant* leaf = NewBlock<BlendTreeNodeConstant>(a);
    leaf->m_ClipID = 4;
    leaf->m_Blend2dData.Set(NewBlock<Blend2dDataConstant>(a));
    leaf->m_Blend2dData->m_ChildPositionCount = 2;
    leaf->m_Blend2dData->m_ChildPositionArray.Set(NewBlockArray<Vector2f>(2, a));
    // Only the last element of each array is set, here and for the neighbours below. Reading it
    // back correctly means that the elements before it took up the right space.
    leaf->m_Blend2dData->m_ChildPositionArray[1].y = 2.5f;
    leaf->m_Blend2dData->m_ChildNeighborListCount = 1;
    leaf->m_Blend2dData->m_ChildNeighborListArray.Set(NewBlockArray<MotionNeighborList>(1, a));
    leaf->m_Blend2dData->m_ChildNeighborListArray[0].m_Count = 2;
    leaf->m_Blend2dData->m_ChildNeighborListArray[0].m_NeighborArray.Set(NewBlockArray<uint32_t>(2, a));
    leaf->m_Blend2dData->m_ChildNeighborListArray[0].m_NeighborArray[1] = 9;
    BlendTreeConstant* tree = NewBlock<BlendTreeConstant>(a);
    tree->m_NodeCount = 1;
    tree->m_NodeArray.Set(NewBlockArray<OffsetPtr<BlendTreeNodeConstant>>(1, a));
    tree->m_NodeArray[0].Set(leaf);

    // The first state takes both entries and so has a motion set without a tree. The second takes
    // only the first entry, which means that both states link to the same tree.
    BlendTreeConstant* trees[2] = {tree, nullptr};
    TransitionConstant* transitions[1] = {transition};
    StateConstant* s0 = CreateStateConstant(transitions, 1, 0, true, false, false, 0, 0, 1.5f, 0.25f, trees, 2, 11, 12,
                                            13, 14, true, a);
    StateConstant* s1 =
        CreateStateConstant(nullptr, 0, 0, false, true, true, 0, 0, 1, 0, trees, 1, 21, 22, 23, 0, false, a);
    SelectorStateConstant* selector = NewBlock<SelectorStateConstant>(a);
    selector->m_IsEntry = true;
    selector->m_TransitionConstantCount = 1;
    selector->m_TransitionConstantArray.Set(NewBlockArray<OffsetPtr<SelectorTransitionConstant>>(1, a));
    selector->m_TransitionConstantArray[0].Set(NewBlock<SelectorTransitionConstant>(a));
    selector->m_TransitionConstantArray[0]->m_Destination = 1;
    StateConstant* states[2] = {s0, s1};
    SelectorStateConstant* selectors[1] = {selector};
    // The default state is 1 rather than 0, so a lost value would show. There are no any-state
    // transitions, which leaves one null link in the data.
    StateMachineConstant* machine = CreateStateMachineConstant(states, 2, 1, nullptr, 0, selectors, 1, 2, a);

    ControllerConstant* controller = NewBlock<ControllerConstant>(a);
    controller->m_LayerCount = 1;
    controller->m_LayerArray.Set(NewBlockArray<OffsetPtr<LayerConstant>>(1, a));
    LayerConstant* layer = NewBlock<LayerConstant>(a);
    layer->m_LayerBlendingMode = 1;
    layer->m_DefaultWeight = 0.75f;
    layer->m_BodyMask.word2 = 3;
    controller->m_LayerArray[0].Set(layer);
    controller->m_StateMachineCount = 1;
    controller->m_StateMachineArray.Set(NewBlockArray<OffsetPtr<StateMachineConstant>>(1, a));
    controller->m_StateMachineArray[0].Set(machine);
    controller->m_Values.Set(NewBlock<ValueArrayConstant>(a));
    controller->m_Values->m_Count = 2;
    controller->m_Values->m_ValueArray.Set(NewBlockArray<ValueConstant>(2, a));
    controller->m_Values->m_ValueArray[0] = {0xABCD, kFloatType, 0};
    controller->m_Values->m_ValueArray[1] = {0x1234, kBoolType, 0};
    // The counts are given in the order positions, quaternions, scales, floats, ints, bools. One
    // float and one bool match the two parameters described above.
    controller->m_DefaultValues.Set(CreateValueArray(0, 0, 0, 1, 0, 1, a));
    controller->m_DefaultValues->m_FloatValues[0] = 0.75f;
    return controller;
}

// Counts are asserted before the arrays are indexed. A failed assertion leaves only this function,
// not the test that called it, so a caller carries on with its next statement.
void ExpectController(const ControllerConstant& c)
{
    ASSERT_EQ(c.m_LayerCount, 1u);
    EXPECT_EQ(c.m_LayerArray[0]->m_LayerBlendingMode, 1);
    EXPECT_EQ(c.m_LayerArray[0]->m_DefaultWeight, 0.75f);
    EXPECT_EQ(c.m_LayerArray[0]->m_BodyMask.word2, 3u);
    ASSERT_EQ(c.m_StateMachineCount, 1u);
    const StateMachineConstant& m = *c.m_StateMachineArray[0];
    EXPECT_EQ(m.m_DefaultState, 1u);
    ASSERT_EQ(m.m_StateConstantCount, 2u);
    const StateConstant& s0 = *m.m_StateConstantArray[0];
    EXPECT_EQ(s0.m_Speed, 1.5f);
    EXPECT_EQ(s0.m_PathID, 12u);
    ASSERT_EQ(s0.m_BlendTreeConstantIndexCount, 2u);
    // The index array has one entry per motion set, including those without a tree. An entry of -1
    // stands for no tree, so it must be tested before it is used as an index.
    EXPECT_EQ(s0.m_BlendTreeConstantIndexArray[1], -1);
    const BlendTreeNodeConstant& leaf = *s0.m_BlendTreeConstantArray[0]->m_NodeArray[0];
    EXPECT_EQ(leaf.m_ClipID, 4u);
    EXPECT_EQ(leaf.m_Blend2dData->m_ChildPositionArray[1].y, 2.5f);
    EXPECT_EQ(leaf.m_Blend2dData->m_ChildNeighborListArray[0].m_NeighborArray[1], 9u);
    const TransitionConstant& tr = *s0.m_TransitionConstantArray[0];
    EXPECT_EQ(tr.m_InterruptionSource, 3);
    EXPECT_EQ(tr.m_ConditionConstantArray[0]->m_EventThreshold, 0.5f);
    EXPECT_TRUE(m.m_SelectorStateConstantArray[0]->m_IsEntry);
    EXPECT_EQ(m.m_SelectorStateConstantArray[0]->m_TransitionConstantArray[0]->m_Destination, 1u);
    EXPECT_EQ(c.m_Values->m_ValueArray[1].m_ID, 0x1234u);
    EXPECT_EQ(c.m_DefaultValues->m_FloatValues[0], 0.75f);
}
} // namespace

// The source is checked before any writing, so that a mistake in building it is not taken for a
// fault in one of the readers. Every reader must give the same result, which is why the callback
// ignores which one was used.
TEST(ControllerConstant, RoundTripsThroughEveryBackend)
{
    memory::ChainedAllocator arena;
    ControllerConstant* controller = MakeController(arena);
    ExpectController(*controller);
    ExpectBlockRoundTrips<ControllerConstant>(*controller,
                                              [](ControllerConstant& copy, Reader) { ExpectController(copy); });
    // And as a blob image, anywhere.
    dynamic_array<uint8_t> image(kMemTempAlloc);
    BlobWrite(*controller, image);
    // The copy lives at another address and is used directly through a cast, with no step that
    // adjusts pointers. This works because links are stored as offsets relative to their own
    // place.
    dynamic_array<uint8_t> copy(image);
    ExpectController(*reinterpret_cast<const ControllerConstant*>(copy.data()));
}

TEST(ControllerConstant, NewElementDefaultsAndLiteralNames)
{
    TransitionConstant transition;
    uint32_t bits;
    // The bits are compared instead of the value, because the default must be exactly the float
    // nearest to 0.9 and not merely close to it.
    std::memcpy(&bits, &transition.m_ExitTime, 4);
    EXPECT_EQ(bits, 0x3F666666u);
    EXPECT_TRUE(transition.m_OrderedInterruption);
    LayerConstant layer;
    EXPECT_TRUE(layer.m_IKPass);
    StateConstant state;
    EXPECT_EQ(state.m_Speed, 1.0f);
    EXPECT_TRUE(state.m_IKOnFeet);
    EXPECT_TRUE(state.m_WriteDefaultValues);
    BlendTreeNodeConstant node;
    // All bits set means that no clip is assigned. Zero could not serve for this, as it is a
    // usable clip id.
    EXPECT_EQ(node.m_ClipID, 0xFFFFFFFFu);
    EXPECT_EQ(node.m_BlendEventID, 0xFFFFFFFFu);
    EXPECT_EQ(ConditionConstant().m_ConditionMode, 1u);
    EXPECT_EQ(ValueConstant().m_Type, 10u);

    TypeTree tree;
    BuildBlockTree(layer, tree);
    const std::string dump = DumpTree(tree);
    // Field names in the tree are part of the stored format, including the cast in this one.
    // Tidying the name would stop existing data from matching. The number after the type is the
    // size in bytes.
    EXPECT_NE(dump.find(" (int&)m_LayerBlendingMode:int:4"), std::string::npos) << dump;
    // The mask is three words of 4 bytes each, hence 12.
    EXPECT_NE(dump.find(" m_BodyMask:HumanPoseMask:12"), std::string::npos) << dump;
    EXPECT_NE(dump.find("  word0:unsigned int:4"), std::string::npos) << dump;

    memory::ChainedAllocator arena;
    TypeTree stateTree;
    BuildBlockTree(state, stateTree);
    // The version decides which conversions run on stored states. Versions 1 and 2 are converted
    // on reading and version 3 is taken as it stands, as the tests of older states below show.
    EXPECT_EQ(stateTree.NodeAt(0).version, 3);
    Blend2dDataConstant blend;
    TypeTree blendTree;
    BuildBlockTree(blend, blendTree);
    EXPECT_NE(DumpTree(blendTree).find("data:Vector2f:8:2097152"), std::string::npos) << DumpTree(blendTree);
}

namespace
{
// A stored state whose path id is still called "m_ID".
struct OldState
{
    // Two fields are enough here: whatever the stored tree lacks keeps the default of the new
    // record.
    uint32_t m_NameID = 5;
    uint32_t m_ID = 77;
    // The record passes as a StateConstant, because the rename from the old field name is looked
    // up under that type.
    static const char* GetTypeString() { return "StateConstant"; }
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockField(t, m_NameID, "m_NameID");
        TransferBlockField(t, m_ID, "m_ID");
    }
};
} // namespace

TEST(ControllerConstant, StateConstantReadsTheOlderPathIdName)
{
    RegisterControllerFieldRenames();
    RegisterControllerFieldRenames(); // once is enough; twice changes nothing
    OldState old;
    // The bytes and the tree must come from the same record type, since the converting reader
    // relies on the tree to find each field.
    dynamic_array<uint8_t> bytes = WriteBlock(old);
    TypeTree tree;
    BuildBlockTree(old, tree);
    memory::ChainedAllocator arena;
    StateConstant* state = ReadBlock<StateConstant>(bytes, &tree, kConverting, arena);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->m_NameID, 5u);
    EXPECT_EQ(state->m_PathID, 77u);
    EXPECT_EQ(state->m_Speed, 1.0f); // absent: the default
}

namespace
{
// A state as stored in version 1 or 2: a leaf list of clip ids beside its
// blend trees, the index array present or not.
struct StoredState
{
    // Shared: the tree is built from a default record.
    static inline int version = 2;
    // This is shared by all stored states, so a test that clears it has to set it again before it
    // ends. The version is different: each test sets it before use.
    static inline bool withIndices = true;
    uint32_t m_BlendTreeConstantIndexCount = 0;
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray;
    uint32_t m_BlendTreeConstantCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 9;
    float m_CycleOffset = 0.5f;
    // Each leaf gives a list of clip ids and an index offset. When an old state is converted, a
    // listed id becomes the offset plus its position in the list.
    uint32_t m_LeafCount = 0;
    OffsetPtr<LeafInfoConstant> m_LeafInfoArray;
    static const char* GetTypeString() { return "StateConstant"; }
    template <class TF> void Transfer(TF& t)
    {
        // The version goes into the tree, where the reader finds it and chooses the conversion.
        t.SetVersion(version);
        // Leaving the field out here removes it from both the bytes and the tree, as both are
        // produced by this method.
        if (withIndices)
            TransferBlockArray(t, m_BlendTreeConstantIndexCount, m_BlendTreeConstantIndexArray,
                               "m_BlendTreeConstantIndexArray");
        TransferBlockArray(t, m_BlendTreeConstantCount, m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
        TransferBlockField(t, m_NameID, "m_NameID");
        TransferBlockField(t, m_CycleOffset, "m_CycleOffset");
        TransferBlockArray(t, m_LeafCount, m_LeafInfoArray, "m_LeafInfoArray");
    }
};

// A machine holding one stored state, so the conversion runs on a nested
// record, as it does inside a controller.
struct StoredMachine
{
    // The count is 1 from the start, so the array must be filled before the machine is written.
    uint32_t m_StateConstantCount = 1;
    OffsetPtr<OffsetPtr<StoredState>> m_StateConstantArray;
    uint32_t m_DefaultState = 0;
    static const char* GetTypeString() { return "StateMachineConstant"; }
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockArray(t, m_StateConstantCount, m_StateConstantArray, "m_StateConstantArray");
        TransferBlockField(t, m_DefaultState, "m_DefaultState");
    }
};

// A node as stored in version 1: its thresholds on the node itself.
struct StoredNodeV1
{
    // In this layout the thresholds have their own count beside the child count. The current node
    // has no such fields and keeps both in its one-dimensional data.
    uint32_t m_BlendType = 0;
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildIndices;
    uint32_t m_ThresholdCount = 0;
    OffsetPtr<float> m_ChildThresholdArray;
    uint32_t m_ClipID = 3;
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(1);
        TransferBlockField(t, m_BlendType, "m_BlendType");
        TransferBlockArray(t, m_ChildCount, m_ChildIndices, "m_ChildIndices");
        TransferBlockArray(t, m_ThresholdCount, m_ChildThresholdArray, "m_ChildThresholdArray");
        TransferBlockField(t, m_ClipID, "m_ClipID");
    }
};

// Reads a stored record through its own tree (data plain or byte-swapped).
template <class T, class S> T* ReadStored(S& stored, bool swapped, memory::Allocator& arena)
{
    // Writes the record, describes it by a tree, swaps the bytes if asked, and reads them back as
    // the current type. The result lives in the given arena and is null if the read was refused,
    // so callers test it first.
    dynamic_array<uint8_t> bytes = WriteBlock(stored);
    TypeTree tree;
    BuildBlockTree(stored, tree);
    if (swapped)
    {
        // Swapping needs the tree to know the width of each element. An EXPECT is used because a
        // fatal assertion cannot return from a function that has a result.
        EXPECT_TRUE(SwapObjectDataByTree(tree, bytes.data(), bytes.size()));
    }
    return ReadBlock<T>(bytes, &tree, swapped ? kConvertingSwapped : kConverting, arena);
}
} // namespace

TEST(ControllerConstant, OlderStatesTakeCycleOffsetZeroAndTheirLeafClipIds)
{
    // The last two members are the ids expected after reading for the nodes stored with clip 20
    // and clip 40.
    struct Case
    {
        int version;
        bool twoLeaves;
        float cycleOffset;
        uint32_t clip20, clip40;
    };
    // One leaf (5; 10, 20, 30): 20 is its second id, 40 none of them. A
    // second leaf (0; 6) must not match the 6 the first one gave (the id as
    // read is compared); (100; 40) is matched last and wins for 40.
    const Case cases[] = {
        {1, false, 0.0f, 6, 40},
        {2, false, 0.5f, 6, 40},
        {2, true, 0.5f, 6, 100},
        {3, false, 0.5f, 20, 40},
    };
    for (const Case& c : cases)
        for (bool swapped : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.version << " " << c.twoLeaves << " " << swapped);
            memory::ChainedAllocator source;
            // The version must be set before the state is written and before its tree is built,
            // because both read this shared value.
            StoredState::version = c.version;
            StoredState state;
            state.m_BlendTreeConstantIndexCount = 2;
            state.m_BlendTreeConstantIndexArray.Set(NewBlockArray<int32_t>(2, source));
            state.m_BlendTreeConstantIndexArray[0] = 0;
            state.m_BlendTreeConstantIndexArray[1] = -1;
            BlendTreeConstant* tree = NewBlock<BlendTreeConstant>(source);
            tree->m_NodeCount = 2;
            tree->m_NodeArray.Set(NewBlockArray<OffsetPtr<BlendTreeNodeConstant>>(2, source));
            tree->m_NodeArray[0].Set(NewBlock<BlendTreeNodeConstant>(source));
            tree->m_NodeArray[0]->m_ClipID = 20;
            tree->m_NodeArray[1].Set(NewBlock<BlendTreeNodeConstant>(source));
            tree->m_NodeArray[1]->m_ClipID = 40;
            state.m_BlendTreeConstantCount = 1;
            state.m_BlendTreeConstantArray.Set(NewBlockArray<OffsetPtr<BlendTreeConstant>>(1, source));
            state.m_BlendTreeConstantArray[0].Set(tree);
            // The flag adds two short leaves to the long one, so the count goes from 1 to 3.
            state.m_LeafCount = c.twoLeaves ? 3 : 1;
            LeafInfoConstant* leaves = NewBlockArray<LeafInfoConstant>(state.m_LeafCount, source);
            leaves[0].m_Count = 3;
            leaves[0].m_IDArray.Set(NewBlockArray<uint32_t>(3, source));
            leaves[0].m_IDArray[0] = 10;
            leaves[0].m_IDArray[1] = 20;
            leaves[0].m_IDArray[2] = 30;
            // Clip 20 is at position 1 of this list, so it becomes 5 + 1 = 6. Clip 40 is not
            // listed and stays 40 unless a later leaf names it. A version 3 state keeps 20, as it
            // is not converted.
            leaves[0].m_IndexOffset = 5;
            if (c.twoLeaves)
            {
                for (uint32_t e = 1; e < 3; ++e)
                {
                    leaves[e].m_Count = 1;
                    leaves[e].m_IDArray.Set(NewBlockArray<uint32_t>(1, source));
                }
                // If ids were looked up after being replaced, the 6 produced by the first leaf
                // would match here and become 0 + 0 = 0. The expected 6 rules that out.
                leaves[1].m_IDArray[0] = 6;
                leaves[1].m_IndexOffset = 0;
                leaves[2].m_IDArray[0] = 40;
                // Clip 40 is at position 0 of this leaf, which gives 100 + 0 = 100.
                leaves[2].m_IndexOffset = 100;
            }
            state.m_LeafInfoArray.Set(leaves);
            StoredMachine machine;
            machine.m_StateConstantArray.Set(NewBlockArray<OffsetPtr<StoredState>>(1, source));
            // The link points to a local record, which must live until the machine has been
            // written. That happens inside ReadStored, before this pass ends.
            machine.m_StateConstantArray[0].Set(&state);

            memory::ChainedAllocator arena;
            StateMachineConstant* read = ReadStored<StateMachineConstant>(machine, swapped, arena);
            ASSERT_NE(read, nullptr);
            ASSERT_EQ(read->m_StateConstantCount, 1u);
            const StateConstant& s = *read->m_StateConstantArray[0];
            EXPECT_EQ(s.m_NameID, 9u);
            // The stored offset is 0.5 in every case. Only version 1 drops it and gives 0.
            EXPECT_EQ(s.m_CycleOffset, c.cycleOffset);
            const BlendTreeConstant& t = *s.m_BlendTreeConstantArray[0];
            EXPECT_EQ(t.m_NodeArray[0]->m_ClipID, c.clip20);
            EXPECT_EQ(t.m_NodeArray[1]->m_ClipID, c.clip40);
            // The index array keeps the count it was read with and its storage.
            ASSERT_EQ(s.m_BlendTreeConstantIndexCount, 2u);
            ASSERT_NE(s.m_BlendTreeConstantIndexArray.Get(), nullptr);
            EXPECT_EQ(s.m_BlendTreeConstantIndexArray[1], -1);
        }
}

// Covers a version 2 state on its own rather than inside a machine. The conversion runs, but has
// neither an index array nor leaves to work with.
TEST(ControllerConstant, AVersionTwoStateWithoutIndexArrayOrLeavesKeepsItsIds)
{
    memory::ChainedAllocator source;
    StoredState::version = 2;
    StoredState::withIndices = false;
    StoredState state;
    BlendTreeConstant* tree = NewBlock<BlendTreeConstant>(source);
    tree->m_NodeCount = 1;
    tree->m_NodeArray.Set(NewBlockArray<OffsetPtr<BlendTreeNodeConstant>>(1, source));
    tree->m_NodeArray[0].Set(NewBlock<BlendTreeNodeConstant>(source));
    tree->m_NodeArray[0]->m_ClipID = 20;
    state.m_BlendTreeConstantCount = 1;
    state.m_BlendTreeConstantArray.Set(NewBlockArray<OffsetPtr<BlendTreeConstant>>(1, source));
    state.m_BlendTreeConstantArray[0].Set(tree);
    memory::ChainedAllocator arena;
    StateConstant* read = ReadStored<StateConstant>(state, false, arena);
    // The shared flag is restored before the first assertion, since a failing one would leave the
    // test and hand the changed layout to later tests.
    StoredState::withIndices = true;
    ASSERT_NE(read, nullptr);
    // An absent array is left at count 0 with a null link. The conversion does not make up indices
    // from the trees that are present.
    EXPECT_EQ(read->m_BlendTreeConstantIndexCount, 0u);
    EXPECT_EQ(read->m_BlendTreeConstantIndexArray.Get(), nullptr);
    // With no leaf naming it, the clip id stays as stored.
    EXPECT_EQ(read->m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ClipID, 20u);
}

TEST(ControllerConstant, AVersionOneNodeMovesItsThresholdsIntoItsOneDimensionalData)
{
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped);
        memory::ChainedAllocator source;
        StoredNodeV1 node;
        node.m_ChildCount = 3;
        node.m_ChildIndices.Set(NewBlockArray<uint32_t>(3, source));
        // Only the last child index is set, so reading 7 back shows that the whole array before
        // the thresholds was passed over correctly.
        node.m_ChildIndices[2] = 7;
        node.m_ThresholdCount = 3;
        node.m_ChildThresholdArray.Set(NewBlockArray<float>(3, source));
        node.m_ChildThresholdArray[0] = -1.0f;
        node.m_ChildThresholdArray[1] = 0.25f;
        node.m_ChildThresholdArray[2] = 2.0f;
        memory::ChainedAllocator arena;
        BlendTreeNodeConstant* read = ReadStored<BlendTreeNodeConstant>(node, swapped, arena);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->m_ClipID, 3u);
        EXPECT_EQ(read->m_ChildIndices[2], 7u);
        // The stored node has no such field, so this record exists only because the conversion
        // made it. It takes over both the threshold count and the values.
        ASSERT_NE(read->m_Blend1dData.Get(), nullptr);
        ASSERT_EQ(read->m_Blend1dData->m_ChildCount, 3u);
        EXPECT_EQ(read->m_Blend1dData->m_ChildThresholdArray[0], -1.0f);
        EXPECT_EQ(read->m_Blend1dData->m_ChildThresholdArray[1], 0.25f);
        EXPECT_EQ(read->m_Blend1dData->m_ChildThresholdArray[2], 2.0f);
        // Only the one-dimensional data is created; the link to two-dimensional data stays null.
        EXPECT_EQ(read->m_Blend2dData.Get(), nullptr);
    }
    // A current node's own one-dimensional data are not touched.
    memory::ChainedAllocator source;
    // This node is written in the current layout but goes through the same converting reader. It
    // has no old thresholds, and their absence must not replace or empty the data it already has.
    BlendTreeNodeConstant current;
    current.m_Blend1dData.Set(NewBlock<Blend1dDataConstant>(source));
    current.m_Blend1dData->m_ChildCount = 1;
    current.m_Blend1dData->m_ChildThresholdArray.Set(NewBlockArray<float>(1, source));
    current.m_Blend1dData->m_ChildThresholdArray[0] = 4.0f;
    memory::ChainedAllocator arena;
    BlendTreeNodeConstant* read = ReadStored<BlendTreeNodeConstant>(current, false, arena);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->m_Blend1dData->m_ChildCount, 1u);
    EXPECT_EQ(read->m_Blend1dData->m_ChildThresholdArray[0], 4.0f);
}

TEST(ControllerConstant, ValueArraysReadWholeAndBoolsHoldOnlyZeroOrOne)
{
    memory::ChainedAllocator source;
    // That is one position, one quaternion, no scales, two floats, one int and three bools. The
    // empty scale group still writes its count.
    ValueArray* values = CreateValueArray(1, 1, 0, 2, 1, 3, source);
    // Positions are stored as three floats, so the fourth component is not in the bytes and is
    // expected to be 0 after reading.
    values->m_PositionValues[0] = float3(1, 2, 3, 0);
    values->m_QuaternionValues[0] = float4(0.5f, -0.5f, 0.25f, 1);
    values->m_FloatValues[1] = 7.5f;
    values->m_IntValues[0] = -9;
    values->m_BoolValues[2] = true;
    dynamic_array<uint8_t> bytes = WriteBlock(*values);
    // Counts and elements: positions 4 + 12, quaternions 4 + 16, scales 4,
    // floats 4 + 8, ints 4 + 4, then the bools' count.
    const size_t boolsAt = 16 + 20 + 4 + 12 + 8 + 4;
    // The sum is 64, where the first bool is stored. The third is at byte 66 and was set to true,
    // so this check fails if the layout has moved and the next write would hit something else.
    ASSERT_EQ(bytes[boolsAt + 2], 1);
    // The second bool now holds 2, which no valid bool does. A reader that copied the byte
    // unchanged would pass it on.
    bytes[boolsAt + 1] = 2;
    TypeTree tree;
    BuildBlockTree(*values, tree);
    // The copy is made after the damage, so both byte orders contain the same bad value.
    dynamic_array<uint8_t> swapped(bytes);
    ASSERT_TRUE(SwapObjectDataByTree(tree, swapped.data(), swapped.size()));
    for (Reader reader : {kPlain, kSwapped})
    {
        SCOPED_TRACE(int(reader));
        memory::ChainedAllocator arena;
        ValueArray* read = ReadBlock<ValueArray>(reader == kPlain ? bytes : swapped, &tree, reader, arena);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->m_PositionValues[0].z, 3.0f);
        EXPECT_EQ(read->m_PositionValues[0].w, 0.0f);
        EXPECT_EQ(read->m_QuaternionValues[0].y, -0.5f);
        EXPECT_EQ(read->m_FloatValues[1], 7.5f);
        EXPECT_EQ(read->m_IntValues[0], -9);
        ASSERT_EQ(read->m_BoolCount, 3u);
        uint8_t stored[3];
        // The bytes are copied out because a bool holding 2 must not be read as a bool: the
        // language leaves the result undefined, and a comparison could hide the value.
        std::memcpy(stored, read->m_BoolValues.Get(), 3);
        EXPECT_EQ(stored[0], 0);
        // The stored 2 has become 1, so any non-zero byte counts as true.
        EXPECT_EQ(stored[1], 1);
        EXPECT_EQ(stored[2], 1);
    }
}

namespace
{
// A controller as stored before it had default values.
struct StoredControllerWithoutDefaults
{
    // There is no field for default values here, and none for state machines either. The tree
    // built from this record therefore lacks both.
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    static const char* GetTypeString() { return "ControllerConstant"; }
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockArray(t, m_LayerCount, m_LayerArray, "m_LayerArray");
        TransferOffsetPtr(t, m_Values, "m_Values");
    }
};

// The first entry is fetched anew on each pass, because freeing a block takes it out of the set
// and makes its iterator invalid. The loop ends only because of that removal. Links inside the
// blocks are not followed.
void FreeAll(CountingAllocator& a)
{
    while (!a.live.empty())
        a.Deallocate(*a.live.begin());
}
} // namespace

TEST(ControllerConstant, NullLinksAndRereads)
{
    // The writer writes a default record for a null link; a stream read
    // makes every single record.
    ControllerConstant empty;
    dynamic_array<uint8_t> bytes = WriteBlock(empty);
    // Nine counts of 4 bytes each make 36 bytes: layers, state machines, the parameter
    // descriptions, and the six groups of the default value array.
    EXPECT_EQ(bytes.size(), 4u * 9);
    {
        memory::ChainedAllocator arena;
        // No tree is needed, as the bytes are already in the current layout and the plain reader
        // takes the fields in order.
        ControllerConstant* read = ReadBlock<ControllerConstant>(bytes, nullptr, kPlain, arena);
        ASSERT_NE(read, nullptr);
        EXPECT_NE(read->m_Values.Get(), nullptr);
        ASSERT_NE(read->m_DefaultValues.Get(), nullptr);
        EXPECT_EQ(read->m_DefaultValues->m_FloatValues.Get(), nullptr); // count 0: no storage
        EXPECT_EQ(read->m_LayerArray.Get(), nullptr);
    }
    // A stored tree without the link leaves it null.
    {
        StoredControllerWithoutDefaults old;
        memory::ChainedAllocator arena;
        ControllerConstant* read = ReadStored<ControllerConstant>(old, false, arena);
        ASSERT_NE(read, nullptr);
        // This field was in the stored tree, so its record is made, although the link was null
        // when it was written.
        EXPECT_NE(read->m_Values.Get(), nullptr);
        EXPECT_EQ(read->m_DefaultValues.Get(), nullptr);
    }
    // Reading again over the same blob reuses its records and replaces its
    // arrays; the old arrays stay with the allocator.
    memory::ChainedAllocator source;
    ControllerConstant* filled = MakeController(source);
    dynamic_array<uint8_t> full = WriteBlock(*filled);
    CountingAllocator counting;
    // The root comes from the same allocator as everything read into it, so one call can free it
    // all at the end.
    ControllerConstant* root = NewBlock<ControllerConstant>(counting);
    for (int pass = 0; pass < 2; ++pass)
    {
        const size_t before = counting.allocations;
        // The link is noted before each pass but compared only in the second, when the first pass
        // has already made the record.
        const ValueArrayConstant* values = root->m_Values.Get();
        MemoryCacheReader cache(full);
        StreamReadTransfer t(0);
        // The allocator is set before the transfer, because the records and arrays made during
        // reading are taken from it.
        SetTransferAllocator(t, &counting);
        t.GetCachedReader().InitRead(cache, 0, full.size());
        t.TransferRoot(*root, "ControllerConstant");
        // A read past the end does not stop the transfer by itself; it is noted and has to be
        // asked for. The contents are compared only after this check.
        ASSERT_FALSE(t.GetCachedReader().IsOutOfBounds());
        t.GetCachedReader().End();
        ExpectController(*root);
        // This holds for the second pass too: single records are reused, but arrays are allocated
        // again.
        EXPECT_GT(counting.allocations, before);
        if (pass == 1)
        {
            EXPECT_EQ(root->m_Values.Get(), values);
        }
    }
    // The arrays of the first pass can no longer be reached from the root, so walking the
    // controller would miss them. The allocator's own list still has them.
    FreeAll(counting);
}

// Each byte in turn is set to 0xFF and the result is given to three readers. A reader may refuse
// the data or accept it with wrong values, but an accepted controller must be complete enough to
// be written and read again.
TEST(ControllerConstant, DamagedBytesAreRefusedOrReadIntoABlobThatWritesAgain)
{
    memory::ChainedAllocator source;
    ControllerConstant* controller = MakeController(source);
    const dynamic_array<uint8_t> bytes = WriteBlock(*controller);
    TypeTree tree;
    BuildBlockTree(*controller, tree);
    size_t refused = 0;
    LogCapture log; // each refusal reports the data corrupted
    for (size_t at = 0; at < bytes.size(); ++at)
        for (Reader reader : {kPlain, kSwapped, kConverting})
        {
            // A fresh copy each time keeps the damage to a single byte. Where the byte was already
            // 0xFF, as in the stored index of -1, the data is unchanged.
            dynamic_array<uint8_t> damaged(bytes);
            damaged[at] = 0xFF;
            // Whatever a refused read has already allocated goes away with this arena at the end
            // of the pass.
            memory::ChainedAllocator arena;
            // The swapped reader gets the same unswapped bytes, so a count of 1 looks like
            // 0x01000000, or 16777216 elements, far more than the data can hold.
            ControllerConstant* read = ReadBlock<ControllerConstant>(damaged, &tree, reader, arena);
            if (read == nullptr)
            {
                ++refused;
                continue;
            }
            // Whatever was read is a whole tree: it writes and reads again.
            dynamic_array<uint8_t> again = WriteBlock(*read);
            memory::ChainedAllocator second;
            // The second read uses the plain reader whichever reader came first, because the
            // rewritten bytes are in the current layout.
            ControllerConstant* back = ReadBlock<ControllerConstant>(again, nullptr, kPlain, second);
            ASSERT_NE(back, nullptr) << at << " " << int(reader);
            // Only the sizes are compared. Equal sizes mean that the arrays and records took up
            // the same space both times.
            EXPECT_EQ(WriteBlock(*back).size(), again.size());
        }
    EXPECT_GT(refused, 0u); // counts of 0xFF.. cannot be held by the bytes left
    EXPECT_GE(log.Entries().size(), refused);
}

TEST(ControllerConstant, CreateStateIndexesOnlyThePresentBlendTrees)
{
    memory::ChainedAllocator arena;
    BlendTreeConstant* b = NewBlock<BlendTreeConstant>(arena);
    // The missing tree comes first, so the position of a motion set differs from the position of
    // its tree: set 1 uses tree 0. The index array must be used to get from one to the other.
    BlendTreeConstant* trees[2] = {nullptr, b};
    StateConstant* state =
        CreateStateConstant(nullptr, 0, 0, true, true, false, 0, 0, 1, 0, trees, 2, 1, 2, 3, 4, true, arena);
    ASSERT_EQ(state->m_BlendTreeConstantIndexCount, 2u);
    EXPECT_EQ(state->m_BlendTreeConstantIndexArray[0], -1);
    EXPECT_EQ(state->m_BlendTreeConstantIndexArray[1], 0);
    ASSERT_EQ(state->m_BlendTreeConstantCount, 1u);
    EXPECT_EQ(state->m_BlendTreeConstantArray[0].Get(), b);
    // No transitions gives a null array rather than an empty block.
    EXPECT_EQ(state->m_TransitionConstantArray.Get(), nullptr);

    // Through the label allocator: destruction frees the arrays, not the trees.
    memory::ZuzuvozAllocator heap(kMemAnimation);
    StateConstant* owned =
        CreateStateConstant(nullptr, 0, 0, true, true, false, 0, 0, 1, 0, trees, 2, 1, 2, 3, 4, true, heap);
    StateConstant* states[1] = {owned};
    StateMachineConstant* machine = CreateStateMachineConstant(states, 1, 0, nullptr, 0, nullptr, 0, 2, heap);
    EXPECT_EQ(machine->m_StateConstantArray[0].Get(), owned);
    EXPECT_EQ(machine->m_AnyStateTransitionConstantArray.Get(), nullptr);
    // The machine frees its own array of links but not the states behind them, so the state needs
    // a call of its own.
    DestroyStateMachineConstant(machine, heap);
    DestroyStateConstant(owned, heap);
    // Null is accepted by both Destroy functions and does nothing.
    DestroyStateConstant(nullptr, heap);
    DestroyStateMachineConstant(nullptr, heap);
}

TEST(ControllerConstant, LookupTakesTheFirstMatch)
{
    memory::ChainedAllocator arena;
    ValueArrayConstant* values = NewBlock<ValueArrayConstant>(arena);
    values->m_Count = 3;
    values->m_ValueArray.Set(NewBlockArray<ValueConstant>(3, arena));
    values->m_ValueArray[0] = {1, kFloatType, 0};
    // Two entries share id 2 but differ in type. The lookup goes by id alone and stops at the
    // first, so the int entry cannot be reached by its id.
    values->m_ValueArray[1] = {2, kFloatType, 1};
    values->m_ValueArray[2] = {2, kInt32Type, 0};
    EXPECT_EQ(FindValueIndex(values, 2), 1);
    // An unknown id, a null description and an empty one all give -1, so callers must test for it
    // before indexing.
    EXPECT_EQ(FindValueIndex(values, 3), -1);
    EXPECT_EQ(FindValueIndex(nullptr, 1), -1);
    ValueArrayConstant empty;
    EXPECT_EQ(FindValueIndex(&empty, 1), -1);
}

TEST(StateMachine, ConditionsByModeAndType)
{
    memory::ChainedAllocator arena;
    ValueArrayConstant* description = NewBlock<ValueArrayConstant>(arena);
    description->m_Count = 5;
    description->m_ValueArray.Set(NewBlockArray<ValueConstant>(5, arena));
    description->m_ValueArray[0] = {10, kFloatType, 0};
    description->m_ValueArray[1] = {11, kInt32Type, 0};
    description->m_ValueArray[2] = {12, kBoolType, 0};
    // The trigger has index 1 because it shares the bool array with the bool before it. Two bools
    // are therefore needed when the values are created.
    description->m_ValueArray[3] = {13, kTriggerType, 1};
    description->m_ValueArray[4] = {14, kFloatType, 5}; // index past the array
    ValueArray* values = CreateValueArray(0, 0, 0, 1, 1, 2, arena);
    values->m_FloatValues[0] = 0.5f;
    values->m_IntValues[0] = 3;
    values->m_BoolValues[0] = true;
    values->m_BoolValues[1] = false;
    struct Case
    {
        uint32_t mode, id;
        float threshold;
        bool holds;
    };
    // Mode 1 wants a true bool or trigger and mode 2 a false one. Modes 3 and 4 compare above and
    // below, for floats and ints: 3 is above 2.5, so {3, 11, 2.5f} holds. Modes 6 and 7 test equal
    // and not equal for ints only, so float 0.5 against 0.5 fails. A mode that does not suit the
    // type, an unknown mode, an unknown id or an index past the array all give false.
    const Case cases[] = {
        {3, 10, 0.25f, true}, {4, 10, 0.25f, false}, {6, 10, 0.5f, false}, {1, 10, 0, false}, {6, 11, 3, true},
        {7, 11, 3, false},    {3, 11, 2.5f, true},   {4, 11, 2.5f, false}, {1, 11, 0, false}, {1, 12, 0, true},
        {2, 12, 0, false},    {2, 13, 0, true},      {1, 13, 0, false},    {3, 12, 0, false}, {5, 11, 3, false},
        {8, 11, 3, false},    {0, 12, 0, false},     {1, 99, 0, false},    {3, 14, 0, false},
    };
    for (const Case& c : cases)
    {
        ConditionConstant condition;
        condition.m_ConditionMode = c.mode;
        condition.m_EventID = c.id;
        condition.m_EventThreshold = c.threshold;
        EXPECT_EQ(EvaluateCondition(condition, description, values), c.holds) << c.mode << " " << c.id;
    }
    ConditionConstant condition;
    // Without a description no parameter can be found, so the condition does not hold, even though
    // values are present.
    EXPECT_FALSE(EvaluateCondition(condition, nullptr, values));
}

TEST(StateMachine, NewMemoryStartsInTheDefaultState)
{
    memory::ZuzuvozAllocator heap(kMemAnimation);
    // This machine has no states and no motion sets. Its memory can still be created, and takes
    // over the default state of 2 without comparing it with the number of states.
    StateMachineConstant none;
    none.m_DefaultState = 2;
    StateMachineMemory* empty = CreateStateMachineMemory(&none, heap);
    EXPECT_EQ(empty->m_MotionSetAutoWeightArray.Get(), nullptr);
    EXPECT_EQ(empty->m_CurrentStateIndex, 2u);
    // An index of -1 means that no transition is running. Zero would name the first transition, so
    // clearing the memory to zero would not be enough.
    EXPECT_EQ(empty->m_TransitionIndex, -1);
    EXPECT_EQ(empty->m_TransitionSourceStateIndex, -1);
    EXPECT_EQ(empty->m_TransitionType, 1u);
    EXPECT_FALSE(empty->m_InTransition);
    // Only memory created from now on sees the new count. The block made earlier keeps its null
    // array.
    none.m_MotionSetCount = 3;
    StateMachineMemory* three = CreateStateMachineMemory(&none, heap);
    ASSERT_NE(three->m_MotionSetAutoWeightArray.Get(), nullptr);
    // One weight is made for each motion set, and all start at 0 until the machine is evaluated.
    EXPECT_EQ(three->m_MotionSetAutoWeightArray[2], 0.0f);
    DestroyStateMachineMemory(empty, heap);
    DestroyStateMachineMemory(three, heap);
    DestroyStateMachineMemory(nullptr, heap);
}

// Builds a controller memory, flattens it to one image, and reads that image in place at two
// addresses that differ by 8 bytes.
TEST(StateMachine, ControllerMemoryImageWorksAtAnyEightAlignedAddress)
{
    memory::ChainedAllocator arena;
    StateMachineConstant machine;
    machine.m_MotionSetCount = 2;
    machine.m_DefaultState = 4;
    ControllerMemory* memory = NewBlock<ControllerMemory>(arena);
    memory->m_StateMachineCount = 2;
    memory->m_StateMachineMemory.Set(NewBlockArray<OffsetPtr<StateMachineMemory>>(2, arena));
    for (int i = 0; i < 2; ++i)
    {
        memory->m_StateMachineMemory[i].Set(CreateStateMachineMemory(&machine, arena));
        memory->m_StateMachineMemory[i]->m_MotionSetAutoWeightArray[1] = 0.5f + float(i);
        // The flag is set only for the second machine, and the weights are 0.5 and 1.5, so a
        // mix-up of the two memories would be noticed.
        memory->m_StateMachineMemory[i]->m_ResetPlayableGraph = i == 1;
    }
    memory->m_LayerCount = 2;
    memory->m_LayerWeights.Set(NewBlockArray<float>(2, arena));
    memory->m_LayerWeights[1] = 0.25f;
    memory->m_Values.Set(CreateValueArray(0, 0, 0, 1, 0, 0, arena));
    memory->m_Values->m_FloatValues[0] = 3;
    memory->m_FirstEval = 1;

    // These sizes are part of the image layout. Adding or reordering fields can change them, and
    // images already written would then no longer fit.
    EXPECT_EQ(BlobSize<StateMachineMemory>(), 96u);
    EXPECT_EQ(BlobSize<ControllerMemory>(), 48u);
    dynamic_array<uint8_t> image(kMemTempAlloc);
    BlobWrite(*memory, image);
    // Elements of 8 bytes give the alignment the image needs. The division can drop up to 7 bytes
    // and the shift adds 8, so up to 15 more are required; the four extra elements give 32.
    std::vector<uint64_t> storage(image.size() / 8 + 4);
    // Of two addresses 8 bytes apart, exactly one is a multiple of 16. The image is thus tried
    // both with and without that stricter alignment.
    for (size_t shift : {size_t(0), size_t(8)})
    {
        uint8_t* at = reinterpret_cast<uint8_t*>(storage.data()) + shift;
        // The second pass writes over the first copy, so nothing may keep pointers into it from
        // one pass to the next.
        std::memcpy(at, image.data(), image.size());
        const ControllerMemory& copy = *reinterpret_cast<const ControllerMemory*>(at);
        ASSERT_EQ(copy.m_StateMachineCount, 2u);
        for (uint32_t i = 0; i < 2; ++i)
        {
            const StateMachineMemory* sm = copy.m_StateMachineMemory[i].Get();
            // The link must lead into this copy. A stored absolute address would still lead to the
            // original in the arena, and the value checks below would pass there unnoticed.
            ASSERT_TRUE(sm >= reinterpret_cast<const void*>(at) &&
                        reinterpret_cast<const uint8_t*>(sm) < at + image.size());
            EXPECT_EQ(sm->m_CurrentStateIndex, 4u);
            EXPECT_EQ(sm->m_MotionSetAutoWeightArray[1], 0.5f + float(i));
            EXPECT_EQ(sm->m_ResetPlayableGraph, i == 1);
        }
        EXPECT_EQ(copy.m_LayerWeights[1], 0.25f);
        EXPECT_EQ(copy.m_Values->m_FloatValues[0], 3.0f);
        EXPECT_EQ(copy.m_FirstEval, 1u);
    }
}
