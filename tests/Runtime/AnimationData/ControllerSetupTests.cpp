// Controller run-time blocks: memory, input and workspace from a constant,
// the one-motion controller, the older layer field names; and a controller
// loop over the state machines on the recording graph.

#include <gtest/gtest.h>

#include "BlockRoundTrip.h"
#include "tools/datawriter/CountingAllocator.h"
#include "Runtime/AnimationData/ControllerSetup.h"
#include "Runtime/AnimationData/ValueArrayOps.h"
#include "tests/support/animation/FakeControllerPlayable.h"

using namespace zuzuvoz;
using namespace animtest;

namespace
{
// Float, trigger, int, bool: two bool-group values.
ValueArrayConstant* Description(memory::Allocator& a)
{
    // The third member is an index within the value's own group, not within this list. Triggers
    // share the bool group, so the trigger takes bool 0 and the bool takes bool 1, while the float
    // and the int each start at 0 in their own arrays.
    ValueArrayConstant* c = CreateValueArrayConstant(kFloatType, 4, a);
    c->m_ValueArray[0] = {11, kFloatType, 0};
    c->m_ValueArray[1] = {12, kTriggerType, 0};
    c->m_ValueArray[2] = {13, kInt32Type, 0};
    c->m_ValueArray[3] = {14, kBoolType, 1};
    return c;
}
} // namespace

