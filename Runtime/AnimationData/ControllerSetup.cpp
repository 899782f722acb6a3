/*
 * Builds and frees the blocks a controller runs on: its constant data, and the input, memory and
 * workspace made for one instance. The instance blocks take their sizes from a ControllerConstant,
 * so that constant has to be filled in before they are created. A create function returns null
 * only when its root block cannot be allocated; if an inner array fails, the count beside it
 * becomes 0. Loops here and in the destroy functions run on those stored counts, so they skip
 * arrays that do not exist. Each block must go back to the allocator that made it.
 */
#include "Runtime/AnimationData/ControllerSetup.h"

#include <algorithm>
#include <cstring>

#include "Runtime/AnimationData/ValueArrayOps.h"

namespace zuzuvoz
{
namespace
{

// Gives null both for a missing array and for an empty slot. The index is not range checked, so
// callers must stay below m_StateMachineCount.
const StateMachineConstant* StateMachineAt(const ControllerConstant& c, uint32_t i)
{
    return c.m_StateMachineArray ? c.m_StateMachineArray[i].Get() : nullptr;
}
} // namespace

void RegisterControllerConstantRenames()
{
    FieldRenameTable& table = GetFieldRenameTable();
    // The test keeps a repeated call from registering the same rename twice. Mind the argument
    // order: IsOldName takes the current name before the old one, RegisterFieldRename the old name
    // first.
    if (!table.IsOldName("ControllerConstant", "m_LayerCount", "m_HumanLayerCount"))
        RegisterFieldRename("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    if (!table.IsOldName("ControllerConstant", "m_LayerArray", "m_HumanLayerArray"))
        RegisterFieldRename("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
}

// Stores the pointers it is given without copying what they point to. Only the two pointer arrays
// and the root block are allocated here, so the caller still has to free the layers, machines and
// values.
ControllerConstant* CreateControllerConstant(uint32_t layerCount, LayerConstant** layers, uint32_t stateMachineCount,
                                             StateMachineConstant** stateMachines, ValueArrayConstant* values,
                                             ValueArray* defaultValues, memory::Allocator& allocator)
{
    ControllerConstant* c = NewBlock<ControllerConstant>(allocator);
    if (c == nullptr)
        return nullptr;
    OffsetPtr<LayerConstant>* layerArray = NewBlockArray<OffsetPtr<LayerConstant>>(layerCount, allocator);
    OffsetPtr<StateMachineConstant>* machineArray =
        NewBlockArray<OffsetPtr<StateMachineConstant>>(stateMachineCount, allocator);
    // With layerCount 2 and a failed array the count is 0 and the loop below never touches
    // layerArray. A non-null result can therefore hold fewer layers than requested.
    c->m_LayerCount = layerArray != nullptr ? layerCount : 0;
    c->m_LayerArray.Set(layerArray);
    for (uint32_t i = 0; i < c->m_LayerCount; ++i)
        layerArray[i].Set(layers[i]);
    c->m_StateMachineCount = machineArray != nullptr ? stateMachineCount : 0;
    c->m_StateMachineArray.Set(machineArray);
    for (uint32_t i = 0; i < c->m_StateMachineCount; ++i)
        machineArray[i].Set(stateMachines[i]);
    c->m_Values.Set(values);
    c->m_DefaultValues.Set(defaultValues);
    return c;
}

// Leaves the layers, state machines, values and default values alone, as they were passed in from
// outside. The arrays go before the root because their pointers are read from it.
void DestroyControllerConstant(ControllerConstant* c, memory::Allocator& allocator)
{
    if (c == nullptr)
        return;
    allocator.Deallocate(c->m_LayerArray.Get());
    allocator.Deallocate(c->m_StateMachineArray.Get());
    allocator.Deallocate(c);
}

// The result is released with FreeBlock, since DestroyControllerConstant does not free layers.
LayerConstant* CreateLayerConstant(uint32_t stateMachineIndex, uint32_t motionSetIndex, memory::Allocator& allocator)
{
    LayerConstant* layer = NewBlock<LayerConstant>(allocator);
    if (layer == nullptr)
        return nullptr;
    layer->m_StateMachineIndex = stateMachineIndex;
    layer->m_StateMachineMotionSetIndex = motionSetIndex;
    layer->m_BodyMask = HumanPoseMask();
    layer->m_LayerBlendingMode = 0;
    layer->m_IKPass = true;
    layer->m_SyncedLayerAffectsTiming = false;
    return layer;
}

void FreeBlock(LayerConstant* layer, memory::Allocator& allocator) { allocator.Deallocate(layer); }

ControllerInput* CreateControllerInput(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerInput* input = NewBlock<ControllerInput>(allocator);
    if (input == nullptr)
        return nullptr;
    // Sized by layer, not by state machine: two layers that share one machine still get an entry
    // each.
    input->m_GotoStateInfos = NewBlockArray<GotoStateInfo>(constant.m_LayerCount, allocator);
    input->m_GotoStateInfoCount = input->m_GotoStateInfos != nullptr ? constant.m_LayerCount : 0;
    return input;
}

void DestroyControllerInput(ControllerInput* input, memory::Allocator& allocator)
{
    if (input == nullptr)
        return;
    allocator.Deallocate(input->m_GotoStateInfos);
    allocator.Deallocate(input);
}

// Sets up the state that changes while the controller runs, starting from the constant's default
// weights and values.
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerMemory* m = NewBlock<ControllerMemory>(allocator);
    if (m == nullptr)
        return nullptr;
    OffsetPtr<StateMachineMemory>* machines =
        NewBlockArray<OffsetPtr<StateMachineMemory>>(constant.m_StateMachineCount, allocator);
    m->m_StateMachineCount = machines != nullptr ? constant.m_StateMachineCount : 0;
    m->m_StateMachineMemory.Set(machines);
    for (uint32_t i = 0; i < m->m_StateMachineCount; ++i)
        machines[i].Set(CreateStateMachineMemory(StateMachineAt(constant, i), allocator));
    float* weights = memory::ZeroedArray<float>(constant.m_LayerCount, allocator);
    m->m_LayerCount = weights != nullptr ? constant.m_LayerCount : 0;
    m->m_LayerWeights.Set(weights);
    // The weights were zeroed on allocation, so a null layer entry keeps weight 0.
    for (uint32_t i = 0; i < m->m_LayerCount; ++i)
        if (const LayerConstant* layer = constant.m_LayerArray[i].Get())
            weights[i] = layer->m_DefaultWeight;
    ValueArray* values = CreateValueArray(constant.m_Values.Get(), allocator);
    // Defaults are copied only when both arrays exist; the new array is laid out from m_Values, so
    // m_DefaultValues has to match that layout.
    if (values != nullptr && constant.m_DefaultValues)
        CopyValueArray(*constant.m_DefaultValues, *values);
    m->m_Values.Set(values);
    m->m_FirstEval = 0;
    m->m_InPlayback = false;
    return m;
}

void DestroyControllerMemory(ControllerMemory* m, memory::Allocator& allocator)
{
    if (m == nullptr)
        return;
    // Must run before the pointer array is freed, because the machine pointers are read out of it.
    for (uint32_t i = 0; i < m->m_StateMachineCount; ++i)
        DestroyStateMachineMemory(m->m_StateMachineMemory[i].Get(), allocator);
    FreeBlock(m->m_Values.Get(), allocator);
    allocator.Deallocate(m->m_LayerWeights.Get());
    allocator.Deallocate(m->m_StateMachineMemory.Get());
    allocator.Deallocate(m);
}

// Allocates the scratch buffers for evaluation, one output and one workspace per state machine
// plus two buffers shared by the whole controller.
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerWorkspace* w = NewBlock<ControllerWorkspace>(allocator);
    if (w == nullptr)
        return nullptr;
    const uint32_t n = constant.m_StateMachineCount;
    w->m_StateMachineOutput = memory::ZeroedArray<StateMachineOutput*>(n, allocator);
    w->m_StateMachineWorkspace = memory::ZeroedArray<StateMachineWorkspace*>(n, allocator);
    // The loop below writes to both arrays, so the count is non-zero only if both were allocated.
    w->m_StateMachineCount = w->m_StateMachineOutput != nullptr && w->m_StateMachineWorkspace != nullptr ? n : 0;
    uint32_t motionSets = 0;
    for (uint32_t i = 0; i < w->m_StateMachineCount; ++i)
    {
        const StateMachineConstant* sm = StateMachineAt(constant, i);
        // A skipped machine keeps the null output and workspace left by the zeroed arrays.
        if (sm == nullptr)
            continue;
        // Both blocks get the same node count, that of the machine's largest blend tree, so either
        // can hold whichever tree is active.
        const uint32_t nodes = LargestBlendTreeNodeCount(*sm);
        w->m_StateMachineOutput[i] = CreateStateMachineOutput(sm, nodes, allocator);
        w->m_StateMachineWorkspace[i] = CreateStateMachineWorkspace(*sm, nodes, allocator);
        // Takes the maximum, not the sum: machines with 1, 3 and 2 motion sets give a buffer of 3
        // weights, enough for one machine at a time.
        motionSets = std::max(motionSets, sm->m_MotionSetCount);
    }
    w->m_MotionSetWeights = memory::ZeroedArray<float>(motionSets, allocator);
    w->m_MotionSetWeightCount = w->m_MotionSetWeights != nullptr ? motionSets : 0;
    // Bools and triggers are counted together, so two floats, one bool and two triggers give 3
    // flags.
    uint32_t bools = 0;
    if (const ValueArrayConstant* values = constant.m_Values.Get())
        for (uint32_t i = 0; i < values->m_Count; ++i)
            if (values->m_ValueArray[i].m_Type == kBoolType || values->m_ValueArray[i].m_Type == kTriggerType)
                ++bools;
    w->m_TriggerResetFlags = memory::ZeroedArray<uint8_t>(bools, allocator);
    w->m_TriggerResetCount = w->m_TriggerResetFlags != nullptr ? bools : 0;
    return w;
}

void DestroyControllerWorkspace(ControllerWorkspace* w, memory::Allocator& allocator)
{
    if (w == nullptr)
        return;
    // Frees what the slots point to while the two pointer arrays are still alive.
    for (uint32_t i = 0; i < w->m_StateMachineCount; ++i)
    {
        DestroyStateMachineOutput(w->m_StateMachineOutput[i], allocator);
        DestroyStateMachineWorkspace(w->m_StateMachineWorkspace[i], allocator);
    }
    allocator.Deallocate(w->m_MotionSetWeights);
    allocator.Deallocate(w->m_TriggerResetFlags);
    allocator.Deallocate(w->m_StateMachineOutput);
    allocator.Deallocate(w->m_StateMachineWorkspace);
    allocator.Deallocate(w);
}
} // namespace zuzuvoz