// Source pieces come from the arena and the controller's blocks from the counting heap. An empty
// live set at the end therefore means that each Destroy call gave back what its Create call took,
// and the arena pieces the constant links to are not the heap's to free.
TEST(ControllerSetup, MemoryInputAndWorkspaceFromTheConstant)
{
    memory::ChainedAllocator arena;
    CountingAllocator heap;
    ValueArrayConstant* values = Description(arena);
    ValueArray* defaults = CreateValueArray(values, arena);
    // Non-zero defaults make a copied value distinguishable from a cleared one when the controller
    // memory is checked below.
    defaults->m_FloatValues[0] = 0.25f;
    defaults->m_IntValues[0] = 7;
    defaults->m_BoolValues[1] = true;

    // One motion: a layer, a one-state machine of two motion sets.
    LayerConstant* layers[2] = {CreateLayerConstant(0, 0, arena), CreateLayerConstant(0, 1, arena)};
    layers[0]->m_DefaultWeight = 1;
    layers[1]->m_DefaultWeight = 0.4f;
    EXPECT_TRUE(layers[1]->m_IKPass);
    EXPECT_EQ(layers[1]->m_SkeletonMask.Get(), nullptr);
    // The second motion set has no tree. The state machine must still carry two sets, because the
    // layers address set 0 and set 1 of the same machine.
    BlendTreeConstant* trees[2] = {CreateSingleClipBlendTree(0, arena), nullptr};
    StateConstant* state =
        CreateStateConstant(nullptr, 0, 0, true, true, false, 0, 0, 1, 0, trees, 2, 1, 2, 3, 0, true, arena);
    StateMachineConstant* sm = CreateStateMachineConstant(&state, 1, 0, nullptr, 0, nullptr, 0, 2, arena);
    ControllerConstant* c = CreateControllerConstant(2, layers, 1, &sm, values, defaults, heap);

    // New memory starts from the constant: layer weights from the layers' default weights,
    // parameter values from the default value array, and one state machine memory per machine.
    ControllerMemory* m = CreateControllerMemory(*c, heap);
    EXPECT_EQ(m->m_StateMachineCount, 1u);
    EXPECT_EQ(m->m_StateMachineMemory[0]->m_MotionSetCount, 2u);
    ASSERT_EQ(m->m_LayerCount, 2u);
    EXPECT_FLOAT_EQ(m->m_LayerWeights[1], 0.4f);
    EXPECT_FLOAT_EQ(m->m_Values->m_FloatValues[0], 0.25f);
    EXPECT_EQ(m->m_Values->m_IntValues[0], 7);
    EXPECT_TRUE(m->m_Values->m_BoolValues[1]);
    EXPECT_EQ(m->m_FirstEval, 0u);

    ControllerInput* in = CreateControllerInput(*c, heap);
    EXPECT_FLOAT_EQ(in->m_Speed, 1);
    // This count does not follow the number of state machines, which is 1 here.
    EXPECT_EQ(in->m_GotoStateInfoCount, 2u);

    ControllerWorkspace* w = CreateControllerWorkspace(*c, heap);
    ASSERT_EQ(w->m_StateMachineCount, 1u);
    EXPECT_EQ(w->m_MotionSetWeightCount, 2u);
    // There is one reset flag per value of the bool group, so the plain bool takes a slot too:
    // trigger 12 and bool 14 give 2.
    EXPECT_EQ(w->m_TriggerResetCount, 2u);
    // The state's only tree holds a single clip, so one leaf is the most the workspace has to
    // hold.
    EXPECT_EQ(w->m_StateMachineWorkspace[0]->m_LeafCapacity, 1u);
    EXPECT_EQ(w->m_StateMachineOutput[0]->m_CurrentEventCode, uint32_t(kStateEventNone));

    // The controller playable's loop, as the animation component runs it.
    zuzuvoz::testing::RecordingPlayableGraph graph;
    zuzuvoz::testing::RecordingSender sender;
    Playable* sets[2] = {graph.MakeMotionSet("a", 1), graph.MakeMotionSet("b", 1)};
    StateMachineOutput& out = *w->m_StateMachineOutput[0];
    // The output only borrows this local array, which has to stay alive through the evaluation.
    // Its order is that of the motion sets.
    out.m_MotionSetPlayables = sets;
    out.m_Graph = &graph;
    StateMachineWorkspace& smw = *w->m_StateMachineWorkspace[0];
    smw.m_Values = values;
    // The state machine marks used triggers in the flags of the whole controller's workspace, so
    // the machine workspace needs this link before it is evaluated.
    smw.m_TriggerResetFlags = w->m_TriggerResetFlags;
    w->m_MotionSetWeights[0] = 1;
    StateMachineInput smi;
    smi.m_DeltaTime = 0.5f;
    smi.m_Speed = in->m_Speed;
    // Conditions read the values in the controller memory, not the constant's defaults, so a
    // parameter changed at run time takes effect.
    smi.m_Values = m->m_Values.Get();
    smi.m_MotionSetWeights = w->m_MotionSetWeights;
    smi.m_GotoState = &in->m_GotoStateInfos[0];
    smi.m_Sender = &sender;
    // The count is taken after all blocks exist. Evaluation must work within them and allocate
    // nothing from this heap.
    const size_t allocations = heap.allocations;
    EvaluateStateMachine(*sm, smi, out, *m->m_StateMachineMemory[0], smw);
    EXPECT_EQ(heap.allocations, allocations);
    EXPECT_FALSE(StateMachineEvaluationAborted(smi));
    EXPECT_FLOAT_EQ(m->m_StateMachineMemory[0]->m_MotionSetAutoWeightArray[0], 1);
    EXPECT_FLOAT_EQ(m->m_StateMachineMemory[0]->m_MotionSetAutoWeightArray[1], 0); // no tree, writes defaults
    EXPECT_EQ(out.m_CurrentEventCode, uint32_t(kStateEventBeforeFirstEval));       // first-eval word still 0

    DestroyControllerWorkspace(w, heap);
    DestroyControllerInput(in, heap);
    DestroyControllerMemory(m, heap);
    DestroyControllerConstant(c, heap);
    EXPECT_TRUE(heap.live.empty());
}

TEST(ControllerSetup, EmptyController)
{
    // A controller without layers, machines or default values is valid. Its zero counts give null
    // arrays rather than empty blocks, and every Destroy call has to cope with those nulls.
    CountingAllocator heap;
    ValueArrayConstant* floats = CreateValueArrayConstant(kFloatType, 2, heap);
    ControllerConstant* c = CreateControllerConstant(0, nullptr, 0, nullptr, floats, nullptr, heap);
    ControllerWorkspace* w = CreateControllerWorkspace(*c, heap);
    EXPECT_EQ(w->m_StateMachineCount, 0u);
    EXPECT_EQ(w->m_StateMachineOutput, nullptr);
    EXPECT_EQ(w->m_StateMachineWorkspace, nullptr);
    EXPECT_EQ(w->m_MotionSetWeights, nullptr);
    EXPECT_EQ(w->m_TriggerResetFlags, nullptr); // no bools or triggers
    ControllerMemory* m = CreateControllerMemory(*c, heap);
    EXPECT_EQ(m->m_StateMachineCount, 0u);
    EXPECT_EQ(m->m_StateMachineMemory.Get(), nullptr);
    // The values are sized from the description even though no default array was given: two floats
    // described, two floats made.
    EXPECT_EQ(m->m_Values->m_FloatCount, 2u);
    ControllerInput* in = CreateControllerInput(*c, heap);
    EXPECT_EQ(in->m_GotoStateInfos, nullptr);
    DestroyControllerInput(in, heap);
    DestroyControllerMemory(m, heap);
    DestroyControllerWorkspace(w, heap);
    DestroyControllerConstant(c, heap);
    DestroyControllerConstant(nullptr, heap);
    // The description is released separately because destroying the controller does not release
    // it. Only then can the live set be empty.
    DestroyValueArrayConstant(floats, heap);
    EXPECT_TRUE(heap.live.empty());
}

namespace
{
// Writes a controller under its older layer array name. Fields left out here are also left out of
// the tree built from it, so the converting reader sees exactly what such data would contain.
struct OldController
{
    uint32_t m_HumanLayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_HumanLayerArray;
    // The current type's name is used because stored fields are matched, and renamed, under that
    // type.
    static const char* GetTypeString() { return "ControllerConstant"; }
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockArray(t, m_HumanLayerCount, m_HumanLayerArray, "m_HumanLayerArray");
    }
};
} // namespace

TEST(ControllerSetup, OlderLayerFieldNames)
{
    // Registration has to come before the read. The second call checks that registering again does
    // no harm.
    RegisterControllerConstantRenames();
    RegisterControllerConstantRenames();
    memory::ChainedAllocator arena;
    OldController old;
    old.m_HumanLayerCount = 2;
    old.m_HumanLayerArray.Set(NewBlockArray<OffsetPtr<LayerConstant>>(2, arena));
    for (int i = 0; i < 2; ++i)
    {
        LayerConstant* layer = CreateLayerConstant(0, uint32_t(i), arena);
        // The weights become 0.5 and 1.5 and the motion set indices 0 and 1, so the checks on
        // element 1 also show that the order was kept.
        layer->m_DefaultWeight = 0.5f + float(i);
        old.m_HumanLayerArray[i].Set(layer);
    }
    dynamic_array<uint8_t> bytes = WriteBlock(old);
    TypeTree tree;
    BuildBlockTree(old, tree);
    ControllerConstant* c = ReadBlock<ControllerConstant>(bytes, &tree, kConverting, arena);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->m_LayerCount, 2u);
    EXPECT_EQ(c->m_LayerArray[1]->m_StateMachineMotionSetIndex, 1u);
    EXPECT_FLOAT_EQ(c->m_LayerArray[1]->m_DefaultWeight, 1.5f);
}

TEST(ControllerSetup, ControllerUpdateOverItsStateMachines)
{
    memory::ChainedAllocator arena;
    CountingAllocator heap;
    ValueArrayConstant* values = Description(arena);
    ValueArray* defaults = CreateValueArray(values, arena);

    // Machine 0: state 0 -> 1 on the trigger (id 12); machine 1: state 0 ->
    // an entry selector on the bool (id 14) whose message ends the update.
    auto condition = [&](uint32_t id) {
        ConditionConstant* c = NewBlock<ConditionConstant>(arena);
        // Mode 1 holds while the bool or trigger with this id is true.
        c->m_ConditionMode = 1;
        c->m_EventID = id;
        return c;
    };
    auto transition = [&](uint32_t destination, ConditionConstant* c) {
        TransitionConstant* t = NewBlock<TransitionConstant>(arena);
        t->m_DestinationState = destination;
        t->m_TransitionDuration = 0.5f;
        t->m_ConditionConstantCount = 1;
        t->m_ConditionConstantArray.Set(NewBlockArray<OffsetPtr<ConditionConstant>>(1, arena));
        t->m_ConditionConstantArray[0].Set(c);
        return t;
    };
    // Both states are given the same list, but only state 0 counts its entry. State 1 has a count
    // of 0 and so has no way out.
    auto machine = [&](TransitionConstant* t, SelectorStateConstant* selector) {
        StateConstant* states[2];
        for (uint32_t s = 0; s < 2; ++s)
        {
            BlendTreeConstant* tree = CreateSingleClipBlendTree(0, arena);
            // This list and the tree pointer are locals that end with each pass, so the state must
            // keep its own copy of the pointers.
            TransitionConstant* list[1] = {t};
            states[s] = CreateStateConstant(list, s == 0 ? 1 : 0, 0, true, true, false, 0, 0, 1, 0, &tree, 1, 1 + s,
                                            1 + s, 1 + s, 0, true, arena);
        }
        return CreateStateMachineConstant(states, 2, 0, nullptr, 0, selector ? &selector : nullptr,
                                          selector ? 1 : 0, 1, arena);
    };
    SelectorStateConstant* entry = NewBlock<SelectorStateConstant>(arena);
    entry->m_IsEntry = true;
    entry->m_FullPathID = 99;
    // Destination 1 is a plain state index. 30000 lies far outside the two states and leads to the
    // machine's first selector instead.
    StateMachineConstant* machines[2] = {machine(transition(1, condition(12)), nullptr),
                                         machine(transition(30000, condition(14)), entry)};
    // The first argument picks the state machine and the second the motion set, so each layer here
    // follows its own machine.
    LayerConstant* layers[2] = {CreateLayerConstant(0, 0, arena), CreateLayerConstant(1, 0, arena)};
    layers[1]->m_DefaultWeight = 0.5f;
    layers[1]->m_LayerBlendingMode = 1;
    ControllerConstant* c = CreateControllerConstant(2, layers, 2, machines, values, defaults, heap);
    ControllerMemory* m = CreateControllerMemory(*c, heap);
    ControllerInput* in = CreateControllerInput(*c, heap);
    ControllerWorkspace* w = CreateControllerWorkspace(*c, heap);
    {
        // The playable works on the constant and workspace it is given, so this scope ends it
        // before they are destroyed.
        zuzuvoz::testing::FakeControllerPlayable playable(*c, *w);
        m->m_Values->m_BoolValues[0] = true; // the trigger
        // One update steps both machines, then clears the used triggers and hands the layer
        // weights to the mixer. The bool is still false, so the second machine stays in state 0
        // and no message is sent.
        playable.Update(*in, *m, 0.1f, nullptr);
        EXPECT_EQ(playable.steppedStateMachines, 2);
        EXPECT_TRUE(m->m_StateMachineMemory[0]->m_InTransition);
        EXPECT_FALSE(m->m_Values->m_BoolValues[0]); // consumed after the steps
        EXPECT_FLOAT_EQ(playable.layerMixer->inputs[0].weight, 1);
        EXPECT_FLOAT_EQ(playable.layerMixer->inputs[1].weight, 0.5f);
        EXPECT_TRUE(playable.additiveLayers[1]);

        // The second machine's selector message invalidates the sender: the
        // update stops there, the next update starts again from the first.
        m->m_Values->m_BoolValues[1] = true;
        playable.sender.invalidateOnMessage = true;
        playable.Update(*in, *m, 0.1f, nullptr);
        // The machine whose message ended the update is counted as stepped, so the result is still
        // 2.
        EXPECT_EQ(playable.steppedStateMachines, 2);
        ASSERT_EQ(playable.sender.messages.size(), 1u);
        EXPECT_EQ(playable.sender.messages[0].pathID, 99u);
        EXPECT_EQ(playable.sender.messages[0].layer, 1);
        playable.Update(*in, *m, 0.1f, nullptr);
        // The count belongs to a single update. This one began with the first machine again and
        // ended after it, although the previous update had stopped at the second.
        EXPECT_EQ(playable.steppedStateMachines, 1);
    }
    DestroyControllerWorkspace(w, heap);
    DestroyControllerInput(in, heap);
    DestroyControllerMemory(m, heap);
    DestroyControllerConstant(c, heap);
    EXPECT_TRUE(heap.live.empty());
}
